// math/aabb_pairs.h: forwards to math/boxes/aabb_pairs.h for the sources that still include the old path.
#pragma once
#include "math/boxes/aabb_pairs.h"
