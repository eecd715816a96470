#include "geom/extrema/bounded/against_circle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "geom/extrema/bounded/family.h"
#include "geom/extrema/bounded/polish2.h"
#include "geom/extrema/bounded/system.h"
#include "geom/extrema/piece.h"
#include "geom/extrema/scales.h"
#include "geom/extrema/target.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

constexpr double kNear = 1.0, kFar = -1.0;

std::array<BoundedJet, 3> in_plane(const std::array<BoundedJet, 3>& v, Vec3 z) {
    std::array<BoundedJet, 3> out;
    for (int a = 0; a < 3; ++a) {
        const auto m = [&](int b) { return (a == b ? 1.0 : 0.0) - z[a] * z[b]; };
        out[a] = BoundedJet::sum({{m(0), v[0]}, {m(1), v[1]}, {m(2), v[2]}});
    }
    return out;
}

BoundedJet dot(const std::array<BoundedJet, 3>& u, const std::array<BoundedJet, 3>& v, const Binomials& binomials) {
    return BoundedJet::sum({{1.0, BoundedJet::product(u[0], v[0], binomials)},
                            {1.0, BoundedJet::product(u[1], v[1], binomials)},
                            {1.0, BoundedJet::product(u[2], v[2], binomials)}});
}

// F = A²·B − R²·W²·Cr², with X the piece's numerators about the centre, T its tangent numerators,
// A = X·T, B = |Xr|² and Cr = Xr·Tr for the parts Xr, Tr in the circle's plane. F vanishes where
// the distance to the near or the far circle point is stationary along the piece.
BoundedJet circle_polynomial(const Piece& piece, const std::array<BoundedJet, 3>& tangent, Vec3 z, double radius,
                             const Binomials& binomials) {
    const std::array<BoundedJet, 3> xr = in_plane(piece.numerators, z), tr = in_plane(tangent, z);
    const BoundedJet a = dot(piece.numerators, tangent, binomials);
    const BoundedJet b = dot(xr, xr, binomials);
    const BoundedJet cr = dot(xr, tr, binomials);
    const BoundedJet aab = BoundedJet::product(b, BoundedJet::product(a, a, binomials), binomials);
    const BoundedJet wwcc = BoundedJet::product(BoundedJet::product(piece.weight, piece.weight, binomials),
                                                BoundedJet::product(cr, cr, binomials), binomials);
    return BoundedJet::sum({{1.0, aab}, {-(radius * radius), wwcc}});
}

bool vanishes(const BoundedJet& f, double slack) {
    return std::all_of(f.value.begin(), f.value.end(), [slack](double c) { return std::abs(c) <= slack; });
}

// One search: the other curve against the circle, with the lists it fills.
struct Search {
    const Curve& other;
    const Curve& circle;
    const Circle* round;  // the circle curve when it is one
    const math::Frame& frame;
    double radius;
    double tol;
    Found found;
    std::vector<double> continuum_distances;

    // The circle point nearest (kNear) or farthest (kFar) from p, by the angle of p's projection.
    double branch_angle(Vec3 p, double sign) const {
        double theta = 0.0;
        if (round) {
            const Vec3 local = round->frame.to_local(p);
            if (std::hypot(local.x, local.y) > tol * kEpsilon) theta = math::wrap_angle(std::atan2(local.y, local.x));
        }
        return sign == kFar ? math::wrap_angle(theta + std::numbers::pi) : theta;
    }

    // (P − Q)·P′ for the branch's circle point Q of the other curve's point at s.
    double branch_residual(double s, double sign) const {
        const CurveEval e = other.eval(s);
        return (e.point - circle.point(branch_angle(e.point, sign))).dot(e.d1);
    }

    // Whether the branch keeps one distance along the piece with every offset normal to the curve;
    // a family is pushed to `continua`, else the branch's roots are appended to the candidates.
    void branch(const Piece& piece, double sign, std::vector<double>& candidates) {
        FamilyTest family(tol);
        for (int k = 0; k <= kSampleSteps; ++k) {
            const CurveEval e = other.eval(piece.param(k * kSampleStep));
            const Vec3 q = circle.point(branch_angle(e.point, sign));
            const double speed = e.d1.norm();
            const double residual = speed == 0.0 ? 0.0 : std::abs((e.point - q).dot(e.d1)) / speed;
            const Vec3 local = frame.to_local(e.point);
            const double distance = std::hypot(std::hypot(local.x, local.y) - sign * radius, local.z);
            if (!family.add(residual, distance)) break;
        }
        if (family.holds()) {
            const double s = piece.param(0.0);
            found.continua.emplace_back(s, branch_angle(other.point(s), sign));
            return;
        }
        const std::vector<double> roots =
            sampled_roots([&](double x) { return branch_residual(piece.param(x), sign); });
        candidates.insert(candidates.end(), roots.begin(), roots.end());
    }

