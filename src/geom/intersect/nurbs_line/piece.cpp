/*
 * Builds the line-side view of a NURBS surface and answers pointwise questions about it.
 * `Query::make` measures the control net once, and the resulting `scale` then sets the rounding
 * slacks. `Piece::of` turns a Bézier patch into homogeneous height polynomials, records the sides
 * that collapse onto the line, and keeps the projected control points for `near_line` to test.
 * `over_row` later divides those sides out of the polynomials. `form`, `joined` and the distance
 * tests work on the true surface instead.
 */
#include <algorithm>
#include <cmath>

#include "geom/intersect/nurbs_line/query.h"
#include "math/precision.h"
#include "platform/ieee.h"

namespace norve::geom::intersect::nurbs_line {

using platform::kInf;
using platform::Vec2;
using platform::Vec3;

namespace {

// The largest of a and b, a NaN b passed over.
double nan_max(double a, double b) { return b > a ? b : a; }

Vec3 spatial(const nurbs::Homogeneous& h) { return {h[0], h[1], h[2]}; }

}  // namespace

Query Query::make(const nurbs::NurbsSurface& surface, Vec3 origin, Vec3 x, Vec3 y, Vec3 direction, double tolerance,
                  double angular) {
    const auto& points = surface.control_points();
    // An empty net leaves the size infinite and the scale zero; `extremum` divides by size², so
    // its flatness threshold then becomes zero.
    double size = kInf;
    if (!points.empty()) {
        Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
        for (const Vec3& p : points) {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        size = (hi - lo).norm();
    }
    double largest = 0.0;
    for (const Vec3& p : points) largest = nan_max(largest, p.norm());
    // Bounds the lengths that enter s − origin, so rounding errors in the heights grow with it.
    // Every slack multiplied by `scale` depends on this sum, not on the surface's size alone.
    const double scale = points.empty() ? 0.0 : origin.norm() + largest;
    return Query{surface.closure(), surface, x, y, origin, direction, tolerance, angular, size, scale,
                 surface.domain()};
}

double Query::distance_at(Vec2 uv) const {
    const Vec2 h = heights(surface.eval(uv.x, uv.y).point);
    return std::hypot(h.x, h.y);
}

bool Query::same_surface_point(Vec2 a, Vec2 b) const {
    const double slack = std::abs(8.0 * scale) * math::kRelativeZero;
    return (surface.eval(a.x, a.y).point - surface.eval(b.x, b.y).point).norm() <= slack;
}

// Lets a solver walk across a seam instead of stopping at it: a domain [0, 1] of period 1 becomes
// [−1, 2]. `settle` wraps such a result back.
ParamBox Query::widened() const {
    ParamBox box = domain;
    if (period[0]) box.u = {box.u.lo - *period[0], box.u.hi + *period[0]};
    if (period[1]) box.v = {box.v.lo - *period[1], box.v.hi + *period[1]};
    return box;
}

Vec2 Piece::to_surface(Vec2 local) const {
    return {bounds.u.lo + local.x * (bounds.u.hi - bounds.u.lo), bounds.v.lo + local.y * (bounds.v.hi - bounds.v.lo)};
}

Piece Piece::of(const nurbs::Patch& patch, const Query& query) {
    const std::size_t p = patch.degree[0], q = patch.degree[1];
    const std::size_t count = (p + 1) * (q + 1);
    const double x_origin = query.x.dot(query.origin), y_origin = query.y.dot(query.origin);
    std::vector<double> xs(count), ys(count), ws(count);
    std::vector<Vec2> plan(count);
    std::vector<Vec3> affine(count);
    double magnitude = 0.0, weight = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto& h = patch.net[k];
        const Vec3 ph = spatial(h);
        const double w = h[3];
        // The net stores wP, so this is w·(x·(P − origin)), the numerator of the rational height.
        // With w = 2, P = (3, 0, 0), origin (1, 0, 0) and x = (1, 0, 0) it gives 6 − 2 = 4 = 2·(3
        // − 1).
        xs[k] = query.x.dot(ph) - w * x_origin;
        ys[k] = query.y.dot(ph) - w * y_origin;
        ws[k] = w;
        affine[k] = ph / w;
        plan[k] = query.heights(affine[k]);
        // Bounds the coefficients of X and Y before their subtraction cancels, which is what their
        // rounding error follows; `slack` is taken from it.
        magnitude = nan_max(magnitude, w * query.origin.norm() + ph.norm());
        weight = nan_max(weight, w);
    }

    // The four sides in order: u = 0, u = 1, v = 0, v = 1; a side is a pole when its points are
    // one point within rounding and that point is within the tolerance of the line.
    const double same = std::abs(query.scale) * math::kRelativeZero;
    std::vector<Side> poles;
    const auto side_point = [&](std::size_t direction, std::size_t row, std::size_t k) {
        return direction == 0 ? affine[row * (q + 1) + k] : affine[k * (q + 1) + row];
    };
    for (const auto& [direction, value] : {std::pair<std::size_t, double>{0, 0.0}, {0, 1.0}, {1, 0.0}, {1, 1.0}}) {
        // The net is stored with v running fastest. For degrees p = 2, q = 3 the side v = 1 has
        // row 3 and length 3, and reads points 3, 7 and 11.
        const std::size_t row = value == 0.0 ? 0 : (direction == 0 ? p : q);
        const std::size_t length = direction == 0 ? q + 1 : p + 1;
        const Vec3 first = side_point(direction, row, 0);
        bool collapsed = true;
        for (std::size_t k = 1; k < length && collapsed; ++k)
            collapsed = (side_point(direction, row, k) - first).norm() <= same;
        const Vec2 h = query.heights(first);
        if (collapsed && std::hypot(h.x, h.y) <= query.tolerance) poles.push_back({direction, value});
    }

    const Poly2::Degrees degrees{p, q};
    return Piece{Poly2(degrees, std::move(xs)),
                 Poly2(degrees, std::move(ys)),
                 Poly2(degrees, std::move(ws)),
                 std::move(poles),
                 std::move(plan),
                 {patch.u_range, patch.v_range},
                 kSlack * magnitude,
                 magnitude,
                 weight};
}

// Conservative: only separation along x or y rejects a piece. With m = 1, plan points (3, 0) and
// (0, 3) pass although the segment between them misses the square. An empty plan fails.
bool near_line(const Piece& piece, const Query& query) {
    const double m = query.tolerance + kSlack * query.scale;
    bool below_x = false, above_x = false, below_y = false, above_y = false;
    for (const Vec2& p : piece.plan) {
        below_x = below_x || p.x <= m;
        above_x = above_x || p.x >= -m;
        below_y = below_y || p.y <= m;
        above_y = above_y || p.y >= -m;
    }
    return below_x && above_x && below_y && above_y;
}

std::pair<Poly2, double> over_row(const Poly2& poly, std::size_t direction, const Binomials& binomials, double value,
                                  double slack) {
    // The polynomial along the side, to see how far it is from vanishing there.
    std::vector<double> side;
    if (direction == 0) {
        side = poly.across(value);
    } else {
        const auto d = poly.degrees();
        const auto c = poly.coefficients();
        side.reserve(d.u + 1);
        for (std::size_t i = 0; i <= d.u; ++i) side.push_back(casteljau(c.subspan(i * (d.v + 1), d.v + 1), value));
    }
    // What is left of the polynomial on the side becomes the input tolerance of the division, and
    // is never less than the caller's slack.
    double residual = slack;
    for (double c : side) residual = nan_max(residual, std::abs(c));
    if (direction == 0) return poly.over_linear(binomials, value, residual);
    // Division by a factor in v is done as division in u on the transposed polynomial, then turned
    // back.
    auto [quotient, tolerance] = poly.transposed().over_linear(binomials, value, residual);
    return {quotient.transposed(), tolerance};
}

std::optional<std::array<double, 3>> Query::form(Vec2 uv) const {
    const nurbs::SurfaceEval s = surface.eval(uv.x, uv.y);
    const Vec3 normal = s.du.cross(s.dv);
    const double nn = normal.norm_squared();
    if (nn == 0.0) return std::nullopt;
    const Vec3 n = normal / std::sqrt(nn);
    // The part of the line's direction in the tangent plane; it vanishes when the line runs along
    // the normal, and then no frame exists.
    Vec3 e1 = direction - direction.dot(n) * n;
    const double ee = e1.norm_squared();
    if (ee == 0.0) return std::nullopt;
    e1 = e1 / std::sqrt(ee);
    const Vec3 e2 = n.cross(e1);
    const double e = s.du.dot(s.du), f = s.du.dot(s.dv), g = s.dv.dot(s.dv);
    const double det = e * g - f * f;
    if (!(det > 0.0) || !std::isfinite(det)) return std::nullopt;
    // Solves t = a·du + b·dv through the first fundamental form. With du = (2, 0, 0), dv = (0, 1,
    // 0) and t = (1, 0, 0), det is 4 and the result is (0.5, 0).
    const auto in_parameters = [&](Vec3 t) {
        const double su = s.du.dot(t), sv = s.dv.dot(t);
        return Vec2{(g * su - f * sv) / det, (e * sv - f * su) / det};
    };
    const Vec2 a1 = in_parameters(e1), a2 = in_parameters(e2);
    const auto second = [&](Vec2 a, Vec2 b) {
        return n.dot(s.duu * (a.x * b.x) + s.duv * (a.x * b.y + a.y * b.x) + s.dvv * (a.y * b.y));
    };
    return std::array<double, 3>{second(a1, a1), second(a1, a2), second(a2, a2)};
}

bool Query::joined(double t0, double t1) const {
    for (int k = 1; k <= 3; ++k) {
        // For t0 = 0 and t1 = 8 the probes are at 2, 4 and 6; the ends are left to the caller. A
        // failed projection or a NaN distance counts as not joined.
        const Vec3 p = origin + (t0 + k * (t1 - t0) / 4.0) * direction;
        auto foot = surface.project(p);
        if (!foot || !(foot->distance <= tolerance)) return false;
    }
    return true;
}

}  // namespace norve::geom::intersect::nurbs_line
