/*
 * Intersects two curves by turning most pairs into curve/surface problems. A curve is met with the
 * plane of a conic and its hits are projected onto the conic; if it lies in that plane, the pair
 * goes to the coplanar routines, which use closed forms or a second surface standing on the conic
 * or the line. A NURBS curve and a line are solved with two planes through the line.
 * `intersect_curves` checks the tolerances and picks the order of the pair, swapping the answer
 * back when the routine needs the curves the other way round.
 */
#include "geom/intersect/curves/intersect_curves.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "geom/intersect/conic2.h"
#include "geom/intersect/curve_surface.h"
#include "geom/intersect/section_frames.h"
#include "geom/surface.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

using platform::Vec2;
using platform::Vec3;

namespace {

using CurveHits = CurveCurveIntersection::Hits;

bool is_conic(const Curve& c) { return c.kind() == CurveKind::Circle || c.kind() == CurveKind::Ellipse; }

// A circle's or an ellipse's frame and semi-axes.
struct ConicShape {
    // Borrowed from the curve, which must outlive the shape.
    const math::Frame* frame;
    double a, b;
};

// Callers must know that the curve is a circle or an ellipse; the public routines test `is_conic`
// before they get here.
ConicShape shape_of(const Curve& c) {
    if (const auto* circle = geom::get_if<Circle>(&c)) return {&circle->frame, circle->radius, circle->radius};
    const auto& e = geom::get<Ellipse>(c);
    return {&e.frame, e.major_radius, e.minor_radius};
}

GeomError degenerate_pair(const GeomKind& kind, std::string reason) {
    return GeomError::Degenerate{kind, std::move(reason)};
}

const GeomKind kLine = GeomKind::curve(CurveKind::Line);

// Removes the part of p − o along d, which is right only for a d of unit length. With p − o = (3,
// 4, 0) and d = (1, 0, 0), what remains is (0, 4, 0), so the distance is 4.
double distance_from_line(Vec3 p, Vec3 o, Vec3 d) {
    const Vec3 w = p - o;
    return (w - w.dot(d) * d).norm();
}

// The foot of p on the conic c within `linear`: none when it is farther or ambiguous (the
// conic's centre); another projection failure is the error.
std::expected<std::optional<double>, GeomError> foot_on(const Curve& c, Vec3 p, double linear) {
    auto foot = c.project(p);
    if (!foot) {
        if (foot.error().is<GeomError::Ambiguous>()) return std::nullopt;
        return std::unexpected(std::move(foot.error()));
    }
    // The negated `<=` also drops a NaN distance. An infinite `linear` lets every finite distance
    // through.
    if (!(foot->distance <= linear)) return std::nullopt;
    return foot->t;
}

// The feet of curve/surface hits on the conic c, each hit kept as (t, foot) when its foot is
// found: ambiguous feet dropped, other projection failures returned. `near` also drops feet
// farther than `linear`.
CurvesResult feet_of(const CurveSurfaceIntersection::Hits& hits, const Curve& c, double near) {
    std::vector<CurveCurveHit> out;
    out.reserve(hits.hits.size());
    for (const auto& h : hits.hits) {
        auto foot = foot_on(c, h.point, near);
        if (!foot) return std::unexpected(std::move(foot.error()));
        // The parameter on the first curve, the point and the kind come from the surface hit; only
        // `tb` is new.
        if (*foot) out.push_back({h.t, **foot, h.point, h.kind});
    }
    return CurveHits{points(std::move(out))};
}

// Both circles must lie in one plane. The work is done in b's frame, with b's centre as origin and
// `u` pointing to a's centre. The points found are projected onto both circles for their
// parameters, so the two frames need not be aligned.
CurvesResult circles(const Curve& a, const Circle& ca, const Curve& b, const Circle& cb, double linear) {
    const double ra = ca.radius, rb = cb.radius;
    const Vec3 local = cb.frame.to_local(ca.frame.origin());
    const Vec2 c{local.x, local.y};
    const double dc = c.norm();
    // Nearly concentric circles have no usable direction between their centres, so they are
    // settled here by their radii alone, before the division by `dc`.
    if (dc <= linear) {
        if (std::abs(ra - rb) <= linear) return CurveCurveIntersection::Coincident{};
        return CurveHits{};
    }
    const Vec2 u = c / dc;
    std::vector<std::pair<Vec2, MeetKind>> at;
    // Both touching tests come before the test for a gap. With radii of 1, centres 2.0000001 apart
    // and `linear` 1e-6, the circles give one tangent hit rather than none.
    if (std::abs(dc - (ra + rb)) <= linear) {
        at.emplace_back(rb * u, MeetKind::Tangent);
    } else if (std::abs(dc - std::abs(ra - rb)) <= linear) {
        // One circle touches the other from inside. If b is the larger, the contact is on the side
        // of a's centre, otherwise on the opposite side: with rb = 1, ra = 3 and dc = 2, a spans
        // −1 to 5 along `u` and touches b at −1.
        at.emplace_back(rb >= ra ? rb * u : -rb * u, MeetKind::Tangent);
    } else if (dc > ra + rb || dc < std::abs(ra - rb)) {
        return CurveHits{};
    } else {
        // `p` is the distance along `u` from b's centre to the common chord and `h` is half the
        // chord. For ra = 4, rb = 3 and dc = 5, p = 18 / 10 = 1.8 and h = 2.4.
        const double p = (rb * rb + dc * dc - ra * ra) / (2.0 * dc);
        // Equal to √(rb² − p²), but the factored form loses less accuracy when p is close to rb.
        const double h = std::sqrt(rb - p) * std::sqrt(rb + p);
        const Vec2 across{-u.y, u.x};
        at.emplace_back(p * u + h * across, MeetKind::Crossing);
        at.emplace_back(p * u - h * across, MeetKind::Crossing);
    }
    std::vector<CurveCurveHit> out;
    for (const auto& [q, kind] : at) {
        auto h = hit(a, b, cb.frame.to_world({q.x, q.y, 0.0}), kind);
        if (!h) return std::unexpected(std::move(h.error()));
        out.push_back(*h);
    }
    return CurveHits{points(std::move(out))};
}

// Writes a's frame in b's plane coordinates, where b is centred and aligned with the axes, and
// solves the pair in two dimensions. The curves must already share a plane, because the parts
// along b's normal are dropped.
CurvesResult conics(const Curve& a, const Curve& b, double linear, double angular) {
    const ConicShape sa = shape_of(a), sb = shape_of(b);
    const math::Frame& fb = *sb.frame;
    const Vec3 centre = fb.to_local(sa.frame->origin());
    const Vec3 x3 = fb.vec_to_local(sa.frame->x()), y3 = fb.vec_to_local(sa.frame->y());
    const Vec2 x{x3.x, x3.y}, y{y3.x, y3.y};
    // Dropping the normal part shortens the axes if the planes are slightly tilted, so they are
    // scaled back to unit length. A zero length means an axis along b's normal and cannot be
    // scaled.
    const double x_length = x.norm(), y_length = y.norm();
    if (x_length == 0.0 || y_length == 0.0)
        return std::unexpected(degenerate_pair(a.geom_kind(), "a conic axis square to the plane it lies in"));
    auto frame = planar_frame({centre.x, centre.y}, x / x_length, y / y_length);
    if (!frame) return std::unexpected(degenerate_pair(a.geom_kind(), std::string(math::message(frame.error()))));
    const Conic2 first{*frame, sa.a, sa.b};
    const Conic2 second{math::Frame2::identity(), sb.a, sb.b};
    auto meeting = conic_pair(first, second, linear, angular);
    if (!meeting)
        return std::unexpected(degenerate_pair(a.geom_kind(), "two conics in one plane: " + math::message(meeting.error())));
    if (meeting->is<ConicMeeting::Coincident>()) return CurveCurveIntersection::Coincident{};
    const auto* meetings = meeting->get_if<ConicMeeting::Points>();
    // Neither coincident nor a list of points: the conics do not meet.
    if (meetings == nullptr) return CurveHits{};
    std::vector<CurveCurveHit> out;
    for (const auto& m : meetings->meetings) {
        // `m.t` is a parameter on `first`, which is a, so the point is taken from a and b's
        // parameter comes from projection.
        const Vec3 p = a.point(m.t);
        auto foot = b.project(p);
        if (!foot) {
            if (foot.error().is<GeomError::Ambiguous>()) continue;
            return std::unexpected(std::move(foot.error()));
        }
        out.push_back({m.t, foot->t, p, m.tangent ? MeetKind::Tangent : MeetKind::Crossing});
    }
    return CurveHits{points(std::move(out))};
}

// Inside the conic's plane, the wall standing on the conic meets that plane only in the conic
// itself, so hits on the wall are hits on the conic.
CurvesResult spline_in_plane(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular) {
    const ConicShape sb = shape_of(b);
    const Surface wall = b.kind() == CurveKind::Circle ? Surface(Cylinder{*sb.frame, sb.a})
                                                       : Surface(EllipticCylinder{*sb.frame, sb.a, sb.b});
    auto met = intersect_curve_surface(a, wall, meter, linear, angular);
    if (!met) return std::unexpected(std::move(met.error()));
    const auto* hits = met->get_if<CurveSurfaceIntersection::Hits>();
    if (hits == nullptr) return CurveCurveIntersection::Coincident{};
    // No distance limit: the hits are already on the wall and the spline in the plane, so the
    // projection only supplies the parameter.
    return feet_of(*hits, b, platform::kInf);
}

CurvesResult line_in_plane(const Curve& b, Vec3 o, Vec3 d, math::Meter& meter, double linear, double angular) {
    const math::Frame& fb = *shape_of(b).frame;
    // The plane through the line and square to the conic's plane, which it cuts in the line
    // itself. The conic's hits with it are therefore the hits with the line.
    auto frame = math::Frame::from_z(o, d.cross(fb.z()));
    if (!frame)
        return std::unexpected(degenerate_pair(kLine, "a line in the conic's plane whose direction is not a direction"));
    auto met = intersect_curve_surface(b, Plane{*frame}, meter, linear, angular);
    if (!met) return std::unexpected(std::move(met.error()));
    const auto* hits = met->get_if<CurveSurfaceIntersection::Hits>();
    if (hits == nullptr)
        return std::unexpected(degenerate_pair(b.geom_kind(), "a conic inside a plane perpendicular to its own"));
    std::vector<CurveCurveHit> out;
    out.reserve(hits->hits.size());
    // The line's parameter is the distance from `o` along `d`, which assumes a unit direction.
    for (const auto& h : hits->hits) out.push_back({(h.point - o).dot(d), h.t, h.point, h.kind});
    return CurveHits{points(std::move(out))};
}

// A meeting of the curve with one of the two planes through the line, near the line.
struct Candidate {
    double distance;
    CurveCurveHit hit;
};

// The curve stays within `linear` of the line at seven points strictly between tk and tc.
bool one_stretch(const Curve& curve, double tk, double tc, Vec3 o, Vec3 d, double linear) {
    // Looks at the eighths of the interval: between 0 and 1 these are 0.125 to 0.875. The two ends
    // are not tested, and `tc` may be smaller than `tk`.
    for (int j = 1; j <= 7; ++j)
        if (!(distance_from_line(curve.point(tk + (tc - tk) * j / 8.0), o, d) <= linear)) return false;
    return true;
}

}  // namespace

