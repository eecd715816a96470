/*
 * Finds where a height or a distance field, restricted to a NURBS surface, has zero gradient.
 * Patch by patch, the two partial derivatives become polynomials whose common zeros are solved
 * for, and Newton's method then refines those zeros on the surface itself. What passes the
 * gradient test is kept as an isolated point or as a representative of a continuum of critical
 * points. Finally the results of all patches are sorted and merged, so that a point found by two
 * neighbouring patches appears once.
 */
#include "geom/nurbs/critical.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "geom/algebra/common_zeros.h"
#include "platform/ieee.h"

namespace norve::geom::nurbs {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr int kNewtonSteps = 48;
// A polished point may lie outside its patch by this fraction of the patch's width, so that
// rounding does not lose a zero on a shared edge.
constexpr double kWiden = 1e-9;

// Turns surface derivatives into the field's value, gradient and second derivatives by the chain
// rule. The mixed derivative is entered twice because the Hessian is symmetric.
struct JetOf {
    const SurfaceEval& s;
    Jet operator()(const Field::Height& h) const {
        const Vec3 d = s.point - h.origin;
        const Vec3 n = h.direction;
        const double uv = s.duv.dot(n);
        return {d.dot(n), s.du.dot(n), s.dv.dot(n), s.duu.dot(n), uv, uv, s.dvv.dot(n)};
    }
    // The field is half the squared distance: the half cancels the 2 of differentiation, and
    // without a square root the derivatives also exist at the point itself.
    Jet operator()(const Field::Distance& f) const {
        const Vec3 d = s.point - f.point;
        const double uv = d.dot(s.duv) + s.du.dot(s.dv);
        return {d.dot(d) / 2.0,
                d.dot(s.du),
                d.dot(s.dv),
                d.dot(s.duu) + s.du.dot(s.du),
                uv,
                uv,
                d.dot(s.dvv) + s.dv.dot(s.dv)};
    }
};

// The gradient along each unit tangent is within tol; a tangent of zero length passes.
bool is_critical(const NurbsSurface& surface, const Field& field, double u, double v, double tol) {
    const SurfaceEval s = surface.eval(u, v);
    const Jet j = field.jet(s);
    // Dividing by the tangent's length gives the change per unit of length on the surface, so the
    // test does not depend on how the surface is parametrised. A derivative of 0.002 along a
    // tangent of length 1000 counts as 0.000002.
    const auto within = [tol](double grad, Vec3 tangent) {
        if (!(tangent.norm_squared() > 0.0)) return true;
        return std::abs(grad / tangent.norm()) <= tol;
    };
    return within(j.fu, s.du) && within(j.fv, s.dv);
}

double clamp_to(double x, ParamRange r) { return std::max(r.lo, std::min(x, r.hi)); }

// Newton's method on the field's gradient over the true surface, kept in the surface's domain.
Vec2 polish(const NurbsSurface& surface, const Field& field, const ParamBox& domain, Vec2 x) {
    for (int step = 0; step < kNewtonSteps; ++step) {
        const Jet j = field.jet(surface.eval(x.x, x.y));
        const double det = j.fuu * j.fvv - j.fvu * j.fuv;
        // A singular Hessian, as on a curve of critical points, allows no Newton step. The current
        // point is returned as it is, and the caller's is_critical test decides about it.
        if (det == 0.0 || !std::isfinite(det)) return x;
        // Cramer's rule for the 2 × 2 system Hessian · step = gradient.
        const double su = (j.fvv * j.fu - j.fuv * j.fv) / det, sv = (j.fuu * j.fv - j.fvu * j.fu) / det;
        if (!std::isfinite(su) || !std::isfinite(sv)) return x;
        const Vec2 next{clamp_to(x.x - su, domain.u), clamp_to(x.y - sv, domain.v)};
        const double moved = std::max(std::abs(next.x - x.x), std::abs(next.y - x.y));
        const double scale = std::max(std::abs(next.x), std::abs(next.y)) + 1.0;
        x = next;
        // Stops once the step is down to rounding size relative to the parameters; the 1 added to
        // scale keeps the limit above zero near the origin.
        if (moved <= scale * 0x1p-52) return x;
    }
    return x;
}

using platform::total_less;

Poly2 combined(std::initializer_list<Term<Poly2>> terms) {
    return Poly2::combine(std::span<const Term<Poly2>>(terms.begin(), terms.size()));
}

}  // namespace

