// The curves' reading and writing, compiled here once for every source that stores curves.
#include "geom/serial/curve_serial.h"

NORVE_SERIAL_INSTANTIATE(norve::geom::Curve);
NORVE_SERIAL_INSTANTIATE(norve::geom::Curve2);
