// ops/boolean/faces.cpp
#include "ops/boolean/faces.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/fault.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::boolean {

namespace {

using topo::NotFound;

// An id that does not resolve ends the caller's record too, since NORVE_TRY hands the NotFound
// straight up. Point and tolerance are copied, so later loops need no further vertex lookup.
std::expected<EdgeEnd, NotFound> end_of(const topo::Model& model, topo::VertexId id) {
    const topo::record::Vertex* v = NORVE_TRY(model.vertex(id));
    return EdgeEnd{id, v->point, v->tolerance};
}

geom::ParamRange range_of(const topo::record::Edge& edge) {
    const math::Interval& r = edge.geometry.range();
    return {r.lo(), r.hi()};
}

// The point's box grown by `tolerance` from the point itself, so that no midpoint of huge
// coordinates can overflow; a tolerance that is not a number leaves the point.
math::Aabb point_box(platform::Vec3 p, double tolerance) {
    // fmin and fmax ignore a NaN argument, so comparing with the coordinate itself keeps the point
    // inside the box. With x = 2, a tolerance of 0.5 gives 1.5 to 2.5, while -0.5 gives 2 to 2
    // rather than an inverted box.
    return {{std::fmin(p.x - tolerance, p.x), std::fmin(p.y - tolerance, p.y), std::fmin(p.z - tolerance, p.z)},
            {std::fmax(p.x + tolerance, p.x), std::fmax(p.y + tolerance, p.y), std::fmax(p.z + tolerance, p.z)}};
}

// The coedges of a face in loop and coedge order, split into those with a curve and the
// degenerate ones.
std::expected<void, NotFound> read_coedges(const topo::Model& model, const topo::record::Face& face, FaceInfo& info) {
    for (const topo::record::Loop& loop : face.loops) {
        for (const topo::record::Coedge& coedge : loop.coedges) {
            const topo::record::Edge* edge = NORVE_TRY(model.edge(coedge.edge));
            geom::Curve2 pcurve = *NORVE_TRY(model.curve2(coedge.pcurve));
            if (!edge->geometry.is_degenerate()) {
                info.boundary.push_back({coedge.edge, std::move(pcurve)});
                continue;
            }
            // The start vertex alone is read, because a degenerate edge stays at one point in
            // space.
            const EdgeEnd apex = NORVE_TRY(end_of(model, edge->start));
            info.singular.push_back({std::move(pcurve), coedge.edge, apex.vertex, apex.point, apex.tolerance, range_of(*edge)});
        }
    }
    return {};
}

}  // namespace

std::expected<FaceInfo, NotFound> FaceInfo::of(const topo::Model& model, topo::FaceId id, bool release) {
    const topo::record::Face* face = NORVE_TRY(model.face(id));
    // The domain must be built at the face's own tolerance, as `around` takes it as given and
    // cannot check it.
    return around(model, id, release, NORVE_TRY(check::FaceDomain::of(model, id, face->tolerance)));
}

std::expected<FaceInfo, NotFound> FaceInfo::around(const topo::Model& model, topo::FaceId id, bool release,
                                                   check::FaceDomain domain) {
    const topo::record::Face* face = NORVE_TRY(model.face(id));
    topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(face->surface));
    // These zeros stand when the domain has no parameter box, and the fallback below then
    // evaluates the surface at (0, 0).
    platform::Vec2 uv_min{0, 0}, uv_max{0, 0};
    if (const auto& box = domain.uv_box()) {
        uv_min = {box->u.lo, box->v.lo};
        uv_max = {box->u.hi, box->v.hi};
    }
    math::Aabb bounds;
    if (domain.bounds()) {
        bounds = *domain.bounds();
    } else {
        bounds = point_box(surface->point(uv_min.x, uv_min.y), face->tolerance);
    }
    // Both boxes have been copied out by now, so letting the polygons go loses nothing this record
    // needs.
    if (release) domain.release_polygons(model);
    // The values follow the member order of FaceInfo, so reordering its fields means reordering
    // them here. The surface is moved from, which is why the fallback box is computed earlier.
    FaceInfo info{std::move(domain), {}, {}, std::move(surface), id, face->tolerance, uv_min, uv_max, bounds};
    NORVE_TRY(read_coedges(model, *face, info));
    return info;
}