Jet Field::jet(const SurfaceEval& s) const { return std::visit(JetOf{s}, value); }

// Unlike the jet's value, this is an unsigned length, so differences can be compared with the
// linear tolerance. At distance 3 the jet's value is 4.5 and the level 3.
double Field::level(Vec3 s) const {
    if (const auto* h = std::get_if<Height>(&value)) return std::abs((s - h->origin).dot(h->direction));
    return (s - std::get<Distance>(value).point).norm();
}

// Builds polynomials that vanish where the field's u and v derivatives do on one patch. The net
// holds weighted coordinates and the weight w, so the surface is x / w; derivatives are taken as
// quotients and only their numerators kept, since a non-zero denominator moves no zero.
PatchSystem patch_system(const Patch& patch, const Field& field) {
    const std::size_t p = patch.degree[0], q = patch.degree[1];
    // The distance case multiplies degree (p, q) by (2p, 2q), reaching (3p, 3q), which this table
    // size covers.
    const Binomials table = Binomials::make(3 * (p + q) + 4);
    const std::size_t count = (p + 1) * (q + 1);
    std::array<std::vector<double>, 4> c;
    for (auto& v : c) v.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t i = 0; i < 4; ++i) c[i][k] = patch.net[k][i];
    // The largest coordinate and weight in the net set the scale of the tolerances below, which
    // must grow with the coefficients as rounding error does.
    double m = 0.0, w_max = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
        for (double x : c[i]) m = std::max(m, std::abs(x));
    for (double w : c[3]) w_max = std::max(w_max, w);
    const double d = static_cast<double>(std::max(p, q));
    const Poly2::Degrees degrees{p, q};
    const std::array<Poly2, 3> x = {Poly2(degrees, c[0]), Poly2(degrees, c[1]), Poly2(degrees, c[2])};
    const Poly2 w(degrees, std::move(c[3]));
    const Poly2 w_s = w.du(), w_t = w.dv();
    // The numerator of a quotient's derivative: a' w - a w'.
    const auto numerator = [&](const Poly2& a, const Poly2& a_d, const Poly2& w_d) {
        return combined({{1.0, a_d.mul(w, table)}, {-1.0, a.mul(w_d, table)}});
    };
    if (const auto* h = std::get_if<Field::Height>(&field.value)) {
        const Vec3 n = h->direction;
        const double np = n.dot(h->origin);
        // The height over the surface is this polynomial divided by w, so the offset np has to be
        // multiplied by w to share the denominator.
        const Poly2 height = combined({{n.x, x[0]}, {n.y, x[1]}, {n.z, x[2]}, {-np, w}});
        const double tol = d * 0x1p-44 * (std::abs(np) * w_max + 3.0 * m) * w_max;
        return {numerator(height, height.du(), w_s), numerator(height, height.dv(), w_t), tol, tol};
    }
    const Vec3 point = std::get<Field::Distance>(field.value).point;
    const std::array<double, 3> pc = {point.x, point.y, point.z};
    std::vector<Poly2> gu_terms, gv_terms;
    for (std::size_t i = 0; i < 3; ++i) {
        // The derivative of half the squared distance is the sum over the axes of (x / w - pc)
        // times (x / w)'. With di = x - pc · w, each term is di times the numerator over w cubed,
        // and that common denominator is dropped.
        const Poly2 di = combined({{1.0, x[i]}, {-pc[i], w}});
        gu_terms.push_back(di.mul(numerator(x[i], x[i].du(), w_s), table));
        gv_terms.push_back(di.mul(numerator(x[i], x[i].dv(), w_t), table));
    }
    const Poly2 gu = combined({{1.0, gu_terms[0]}, {1.0, gu_terms[1]}, {1.0, gu_terms[2]}});
    const Poly2 gv = combined({{1.0, gv_terms[0]}, {1.0, gv_terms[1]}, {1.0, gv_terms[2]}});
    const double tol = ((point.norm() * w_max + m) * 3.0 * 0x1p-46) * 4.0 * d * m * w_max;
    return {gu, gv, tol, tol};
}

