// The surfaces' reading and writing, compiled here once for every source that stores surfaces.
#include "geom/serial/surface_serial.h"

NORVE_SERIAL_INSTANTIATE(norve::geom::Surface);
