/*
 * Decides whether two curves coincide, and finds where two conics in tilted planes cross.
 * Coincidence is mostly reduced to other intersection routines, of whose answers only the
 * coincident case counts as true; isolated hits, however many, count as false. Conics are tested
 * through the plane they lie in, and two NURBS curves by comparing their data and then by
 * sampling. The crossings are solved directly as a quadratic in the first conic's frame and then
 * checked against the second conic.
 */
#include "geom/intersect/curves/coincide.h"

#include <cmath>
#include <utility>

#include "geom/intersect/curve_surface.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "geom/intersect/section_frames.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "math/roots.h"

namespace norve::geom::intersect {

using platform::Vec2;
using platform::Vec3;

namespace {

using Answer = std::expected<bool, GeomError>;

bool conic_curve(const Curve& c) { return c.kind() == CurveKind::Circle || c.kind() == CurveKind::Ellipse; }

// The curve must be a circle or an ellipse. The reference points into it, so the curve must stay
// alive while the frame is in use.
const math::Frame& frame_of(const Curve& conic) {
    if (const auto* circle = geom::get_if<Circle>(&conic)) return circle->frame;
    return geom::get<Ellipse>(conic).frame;
}

// The surface a conic sweeps along its normal: a cylinder on a circle, an elliptic cylinder on an
// ellipse.
Surface wall_of(const Curve& conic) {
    if (const auto* circle = geom::get_if<Circle>(&conic)) return Cylinder{circle->frame, circle->radius};
    const auto& e = geom::get<Ellipse>(conic);
    return EllipticCylinder{e.frame, e.major_radius, e.minor_radius};
}

// Keeps an error as an error, so that a failed intersection is not mistaken for "not coincident".
Answer coincident(const CurvesResult& r) {
    if (!r) return std::unexpected(r.error());
    return r->is<CurveCurveIntersection::Coincident>();
}

// True means that the whole curve lies in the surface, not merely that they meet.
Answer met_coincident(const Curve& curve, const Surface& surface, math::Meter& meter, double linear,
                      double angular) {
    auto met = intersect_curve_surface(curve, surface, meter, linear, angular);
    if (!met) return std::unexpected(std::move(met.error()));
    return met->is<CurveSurfaceIntersection::Coincident>();
}

// The plane test must come first because `coplanar` takes a shared plane for granted. Both an
// error and a false end the work here.
Answer two_conics(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular) {
    auto in_plane = met_coincident(a, Plane{frame_of(b)}, meter, linear, angular);
    if (!in_plane || !*in_plane) return in_plane;
    return coincident(coplanar(a, b, meter, linear, angular));
}

// The conic is where its plane and the wall standing on it meet, so a spline lying in both runs
// along the conic. The wall alone would also accept a curve that climbs it.
Answer spline_and_conic(const Curve& spline, const Curve& conic, math::Meter& meter, double linear,
                        double angular) {
    auto in_plane = met_coincident(spline, Plane{frame_of(conic)}, meter, linear, angular);
    if (!in_plane || !*in_plane) return in_plane;
    return met_coincident(spline, wall_of(conic), meter, linear, angular);
}

// Knots and weights must match exactly, control points only within `linear`. With positive weights
// each curve point is a weighted average of the control points, so the curves then stay within
// `linear` at equal parameters. The same shape with an extra knot or run backwards fails here and
// goes on to sampling.
bool same_representation(const nurbs::NurbsCurve& a, const nurbs::NurbsCurve& b, double linear) {
    if (a.degree() != b.degree() || a.knots() != b.knots() || a.weights() != b.weights()) return false;
    const auto& pa = a.control_points();
    const auto& pb = b.control_points();
    if (pa.size() != pb.size()) return false;
    // Written as a negated `<=` so that a NaN distance counts as a mismatch.
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (!((pa[i] - pb[i]).norm() <= linear)) return false;
    return true;
}

// The sample parameters of a NURBS curve: its distinct knots within the domain and the midpoints
// between neighbours.
std::vector<double> samples_of(const nurbs::NurbsCurve& spline) {
    // The domain runs from knot p to knot n. Degree 2 with three control points and knots 0, 0, 0,
    // 1, 1, 1 gives the domain [0, 1], the distinct knots 0 and 1, and the samples 0, 0.5, 1.
    const auto& k = spline.knots();
    const std::size_t p = spline.degree(), n = spline.control_points().size();
    double lo = k[p], hi = k[n];
    if (lo > hi) lo = 0.0, hi = 1.0;
    std::vector<double> probes;
    for (double t : k)
        if (lo <= t && t <= hi && (probes.empty() || probes.back() != t)) probes.push_back(t);
    std::vector<double> samples;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (i > 0) samples.push_back((probes[i - 1] + probes[i]) / 2.0);
        samples.push_back(probes[i]);
    }
    return samples;
}

// False when some sample of `first` shows `second` off it: `second` lying in the normal plane
// there, or meeting that plane nowhere within `linear` of the sample point.
Answer samples_pass(const Curve& first, const Curve& second, math::Meter& meter, double linear, double angular) {
    for (double t : samples_of(std::get<nurbs::NurbsCurve>(first))) {
        const CurveEval e = first.eval(t);
        // The plane through the sample with the tangent as its normal: if `second` runs along
        // `first`, it must pass through this plane close to the sample.
        auto frame = math::Frame::from_z(e.point, e.d1);
        // A sample whose derivative gives no frame is skipped; it counts neither for nor against.
        if (!frame) continue;
        auto met = intersect_curve_surface(second, Plane{*frame}, meter, linear, angular);
        if (!met) return std::unexpected(std::move(met.error()));
        const auto* hits = met->get_if<CurveSurfaceIntersection::Hits>();
        if (hits == nullptr) return false;
        bool near = false;
        // One close hit is enough, since `second` may cross the same plane again far away.
        for (const auto& h : hits->hits) near = near || (h.point - e.point).norm() <= linear;
        if (!near) return false;
    }
    return true;
}

Answer two_splines(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular) {
    if (same_representation(std::get<nurbs::NurbsCurve>(a), std::get<nurbs::NurbsCurve>(b), linear)) return true;
    // Both directions are needed. If a is just the first half of b, every sample of a lies on b,
    // and only the samples of b past a's end show the difference.
    for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        auto pass = samples_pass(*first, *second, meter, linear, angular);
        if (!pass || !*pass) return pass;
    }
    return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
}

}  // namespace