// Solves one patch, polishes the zeros and sorts them into isolated points and continua. A failure
// of the solver is passed on; no zeros give an empty list.
std::expected<std::vector<PatchCritical>, GeomError> patch_critical(const NurbsSurface& surface, const Patch& patch,
                                                                    const Field& field, math::Meter& meter,
                                                                    const math::Tolerance& tolerance) {
    const double tol = tolerance.linear;
    const PatchSystem system = patch_system(patch, field);
    auto solved = common_zeros_with(system.gu, system.gv, system.tol_u, system.tol_v, {}, true, meter);
    if (!solved) return std::unexpected(GeomError(solved.error()));
    std::vector<Zero2> zeros;
    bool continuum = false;
    if (auto* found = std::get_if<CommonZeros>(&*solved)) {
        zeros = std::move(found->zeros);
    } else {
        // When the solver reports a continuum, its open entries are tried along with the zeros it
        // found; the tests below decide which of them count.
        auto& c = std::get<Continuum>(*solved);
        continuum = true;
        zeros = std::move(c.found);
        zeros.insert(zeros.end(), c.open.begin(), c.open.end());
    }
    std::vector<PatchCritical> out;
    if (zeros.empty()) return out;

    const ParamRange ur = patch.u_range, vr = patch.v_range;
    const double wu = ur.hi - ur.lo, wv = vr.hi - vr.lo;
    const ParamRange widened_u{ur.lo - kWiden * wu, ur.hi + kWiden * wu};
    const ParamRange widened_v{vr.lo - kWiden * wv, vr.hi + kWiden * wv};
    // The solver works in patch coordinates from 0 to 1; this maps them to the surface's
    // parameters.
    const auto to_patch = [&](double s, double t) { return Vec2{ur.lo + s * wu, vr.lo + t * wv}; };
    const ParamBox domain = surface.domain();

    std::vector<Vec2> candidates;
    for (const auto& z : zeros) {
        const Vec2 start = to_patch(z.point.x, z.point.y);
        // Newton's steps are held to the surface's domain, not to the patch, so a start can wander
        // into another patch. The range test below discards it here. For a patch of width 2 the
        // margin is 2e-9 on each side.
        const Vec2 x = polish(surface, field, domain, {clamp_to(start.x, domain.u), clamp_to(start.y, domain.v)});
        if (is_critical(surface, field, x.x, x.y, tol) && widened_u.lo <= x.x && x.x <= widened_u.hi &&
            widened_v.lo <= x.y && x.y <= widened_v.hi)
            candidates.push_back(x);
    }

    // A zero whose whole cell passes the critical test stands for a continuum.
    std::vector<Vec2> samples;
    for (const auto& z : zeros) {
        // The cell is tested on a 5 × 5 grid that includes its corners, and the first failure ends
        // both loops.
        bool all = true;
        for (int a = 0; a <= 4 && all; ++a)
            for (int b = 0; b <= 4 && all; ++b) {
                const double s = z.lo.x + a * (z.hi.x - z.lo.x) * 0.25;
                const double t = z.lo.y + b * (z.hi.y - z.lo.y) * 0.25;
                const Vec2 g = to_patch(s, t);
                all = is_critical(surface, field, g.x, g.y, tol);
            }
        if (all) samples.push_back(to_patch(z.point.x, z.point.y));
    }

    // One such cell settles the patch: only the samples are returned, at the solver's own
    // positions, and the polished candidates are left out.
    if (!samples.empty()) {
        for (const Vec2 s : samples) out.push_back({s.x, s.y, true});
        return out;
    }
    // Without a fully critical cell, a continuum shows itself as several candidates at one level.
    // Three or more within tol of the same candidate become one entry, placed at the first of
    // them. Levels 5, 5, 5 and 8 give one continuum and one isolated point.
    if (continuum && candidates.size() >= 3) {
        std::vector<double> level(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i)
            level[i] = field.level(surface.eval(candidates[i].x, candidates[i].y).point);
        std::vector<bool> marked(candidates.size(), false);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (marked[i]) continue;
            std::vector<std::size_t> group;
            for (std::size_t k = 0; k < candidates.size(); ++k)
                if (std::abs(level[k] - level[i]) <= tol) group.push_back(k);
            if (group.size() >= 3) {
                out.push_back({candidates[group.front()].x, candidates[group.front()].y, true});
                for (std::size_t k : group) marked[k] = true;
            }
        }
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!marked[i]) out.push_back({candidates[i].x, candidates[i].y, false});
        return out;
    }
    for (const Vec2 c : candidates) out.push_back({c.x, c.y, false});
    return out;
}