// Finds the closest points of two lines and accepts them if they are near enough. Directions must
// be unit vectors, and the tolerances are taken as given, so direct callers check them first.
CurvesResult line_line(Vec3 origin_a, Vec3 direction_a, Vec3 origin_b, Vec3 direction_b, double linear,
                       double angular) {
    const Vec3 da = direction_a, db = direction_b;
    const Vec3 w = origin_b - origin_a;
    if (line_angle(da, db) <= angular) {
        // For parallel lines, what is left of `w` without its part along `da` is the distance
        // between them.
        if ((w - da.dot(w) * da).norm() <= linear) return CurveCurveIntersection::Coincident{};
        return CurveHits{};
    }
    const Vec3 n = da.cross(db);
    const double nn = n.norm_squared();
    // Solves for the feet of the common perpendicular; `nn` is not zero because parallel lines
    // have returned. For the x axis and a line from (1, −1, 0) along y, s = 1 and t = 1, and both
    // points are (1, 0, 0).
    const double s = w.cross(db).dot(n) / nn;
    const double t = w.cross(da).dot(n) / nn;
    const Vec3 pa = origin_a + s * da, pb = origin_b + t * db;
    if ((pa - pb).norm() <= linear) return CurveHits{{{s, t, pa, MeetKind::Crossing}}};
    return CurveHits{};
}

