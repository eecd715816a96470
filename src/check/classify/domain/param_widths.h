// check/classify/domain/param_widths.h
#pragma once
#include "geom/surface.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::check {

// A model-space length as parameter widths at one surface point.
struct ParamWidths {
    double u = 0.0;
    double v = 0.0;
    friend bool operator==(const ParamWidths&, const ParamWidths&) = default;
    // The smaller width; the other when one is not a number.
    double smaller() const;
};

// At (u, v) a length spans length/|Su| in u and length/|Sv| in v, or the length itself in a
// direction whose derivative is zero or at most 2^-49 times the other.
ParamWidths bands(const geom::Surface& surface, platform::Vec2 uv, double length);

// The parameter-space chord tolerance of a face: the smaller width of `length` at the point at
// parameter 0 of the first coedge pcurve that resolves, or at (0, 0) when none does.
double chord(const topo::Model& model, const topo::record::Face& face, const geom::Surface& surface, double length);

}  // namespace norve::check
