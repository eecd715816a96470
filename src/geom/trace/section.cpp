/*
 * Sends a pair of surfaces to the tracer that can handle them and turns the resulting trace into
 * curves and points. Control runs one way: the trace, then its circles taken as they stand, then
 * one spline fit per branch, then the points, with one meter passed through the trace and the
 * fits. A fit sees a branch only through its `near` model, which gives both the sampled point and
 * the deviation.
 */
#include "geom/trace/section.h"

#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/nurbs/fit.h"
#include "geom/pcurve/fitted.h"
#include "geom/trace/quadric_trace.h"
#include "geom/trace/torus/trace_torus.h"
#include "platform/try.h"

namespace norve::geom::trace {

namespace {

constexpr std::size_t kBranchDegree = 5;

}  // namespace

std::expected<SectionTrace, GeomError> trace_section(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                     math::Meter& meter, const math::Tolerance& tolerance) {
    // The torus has to be caught first, since trace_quadrics refuses it as unsupported in either
    // role.
    if (a.kind() == SurfaceKind::Torus || b.kind() == SurfaceKind::Torus)
        return trace_torus(a, b, meter, tolerance);
    return trace_quadrics(a, b, bounds, meter, tolerance);
}

std::expected<SurfaceIntersection, GeomError> traced(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                     math::Meter& meter, const math::Tolerance& tolerance) {
    const SectionTrace trace = NORVE_TRY(trace_section(a, b, bounds, meter, tolerance));
    SurfaceIntersection::Curves section;
    section.curves.reserve(trace.circles.size() + trace.branches.size());
    for (const SectionCircle& circle : trace.circles) section.curves.push_back(circle.meet_curve());
    for (const SectionBranch& branch : trace.branches) {
        Curve curve = NORVE_TRY(fit_branch(branch, meter, 0.0, branch.length, tolerance.linear));
        section.curves.push_back(MeetCurve{std::move(curve), MeetKind::Crossing});
    }
    section.points.reserve(trace.points.size());
    for (const SectionPoint& point : trace.points) section.points.push_back(MeetPoint{point.point, point.kind});
    // A failed trace or fit has already returned its error, so `Empty` means a completed trace
    // that found nothing.
    if (section.curves.empty() && section.points.empty()) return SurfaceIntersection::Empty{};
    return section;
}

std::expected<Curve, GeomError> fit_branch(const SectionBranch& branch, math::Meter& meter, double lo, double hi,
                                           double linear) {
    // The comparisons are exact: `traced` passes 0.0 and branch.length themselves, while a range
    // short by one rounding is fitted as open.
    const bool periodic = lo == 0.0 && branch.closed() && hi == branch.length;
    // Each pass of the fit samples the branch again where its spans were left whole, at
    // parameters of the same bits, and measures its deviation at the parameters it sampled: the
    // model near each parameter is worked out once (kept by the parameter's bits), and gives both
    // the point and the distance.
    std::unordered_map<std::uint64_t, BranchNear> nears;
    // The returned reference stays valid as later samples grow the map, because unordered_map
    // never moves its elements on a rehash.
    auto near = [&](double s) -> const BranchNear& {
        const auto [at, fresh] = nears.try_emplace(std::bit_cast<std::uint64_t>(s));
        if (fresh) at->second = branch.near(s);
        return at->second;
    };
    auto point = [&](double s) { return near(s).arc.point; };
    auto distance = [&](double s, platform::Vec3 p) { return SectionBranch::distance(p, near(s)); };
    auto spline = nurbs::fit(point, kBranchDegree, distance, periodic, meter, lo, hi, 0.25 * linear);
    if (!spline) return std::unexpected(fit_failure(std::move(spline).error()));
    return Curve(nurbs::NurbsCurve(std::move(*spline)));
}

}  // namespace norve::geom::trace
