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
#include <string_view>
#include <variant>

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

// A curved segment of a loop: its number, its name in a refusal, and the spacing of the doubles
// at the farthest of its numbers.
struct Curved {
    std::size_t segment = 0;
    std::string_view value;
    double spacing = 0.0;
};

// The gap between a coordinate of magnitude `a` and the next double beyond it.
double spacing_of(double a) { return std::nextafter(a, platform::kInf) - a; }

double magnitude(Vec2 p) { return std::fmax(std::abs(p.x), std::abs(p.y)); }

std::vector<Curved> curved_segments(const ProfileLoop& loop) {
    if (const auto* c = std::get_if<ProfileLoop::Circle>(&loop.value))
        return {{0, "the circle", spacing_of(magnitude(c->center) + c->radius)}};
    if (const auto* e = std::get_if<ProfileLoop::Ellipse>(&loop.value))
        return {{0, "the ellipse", spacing_of(magnitude(e->center) + std::fmax(e->major.norm(), e->minor_radius))}};
    const auto& path = std::get<ProfileLoop::Path>(loop.value);
    std::vector<Curved> out;
    Vec2 from = path.start;
    for (std::size_t i = 0; i < path.segments.size(); ++i) {
        const ProfileSegment& segment = path.segments[i];
        const double ends = std::fmax(magnitude(from), magnitude(segment.end()));
        if (const auto* arc = std::get_if<ProfileSegment::ArcTo>(&segment.value))
            out.push_back({i, "the arc", spacing_of(std::fmax(ends, magnitude(arc->via)))});
        else if (const auto* ellipse = std::get_if<ProfileSegment::EllipseTo>(&segment.value))
            out.push_back({i, "the ellipse", spacing_of(std::fmax(ends, magnitude(ellipse->center)))});
        from = segment.end();
    }
    return out;
}

// The loop with every point moved by −`shift`; radii and axes stay.
ProfileLoop shifted(const ProfileLoop& loop, Vec2 shift) {
    if (const auto* c = std::get_if<ProfileLoop::Circle>(&loop.value))
        return {ProfileLoop::Circle{c->center - shift, c->radius}};
    if (const auto* e = std::get_if<ProfileLoop::Ellipse>(&loop.value))
        return {ProfileLoop::Ellipse{e->center - shift, e->major, e->minor_radius}};
    ProfileLoop::Path path = std::get<ProfileLoop::Path>(loop.value);
    path.start = path.start - shift;
    for (ProfileSegment& segment : path.segments)
        std::visit(
            [&](auto& s) {
                s.to = s.to - shift;
                if constexpr (requires { s.via; }) s.via = s.via - shift;
                if constexpr (requires { s.center; }) s.center = s.center - shift;
            },
            segment.value);
    return {std::move(path)};
}

// The point a loop is drawn from: its centre or its path's start.
Vec2 anchor(const ProfileLoop& loop) {
    if (const auto* c = std::get_if<ProfileLoop::Circle>(&loop.value)) return c->center;
    if (const auto* e = std::get_if<ProfileLoop::Ellipse>(&loop.value)) return e->center;
    return std::get<ProfileLoop::Path>(loop.value).start;
}

// A loop that crosses itself or encloses no area where it lies but not drawn about its own start
// was broken by the doubles there, which stand too far apart to chord its curves: the curve is
// named as too large for the tolerance (the one crossing, else the coarsest). Any other failure,
// and a loop the move does not mend, keeps `failure`.
ProfileErr coarse_curve(const Profile& profile, std::size_t index, const ProfileLoop& loop, ProfileErr failure,
                        const math::Tolerance& tolerance) {
    const auto* crossing = std::get_if<ProfileErr::SelfCrossing>(&failure.value);
    if (!crossing && !std::holds_alternative<ProfileErr::NoArea>(failure.value)) return failure;
    const double tol = tolerance.linear;
    const Curved* named = nullptr;
    const std::vector<Curved> curved = curved_segments(loop);
    for (const Curved& c : curved) {
        if (!(c.spacing > tol)) continue;
        const bool crossed = crossing && (c.segment == crossing->first || c.segment == crossing->second);
        const bool named_crossed =
            named && crossing && (named->segment == crossing->first || named->segment == crossing->second);
        if (!named || (crossed && !named_crossed) || (crossed == named_crossed && c.spacing > named->spacing))
            named = &c;
    }
    if (!named) return failure;
    const ProfileLoop near = shifted(loop, anchor(loop));
    const Profile alone{near, {}, profile.plane};
    const auto edges = alone.loop_edges(index, near, false, tolerance);
    if (!edges) return failure;
    const LoopPolygon polygon = polygon_of(*edges, tol);
    const SweptSides sides(polygon.polygon);
    if (!check_loop(index, polygon, sides, tol)) return failure;
    return ProfileErr::CoarseCurve{index, named->segment, named->value, named->spacing};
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
        if (auto judged = check_loop(i, v.polygons.back(), sides.back(), tol); !judged)
            return std::unexpected(coarse_curve(profile, i, loop_at(i), std::move(judged.error()), tolerance));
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
