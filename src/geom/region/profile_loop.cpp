// geom/region/profile_loop.cpp: one loop of a sketch turned into edges.
//
// Every edge carries its curve twice: in space on the profile's plane, and in the plane's (u, v).
// The (u, v) curve is made from the sketch's own numbers (the pcurve of a line, circle or ellipse
// on a plane is exact), with the frame handedness matching the sense in space: a curve turning
// clockwise in (u, v) is a circle or ellipse on the flipped normal, whose (u, v) frame is
// left-handed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "geom/region/profile.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom::region {

namespace {

using math::Frame;
using math::Frame2;
using platform::Vec2;
using platform::Vec3;

using Edges = std::vector<ProfileEdge>;
using E = ProfileError;

struct OnPlane {
    const Frame& frame;
    Vec3 at(Vec2 p) const { return frame.to_world({p.x, p.y, 0.0}); }
    Vec3 along(Vec2 v) const { return frame.vec_to_world({v.x, v.y, 0.0}); }
    // The normal of a curve that turns in the plane's positive sense, or the flipped one.
    Vec3 normal(bool positive) const { return positive ? frame.z() : -frame.z(); }
};

// The semi-axis direction and lengths of an ellipse given by one semi-axis vector and the other
// radius: `u` runs along the longer axis (the given one turned +90° when the other is longer).
struct Axes {
    Vec2 u;
    double a = 0.0, b = 0.0, length = 0.0;
};

Axes axes_of(Vec2 major, double minor_radius) {
    Axes x;
    x.length = major.norm();
    x.u = major / x.length;
    if (minor_radius > x.length) x.u = x.u.perp();
    x.a = std::fmax(x.length, minor_radius);
    x.b = std::fmin(x.length, minor_radius);
    return x;
}

// Whether an ellipse given this way has two usable radii at this tolerance.
bool usable_radii(double length, double minor_radius, double tol) {
    return std::isfinite(length) && std::isfinite(minor_radius) && tol < length && tol < minor_radius;
}

struct FullLoop {
    Curve curve;
    Curve2 pcurve;
    Vec2 at_zero;  // where the curve is at t = 0
};

// The first of an ellipse's (or elliptic arc's) numbers that is not finite, by its name.
std::optional<std::string_view> non_finite_ellipse(Vec2 center, Vec2 major, double minor_radius) {
    if (!center.is_finite()) return "the ellipse's centre";
    if (!major.is_finite()) return "the ellipse's major axis";
    if (!std::isfinite(minor_radius)) return "the ellipse's minor radius";
    return std::nullopt;
}

std::expected<FullLoop, E> circle_loop(const OnPlane& plane, std::size_t loop, const ProfileLoop::Circle& c,
                                       bool reversed) {
    if (!c.center.is_finite()) return std::unexpected(E::NonFiniteValue{loop, 0, "the circle's centre"});
    if (!std::isfinite(c.radius)) return std::unexpected(E::NonFiniteValue{loop, 0, "the circle's radius"});
    const E refused = E::NoArea{loop};
    if (!(c.radius > 0.0)) return std::unexpected(refused);
    const auto frame = Frame::make(plane.at(c.center), plane.normal(!reversed), plane.frame.x());
    const auto frame2 = Frame2::make(c.center, {1.0, 0.0}, reversed);
    if (!frame || !frame2) return std::unexpected(refused);
    return FullLoop{Circle{*frame, c.radius}, Circle2{*frame2, c.radius}, {c.center.x + c.radius, c.center.y}};
}

std::expected<FullLoop, E> ellipse_loop(const OnPlane& plane, std::size_t loop, const ProfileLoop::Ellipse& e,
                                        bool reversed, double tol) {
    const E refused = E::DegenerateEllipse{loop, 0};
    if (const auto value = non_finite_ellipse(e.center, e.major, e.minor_radius))
        return std::unexpected(E::NonFiniteValue{loop, 0, *value});
    if (!usable_radii(e.major.norm(), e.minor_radius, tol)) return std::unexpected(refused);
    const Axes x = axes_of(e.major, e.minor_radius);
    const auto frame = Frame::make(plane.at(e.center), plane.normal(!reversed), plane.along(x.u));
    const auto frame2 = Frame2::make(e.center, x.u, reversed);
    if (!frame || !frame2) return std::unexpected(refused);
    if (x.a - x.b <= tol) {
        // Semi-axes within the tolerance of each other: the circle of their mean radius.
        const double r = (x.length + e.minor_radius) / 2;
        return FullLoop{Circle{*frame, r}, Circle2{*frame2, r}, e.center + r * x.u};
    }
    return FullLoop{Ellipse{*frame, x.a, x.b}, Ellipse2{*frame2, x.a, x.b}, e.center + x.a * x.u};
}

// The edge of one path segment from `from` to `to` (already swapped for a reversed loop), before
// its loop and segment numbers are filled in.
struct SegmentEdge {
    Curve curve;
    Curve2 pcurve;
    double t0 = 0.0, t1 = 0.0;
};

std::expected<SegmentEdge, E> line_edge(const OnPlane& plane, std::size_t loop, std::size_t i, Vec2 from, Vec2 to,
                                        double chord) {
    const Vec3 d = plane.along(to - from);
    const double d2 = d.norm_squared();
    if (!(d2 > 0.0)) return std::unexpected(E::ShortSegment{loop, i});
    return SegmentEdge{Line{plane.at(from), d / std::sqrt(d2)}, Line2{from, (to - from) / chord}, 0.0, chord};
}

SegmentEdge arc_edge(const ProfileArc& arc) { return {arc.circle, arc.pcurve, 0.0, arc.sweep}; }

std::expected<SegmentEdge, E> arc_to_edge(const Profile& profile, std::size_t loop, std::size_t i,
                                          const ProfileSegment::ArcTo& s, Vec2 from, Vec2 to, double chord,
                                          double tol) {
    if (!s.via.is_finite()) return std::unexpected(E::NonFiniteValue{loop, i, "the arc's via point"});
    const E refused = E::ViaOnChord{loop, i};
    const Vec2 c = to - from, w = s.via - from;
    const double cross = c.y * w.x - c.x * w.y;
    // |cross|/chord is the via point's distance from the chord's line.
    if (!(std::abs(cross) / chord > tol)) return std::unexpected(refused);
    const double c2 = c.norm_squared(), w2 = w.norm_squared();
    const Vec2 centre = from + Vec2{w2 * c.y - c2 * w.y, c2 * w.x - w2 * c.x} / (2 * cross);
    const double r = (from - centre).norm();
    if (r * r == 0.0 || !std::isfinite(r)) return std::unexpected(refused);
    // The via point alone decides the sense, so a reversed loop needs nothing more.
    const auto arc = profile.arc_about(cross > 0, centre, r, from, to);
    if (!arc) return std::unexpected(refused);
    return arc_edge(*arc);
}

// The angle of the ellipse point nearest to q, with its distance; where the nearest point is not
// unique, the angle by the ellipse's own parametrisation instead.
std::pair<double, double> ellipse_angle(const Axes& x, Vec2 centre, Vec2 q) {
    const Vec2 d = q - centre;
    const Vec2 p{d.dot(x.u), d.dot(x.u.perp())};
    const double scale = q.norm() + centre.norm();
    if (const auto foot = ellipse_nearest(x.a, x.b, p.x, p.y, scale)) return {foot->theta, foot->distance};
    return {std::atan2(p.y / x.b, p.x / x.a), ellipse_distance(x.a, x.b, p.x, p.y, scale)};
}

std::expected<SegmentEdge, E> ellipse_to_edge(const Profile& profile, const OnPlane& plane, std::size_t loop,
                                              std::size_t i, const ProfileSegment::EllipseTo& s, Vec2 from, Vec2 to,
                                              bool reversed, double tol) {
    const E degenerate = E::DegenerateEllipse{loop, i};
    if (const auto value = non_finite_ellipse(s.center, s.major, s.minor_radius))
        return std::unexpected(E::NonFiniteValue{loop, i, *value});
    if (!usable_radii(s.major.norm(), s.minor_radius, tol)) return std::unexpected(degenerate);
    const Axes x = axes_of(s.major, s.minor_radius);
    const auto [theta_from, off_from] = ellipse_angle(x, s.center, from);
    if (std::isnan(off_from) || off_from > tol) return std::unexpected(E::OffEllipse{loop, i, off_from});
    const auto [theta_to, off_to] = ellipse_angle(x, s.center, to);
    if (std::isnan(off_to) || off_to > tol) return std::unexpected(E::OffEllipse{loop, i, off_to});

    const bool positive = s.ccw != reversed;
    if (x.a - x.b <= tol) {
        const auto arc = profile.arc_about(positive, s.center, (x.length + s.minor_radius) / 2, from, to);
        if (!arc) return std::unexpected(E::ShortSegment{loop, i});
        return arc_edge(*arc);
    }
    // Angles are measured in the frame of the curve's own sense: negated on the flipped normal.
    const double sign = positive ? 1.0 : -1.0;
    const double t0 = math::wrap_angle(theta_from * sign);
    const double sweep = math::wrap_angle((theta_to - theta_from) * sign);
    if (!(sweep > 0.0)) return std::unexpected(E::ShortSegment{loop, i});
    const auto frame = Frame::make(plane.at(s.center), plane.normal(positive), plane.along(x.u));
    const auto frame2 = Frame2::make(s.center, x.u, !positive);
    if (!frame || !frame2) return std::unexpected(degenerate);
    const double t1 = t0 + sweep;
    if (!(t0 <= t1)) return std::unexpected(E::ShortSegment{loop, i});
    return SegmentEdge{Ellipse{*frame, x.a, x.b}, Ellipse2{*frame2, x.a, x.b}, t0, t1};
}

// Beyond this, squares of coordinate differences and the shoelace sums of a loop's area overflow.
constexpr double kFarthestCoordinate = 1e150;

// Every vertex, the closing end included (numbered n), a finite point within reach of the
// loop's measures.
std::expected<void, E> vertices_measurable(std::size_t loop, const ProfileLoop::Path& path) {
    for (std::size_t i = 0; i <= path.segments.size(); ++i) {
        const Vec2 p = i == 0 ? path.start : path.segments[i - 1].end();
        if (!p.is_finite()) return std::unexpected(E::NonFiniteVertex{loop, i});
        if (std::max(std::abs(p.x), std::abs(p.y)) > kFarthestCoordinate)
            return std::unexpected(E::FarVertex{loop, i});
    }
    return {};
}

// The gap between a coordinate of `p`'s larger magnitude and the next double beyond it.
double spacing_at(Vec2 p) {
    const double a = std::max(std::abs(p.x), std::abs(p.y));
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

// The larger side of the box of the path's vertices.
double vertex_extent(const ProfileLoop::Path& path) {
    Vec2 lo = path.start, hi = path.start;
    for (const auto& segment : path.segments) {
        const Vec2 p = segment.end();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return std::max(hi.x - lo.x, hi.y - lo.y);
}

// The refusal of segment i, from vertex i to vertex i + 1, no longer than the tolerance: where the
// doubles at one of its ends stand farther apart than the tolerance and than the loop is wide,
// that end is named as too far out (a unit square 1e16 out has corners the rounding puts
// together), else the segment is short (a point given twice, wherever the loop lies).
E short_segment(std::size_t loop, std::size_t i, const ProfileLoop::Path& path, Vec2 start, Vec2 end, double tol) {
    const double at_start = spacing_at(start), at_end = spacing_at(end);
    const double coarser = std::max(at_start, at_end);
    if (!(coarser > tol) || coarser < vertex_extent(path)) return E::ShortSegment{loop, i};
    return E::CoarseVertex{loop, at_end >= at_start ? i + 1 : i, coarser};
}

std::expected<Edges, E> path_edges(const Profile& profile, const OnPlane& plane, std::size_t loop,
                                   const ProfileLoop::Path& path, bool reversed, double tol) {
    const std::size_t n = path.segments.size();
    if (n < 2) return std::unexpected(E::TooFewSegments{loop});
    NORVE_TRY(vertices_measurable(loop, path));
    const double gap = (path.segments.back().end() - path.start).norm();
    if (std::isnan(gap) || gap > tol) return std::unexpected(E::NotClosed{loop, gap});

    // Segment i runs from vertex i to vertex i + 1; the last one back to `start` exactly, its own
    // end point serving only the closing test above.
    auto vertex = [&](std::size_t i) { return i % n == 0 ? path.start : path.segments[i - 1].end(); };
    Edges edges;
    edges.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = reversed ? n - 1 - k : k;
        Vec2 from = vertex(i), to = vertex(i + 1);
        if (reversed) std::swap(from, to);
        const double chord = (to - from).norm();
        if (std::isnan(chord) || chord <= tol)
            return std::unexpected(short_segment(loop, i, path, vertex(i), vertex(i + 1), tol));
        const SegmentEdge made = NORVE_TRY(std::visit(
            [&](const auto& s) -> std::expected<SegmentEdge, E> {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, ProfileSegment::LineTo>) {
                    return line_edge(plane, loop, i, from, to, chord);
                } else if constexpr (std::is_same_v<S, ProfileSegment::ArcTo>) {
                    return arc_to_edge(profile, loop, i, s, from, to, chord, tol);
                } else {
                    return ellipse_to_edge(profile, plane, loop, i, s, from, to, reversed, tol);
                }
            },
            path.segments[i].value));
        edges.push_back({made.curve, made.pcurve, made.t0, made.t1, from, to, loop, i, reversed});
    }
    return edges;
}

}  // namespace