CurvesResult through_plane(const Curve& x, const Curve& c, math::Meter& meter, double linear, double angular) {
    // Must come before `shape_of`, which reads anything that is not a circle as an ellipse.
    if (!is_conic(c)) return std::unexpected(GeomError::Unsupported{x.geom_kind(), c.geom_kind()});
    auto met = intersect_curve_surface(x, Plane{*shape_of(c).frame}, meter, linear, angular);
    if (!met) return std::unexpected(std::move(met.error()));
    const auto* hits = met->get_if<CurveSurfaceIntersection::Hits>();
    // No list of hits means that x lies in c's plane, where the plane cannot pick out single
    // points.
    if (hits == nullptr) return coplanar(x, c, meter, linear, angular);
    // A hit is only known to be in c's plane, anywhere on it, so here the limit is `linear`.
    return feet_of(*hits, c, linear);
}

// Assumes that a lies in b's plane and does not test it; `through_plane` and the conic coincidence
// test establish it before calling.
CurvesResult coplanar(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular) {
    if (!is_conic(b)) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    switch (a.kind()) {
        case CurveKind::Line: {
            const auto& line = std::get<Line>(a);
            return line_in_plane(b, line.origin, line.direction, meter, linear, angular);
        }
        case CurveKind::Nurbs:
            return spline_in_plane(a, b, meter, linear, angular);
        case CurveKind::Circle:
        case CurveKind::Ellipse:
            break;
    }
    const auto* ca = geom::get_if<Circle>(&a);
    const auto* cb = geom::get_if<Circle>(&b);
    // Two circles have a closed form; with an ellipse on either side the pair needs the general
    // conic solver.
    if (ca != nullptr && cb != nullptr) return circles(a, *ca, b, *cb, linear);
    return conics(a, b, linear, angular);
}