std::expected<Critical, GeomError> critical_points(const NurbsSurface& surface, const Field& field,
                                                   math::Meter& meter, const math::Tolerance& tolerance) {
    const double tol = tolerance.linear;
    std::vector<PatchCritical> entries;
    for (const Patch& patch : surface.patches()) {
        auto found = patch_critical(surface, patch, field, meter, tolerance);
        if (!found) return std::unexpected(std::move(found.error()));
        entries.insert(entries.end(), found->begin(), found->end());
    }
    // Ordering by u, then v, fixes which of several coinciding points survives the merge below:
    // the first in this order.
    std::stable_sort(entries.begin(), entries.end(), [](const PatchCritical& a, const PatchCritical& b) {
        if (std::strong_order(a.u, b.u) != 0) return total_less(a.u, b.u);
        return total_less(a.v, b.v);
    });

    // Points already kept, with their surface points, per vector.
    struct Kept {
        Vec2 at;
        Vec3 point;
    };
    std::vector<Kept> isolated, continua;
    for (const auto& e : entries) {
        // Isolated points and continua are merged separately, so neither kind removes the other.
        auto& into = e.continuum ? continua : isolated;
        const Vec3 s = surface.eval(e.u, e.v).point;
        // Nearness is measured in space, not in parameters, so the two sides of a closed seam, or
        // the many parameters of a pole, come down to one point.
        const bool near = std::any_of(into.begin(), into.end(), [&](const Kept& k) { return (s - k.point).norm() <= tol; });
        if (!near) into.push_back({{e.u, e.v}, s});
    }

    std::vector<std::pair<double, Kept>> by_value;
    by_value.reserve(continua.size());
    for (const auto& k : continua) by_value.push_back({field.jet(surface.eval(k.at.x, k.at.y)).f, k});
    std::stable_sort(by_value.begin(), by_value.end(),
                     [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
    Critical out;
    double last_level = 0.0;
    for (const auto& [value, k] : by_value) {
        const double level = field.level(k.point);
        // Each continuum is compared with the last one kept, not with its direct neighbour. For a
        // distance field and tol 0.01, levels 2.000, 2.004, 2.008 and 2.012 keep the first and the
        // last.
        if (!out.continua.empty() && std::abs(level - last_level) <= tol) continue;
        out.continua.push_back(k.at);
        last_level = level;
    }
    // Isolated points keep the order by u, then v, while the continua are ordered by field value.
    for (const auto& k : isolated) out.isolated.push_back(k.at);
    return out;
}

}  // namespace norve::geom::nurbs