    // The piece's local candidates: sign changes of F and F′ and both ends, or for a piece on
    // which F vanishes, the roots of the branches that are not families.
    std::vector<double> local_candidates(const Piece& piece, const std::array<BoundedJet, 3>& tangent,
                                         const Binomials& binomials) {
        const BoundedJet f = circle_polynomial(piece, tangent, frame.z(), radius, binomials);
        const double slack = kZeroBound * f.largest_bound();
        std::vector<double> candidates;
        if (vanishes(f, slack)) {
            branch(piece, kNear, candidates);
            branch(piece, kFar, candidates);
            return candidates;
        }
        candidates = sign_change_candidates(f.value, slack);
        const BoundedJet df = BoundedJet::derivative(f);
        const std::vector<double> slopes = sign_change_candidates(df.value, kZeroBound * df.largest_bound());
        candidates.insert(candidates.end(), slopes.begin(), slopes.end());
        candidates.push_back(0.0);
        candidates.push_back(1.0);
        return candidates;
    }

    // The parameters at which the piece meets the circle's axis: the roots of its offset and of
    // its slope along the frame's x and y axes that lie within tol/2 of the axis. The piece is cut
    // about the centre, so its own point is the offset, and its tangent numerators give the
    // slope's sign (they differ from P′ by a positive factor).
    void axis_points(const Piece& piece, const std::array<BoundedJet, 3>& tangent,
                     std::vector<double>& candidates) const {
        const Vec3 c = frame.origin(), z = frame.z();
        for (const Vec3 axis : {frame.x(), frame.y()}) {
            const std::vector<double> offsets = sampled_roots([&](double x) { return piece.point(x).dot(axis); });
            const std::vector<double> slopes = sampled_roots([&](double x) {
                return Vec3{eval(tangent[0].value, x), eval(tangent[1].value, x), eval(tangent[2].value, x)}.dot(axis);
            });
            for (const auto* roots : {&offsets, &slopes})
                for (double root : *roots) {
                    const double s = piece.param(root);
                    const Vec3 v = other.point(s) - c;
                    if ((v - z * v.dot(z)).norm() <= tol / 2) candidates.push_back(s);
                }
        }
    }

    // The circle parameters to polish with s: the feet of the point on the circle, or on the axis
    // the two circle points whose offset is normal to the curve; none when the whole circle is a
    // family of critical pairs there (then recorded as a continuum).
    std::expected<std::vector<double>, GeomError> circle_params(double s, const math::Tolerance& tolerance,
                                                                math::Meter& meter) {
        const CurveEval e = other.eval(s);
        const Feet<CurveProjection> feet = NORVE_TRY(circle.feet(e.point, meter, tolerance));
        std::vector<double> thetas;
        if (feet.continua.empty()) {
            for (const CurveProjection& foot : feet.isolated) thetas.push_back(foot.t);
            return thetas;
        }
        const double speed = e.d1.norm();
        const Vec3 unit = e.d1 / speed;
        const double a = radius * unit.dot(round->frame.x()), b = radius * unit.dot(round->frame.y());
        const double reach = std::hypot(a, b);
        if (speed == 0.0 || reach <= tol) {
            // The tangent runs along the axis: the pair is critical for every circle point when
            // the offset is normal to the curve, which holds in the circle's plane only.
            const double at = canonical(other, s);
            if (is_critical2(other, circle, at, 0.0, tol)) {
                found.continua.emplace_back(at, 0.0);
                continuum_distances.push_back((other.point(at) - circle.point(0.0)).norm());
            }
            return thetas;
        }
        const double theta0 = std::atan2(b, a);
        const double phi = std::acos(std::clamp((e.point - round->frame.origin()).dot(unit) / reach, -1.0, 1.0));
        thetas = {math::wrap_angle(theta0 + phi), math::wrap_angle(theta0 - phi)};
        return thetas;
    }

    // Every pair as a record; an isolated pair at the distance of an axis family is dropped.
    Extrema result() const {
        Extrema extrema;
        for (const auto& [s, t] : found.continua) extrema.continua.push_back(extremum_pair(other, circle, s, t));
        for (const auto& [s, t] : found.isolated) {
            const ExtremumPair pair = extremum_pair(other, circle, s, t);
            const bool in_family = std::any_of(continuum_distances.begin(), continuum_distances.end(),
                                               [&](double d) { return std::abs(pair.distance - d) <= tol; });
            if (!in_family) extrema.isolated.push_back(pair);
        }
        return finish(std::move(extrema), tol);
    }
};

}  // namespace

std::expected<Extrema, GeomError> against_circle(const Curve& other, const Curve& circle, const math::Frame& frame,
                                                 double radius, const math::Tolerance& tolerance,
                                                 math::Meter& meter) {
    const std::vector<Piece> pieces = NORVE_TRY(extrema::pieces(other, frame.origin()));
    Search search{other, circle, geom::get_if<Circle>(&circle), frame, radius, tolerance.linear, {}, {}};
    for (const Piece& piece : pieces) {
        NORVE_TRY(meter.tick());
        const Binomials binomials = Binomials::make(8 * piece.degree + 1);
        const std::array<BoundedJet, 3> tangent = piece.tangent(binomials);
        std::vector<double> candidates = search.local_candidates(piece, tangent, binomials);
        for (double& x : candidates) x = piece.param(x);
        search.axis_points(piece, tangent, candidates);
        if (!search.round) continue;
        for (double s : candidates) {
            const std::vector<double> thetas = NORVE_TRY(search.circle_params(s, tolerance, meter));
            for (double theta : thetas) {
                const auto [s2, t2] = polish2(other, circle, s, theta);
                if (is_critical2(other, circle, s2, t2, search.tol)) search.found.isolated.emplace_back(s2, t2);
            }
        }
    }
    return search.result();
}

}  // namespace norve::geom::extrema
