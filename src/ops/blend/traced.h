// ops/blend/traced.h
#pragma once
#include <array>
#include <expected>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"
#include "geom/trace/section_trace.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::ops::blend {

// The arc of a section that closes a blend's end between its first and second end point.
struct EndSection {
    geom::Curve curve;
    std::array<double, 2> range{};  // start ≤ end on `curve`
    std::array<double, 2> gaps{};   // from each end point to the curve at its end of `range`
    bool forward = false;           // `curve` runs from the first end point to the second
};

namespace traced {

// One piece of a traced section, borrowed from the trace: an exact circle (parameter its angle,
// period 2π) or a traced branch (parameter 0 to its length; a closed one has that period).
struct Piece {
    struct Circle {
        const geom::Curve* curve = nullptr;
    };
    struct Branch {
        const geom::trace::SectionBranch* branch = nullptr;
    };
    using Variant = std::variant<Circle, Branch>;
    Variant value;

    // The parameter nearest `point` and the distance there. A branch is sampled every π/128 of
    // its length (16 intervals at least) and refined by 80 golden-section steps.
    std::expected<std::pair<double, double>, OpError> locate(platform::Vec3 point) const;
    // Where the piece may end at `point`: a branch's own ends within `tolerance` of it (0, then
    // its length), else the located `t`.
    std::vector<double> ends_at(platform::Vec3 point, double t, double tolerance) const;
    platform::Vec3 point(double t) const;
};

}  // namespace traced

// Whether a point lies on the wanted side of the section (on the blend's band).
using KeepPoint = std::function<std::expected<bool, OpError>(platform::Vec3)>;
// The caller's error when no single arc closes the end.
using Refusal = std::function<OpError()>;

// The one arc of the traced section of the blend surface and the face's surface, within `box`,
// that runs from the first end point to the second with its middle kept by `keep`: a copy of an
// exact circle or a cubic fitted to a branch. No tracer for the pair, no piece through both
// points, none kept or two kept, and a fit that diverges are the caller's `refuse()`. A branch
// whose length is negative or not a number is a geometry-query fault naming the `blended` edge.
// Ticks the meter once, and lends it to the tracer and the fit.
std::expected<EndSection, OpError> traced_end(const geom::Surface& blend, const geom::Surface& across,
                                              const std::array<platform::Vec3, 2>& points, const math::Aabb& box,
                                              const KeepPoint& keep, const Refusal& refuse, double linear,
                                              double angular, math::Meter& meter, topo::EdgeId blended);

// The search of `traced_end` over a trace made: the exact circles first, then the branches, each
// in the trace's order; `blend` is the blend surface the trace was made of.
std::expected<EndSection, OpError> end_in_trace(const geom::trace::SectionTrace& trace, const geom::Surface& blend,
                                                const std::array<platform::Vec3, 2>& points, const KeepPoint& keep,
                                                const Refusal& refuse, double linear, math::Meter& meter,
                                                topo::EdgeId blended);

}  // namespace norve::ops::blend
