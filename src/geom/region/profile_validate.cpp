// geom/region/profile_validate.cpp: the sketch as a region: validation, orientation, measures.
//
// The region tests run on polygons that follow the true curves: every arc is cut into as many
// chords as keep its chord height within the linear tolerance (up to the piece's chord cap).
// Polygons of a few chords per arc would accept a hole that pokes out between their vertices and
// refuse a hole that comes near the outer loop without meeting it. The tests on the polygons are
// exact, without tolerances. A sketch with full circles among its loops is first judged without
// chording them (profile_region.cpp), which gives the same verdict where it gives one.
#include <cmath>
#include <optional>

#include "geom/region/integral/grid.h"
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "geom/region/profile.h"
#include "geom/region/profile_region.h"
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

// Asks the poll (uncharged) for the validation's work that its ticks leave out; a stop is the
// geometry error's interruption.
std::expected<void, ProfileErr> ask(math::Meter& meter) {
    if (auto asked = meter.poll(); !asked) return std::unexpected(ProfileErr(GeomError(asked.error())));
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
    // The winding numbers from the sides in runs, which pass over the runs far from the point's
    // height: the outer loop is asked once per hole.
    auto first_point = [&](std::size_t i) { return loops[i].polygon.points().front(); };
    for (std::size_t v = 1; v < loops.size(); ++v)
        if (sides[0].runs().winding_number(first_point(v)) == 0) return std::unexpected(ProfileErr::HoleNotInside{v});
    for (const auto& [v, i] : pairs) {
        NORVE_TRY(tick(meter));
        if (v == 0) continue;
        if (sides[v].runs().winding_number(first_point(i)) != 0) return std::unexpected(ProfileErr::NestedHoles{v, i});
        if (sides[i].runs().winding_number(first_point(v)) != 0) return std::unexpected(ProfileErr::NestedHoles{i, v});
    }
    return {};
}

// The validated edges with the polygons they were judged on (as drawn, before orientation).
struct Validated {
    std::vector<ProfileEdges> edges;
    std::vector<LoopPolygon> polygons;
};


std::expected<Validated, ProfileErr> validate(const Profile& profile, const math::Tolerance& tolerance,
                                              math::Meter& meter, bool polygons_wanted) {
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
    // Judged without chording the circles, the same ticks taken (one per loop, two per pair), when
    // the polygons themselves are not wanted.
    if (!polygons_wanted)
        if (const std::optional<RoundVerdict> verdict = judge_round(v.edges, tol)) {
            for (std::size_t i = 0; i < count + 2 * verdict->pairs; ++i) NORVE_TRY(tick(meter));
            for (std::size_t i = 0; i < count; ++i)
                if (verdict->counter_clockwise[i] != (i == 0)) {
                    NORVE_TRY(ask(meter));
                    v.edges[i] = NORVE_TRY(profile.loop_edges(i, loop_at(i), true, tolerance));
                }
            return v;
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
    // Each loop drawn the other way is built again, under the poll: thousands of holes take a while.
    for (std::size_t i = 0; i < count; ++i)
        if ((v.polygons[i].polygon.area_about_first_point() > 0.0) != (i == 0)) {
            NORVE_TRY(ask(meter));
            v.edges[i] = NORVE_TRY(profile.loop_edges(i, loop_at(i), true, tolerance));
        }
    return v;
}

}  // namespace

std::expected<std::vector<ProfileEdges>, ProfileErr> Profile::edges(const math::Tolerance& tolerance) const {
    math::Meter unlimited;
    return edges(tolerance, unlimited);
}

std::expected<std::vector<ProfileEdges>, ProfileErr> Profile::edges(const math::Tolerance& tolerance,
                                                                   math::Meter& meter) const {
    Validated v = NORVE_TRY(validate(*this, tolerance, meter, false));
    return std::move(v.edges);
}

std::expected<std::vector<ProfileEdges>, ProfileErr> Profile::edges_chorded(const math::Tolerance& tolerance,
                                                                           math::Meter& meter) const {
    Validated v = NORVE_TRY(validate(*this, tolerance, meter, true));
    return std::move(v.edges);
}

std::expected<std::pair<double, Vec2>, ProfileErr> Profile::area_and_centroid(const math::Tolerance& tolerance) const {
    math::Meter unlimited;
    const Validated v = NORVE_TRY(validate(*this, tolerance, unlimited, true));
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