CurvesResult nurbs_curve_line(const Curve& curve, Vec3 o, Vec3 d, math::Meter& meter, double linear, double angular) {
    const auto no_direction = [] { return degenerate_pair(kLine, "a line whose direction is not a direction"); };
    auto frame = math::Frame::from_z(o, d);
    if (!frame) return std::unexpected(no_direction());
    // Two planes at right angles, both containing the line, so the line is exactly what they
    // share. Their normals are the two frame axes square to `d`.
    auto first = math::Frame::from_z(o, frame->x());
    auto second = math::Frame::from_z(o, frame->y());
    if (!first || !second) return std::unexpected(no_direction());

    auto met_first = intersect_curve_surface(curve, Plane{*first}, meter, linear, angular);
    if (!met_first) return std::unexpected(std::move(met_first.error()));
    auto met_second = intersect_curve_surface(curve, Plane{*second}, meter, linear, angular);
    if (!met_second) return std::unexpected(std::move(met_second.error()));
    const auto* hits_first = met_first->get_if<CurveSurfaceIntersection::Hits>();
    const auto* hits_second = met_second->get_if<CurveSurfaceIntersection::Hits>();
    const auto along = [&](const CurveSurfaceHit& h) {
        return CurveCurveHit{h.t, (h.point - o).dot(d), h.point, h.kind};
    };

    // A curve lying in both planes lies on the line.
    if (hits_first == nullptr && hits_second == nullptr) return CurveCurveIntersection::Coincident{};
    // The curve lies in one of the planes, so each of its hits with the other plane is already on
    // the line and needs no distance test.
    if (hits_first == nullptr || hits_second == nullptr) {
        const auto& other = hits_first == nullptr ? *hits_second : *hits_first;
        std::vector<CurveCurveHit> out;
        out.reserve(other.hits.size());
        for (const auto& h : other.hits) out.push_back(along(h));
        return CurveHits{points(std::move(out))};
    }

    std::vector<Candidate> candidates;
    // A real meeting usually shows up in both lists, and a plane is also hit far from the line.
    // The distance filter removes the second kind and the merging below the first.
    for (const auto* list : {hits_first, hits_second})
        for (const auto& h : list->hits) {
            const double distance = distance_from_line(h.point, o, d);
            if (distance <= linear) candidates.push_back({distance, along(h)});
        }
    // Crossings come first, then the closest hits, so the hit kept for each group is its best one
    // and later ones merge into it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        if (x.hit.kind != y.hit.kind) return x.hit.kind == MeetKind::Crossing;
        return platform::total_less(x.distance, y.distance);
    });
    std::vector<CurveCurveHit> kept;
    for (const auto& c : candidates) {
        bool same = false;
        for (auto& k : kept) {
            // Two candidates are one meeting if their points are close, or if the curve hugs the
            // line all the way between them, as in a shallow graze that each plane reports at a
            // different parameter.
            if ((k.point - c.hit.point).norm() <= linear || one_stretch(curve, k.ta, c.hit.ta, o, d, linear)) {
                // The merged hit stays tangent only if both were tangent.
                if (!(k.kind == MeetKind::Tangent && c.hit.kind == MeetKind::Tangent)) k.kind = MeetKind::Crossing;
                same = true;
                break;
            }
        }
        if (!same) kept.push_back(c.hit);
    }
    return CurveHits{points(std::move(kept))};
}