std::optional<ProfileArc> Profile::arc_about(bool ccw, Vec2 centre, double radius, Vec2 first, Vec2 last) const {
    const Vec2 f = first - centre, l = last - centre;
    double angle = std::atan2(f.cross(l), f.dot(l));
    if (!ccw) angle = -angle;
    const double sweep = math::wrap_angle(angle);
    if (!(sweep > 0.0)) return std::nullopt;
    const OnPlane on{plane};
    const auto frame = Frame::make(on.at(centre), on.normal(ccw), on.along(f));
    const auto frame2 = Frame2::make(centre, f, !ccw);
    if (!frame || !frame2) return std::nullopt;
    return ProfileArc{Circle{*frame, radius}, Circle2{*frame2, radius}, sweep};
}

std::expected<Edges, E> Profile::loop_edges(std::size_t loop_index, const ProfileLoop& loop, bool reversed,
                                            const math::Tolerance& tolerance) const {
    const OnPlane on{plane};
    const double tol = tolerance.linear;
    auto full = [&](const FullLoop& f) {
        return Edges{{f.curve, f.pcurve, 0.0, math::kTwoPi, f.at_zero, f.at_zero, loop_index, 0, reversed}};
    };
    if (const auto* c = std::get_if<ProfileLoop::Circle>(&loop.value))
        return full(NORVE_TRY(circle_loop(on, loop_index, *c, reversed)));
    if (const auto* e = std::get_if<ProfileLoop::Ellipse>(&loop.value))
        return full(NORVE_TRY(ellipse_loop(on, loop_index, *e, reversed, tol)));
    return path_edges(*this, on, loop_index, std::get<ProfileLoop::Path>(loop.value), reversed, tol);
}

}  // namespace norve::geom::region
