// geom/region/profile_region.cpp: the region tests of one loop, and the judgement of round loops.
//
// The sketches of everyday parts are rectangles and outlines with round holes, whose polygons the
// region tests would cut into thousands of chords per circle only to find nothing. A loop that is
// one full circle is judged from its centre and radius instead, where that gives the verdict
// the polygons would with a margin far above the rounding of their points: every chord of the
// circle's polygon lies within `outer` of the centre, and every point within `inner` of it lies
// inside the polygon, which winds once around it; two polygons' boxes meet or not, two loops
// meet or not, and a loop winds around another's first point or not, each by a margin. Every
// other loop is chorded and judged on its polygon as before. Where anything is closer than the
// margins, or a loop or pair would be refused, the sketch goes through the polygon tests, which
// give the refusal and its order.
#include "geom/region/profile_region.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/region/piece.h"
#include "math/boxes/aabb_pairs.h"
#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::region {

namespace {

using ProfileEdges = std::vector<ProfileEdge>;

constexpr double kUnit = 0x1p-53;

// One loop as the region tests see it: a full circle, or a polygon.
struct Loop {
    bool round = false;
    Vec2 centre;
    double radius = 0.0, inner = 0.0, outer = 0.0;
    // The first point of the loop's polygon, as the polygon tests take it.
    Vec2 first;
    // The box of its polygon's points lies within lo_min ..= lo_max below and hi_min ..= hi_max above.
    Vec2 lo_min, lo_max, hi_min, hi_max;
    const LoopPolygon* polygon = nullptr;
    const SweptSides* sides = nullptr;
};

// The full circle of a loop drawn counter-clockwise as one edge, or null.
const Circle2* full_circle(const ProfileEdges& edges) {
    if (edges.size() != 1 || edges[0].t0 != 0.0 || edges[0].t1 != math::kTwoPi) return nullptr;
    const Circle2* circle = edges[0].pcurve.get_if<Circle2>();
    if (circle == nullptr || circle->frame.left_handed() || !(circle->radius > 0.0)) return nullptr;
    return circle;
}

double distance_to_side(Vec2 p, Segment2 s) {
    const Vec2 d = s.end - s.start;
    const double t = std::clamp((p - s.start).dot(d) / d.norm_squared(), 0.0, 1.0);
    return (p - (s.start + t * d)).norm();
}

// Whether `a`'s polygon winds around `b`'s first point; none when too close to tell.
std::optional<bool> winds(const Loop& a, const Loop& b) {
    if (!a.round) return a.polygon->polygon.winding_number(b.first) != 0;
    const double d = (b.first - a.centre).norm();
    if (d < a.inner) return true;  // a round loop winds once around its inside
    if (d > a.outer) return false;
    return std::nullopt;
}

// Whether the polygons of two loops meet; none when too close to tell.
std::optional<bool> meet(const Loop& a, const Loop& b) {
    if (!a.round && !b.round) return a.sides->meets(*b.sides);
    if (a.round && b.round) {
        const double d = (a.centre - b.centre).norm();
        if (d > a.outer + b.outer || d + b.outer < a.inner || d + a.outer < b.inner) return false;
        return std::nullopt;
    }
    const Loop& c = a.round ? a : b;
    const Loop& q = a.round ? b : a;
    // The polygon's sides all beyond the circle's chords, or all its points inside them.
    double nearest = platform::kInf, farthest = 0.0;
    for (const Segment2 s : q.polygon->polygon.segments()) nearest = std::fmin(nearest, distance_to_side(c.centre, s));
    for (const Vec2 p : q.polygon->polygon.points()) farthest = std::fmax(farthest, (p - c.centre).norm());
    if (nearest > c.outer || farthest < c.inner) return false;
    return std::nullopt;
}

// Whether x < y holds for every x in x_lo ..= x_hi and y in y_lo ..= y_hi (true), for none (false).
std::optional<bool> below(double x_lo, double x_hi, double y_lo, double y_hi) {
    if (x_hi < y_lo) return true;
    if (!(x_lo < y_hi)) return false;
    return std::nullopt;
}

// Whether the polygons' boxes leave a gap (`SweptSides::apart`); none when too close to tell.
std::optional<bool> apart(const Loop& a, const Loop& b) {
    const std::optional<bool> gaps[] = {
        below(a.hi_min.x, a.hi_max.x, b.lo_min.x, b.lo_max.x), below(b.hi_min.x, b.hi_max.x, a.lo_min.x, a.lo_max.x),
        below(a.hi_min.y, a.hi_max.y, b.lo_min.y, b.lo_max.y), below(b.hi_min.y, b.hi_max.y, a.lo_min.y, a.lo_max.y)};
    bool unsure = false;
    for (const std::optional<bool>& gap : gaps) {
        if (gap == true) return true;
        unsure = unsure || !gap;
    }
    if (unsure) return std::nullopt;
    return false;
}

// The loops' polygons (the round loops' left out) with their sides, kept where the loops borrow them.
struct Chorded {
    std::vector<LoopPolygon> polygons;
    std::vector<SweptSides> sides;
};

}  // namespace

