// geom/region/profile_validate.cpp: the sketch as a region: validation, orientation, measures.
//
// The region tests run on polygons that follow the true curves: every arc is cut into as many
// chords as keep its chord height within the linear tolerance (up to the piece's chord cap).
// Polygons of a few chords per arc would accept a hole that pokes out between their vertices and
// refuse a hole that comes near the outer loop without meeting it. The tests on the polygons are
// exact, without tolerances.
#include <cmath>

#include "geom/region/integral/grid.h"
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "geom/region/profile.h"
#include "geom/region/integral/region_integral.h"
#include "math/precision.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::region {

namespace {

using platform::Vec2;
using ProfileErr = ProfileError;
using ProfileEdges = std::vector<ProfileEdge>;

// One unit of the validation's work; a stop is the geometry error's interruption.
std::expected<void, ProfileErr> tick(math::Meter& meter) {
    if (auto ticked = meter.tick(); !ticked) return std::unexpected(ProfileErr(GeomError(ticked.error())));
    return {};
}

// A loop's polygon with the segment number of every vertex.
struct LoopPolygon {
    Polygon2 polygon;
    std::vector<std::size_t> segments;
};

LoopPolygon polygon_of(const ProfileEdges& edges, double tol) {
    std::vector<Vec2> points;
    std::vector<std::size_t> segments;
    for (const ProfileEdge& edge : edges) {
        const Piece piece{&edge.pcurve, edge.t0, edge.t1, false};
        const std::uint32_t count = piece.segment_count(tol);
        // Each edge's last sample is the next edge's first; a repeat goes with its number.
        for (std::uint32_t k = 0; k < count; ++k) {
            const Vec2 p = piece.sample_point(k, count);
            if (!points.empty() && points.back() == p) continue;
            points.push_back(p);
            segments.push_back(edge.segment);
        }
    }
    if (points.size() > 1 && points.back() == points.front()) {
        points.pop_back();
        segments.pop_back();
    }
    // No point repeats its predecessor now, so side i runs from vertex i in the polygon's own
    // numbering as well.
    return {Polygon2::from_points(points), std::move(segments)};
}

// A loop's own region faults: no area (2|A|/P, about the radius of a round loop and the width of
// a long strip, within the tolerance), then the first pair of crossing sides.
std::expected<void, ProfileErr> check_loop(std::size_t loop, const LoopPolygon& p, const SweptSides& sides,
                                           double tol) {
    const double area = p.polygon.signed_area();
    double perimeter = -0.0;
    for (const Segment2 s : p.polygon.segments()) perimeter += (s.end - s.start).norm();
    const double width = 2 * std::abs(area) / perimeter;
    if (std::isnan(width) || width <= tol) return std::unexpected(ProfileErr::NoArea{loop});
    const std::vector<SidePair> crossings = sides.self_intersections();
    if (!crossings.empty()) {
        const std::size_t a = p.segments[crossings.front().first], b = p.segments[crossings.front().second];
        return std::unexpected(ProfileErr::SelfCrossing{loop, std::min(a, b), std::max(a, b)});
    }
    return {};
}

// The relations between loops: no two meet (touching counts), every hole inside the outer loop,
// no hole inside another. Only loops whose boxes meet are compared, in the order of the double
// loop over every pair: a polygon winds around no point outside its box.
std::expected<void, ProfileErr> check_region(const std::vector<LoopPolygon>& loops,
                                             const std::vector<SweptSides>& sides, math::Meter& meter) {
    const std::vector<SidePair> pairs = unparted_pairs(sides);
    for (const auto& [j, k] : pairs) {
        NORVE_TRY(tick(meter));
        if (sides[j].meets(sides[k])) return std::unexpected(ProfileErr::LoopsCross{j, k});
    }
    auto first_point = [&](std::size_t i) { return loops[i].polygon.points().front(); };
    for (std::size_t v = 1; v < loops.size(); ++v)
        if (loops[0].polygon.winding_number(first_point(v)) == 0) return std::unexpected(ProfileErr::HoleNotInside{v});
    for (const auto& [v, i] : pairs) {
        NORVE_TRY(tick(meter));
        if (v == 0) continue;
        if (loops[v].polygon.winding_number(first_point(i)) != 0) return std::unexpected(ProfileErr::NestedHoles{v, i});
        if (loops[i].polygon.winding_number(first_point(v)) != 0) return std::unexpected(ProfileErr::NestedHoles{i, v});
    }
    return {};
}

// The validated edges with the polygons they were judged on (as drawn, before orientation).
struct Validated {
    std::vector<ProfileEdges> edges;
    std::vector<LoopPolygon> polygons;
};

std::expected<Validated, ProfileErr> validate(const Profile& profile, const math::Tolerance& tolerance,
                                              math::Meter& meter) {
    if (!std::isfinite(tolerance.linear) || !(tolerance.linear > 0.0) || !std::isfinite(tolerance.angular) ||
        !(tolerance.angular > 0.0))
        return std::unexpected(ProfileErr(GeomError::InvalidTolerance{tolerance}));
    const double tol = tolerance.linear;
    const std::size_t count = profile.holes.size() + 1;
    auto loop_at = [&](std::size_t i) -> const ProfileLoop& { return i == 0 ? profile.outer : profile.holes[i - 1]; };

    Validated v;
    v.edges.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        NORVE_TRY(tick(meter));
        v.edges.push_back(NORVE_TRY(profile.loop_edges(i, loop_at(i), false, tolerance)));
    }
    v.polygons.reserve(count);
    std::vector<SweptSides> sides;
    sides.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        NORVE_TRY(tick(meter));
        v.polygons.push_back(polygon_of(v.edges[i], tol));
        sides.emplace_back(v.polygons.back().polygon);
        NORVE_TRY(check_loop(i, v.polygons.back(), sides.back(), tol));
    }
    NORVE_TRY(check_region(v.polygons, sides, meter));
    // The outer loop counter-clockwise, the holes clockwise.
    for (std::size_t i = 0; i < count; ++i)
        if ((v.polygons[i].polygon.signed_area() > 0.0) != (i == 0))
            v.edges[i] = NORVE_TRY(profile.loop_edges(i, loop_at(i), true, tolerance));
    return v;
}

}  // namespace

