// io/step/read/geometry/topology/seams.cpp
#include "io/step/read/geometry/topology/seams.h"

#include <algorithm>
#include <cmath>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/pcurve.h"
#include "math/frame.h"
#include "math/periodic.h"
#include "math/predicates.h"
#include "math/tolerance.h"

namespace norve::io::step::reader::topology {

using platform::Vec2;
using platform::Vec3;

// Makes the edge that joins a loop's vertex to a cone's apex or a sphere's pole, and tests whether
// such an edge cuts across its loop. `seam_to` picks the vertex, has `apex_curve` build the space
// curve (through `arc_about` on a sphere) and fits the pcurve. The curve enters the model last, so
// a refusal leaves the model as it was. `seam_crosses` is a separate step, run on uses that
// already include the seam, and works wholly in the parameter plane.
std::optional<SeamCurve> arc_about(Vec3 centre, Vec3 normal, Vec3 from, Vec3 to) {
    const auto frame = math::Frame::make(centre, normal, from - centre);
    if (!frame) return std::nullopt;
    const Vec3 local = frame->vec_to_local(to - centre);
    double angle = std::atan2(local.y, local.x);
    // atan2 gives an angle in [−π, π]; the added turn brings it into (0, 2π], so the arc runs
    // forward from `from`. A `to` at −π/2 ends at 3π/2, and a `to` in the direction of `from`
    // gives a whole turn, not an empty range.
    if (angle <= 0.0) angle += math::kTwoPi;
    return SeamCurve{geom::Circle{*frame, (from - centre).norm()}, {0.0, angle}};
}

namespace {

// The seam's curve from V to the apex by the surface's kind, or the text of its refusal.
std::expected<SeamCurve, std::string> apex_curve(const geom::Surface& surface, Vec3 v, Vec3 apex) {
    using Out = std::expected<SeamCurve, std::string>;
    const auto none = [](const char* text) -> Out { return std::unexpected(std::string(text)); };
    switch (surface.kind()) {
        case geom::SurfaceKind::Cone: {
            const double length = (apex - v).norm();
            if (length == 0.0) return none("a VERTEX_LOOP whose face's bound reaches its apex");
            // A length that is not a number (or not finite) makes no line either.
            auto line = geom::Line::make(v, (apex - v) / length);
            if (!line || !std::isfinite(length)) return none("a seam of no length");
            // The direction was divided by `length`, so the parameter is the distance from `v`,
            // and the apex lies at `length`.
            return SeamCurve{std::move(*line), {0.0, length}};
        }
        case geom::SurfaceKind::Sphere: {
            const Vec3 centre = geom::get<geom::Sphere>(surface).frame.origin();
            // Turning about the cross product of the two radii goes from `v` to the apex the short
            // way, by less than π. When both lie on one line through the centre the product is
            // zero and gives no axis.
            auto arc = arc_about(centre, (v - centre).cross(apex - centre), v, apex);
            if (!arc) return none("a VERTEX_LOOP whose face's bound reaches its pole");
            return std::move(*arc);
        }
        case geom::SurfaceKind::Nurbs:
            return none("a VERTEX_LOOP on a NURBS surface, whose seam has no exact curve");
        default:
            return none("a VERTEX_LOOP on a surface with no singular point");
    }
}

}  // namespace

std::expected<Seam, std::string> seam_to(topo::Model& model, const geom::Surface& surface, Vec3 apex,
                                         std::size_t apex_vertex, std::span<const Use> loop, double tolerance,
                                         double angular, std::span<const Vec3> points, math::Meter& meter) {
    // The loop's vertex nearest the apex, the first on a tie.
    std::optional<std::size_t> from;
    double nearest = 0.0;
    for (const Use& use : loop) {
        // A use whose start is not an index into `points` is passed over, which keeps the lookup
        // here and the one after the loop in range.
        if (use.start >= points.size()) continue;
        const double d = (points[use.start] - apex).norm();
        // A distance that is not a number loses to any that is.
        if (!from || d < nearest || (std::isnan(nearest) && !std::isnan(d))) {
            from = use.start;
            nearest = d;
        }
    }
    // Reached for an empty loop, or when no use had a start within `points`.
    if (!from) return std::unexpected(std::string("a VERTEX_LOOP beside a bound of no vertex"));
    auto seam = apex_curve(surface, points[*from], apex);
    if (!seam) return std::unexpected(std::move(seam.error()));
    // The comparison is negated so that a NaN end of the range is refused as well.
    if (!(seam->range.hi >= 0.0)) return std::unexpected(std::string("a seam of no length"));
    // The fit comes before `add_curve` because that call takes the curve by move.
    auto pcurve = geom::pcurve_on(seam->curve, seam->range.lo, seam->range.hi, surface,
                                  math::Tolerance{tolerance, angular}, meter);
    if (!pcurve) return std::unexpected(std::string("a VERTEX_LOOP whose seam has no pcurve on its face"));
    const topo::CurveId id = model.add_curve(std::move(seam->curve));
    return Seam{std::move(*pcurve), *from, apex_vertex, id, seam->range};
}

bool seam_crosses(std::span<const Use> uses, std::size_t seam, const geom::Surface& surface, std::uint64_t samples,
                  double tolerance) {
    const auto forward = std::find_if(uses.begin(), uses.end(), [&](const Use& use) {
        return use.edge == UseEdge::rebuilt(seam) && !use.reversed;
    });
    // Without a forward use of this seam there is nothing to test, and the answer is no crossing.
    if (forward == uses.end()) return false;
    const Vec2 p0 = forward->pcurve.point(forward->range.lo), p1 = forward->pcurve.point(forward->range.hi);
    const check::ParamWidths at_p0 = check::bands(surface, p0, tolerance);
    const check::ParamWidths at_p1 = check::bands(surface, p1, tolerance);
    const auto within = [](Vec2 x, Vec2 p, const check::ParamWidths& w) {
        return std::abs(x.x - p.x) <= w.u && std::abs(x.y - p.y) <= w.v;
    };
    // A sign of zero is opposite to nothing, so a piece that ends exactly on the seam's line does
    // not count as crossing it.
    const auto opposite = [](math::Sign a, math::Sign b) {
        return (a == math::Sign::Positive && b == math::Sign::Negative) ||
               (a == math::Sign::Negative && b == math::Sign::Positive);
    };
    const geom::SurfacePeriod periods = surface.period();
    // With `samples` 0 each use is still tested as one piece.
    const std::uint64_t parts = std::max<std::uint64_t>(samples, 1);
    for (const Use& use : uses) {
        // Rebuilt edges are skipped, the seam's own uses among them.
        if (use.edge.get_read() == nullptr) continue;
        const double lo = use.range.lo, hi = use.range.hi;
        const auto parameter = [&](std::uint64_t k) {
            // The last sample is `hi` itself, free of rounding. With [0, 2] in 4 parts, k = 1
            // gives 0.5.
            return k == parts ? hi : lo + (hi - lo) * (static_cast<double>(k) / static_cast<double>(parts));
        };
        Vec2 b = use.pcurve.point(lo);
        for (std::uint64_t k = 0; k < parts; ++k) {
            // The sample is carried over unshifted, since the shift is chosen afresh for each
            // piece.
            Vec2 a = b;
            b = use.pcurve.point(parameter(k + 1));
            // Both ends moved by the whole periods that bring the piece's start nearest the seam.
            const Vec2 shift = math::shift_nearest_uv(p0 - a, periods.u, periods.v);
            const Vec2 sa = a + shift, sb = b + shift;
            // Two segments cross only if each has its ends on opposite sides of the other's line:
            // first the piece against the seam, then the seam against the piece.
            if (!opposite(math::orient2d(p0, p1, sa), math::orient2d(p0, p1, sb))) continue;
            if (!opposite(math::orient2d(sa, sb, p0), math::orient2d(sa, sb, p1))) continue;
            // The two products are in proportion to the signed distances of p0 and p1 from the
            // piece's line. With s0 = 1 and s1 = −3 the crossing is 1/4 of the way from p0 to p1.
            const double s0 = (sb - sa).cross(p0 - sa), s1 = (sb - sa).cross(p1 - sa);
            const Vec2 x = p0 + (p1 - p0) * (s0 / (s0 - s1));
            // A crossing at an end of the seam is where the loop meets it anyway, so the search
            // goes on with the next piece.
            if (within(x, p0, at_p0) || within(x, p1, at_p1)) continue;
            return true;
        }
    }
    return false;
}

}  // namespace norve::io::step::reader::topology