std::expected<bool, GeomError> curves_coincide(const Curve& a, const Curve& b, math::Meter& meter, double linear,
                                               double angular) {
    if (auto ok = check_tolerance({linear, angular}); !ok) return std::unexpected(std::move(ok.error()));
    const auto* la = std::get_if<Line>(&a);
    const auto* lb = std::get_if<Line>(&b);
    const bool spline_a = a.kind() == CurveKind::Nurbs, spline_b = b.kind() == CurveKind::Nurbs;
    if (la != nullptr && lb != nullptr)
        return coincident(line_line(la->origin, la->direction, lb->origin, lb->direction, linear, angular));
    if (la != nullptr && spline_b)
        return coincident(nurbs_curve_line(b, la->origin, la->direction, meter, linear, angular));
    if (spline_a && lb != nullptr)
        return coincident(nurbs_curve_line(a, lb->origin, lb->direction, meter, linear, angular));
    // The line and NURBS pairs have returned by now, so a remaining line is paired with a conic. A
    // straight line and a closed curve cannot coincide.
    if (la != nullptr || lb != nullptr) return false;
    if (spline_a && spline_b) return two_splines(a, b, meter, linear, angular);
    if (spline_a) return spline_and_conic(a, b, meter, linear, angular);
    if (spline_b) return spline_and_conic(b, a, meter, linear, angular);
    return two_conics(a, b, meter, linear, angular);
}

std::expected<std::optional<std::vector<CurveCurveHit>>, GeomError> conic_crossings(const Curve& a, const Curve& b,
                                                                                    double linear, double angular) {
    if (auto ok = check_tolerance({linear, angular}); !ok) return std::unexpected(std::move(ok.error()));
    if (!conic_curve(a) || !conic_curve(b)) return std::nullopt;
    const math::Frame& fa = frame_of(a);
    const math::Frame& fb = frame_of(b);
    if (line_angle(fa.z(), fb.z()) <= angular) return std::nullopt;

    // b's normal in a's frame. Its part in a's plane, of length `delta`, is the sine of the angle
    // between the planes, and the parallel test above keeps it from being zero before the
    // divisions below.
    const Vec3 d = fa.vec_to_local(fb.z());
    const Vec2 dxy{d.x, d.y};
    const double delta = dxy.norm();
    const Vec2 x = Vec2{-d.y, d.x} / delta;
    // Points v + s·x form the line where the planes meet, with `v` its point nearest a's centre
    // and `x` its unit direction. If b's normal is a's x axis and b's origin lies 0.5 along it, v
    // = (0.5, 0) and x = (0, 1).
    const Vec2 v = dxy * ((fb.origin() - fa.origin()).dot(fb.z()) / (delta * delta));
    double ra = 0.0, rb = 0.0;
    if (const auto* circle = geom::get_if<Circle>(&a)) {
        ra = rb = circle->radius;
    } else {
        const auto& e = geom::get<Ellipse>(a);
        ra = e.major_radius, rb = e.minor_radius;
    }
    const double ra2 = ra * ra, rb2 = rb * rb;
    // The line put into x²/ra² + y²/rb² = 1. For the example above and a unit circle the
    // coefficients are 1, 0 and −0.75, so s = ±0.866.
    auto roots = math::quadratic(x.x * x.x / ra2 + x.y * x.y / rb2, 2.0 * (x.x * v.x / ra2 + x.y * v.y / rb2),
                                 v.x * v.x / ra2 + v.y * v.y / rb2 - 1.0);
    if (!roots) return std::nullopt;

    std::vector<CurveCurveHit> hits;
    for (const auto& root : *roots) {
        const Vec2 q = v + root.value * x;
        const Vec3 p = fa.origin() + q.x * fa.x() + q.y * fa.y();
        auto foot = b.project(p);
        if (!foot) {
            // A point without a single nearest foot, such as the centre of a circle, is dropped
            // like a point off b.
            if (foot.error().is<GeomError::Ambiguous>()) continue;
            return std::unexpected(std::move(foot.error()));
        }
        // The root is on a and in b's plane by construction; only this test tells whether it is on
        // b itself.
        if (!(foot->distance <= linear)) continue;
        // Dividing by the semi-axes gives the ellipse's parameter, not the polar angle: with ra =
        // 2 and rb = 1, the point (1.414, 0.707) gives π/4.
        hits.push_back({math::wrap_angle(std::atan2(q.y / rb, q.x / ra)), foot->t, p,
                        root.multiplicity >= 2 ? MeetKind::Tangent : MeetKind::Crossing});
    }
    return points(std::move(hits));
}

}  // namespace norve::geom::intersect
