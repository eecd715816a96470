// math/aabb.h: forwards to math/boxes/aabb.h for the sources that still include the old path.
#pragma once
#include "math/boxes/aabb.h"
