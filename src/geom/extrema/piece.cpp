/*
 * Cuts a curve into rational Bezier spans and rewrites each one relative to an anchor. The curve
 * is first brought to its exact NURBS form, then split, and each span becomes a piece of
 * homogeneous Bernstein coefficients with bounds. A piece evaluates to a vector from the anchor,
 * so the anchor has to be added back before world coordinates are needed. It also points back to
 * the curve it came from, which circles and ellipses use to recover their angle.
 */
#include "geom/extrema/piece.h"

#include <cmath>
#include <limits>
#include <numeric>

#include "geom/nurbs/exact.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

using platform::kInf;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The exact rational form of a conic or NURBS curve; none for a line.
std::expected<std::optional<nurbs::NurbsCurve>, GeomError> nurbs_form(const Curve& curve) {
    using Result = std::expected<std::optional<nurbs::NurbsCurve>, GeomError>;
    return std::visit(
        [](const auto& alternative) -> Result {
            const auto& c = platform::unbox(alternative);
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Line>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<C, Circle>) {
                // One full turn from 0, so the spans together cover the whole circle.
                return NORVE_TRY(nurbs::NurbsCurve::circle(c.frame, c.radius, 0.0, math::kTwoPi));
            } else if constexpr (std::is_same_v<C, Ellipse>) {
                return NORVE_TRY(
                    nurbs::NurbsCurve::ellipse(c.frame, c.major_radius, c.minor_radius, 0.0, math::kTwoPi));
            } else {
                return c;
            }
        },
        static_cast<const Curve::variant&>(curve));
}

}  // namespace

Vec3 middle(std::span<const Vec3> points) {
    // The box starts inverted. A NaN coordinate fails both comparisons below and leaves it
    // unchanged; if a coordinate is NaN in every point, the limits stay at +∞ and −∞, whose
    // midpoint is NaN.
    double lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
    for (const Vec3& p : points)
        for (int i = 0; i < 3; ++i) {
            if (p[i] < lo[i]) lo[i] = p[i];
            if (p[i] > hi[i]) hi[i] = p[i];
        }
    if (points.empty()) return {kNaN, kNaN, kNaN};
    // std::midpoint is (lo + hi)/2 exactly, but halves first where the sum would overflow.
    return {std::midpoint(lo[0], hi[0]), std::midpoint(lo[1], hi[1]), std::midpoint(lo[2], hi[2])};
}

std::expected<std::vector<Piece>, GeomError> pieces(const Curve& curve, std::optional<Vec3> anchor) {
    const std::optional<nurbs::NurbsCurve> form = NORVE_TRY(nurbs_form(curve));
    std::vector<Piece> out;
    if (!form) return out;
    // An anchor amid the control points keeps the shifted numbers near the size of the curve,
    // however far it lies from the origin.
    const Vec3 a = anchor ? *anchor : middle(form->control_points());
    const std::vector<nurbs::BezierSpan> spans = form->bezier_spans();
    out.reserve(spans.size());
    // The caller's `curve` is handed on because the piece stores its address, while `form` is gone
    // when this function returns.
    for (const nurbs::BezierSpan& span : spans) out.push_back(piece_of(curve, span, a));
    return out;
}

Piece piece_of(const Curve& curve, const nurbs::BezierSpan& span, Vec3 anchor) {
    std::vector<double> x, y, z, w;
    x.reserve(span.points.size());
    y.reserve(span.points.size());
    z.reserve(span.points.size());
    w.reserve(span.points.size());
    for (const auto& [X, Y, Z, W] : span.points) {
        // The span's points are homogeneous, so the anchor is scaled by W before it is subtracted:
        // x = 5 with weight 2 is stored as 10, and anchor 3 gives 10 − 6 = 4, which is 2·(5 − 3).
        x.push_back(X - W * anchor.x);
        y.push_back(Y - W * anchor.y);
        z.push_back(Z - W * anchor.z);
        w.push_back(W);
    }
    Piece piece;
    // Without the test, an empty span would wrap 0 − 1 round to the largest size_t.
    piece.degree = span.points.empty() ? 0 : span.points.size() - 1;
    piece.numerators = {BoundedJet::of(std::move(x)), BoundedJet::of(std::move(y)), BoundedJet::of(std::move(z))};
    piece.weight = BoundedJet::of(std::move(w));
    piece.curve = &curve;
    piece.t0 = span.range[0];
    piece.t1 = span.range[1];
    piece.anchor = anchor;
    return piece;
}

Vec3 Piece::point(double s) const {
    const double w = eval(weight.value, s);
    return {eval(numerators[0].value, s) / w, eval(numerators[1].value, s) / w, eval(numerators[2].value, s) / w};
}

double Piece::param(double s) const {
    if (const auto* circle = geom::get_if<Circle>(curve)) {
        const Vec3 local = circle->frame.to_local(anchor + point(s));
        return math::wrap_angle(std::atan2(local.y, local.x));
    }
    if (const auto* ellipse = geom::get_if<Ellipse>(curve)) {
        const Vec3 local = ellipse->frame.to_local(anchor + point(s));
        // Dividing by the radii undoes the stretch, so this is the ellipse's parameter and not the
        // polar angle: with radii 4 and 2 the point (2.83, 1.41) gives two quotients of about
        // 0.71, hence π/4.
        return math::wrap_angle(std::atan2(local.y / ellipse->minor_radius, local.x / ellipse->major_radius));
    }
    return t0 + s * (t1 - t0);
}

std::array<BoundedJet, 3> Piece::tangent(const Binomials& binomials) const {
    const BoundedJet dw = BoundedJet::derivative(weight);
    std::array<BoundedJet, 3> out;
    for (int i = 0; i < 3; ++i) {
        const BoundedJet& n = numerators[i];
        // The quotient rule, (N/W)' = (N'W − NW')/W², with the division left out. Both products
        // have the same length, as the sum requires: for degree 2, lengths 2 and 3 multiply to
        // length 4.
        out[i] = BoundedJet::sum({{1.0, BoundedJet::product(BoundedJet::derivative(n), weight, binomials)},
                                  {-1.0, BoundedJet::product(n, dw, binomials)}});
    }
    return out;
}

}  // namespace norve::geom::extrema
