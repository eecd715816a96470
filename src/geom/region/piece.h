// geom/region/piece.h
#pragma once
#include "geom/curve2.h"

namespace norve::geom::region {

// One piece of a planar region's boundary: a curve of the plane run over t0..t1, or from t1 back
// to t0 when reversed. The piece borrows its curve (a pcurve in the model, a profile's curve), so
// the curve must outlive it. A closed chain of pieces lists them in traversal order.
struct Piece {
    const Curve2* curve = nullptr;
    double t0 = 0.0;
    double t1 = 0.0;
    bool reversed = false;
};

}  // namespace norve::geom::region
