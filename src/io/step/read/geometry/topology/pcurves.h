// io/step/read/geometry/topology/pcurves.h
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/error.h"
#include "geom/param.h"
#include "geom/surface.h"
#include "io/step/read/geometry/topology/records.h"
#include "io/step/read/refusal.h"
#include "math/control.h"
#include "math/precision.h"
#include "platform/vec.h"

// The parameter ranges of read edges and the pcurves of their uses, fitted from the edge curves
// and the face surfaces (a file's own pcurves are never trusted).
namespace norve::io::step::reader::topology {

// The range of an edge on its curve from where its vertex points project: a closed edge runs
// one period from its vertex (the whole domain of a closed curve without one), an open edge's
// end is moved up by periods past its start. Refusals are `Degenerate` naming `edge_id`.
std::expected<geom::ParamRange, Refusal> edge_range(std::uint64_t edge_id, const geom::Curve& curve,
                                                    platform::Vec3 start, platform::Vec3 end, bool closed);

// Where an edge passes through `point` strictly inside its range, within `tolerance`: (true, t),
// or (false, 0) when it misses the point or meets it only at an end.
std::pair<bool, double> through(const Edge& edge, platform::Vec3 point, double tolerance);

// Why no pcurve could be fitted: the fit failed for a reason a larger tolerance cannot cure, or
// the curve lies farther from the surface than the cap allows (by `gap`).
struct PcurveFault {
    struct Geom {
        geom::GeomError error;
        friend bool operator==(const Geom&, const Geom&) = default;
    };
    struct Gap {
        double gap = 0.0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };
    using Value = std::variant<Geom, Gap>;
    Value value;

    // `Gap` "#{edge}: a gap of {} past the cap of {}", or `Pcurve` "#{edge} on face #{face}: {}".
    Refusal refusal(std::uint64_t edge_id, std::uint64_t face_id, double cap) const;
    friend bool operator==(const PcurveFault&, const PcurveFault&) = default;
};

// One fit of a pcurve at a linear tolerance.
using FitAt = std::function<std::expected<geom::Curve2, geom::GeomError>(double tolerance)>;

// The tolerance ladder of `fitted`: `fit` at `first`, then at growing tolerances up to twice the
// cap; `worst` gives the curve's worst distance from the surface and is asked once, before the
// first retry. A deviation or a cap that is not a number is refused, never climbed past.
std::expected<geom::Curve2, PcurveFault> climb(const FitAt& fit, const std::function<double()>& worst, double first,
                                               double cap);

// The pcurve of the edge's curve over [lo, hi] on `surface`, fitted at the default tolerance and
// again at growing tolerances up to twice the cap. A deviation not a number is a gap.
std::expected<geom::Curve2, PcurveFault> fitted(const Edge& edge, const geom::Surface& surface,
                                                const math::Precision& precision, math::Meter& meter, double lo,
                                                double hi, double cap);

// A face bound reversed: steps in the opposite order, each orientation flipped.
void turn(std::vector<Step>& steps);

// The parameter box of a loop: [u_min, v_min] to [u_max, v_max].
struct LoopBox {
    platform::Vec2 min, max;
    friend bool operator==(LoopBox, LoopBox) = default;
};

// The smallest box holding each use's pcurve at both ends and the middle of its range; an empty
// loop gives [+∞, +∞] to [−∞, −∞].
LoopBox loop_box(std::span<const Use> uses);

// A face's loops moved by whole periods into the window of the widest loop, in each periodic
// direction; the loops keep their order.
void place_loops(std::span<std::vector<Use>> loops, const geom::SurfacePeriod& periods, const geom::ParamBox& domain);

// A NURBS pcurve on a NURBS surface whose samples leave the surface's domain (beyond the
// parametric tolerance) gets its control points clamped into the domain, where that still makes
// a valid curve. Anything else is left as it is.
void hold_in_domain(geom::Curve2& pcurve, const geom::Surface& surface, const math::Precision& precision, double lo,
                    double hi);

}  // namespace norve::io::step::reader::topology