std::expected<std::vector<ProfileEdges>, ProfileErr> Profile::edges(const math::Tolerance& tolerance) const {
    math::Meter unlimited;
    return edges(tolerance, unlimited);
}

std::expected<std::vector<ProfileEdges>, ProfileErr> Profile::edges(const math::Tolerance& tolerance,
                                                                   math::Meter& meter) const {
    Validated v = NORVE_TRY(validate(*this, tolerance, meter));
    return std::move(v.edges);
}

std::expected<std::pair<double, Vec2>, ProfileErr> Profile::area_and_centroid(const math::Tolerance& tolerance) const {
    math::Meter unlimited;
    const Validated v = NORVE_TRY(validate(*this, tolerance, unlimited));
    std::vector<Piece> pieces;
    for (const ProfileEdges& loop : v.edges)
        for (const ProfileEdge& edge : loop) pieces.push_back({&edge.pcurve, edge.t0, edge.t1, false});
    const Grid grid;
    const double area = region_integral(pieces, grid, [](double, double) { return 1.0; });
    // The outer loop bounds every hole, so its polygon gives the profile's extent.
    using platform::kInf;
    double lo_x = kInf, hi_x = -kInf, lo_y = kInf, hi_y = -kInf;
    for (const Vec2 p : v.polygons.front().polygon.points()) {
        lo_x = std::fmin(lo_x, p.x), hi_x = std::fmax(hi_x, p.x);
        lo_y = std::fmin(lo_y, p.y), hi_y = std::fmax(hi_y, p.y);
    }
    const double extent = std::fmax(hi_x - lo_x, hi_y - lo_y);
    if (std::abs(area) <= math::kRelativeZero * (extent * extent)) return std::pair{area, Vec2{0.0, 0.0}};
    const double u = region_integral(pieces, grid, [](double s, double) { return s; });
    const double w = region_integral(pieces, grid, [](double, double t) { return t; });
    return std::pair{area, Vec2{u / area, w / area}};
}

}  // namespace norve::geom::region