std::expected<std::vector<FaceInfo>, NotFound> FaceInfo::of_body(const topo::Model& model, topo::Body body,
                                                                std::span<const std::uint8_t> release) {
    const std::vector<topo::Face> faces = NORVE_TRY(topo::faces(model, body));
    // Flags are matched to faces by walk position, so a wrong count is a caller's bug and throws
    // instead of returning NotFound.
    if (!release.empty() && release.size() != faces.size())
        throw InternalFault("a body's faces are released by one flag per face or none");
    std::vector<FaceInfo> out;
    out.reserve(faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k)
        out.push_back(NORVE_TRY(FaceInfo::of(model, faces[k].id, !release.empty() && release[k] != 0)));
    return out;
}

std::expected<std::vector<FaceInfo>, OpError> FaceInfo::of_body(const topo::Model& model, topo::Body body,
                                                               std::span<const std::uint8_t> release,
                                                               math::Meter& meter) {
    const std::vector<topo::Face> faces = NORVE_TRY(topo::faces(model, body));
    if (!release.empty() && release.size() != faces.size())
        throw InternalFault("a body's faces are released by one flag per face or none");
    std::vector<FaceInfo> out;
    out.reserve(faces.size());
    for (std::size_t k = 0; k < faces.size(); ++k) {
        // The tolerance is looked up here because `of` would build the domain without the meter;
        // `around` then does the rest of the work.
        const topo::record::Face* face = NORVE_TRY(model.face(faces[k].id));
        auto domain = check::FaceDomain::of(model, faces[k].id, face->tolerance, meter);
        // The domain's error is a variant, and whichever alternative it holds is converted to an
        // OpError.
        if (!domain) return std::unexpected(std::visit([](auto e) { return OpError(e); }, std::move(domain).error()));
        out.push_back(NORVE_TRY(around(model, faces[k].id, !release.empty() && release[k] != 0, std::move(*domain))));
    }
    return out;
}

std::expected<std::vector<EdgeInfo>, NotFound> EdgeInfo::of_body(const topo::Model& model, topo::Body body,
                                                               KeptCurves& curves) {
    const std::vector<topo::Edge> edges = NORVE_TRY(topo::edges(model, body));
    std::vector<EdgeInfo> out;
    out.reserve(edges.size());
    for (const topo::Edge& handle : edges) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(handle.id));
        const topo::CurveId* curve_id = edge->geometry.curve();
        // Skipped edges leave no gap, so a record's index can differ from the edge's position in
        // the walk.
        if (!curve_id) continue;
        const geom::Curve* curve = NORVE_TRY(curves.get(model, *curve_id));
        const EdgeEnd start = NORVE_TRY(end_of(model, edge->start));
        const EdgeEnd end = NORVE_TRY(end_of(model, edge->end));
        const geom::ParamRange range = range_of(*edge);
        // The two end points are joined as boxes, so their order along each axis does not matter.
        // The tolerance is added once, below, for either kind of box.
        const math::Aabb box = curve->bounds(range.lo, range.hi)
                                   .value_or(math::Aabb{start.point, start.point}.united({end.point, end.point}));
        out.push_back({curve, handle.id, range, edge->tolerance, start, end, box.inflated(edge->tolerance)});
    }
    return out;
}

// To first order a parameter step dt moves the point by |C'(t)| dt, so a speed of 5 and a
// tolerance of 0.01 allow 0.002. A speed that is zero or NaN fails the comparison and gives no
// slack.
double EdgeInfo::slack(double t) const {
    const platform::Vec3 d = curve->eval(t).d1;
    const double speed_squared = d.norm_squared();
    return speed_squared > 0.0 ? tolerance / std::sqrt(speed_squared) : 0.0;
}

std::optional<double> EdgeInfo::in_range(double t) const {
    // The slack is taken once at `t` and reused for the shifted tries, since a periodic curve has
    // the same derivative one period away.
    const double s = slack(t);
    const auto accepted = [&](double p) -> std::optional<double> {
        // How far past an end, against the slack: a window widened by the slack would round its
        // ends and accept a parameter whose distance past the end exceeds the tolerance.
        if (range.lo - p <= s && p - range.hi <= s) return std::clamp(p, range.lo, range.hi);
        return std::nullopt;
    };
    // The unshifted parameter goes first, so a periodic edge whose range already holds `t` keeps
    // it. With range [0, 6] and slack 0.01, 6.005 returns 6 and 6.02 is not accepted here.
    if (auto r = accepted(t)) return r;
    const double period = check::curve_period(*curve);
    // A period of 0 marks a curve that does not repeat, so no shift could help.
    if (period == 0.0) return std::nullopt;
    // For a period of 6.283 and range [5, 7], t = 0.5 becomes 6.783. Only one period is tried each
    // way, so a parameter further off gives none.
    if (auto r = accepted(t + period)) return r;
    return accepted(t - period);
}

}  // namespace norve::ops::boolean