LoopPolygon polygon_of(const std::vector<ProfileEdge>& edges, double tol) {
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

std::expected<void, ProfileError> check_loop(std::size_t loop, const LoopPolygon& p, const SweptSides& sides,
                                             double tol) {
    const double area = p.polygon.area_about_first_point();
    double perimeter = -0.0;
    for (const Segment2 s : p.polygon.segments()) perimeter += (s.end - s.start).norm();
    const double width = 2 * std::abs(area) / perimeter;
    if (std::isnan(width) || width <= tol) return std::unexpected(ProfileError::NoArea{loop});
    const std::vector<SidePair> crossings = sides.self_intersections();
    if (!crossings.empty()) {
        const std::size_t a = p.segments[crossings.front().first], b = p.segments[crossings.front().second];
        return std::unexpected(ProfileError::SelfCrossing{loop, std::min(a, b), std::max(a, b)});
    }
    return {};
}

std::optional<RoundVerdict> judge_round(const std::vector<std::vector<ProfileEdge>>& edges, double tol) {
    const std::size_t count = edges.size();
    std::vector<const Circle2*> circles(count);
    bool any_round = false;
    for (std::size_t i = 0; i < count; ++i) any_round = (circles[i] = full_circle(edges[i])) != nullptr || any_round;
    if (!any_round) return std::nullopt;

    Chorded chorded;
    chorded.polygons.reserve(count);
    chorded.sides.reserve(count);
    std::vector<Loop> loops(count);
    // The rounding of every coordinate and distance below is relative to the sketch's extent.
    double scale = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        Loop& loop = loops[i];
        if (const Circle2* c = circles[i]) {
            loop.round = true;
            loop.centre = c->frame.origin();
            loop.radius = c->radius;
            scale = std::fmax(scale, std::abs(loop.centre.x) + std::abs(loop.centre.y) + loop.radius);
            continue;
        }
        loop.polygon = &chorded.polygons.emplace_back(polygon_of(edges[i], tol));
        loop.sides = &chorded.sides.emplace_back(loop.polygon->polygon);
        if (!check_loop(i, *loop.polygon, *loop.sides, tol)) return std::nullopt;
        if (!loop.sides->bounded()) return std::nullopt;
        for (const Vec2 p : loop.polygon->polygon.points()) scale = std::fmax(scale, std::abs(p.x) + std::abs(p.y));
        loop.first = loop.polygon->polygon.points().front();
        loop.lo_min = loop.lo_max = loop.sides->lo();
        loop.hi_min = loop.hi_max = loop.sides->hi();
    }
    if (!std::isfinite(scale)) return std::nullopt;
    // Each sample of a circle lies within `point_error` of the circle's regular polygon; a
    // distance computed here is within `margin` of its value.
    const double point_error = 64 * kUnit * scale, margin = 256 * kUnit * scale;
    for (std::size_t i = 0; i < count; ++i) {
        Loop& loop = loops[i];
        if (!loop.round) continue;
        const Piece piece{&edges[i][0].pcurve, 0.0, math::kTwoPi, false};
        const std::uint32_t n = piece.segment_count(tol);
        const double r = loop.radius, half_step = std::numbers::pi / n;
        // Chords far longer than the points' error (no two sides but neighbours meet, no point
        // repeats its predecessor), a width far beyond the tolerance, and an area far above the
        // rounding of its shoelace sum.
        const double nn = static_cast<double>(n);
        // Each shoelace term rounds by up to 2u·scale², each partial sum (twice the area of a fan
        // from the origin) by up to u·2·scale·2πr.
        const double area_error = 2 * nn * kUnit * (2 * scale * scale + 4 * std::numbers::pi * scale * r);
        if (!(2 * r * std::sin(half_step) > 4 * point_error) || !(r > 4 * tol) || !(point_error < 1e-6 * r) ||
            !(area_error < 1e-3 * r * r))
            return std::nullopt;
        loop.inner = r * std::cos(half_step) - point_error - margin;
        loop.outer = r + point_error + margin;
        loop.first = piece.sample_point(0, n);
        const Vec2 in{loop.inner, loop.inner}, out{loop.outer, loop.outer};
        loop.lo_min = loop.centre - out, loop.lo_max = loop.centre - in;
        loop.hi_min = loop.centre + in, loop.hi_max = loop.centre + out;
    }

    RoundVerdict verdict;
    // Pairs whose widest boxes do not meet have polygons' boxes apart; the others are told.
    std::vector<math::Aabb> boxes;
    boxes.reserve(count);
    for (const Loop& loop : loops) boxes.push_back({{loop.lo_min.x, loop.lo_min.y, 0.0}, {loop.hi_max.x, loop.hi_max.y, 0.0}});
    for (const auto& [j, k] : math::intersecting_pairs(boxes)) {
        const std::optional<bool> gap = apart(loops[j], loops[k]);
        if (!gap) return std::nullopt;
        if (*gap) continue;
        ++verdict.pairs;
        if (meet(loops[j], loops[k]) != false) return std::nullopt;
        if (j == 0) continue;
        if (winds(loops[j], loops[k]) != false || winds(loops[k], loops[j]) != false) return std::nullopt;
    }
    for (std::size_t v = 1; v < count; ++v)
        if (winds(loops[0], loops[v]) != true) return std::nullopt;
    verdict.counter_clockwise.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        verdict.counter_clockwise[i] = loops[i].round || loops[i].polygon->polygon.area_about_first_point() > 0.0;
    return verdict;
}


}  // namespace norve::geom::region