CurvesResult intersect_curves(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular) {
    if (auto ok = check_tolerance({linear, angular}); !ok) return std::unexpected(std::move(ok.error()));
    const auto* la = std::get_if<Line>(&a);
    const auto* lb = std::get_if<Line>(&b);
    const bool spline_a = a.kind() == CurveKind::Nurbs, spline_b = b.kind() == CurveKind::Nurbs;
    // The tests below run in order: once both-line, both-NURBS and line/NURBS pairs are gone, at
    // least one curve is a conic.
    if (la != nullptr && lb != nullptr) return line_line(la->origin, la->direction, lb->origin, lb->direction, linear, angular);
    if (spline_a && spline_b) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    if (la != nullptr && spline_b) {
        auto r = nurbs_curve_line(b, la->origin, la->direction, meter, linear, angular);
        if (!r) return r;
        // `nurbs_curve_line` puts the NURBS curve first, so its answer is turned round to make the
        // line `ta` again.
        return swapped(std::move(*r));
    }
    if (spline_a && lb != nullptr) return nurbs_curve_line(a, lb->origin, lb->direction, meter, linear, angular);
    // If both are conics, b supplies the plane and the hits keep a's parameter first without a
    // swap.
    if (is_conic(b)) return through_plane(a, b, meter, linear, angular);
    // a is a conic and b a line or a NURBS curve: met through a's plane, then swapped.
    auto r = through_plane(b, a, meter, linear, angular);
    if (!r) return r;
    return swapped(std::move(*r));
}

}  // namespace norve::geom::intersect
