/*
 * Runs the line search from entry point to collected records. `line_nurbs` builds a frame on the
 * line and a `Query`, whose `run` keeps the patches near the line and passes them through two
 * phases before `hits` assembles the answer. `crossings` isolates the common zeros of the two
 * heights, while `folds` looks for critical points of the distance where the projection along the
 * line folds. Both append to one `Collected`, and an interruption in either discards it and
 * returns the error.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "geom/intersect/nurbs_line/line_nurbs.h"
#include "geom/intersect/nurbs_line/query.h"
#include "math/frame.h"
#include "math/precision.h"

namespace norve::geom::intersect {

std::expected<CurveSurfaceIntersection, GeomError> line_nurbs(const Curve& line, platform::Vec3 origin,
                                                              platform::Vec3 direction,
                                                              const nurbs::NurbsSurface& surface, math::Meter& meter,
                                                              double linear, double angular) {
    auto frame = math::Frame::from_z(origin, direction);
    if (!frame)
        return std::unexpected(GeomError::Degenerate{
            line.geom_kind(), "the line's direction has no frame: " + std::string(math::message(frame.error()))});
    // The query keeps a reference to `surface`, so it must not outlive the caller's surface; here
    // it ends with this call.
    const auto query =
        nurbs_line::Query::make(surface, origin, frame->x(), frame->y(), frame->z(), linear, angular);
    return query.run(line, meter);
}

namespace nurbs_line {

using platform::Vec2;
using platform::Vec3;

namespace {

Poly2 combined(std::initializer_list<Term<Poly2>> terms) {
    return Poly2::combine(std::span<const Term<Poly2>>(terms.begin(), terms.size()));
}

double smallest(const Poly2& p) { return *std::min_element(p.coefficients().begin(), p.coefficients().end()); }
double largest(const Poly2& p) { return *std::max_element(p.coefficients().begin(), p.coefficients().end()); }

double coordinate(Vec2 p, std::size_t direction) { return direction == 0 ? p.x : p.y; }

}  // namespace

std::expected<CurveSurfaceIntersection, GeomError> Query::run(const Curve& line, math::Meter& meter) const {
    // The triple products in `folds` reach degree 3p in u or 3q in v. For degrees 3 and 2, fu has
    // degrees (8, 6) and fv (9, 5), and the table is made for 10.
    const Binomials binomials = Binomials::make(3 * std::max(surface.degree(0), surface.degree(1)) + 1);
    std::vector<Piece> pieces;
    for (const auto& patch : surface.patches()) {
        Piece piece = Piece::of(patch, *this);
        if (near_line(piece, *this)) pieces.push_back(std::move(piece));
    }
    Collected collected;
    // All crossings are collected before the first fold record, so the records' order depends on
    // these two loops staying separate.
    for (const auto& piece : pieces)
        if (auto r = crossings(piece, binomials, collected, meter); !r) return std::unexpected(GeomError(r.error()));
    for (const auto& piece : pieces)
        if (auto r = folds(piece, binomials, collected, meter); !r) return std::unexpected(GeomError(r.error()));
    return hits(line, std::move(collected));
}

std::expected<void, math::Interrupted> Query::crossings(const Piece& piece, const Binomials& binomials,
                                                        Collected& collected, math::Meter& meter) const {
    if (auto t = meter.tick(); !t) return std::unexpected(t.error());
    const double on_line = scale * kOnLine;

    // The sides collapsed onto the line are common zeros of X and Y that hide the crossings near
    // them: divide them out first.
    Poly2 xs = piece.x, ys = piece.y;
    // The tolerances travel with the quotients: each division takes the previous one's and returns
    // its own, so a patch with two collapsed sides carries both effects into `isolate`.
    double tx = piece.slack, ty = piece.slack;
    for (const auto& pole : piece.poles) {
        std::tie(xs, tx) = over_row(xs, pole.direction, binomials, pole.value, tx);
        std::tie(ys, ty) = over_row(ys, pole.direction, binomials, pole.value, ty);
    }
    Isolated isolated;
    if (auto r = isolate(xs, ys, {tx, ty}, {}, {{0.0, 1.0}, {0.0, 1.0}}, 0, isolated, meter); !r) return r;

    // A zero that remains on a collapsed side after the division shows the line touching the
    // surface's directions there. It marks the pole instead of becoming a separate crossing.
    std::vector<bool> marked(piece.poles.size(), false);
    for (const auto& z : isolated.zeros) {
        bool on_pole = false;
        for (std::size_t i = 0; i < piece.poles.size() && !on_pole; ++i) {
            const auto& pole = piece.poles[i];
            const double lo = coordinate(z.lo, pole.direction), hi = coordinate(z.hi, pole.direction);
            // An unresolved zero belongs to the side as soon as its cell reaches it; an isolated
            // one must lie on the side within rounding.
            if (lo <= pole.value && pole.value <= hi &&
                (!z.isolated || std::abs(coordinate(z.point, pole.direction) - pole.value) <= math::kRelativeZero)) {
                marked[i] = true;
                on_pole = true;
            }
        }
        if (on_pole) continue;
        const Vec2 point = piece.to_surface(z.point), lo = piece.to_surface(z.lo), hi = piece.to_surface(z.hi);
        if (!z.isolated) {
            search({point, lo, hi}, collected);
            continue;
        }
        const Vec2 clamped{std::clamp(z.point.x, 0.0, 1.0), std::clamp(z.point.y, 0.0, 1.0)};
        // The solver may place a zero slightly outside the patch. It is kept only if pulling it
        // back to the edge leaves the surface point unchanged within the slack.
        if (!(clamped == z.point) && !same_surface_point(point, piece.to_surface(clamped))) continue;
        const Vec2 bounds_lo{piece.bounds.u.lo, piece.bounds.v.lo}, bounds_hi{piece.bounds.u.hi, piece.bounds.v.hi};
        // The box is trimmed to the patch but still made to contain the point. With a patch ending
        // at u = 0.5, a point at 0.5001 and a cell ending at 0.52, the upper bound becomes 0.5001.
        collected.founds.push_back(
            {point,
             {std::min(std::max(lo.x, bounds_lo.x), point.x), std::min(std::max(lo.y, bounds_lo.y), point.y)},
             {std::max(std::min(hi.x, bounds_hi.x), point.x), std::max(std::min(hi.y, bounds_hi.y), point.y)}});
    }
    search_front(piece, isolated.continuum, collected);

    for (std::size_t i = 0; i < piece.poles.size(); ++i) {
        const auto& pole = piece.poles[i];
        const Vec2 on_side = piece.to_surface(pole.direction == 0 ? Vec2{pole.value, 0.0} : Vec2{0.0, pole.value});
        // The free parameter starts at the low end of the whole domain, not of the patch, so
        // patches sharing one collapsed side start from the same place.
        const Vec2 start = pole.direction == 0 ? Vec2{on_side.x, domain.v.lo} : Vec2{domain.u.lo, on_side.y};
        const Vec3 point = surface.eval(start.x, start.y).point;
        const auto [uv, d] = descend(start, piece.bounds);
        // The descended parameters are used only when they reach the line and no zero marked the
        // pole; `point` always comes from the start.
        collected.poles.push_back({d <= on_line && !marked[i] ? uv : start, point, marked[i]});
    }
    return {};
}

std::expected<void, math::Interrupted> Query::folds(const Piece& piece, const Binomials& binomials,
                                                    Collected& collected, math::Meter& meter) const {
    if (auto t = meter.tick(); !t) return std::unexpected(t.error());
    const Poly2 &xs = piece.x, &ys = piece.y, &ws = piece.w;
    const double p = static_cast<double>(xs.degrees().u), q = static_cast<double>(xs.degrees().v);
    const double mm = piece.magnitude * piece.magnitude, omega = piece.weight, r = tolerance;
    const Poly2 xu = xs.du(), xv = xs.dv(), yu = ys.du(), yv = ys.dv(), wu = ws.du(), wv = ws.dv();

    // The fold: J/W³ is the Jacobian determinant of the projection (X/W, Y/W) along the line.
    const Poly2 j = combined({{1.0, ws.mul(xu.mul(yv, binomials), binomials)},
                              {-1.0, ws.mul(yu.mul(xv, binomials), binomials)},
                              {1.0, wv.mul(xs.mul(yu, binomials), binomials)},
                              {-1.0, wv.mul(ys.mul(xu, binomials), binomials)},
                              {1.0, wu.mul(xv.mul(ys, binomials), binomials)},
                              {-1.0, wu.mul(yv.mul(xs, binomials), binomials)}});
    // Rounding allowance for J: its terms are products of two heights and a weight, hence
    // magnitude² times weight, with p and q coming from the two derivatives.
    const double tau_j = 3.0 * 0x1p-43 * p * q * mm * omega;
    // A Bernstein polynomial lies between its extreme coefficients, so J has no zero here. The
    // gradient of the distance is the transposed Jacobian times (X, Y); with J nonzero it vanishes
    // only on the line, which `crossings` covers.
    if (smallest(j) > tau_j || largest(j) < -tau_j) return {};

    // The critical points of the projected squared distance (X² + Y²)/W².
    const auto quotient_derivative = [&](const Poly2& a, const Poly2& a_d, const Poly2& w_d) {
        return combined({{1.0, a_d.mul(ws, binomials)}, {-1.0, a.mul(w_d, binomials)}});
    };
    // Up to the factor 1/W³, fu and fv are the derivatives of half the squared distance, so they
    // share its critical points where W is nonzero.
    Poly2 fu = combined({{1.0, xs.mul(quotient_derivative(xs, xu, wu), binomials)},
                         {1.0, ys.mul(quotient_derivative(ys, yu, wu), binomials)}});
    Poly2 fv = combined({{1.0, xs.mul(quotient_derivative(xs, xv, wv), binomials)},
                         {1.0, ys.mul(quotient_derivative(ys, yv, wv), binomials)}});
    double tau_fu = p * 0x1p-43 * mm * omega, tau_fv = q * 0x1p-43 * mm * omega;
    for (const auto& pole : piece.poles) {
        // On a collapsed side u = value both heights carry the factor (u − value), so the squared
        // distance carries its square. Differentiating in u leaves one factor and in v leaves two;
        // a side in v swaps the counts.
        const int in_u = pole.direction == 0 ? 1 : 2, in_v = pole.direction == 0 ? 2 : 1;
        for (int k = 0; k < in_u; ++k) std::tie(fu, tau_fu) = over_row(fu, pole.direction, binomials, pole.value, tau_fu);
        for (int k = 0; k < in_v; ++k) std::tie(fv, tau_fv) = over_row(fv, pole.direction, binomials, pole.value, tau_fv);
    }

    // Negative where the surface is within r of the line.
    const Poly2 closeness = combined({{1.0, xs.mul(xs, binomials)}, {1.0, ys.mul(ys, binomials)},
                                      {-r * r, ws.mul(ws, binomials)}});
    const double tau_d = (r * r * omega * omega + 2.0 * mm) * 0x1p-46;
    // The first gate keeps cells where J may vanish, the second those where the surface may come
    // within r of the line.
    const GateSpec gates[] = {{j, tau_j, false}, {closeness, tau_d, true}};
    Isolated isolated;
    if (auto res = isolate(fu, fv, {tau_fu, tau_fv}, gates, {{0.0, 1.0}, {0.0, 1.0}}, 0, isolated, meter); !res)
        return res;

    const double on_line = scale * kOnLine;
    for (const auto& z : isolated.zeros) {
        const Vec2 point = piece.to_surface(z.point), lo = piece.to_surface(z.lo), hi = piece.to_surface(z.hi);
        Vec2 c = point;
        if (!z.isolated) {
            // An unresolved cell gives only a rough point: it is refined inside the cell first,
            // then with room to leave it, and dropped unless the gradient really vanishes.
            c = critical(critical(point, {{lo.x, hi.x}, {lo.y, hi.y}}), widened());
            if (!is_critical(c).first) continue;
        }
        const double dc = distance_at(c);
        // A critical point may lie on the line itself, as at a tangency; it is then a crossing,
        // not a touch. Beyond r it is dropped.
        if (dc <= on_line)
            collected.founds.push_back({c, lo, hi});
        else if (dc <= r)
            collected.touches.push_back({c, dc});
    }
    search_front(piece, isolated.continuum, collected);
    return {};
}

}  // namespace nurbs_line
}  // namespace norve::geom::intersect
