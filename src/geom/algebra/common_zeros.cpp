// geom/algebra/common_zeros.cpp
#include "geom/algebra/common_zeros.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/fault.h"
#include "platform/ieee.h"

namespace norve::geom {
namespace {

using platform::larger;
using platform::Vec2;

// Limit on halvings in each variable separately; a side is then 2^-48 of the unit square.
constexpr unsigned kMaxSplitDepth = 48;
// Most cells one generation may hand to the next before the search stops and reports a continuum.
constexpr std::size_t kMaxGeneration = 1024;
constexpr int kNewtonSteps = 12;
using platform::kInf;

// Smallest and largest coefficient, NaN coefficients ignored.
Range coefficient_range(const Poly2& p) {
    // Starts inverted so that the first number met sets both ends, which is why the two tests are
    // independent. Bernstein values on the unit square are weighted averages of the coefficients,
    // so this range encloses them.
    Range r{kInf, -kInf};
    for (double c : p.coefficients()) {
        if (c < r.lo) r.lo = c;
        if (c > r.hi) r.hi = c;
    }
    return r;
}

// Largest absolute coefficient, NaN coefficients ignored.
double largest_magnitude(const Poly2& p) {
    double m = 0.0;
    for (double c : p.coefficients()) m = larger(m, std::abs(c));
    return m;
}

bool within(const Poly2& p, double limit) {
    for (double c : p.coefficients())
        if (!(c >= -limit && c <= limit)) return false;
    return true;
}

// A number times a range: the range between the two end products.
Range scaled(double a, Range r) {
    // A negative factor swaps the ends: -2 times [1, 3] gives -2 and -6, returned as [-6, -2].
    const double x = a * r.lo, y = a * r.hi;
    return y < x ? Range{y, x} : Range{x, y};
}

Range operator+(Range a, Range b) { return {a.lo + b.lo, a.hi + b.hi}; }

// The first derivatives of a cell's f and g, computed once per cell.
struct Gradients {
    Poly2 fu, fv, gu, gv;
    static Gradients of(const Poly2& f, const Poly2& g) { return {f.du(), f.dv(), g.du(), g.dv()}; }
};

// A derivative coefficient is the degree times a difference of two coefficients, each off by up to
// error, so the range widens by twice their product: degree 3 and error 0.01 widen it by 0.06 at
// each end.
Range derivative_range(const Poly2& d, std::size_t degree, double error) {
    const Range r = coefficient_range(d);
    const double widen = 2.0 * static_cast<double>(degree) * error;
    return {r.lo - widen, r.hi + widen};
}

// Rows are f and g, columns are u and v; each entry is widened by the degree in the variable it
// was differentiated by.
Jacobian jacobian_of(const Gradients& d, Poly2::Degrees df, Poly2::Degrees dg, double error_f, double error_g) {
    return {{{derivative_range(d.fu, df.u, error_f), derivative_range(d.fv, df.v, error_f)},
             {derivative_range(d.gu, dg.u, error_g), derivative_range(d.gv, dg.v, error_g)}}};
}

// The larger row sum of the preconditioned Jacobian of f and g, exact coefficients (no error).
std::optional<double> worst_row_sum(const Poly2& f, const Poly2& g) {
    const auto p = preconditioned(jacobian(f, g, 0.0, 0.0));
    if (!p) return std::nullopt;
    return larger(p->row_sums[0], p->row_sums[1]);
}

Poly2 split_half(const Poly2& p, Direction d, bool upper) { return d == Direction::U ? p.half_u(0.5, upper) : p.half_v(0.5, upper); }

// Split score: the worse contraction of the two halves when splitting in d.
double split_score(const Cell& cell, Direction d) {
    double score = 0.0;
    for (bool upper : {false, true}) {
        const auto worst = worst_row_sum(split_half(cell.f, d, upper), split_half(cell.g, d, upper));
        if (!worst) return kInf;
        score = larger(score, *worst);
    }
    return score;
}

// Takes the direction with the higher score, U on a tie, and falls back to the other one when the
// first has used up its depth. Nothing is returned when both have, and the search then records the
// cell as an unresolved box.
std::optional<Direction> prefer(const Cell& cell, double score_u, double score_v) {
    const Direction first = score_v > score_u ? Direction::V : Direction::U;
    const Direction other = first == Direction::U ? Direction::V : Direction::U;
    const auto depth = [&](Direction d) { return cell.depth[d == Direction::U ? 0 : 1]; };
    if (depth(first) < kMaxSplitDepth) return first;
    if (depth(other) < kMaxSplitDepth) return other;
    return std::nullopt;
}

// A gradient's size relative to the polynomial's; 0 when not positive or undefined.
double ratio(double b, double a) {
    if (a == 0.0 || std::isnan(a)) return 0.0;
    const double r = b / a;
    return r > 0.0 ? r : 0.0;
}

// Tries up to three criteria, from the most costly to the cheapest. Trial splits compare the
// contraction actually reached, second derivatives estimate how fast the Jacobian varies, and
// relative gradient sizes serve cells that do not contract yet or whose Jacobian cannot be
// preconditioned.
std::optional<Direction> choose_direction(const Cell& cell, bool contracting, const Gradients& d) {
    // Both variables need depth left, because this branch returns its choice without the depth
    // check in prefer.
    if (contracting && cell.score_split && cell.depth[0] < kMaxSplitDepth && cell.depth[1] < kMaxSplitDepth) {
        const double su = split_score(cell, Direction::U), sv = split_score(cell, Direction::V);
        // Equal scores, including two infinite ones, fall through to the next criterion.
        if (su < sv) return Direction::U;
        if (sv < su) return Direction::V;
    }
    if (contracting) {
        if (const auto p0 = preconditioned(jacobian_of(d, cell.f.degrees(), cell.g.degrees(), 0.0, 0.0))) {
            const auto& m = p0->m;
            // Column sums of the preconditioner: how strongly a change in f, or in g, enters the
            // two preconditioned rows together.
            const double s_f = std::abs(m[0][0]) + std::abs(m[1][0]);
            const double s_g = std::abs(m[0][1]) + std::abs(m[1][1]);
            const double a_fuu = largest_magnitude(d.fu.du()), a_fuv = largest_magnitude(d.fu.dv());
            const double a_fvv = largest_magnitude(d.fv.dv());
            const double a_guu = largest_magnitude(d.gu.du()), a_guv = largest_magnitude(d.gu.dv());
            const double a_gvv = largest_magnitude(d.gv.dv());
            // Moving along u changes fu by f's uu derivative and fv by its uv derivative, and
            // likewise for g. The variable along which the Jacobian varies more is the one worth
            // halving.
            const double score_u = (a_fuu + a_fuv) * s_f + (a_guu + a_guv) * s_g;
            const double score_v = (a_fvv + a_fuv) * s_f + (a_gvv + a_guv) * s_g;
            return prefer(cell, score_u, score_v);
        }
    }
    // Dividing by each polynomial's own size makes f and g comparable: a gradient of 50 on a size
    // of 100 scores 0.5 and loses to a gradient of 2 on a size of 1.
    const double a_f = largest_magnitude(cell.f), a_g = largest_magnitude(cell.g);
    const double score_u = larger(ratio(largest_magnitude(d.fu), a_f), ratio(largest_magnitude(d.gu), a_g));
    const double score_v = larger(ratio(largest_magnitude(d.fv), a_f), ratio(largest_magnitude(d.gv), a_g));
    return prefer(cell, score_u, score_v);
}

// The final false marks the box as not isolated: it may hold zeros, but their number is not
// settled.
Zero2 box_of(const Cell& cell) {
    return {cell.origin + cell.size * 0.5, cell.origin, cell.origin + cell.size, false};
}

// The coefficient range encloses the values, so a range wholly beyond tol on one side leaves no
// zero in the cell.
bool excluded(const Poly2& p, double tol) {
    const Range r = coefficient_range(p);
    return r.lo > tol || r.hi < -tol;
}

// The whole-square system the Newton polish runs on.
struct System {
    const Poly2 &f, &g;
    Gradients d;
};

// Newton's method from the centre of [lo, hi], never leaving it; stops when a step is not finite
// or does not shrink.
Vec2 polish(const System& s, Vec2 lo, Vec2 hi) {
    Vec2 x = (lo + hi) * 0.5;
    double previous = kInf;
    for (int step = 0; step < kNewtonSteps; ++step) {
        const double f = s.f.eval(x.x, x.y), g = s.g.eval(x.x, x.y);
        const double fu = s.d.fu.eval(x.x, x.y), fv = s.d.fv.eval(x.x, x.y);
        const double gu = s.d.gu.eval(x.x, x.y), gv = s.d.gv.eval(x.x, x.y);
        const double det = fu * gv - fv * gu;
        // Solves the 2 by 2 Newton system by Cramer's rule. A zero determinant gives a step that
        // is not finite, which the next test catches, leaving x where it was.
        const double du = (gv * f - fv * g) / det, dv = (fu * g - gu * f) / det;
        if (!std::isfinite(du) || !std::isfinite(dv)) break;
        const double size = std::max(std::abs(du), std::abs(dv));
        // The size is taken before clamping. The first finite step always passes, since previous
        // starts at infinity.
        if (!(size < previous)) break;
        previous = size;
        x = {std::max(lo.x, std::min(x.x - du, hi.x)), std::max(lo.y, std::min(x.y - dv, hi.y))};
    }
    return x;
}

bool passes(std::span<const Gate> gates, Vec2 x) {
    for (const auto& gate : gates) {
        const double value = gate.poly.eval(x.x, x.y);
        // A one-sided gate limits only large positive values: with a bound of 0.1, a value of -3
        // passes it but fails a two-sided gate.
        if ((gate.one_sided ? value : std::abs(value)) > gate.bound) return false;
    }
    return true;
}

// Only Split leads to further work. Finished means the cell is settled, which includes a zero that
// was located but turned down by the gates.
enum class Verdict { Discard, Finished, Split };

// One cell: records what it finds and says whether to split it (in `split`).
Verdict examine(const Cell& cell, double tol_f, double tol_g, const System& whole, std::span<const Gate> gates,
                std::vector<Zero2>& found, std::optional<Direction>& split) {
    if (excluded(cell.f, tol_f) || excluded(cell.g, tol_g)) return Verdict::Discard;
    for (std::size_t k = 0; k < gates.size(); ++k) {
        // Cell gate k is the restriction of gates[k], so the two lists must stay in the same
        // order.
        const Range r = coefficient_range(cell.gates[k]);
        if (r.lo > gates[k].bound || (!gates[k].one_sided && r.hi < -gates[k].bound)) return Verdict::Discard;
    }
    // When f or g is this small over the whole cell, halving cannot separate zeros from the
    // tolerance, so the cell is kept as an unresolved box.
    if (within(cell.f, 2.0 * tol_f) || within(cell.g, 2.0 * tol_g)) {
        found.push_back(box_of(cell));
        return Verdict::Finished;
    }
    const Gradients d = Gradients::of(cell.f, cell.g);
    const auto p = preconditioned(jacobian_of(d, cell.f.degrees(), cell.g.degrees(), tol_f, tol_g));
    // Row sums below 1 mean that the preconditioned Jacobian stays close to the identity, which
    // allows at most one zero in the cell. The negated form also sends NaN sums to a split.
    if (!p || !(p->row_sums[0] < 1.0) || !(p->row_sums[1] < 1.0)) {
        split = choose_direction(cell, false, d);
        return Verdict::Split;
    }
    // Growing by an eighth on each side brings a zero on the cell's border into the interior,
    // where it can be proven. Neighbouring cells may then find the same zero, and merge removes
    // the repeats.
    const Poly2 fg = cell.f.grown(), gg = cell.g.grown();
    const auto pg = preconditioned(jacobian(fg, gg, tol_f, tol_g));
    if (!pg) {
        split = choose_direction(cell, true, d);
        return Verdict::Split;
    }
    // Krawczyk's test on the grown cell: take the centre, subtract the preconditioned value there,
    // and allow half of each row sum for the variation of the Jacobian. A value of 0.1 with a row
    // sum of 0.4 gives [0.2, 0.6].
    const double fc = fg.eval(0.5, 0.5), gc = gg.eval(0.5, 0.5);
    const Range fr{fc - tol_f, fc + tol_f}, gr{gc - tol_g, gc + tol_g};
    std::array<Range, 2> k;
    for (int i = 0; i < 2; ++i) {
        const Range lu = scaled(pg->m[i][0], fr) + scaled(pg->m[i][1], gr);
        k[i] = {(0.5 - lu.hi) - 0.5 * pg->row_sums[i], (0.5 - lu.lo) + 0.5 * pg->row_sums[i]};
    }
    // Every zero of the grown cell must lie in k, so a k that misses the unit square in either
    // variable rules them all out.
    for (const auto& r : k)
        if (r.hi < 0.0 || r.lo > 1.0) return Verdict::Discard;
    // Strict containment proves exactly one zero in the grown cell; merely touching an edge proves
    // nothing, so the cell is split further.
    if (!(k[0].lo > 0.0 && k[0].hi < 1.0 && k[1].lo > 0.0 && k[1].hi < 1.0)) {
        split = choose_direction(cell, true, d);
        return Verdict::Split;
    }
    // Maps local coordinates of the grown cell back to the unit square: a cell side from 0.5 to
    // 0.75 becomes 0.46875 to 0.78125. Cells on the border reach outside [0, 1].
    const Vec2 origin = cell.origin - cell.size * 0.125, size = cell.size * 1.25;
    const Vec2 b_lo{size.x * k[0].lo + origin.x, size.y * k[1].lo + origin.y};
    const Vec2 b_hi{size.x * k[0].hi + origin.x, size.y * k[1].hi + origin.y};
    const Vec2 x = polish(whole, b_lo, b_hi);
    // The box stored is the whole grown cell, not the tighter k, because uniqueness holds over all
    // of it; distinct_isolated depends on that.
    if (passes(gates, x)) found.push_back({x, origin, origin + size, true});
    return Verdict::Finished;
}

double area(const Zero2& z) { return (z.hi.x - z.lo.x) * (z.hi.y - z.lo.y); }
double point_u(const Zero2& z) { return z.point.x; }
double point_v(const Zero2& z) { return z.point.y; }

using Key = double (*)(const Zero2&);

// Lexicographic over the keys, each in the total order of doubles.
bool keyed_less(const Zero2& a, const Zero2& b, std::initializer_list<Key> keys) {
    for (const Key key : keys) {
        const auto order = std::strong_order(key(a), key(b));
        if (order != 0) return order < 0;
    }
    return false;
}

void sort_by_position(std::vector<Zero2>& zeros) {
    std::stable_sort(zeros.begin(), zeros.end(),
                     [](const Zero2& a, const Zero2& b) { return keyed_less(a, b, {point_u, point_v, area}); });
}

// The shift moves the box, not the point, and the edges count as inside. Testing the reverse pair
// therefore needs the negated shift.
bool in_box(Vec2 p, Vec2 lo, Vec2 hi, Vec2 shift) {
    return lo.x + shift.x <= p.x && p.x <= hi.x + shift.x && lo.y + shift.y <= p.y && p.y <= hi.y + shift.y;
}

// x wrapped into [0, P), returning the amount k it dropped by.
double wrap(double& x, double period) {
    double k = std::floor(x / period) * period;
    // Rounding can lift the difference to the full period: for x = -1e-20 and a period of 1, k is
    // -1 and x - k rounds to 1. The result is then x = 0 with k = 0, which keeps x below the
    // period.
    if (x - k >= period) {
        k += period;
        x = 0.0;
    } else {
        x = x - k;
    }
    return k;
}

// The shifts under which two zeros count as one: none, or every combination of -P, 0 and P.
std::vector<Vec2> merge_shifts(const std::optional<Periodic>& periodic) {
    std::vector<Vec2> shifts;
    if (periodic) {
        // Nine shifts let zeros meet across the seam: with a period of 1, points at 0.001 and
        // 0.999 may be the same zero.
        const double p = periodic->period;
        for (double a : {-p, 0.0, p})
            for (double b : {-p, 0.0, p}) shifts.push_back({a, b});
    } else {
        shifts.push_back({0.0, 0.0});
    }
    return shifts;
}

// The isolated zeros, smallest box first, without those whose point lies in the box of one kept
// before it or whose box holds the point of one kept before it.
std::vector<Zero2> distinct_isolated(const std::vector<Zero2>& isolated, std::span<const Vec2> shifts) {
    // Works on a copy, as merge still needs the full list. With the smallest boxes first, the
    // tightest box of each group of repeats is the one kept.
    std::vector<Zero2> by_area = isolated;
    std::stable_sort(by_area.begin(), by_area.end(),
                     [](const Zero2& a, const Zero2& b) { return keyed_less(a, b, {area, point_u, point_v}); });
    std::vector<Zero2> kept;
    for (const auto& z : by_area) {
        bool duplicate = false;
        for (const auto& r : kept) {
            for (const auto s : shifts)
                if (in_box(z.point, r.lo, r.hi, s) || in_box(r.point, z.lo, z.hi, -s)) {
                    duplicate = true;
                    break;
                }
            if (duplicate) break;
        }
        if (!duplicate) kept.push_back(z);
    }
    return kept;
}

// Joins the boxes that come within w of each other, by position, until no join widens a box.
void join_touching_boxes(std::vector<Zero2>& boxes, std::span<const Vec2> shifts, double w) {
    sort_by_position(boxes);
    // A box that grew may now reach one already placed earlier in the pass, so passes repeat until
    // none grows.
    for (bool widened = true; widened;) {
        widened = false;
        std::vector<Zero2> joined;
        for (const auto& p : boxes) {
            bool absorbed = false;
            for (auto& r : joined) {
                for (const auto s : shifts) {
                    // Overlap in both variables with slack w, after moving p by the shift. With w
                    // = 0, boxes sharing just an edge still join: [0, 0.25] and [0.25, 0.5] become
                    // [0, 0.5].
                    if (r.hi.x + w >= p.lo.x + s.x && r.lo.x <= p.hi.x + s.x + w && r.hi.y + w >= p.lo.y + s.y &&
                        r.lo.y <= p.hi.y + s.y + w) {
                        const Vec2 lo{std::min(r.lo.x, p.lo.x + s.x), std::min(r.lo.y, p.lo.y + s.y)};
                        const Vec2 hi{std::max(r.hi.x, p.hi.x + s.x), std::max(r.hi.y, p.hi.y + s.y)};
                        // Absorbing a box that already lay inside changes no extent and needs no
                        // further pass.
                        if (!(lo == r.lo) || !(hi == r.hi)) widened = true;
                        r.lo = lo;
                        r.hi = hi;
                        r.point = (lo + hi) * 0.5;
                        absorbed = true;
                        break;
                    }
                }
                if (absorbed) break;
            }
            if (!absorbed) joined.push_back(p);
        }
        boxes = std::move(joined);
    }
}

// Whether the box lies inside the box of one of the isolated zeros.
bool covered_by_isolated(const Zero2& b, const std::vector<Zero2>& isolated, std::span<const Vec2> shifts) {
    // Both corners must lie inside under the same shift; for axis-aligned boxes that puts the
    // whole box inside.
    for (const auto& z : isolated)
        for (const auto s : shifts)
            if (in_box(b.lo, z.lo, z.hi, s) && in_box(b.hi, z.lo, z.hi, s)) return true;
    return false;
}

// Moves each zero by whole periods so that its point lies in [0, P) in both directions.
void wrap_into_period(std::vector<Zero2>& zeros, double p) {
    for (auto& z : zeros) {
        // The box moves by the same amount as its point, so it stays around it, though its ends
        // may leave the period.
        const double ku = wrap(z.point.x, p);
        z.lo.x -= ku;
        z.hi.x -= ku;
        const double kv = wrap(z.point.y, p);
        z.lo.y -= kv;
        z.hi.y -= kv;
    }
}

}  // namespace

Jacobian jacobian(const Poly2& f, const Poly2& g, double error_f, double error_g) {
    return jacobian_of(Gradients::of(f, g), f.degrees(), g.degrees(), error_f, error_g);
}

// Takes the inverse of the midpoint matrix as preconditioner m, then bounds how far m times the
// Jacobian can stray from the identity. With fu in [1, 3], gv exactly 1 and the rest 0, m[0][0] is
// 0.5, the product spans [0.5, 1.5] and the first row sum is 0.5.
std::optional<Preconditioner> preconditioned(const Jacobian& j) {
    const auto mid = [](Range r) { return (r.lo + r.hi) * 0.5; };
    const double a_fu = mid(j[0][0]), a_fv = mid(j[0][1]), a_gu = mid(j[1][0]), a_gv = mid(j[1][1]);
    const double det = a_fu * a_gv - a_fv * a_gu;
    Preconditioner p{};
    p.m = {{{a_gv / det, -a_fv / det}, {-a_gu / det, a_fu / det}}};
    // A zero determinant or an overflow shows up here as an entry that is not finite.
    for (const auto& row : p.m)
        for (double x : row)
            if (!std::isfinite(x)) return std::nullopt;
    for (int i = 0; i < 2; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 2; ++k) {
            const Range e = scaled(p.m[i][0], j[0][k]) + scaled(p.m[i][1], j[1][k]);
            const double identity = i == k ? 1.0 : 0.0;
            // The farther end of the range gives the worst deviation from the identity.
            sum += std::max(std::abs(identity - e.lo), std::abs(identity - e.hi));
        }
        p.row_sums[i] = sum;
    }
    return p;
}

std::optional<Direction> Cell::direction(const Cell& cell, bool contracting) {
    return choose_direction(cell, contracting, Gradients::of(cell.f, cell.g));
}

// Splits f, g and each gate at the same place, so all of them keep sharing the cell's local
// coordinates. Gate order is preserved, since examine pairs gates by index.
std::pair<Cell, Cell> Cell::halves(const Cell& cell, Direction d) {
    const int axis = d == Direction::U ? 0 : 1;
    const auto split = [d](const Poly2& p) { return d == Direction::U ? p.split_u(0.5) : p.split_v(0.5); };
    auto f = split(cell.f), g = split(cell.g);
    std::vector<Poly2> lower_gates, upper_gates;
    lower_gates.reserve(cell.gates.size());
    upper_gates.reserve(cell.gates.size());
    for (const auto& gate : cell.gates) {
        auto h = split(gate);
        lower_gates.push_back(std::move(h.lower));
        upper_gates.push_back(std::move(h.upper));
    }
    Vec2 size = cell.size;
    (axis == 0 ? size.x : size.y) *= 0.5;
    auto depth = cell.depth;
    ++depth[axis];
    // size is already halved here: a side of 0.5 starting at 0.5 becomes 0.25, and the upper half
    // starts at 0.75.
    Vec2 upper_origin = cell.origin;
    (axis == 0 ? upper_origin.x : upper_origin.y) += axis == 0 ? size.x : size.y;
    return {Cell{std::move(f.lower), std::move(g.lower), std::move(lower_gates), cell.origin, size, depth,
                 cell.score_split},
            Cell{std::move(f.upper), std::move(g.upper), std::move(upper_gates), upper_origin, size, depth,
                 cell.score_split}};
}

// Breadth-first subdivision from the whole unit square: each pass examines one generation of cells
// and collects the halves of the undecided ones. It ends with merged zeros when nothing is left to
// split, or with a continuum when a generation grows too large.
std::expected<ZeroSearch, math::Interrupted> common_zeros_with(const Poly2& f, const Poly2& g, double tol_f,
                                                               double tol_g, std::span<const Gate> gates,
                                                               bool score_split, math::Meter& meter) {
    // Holds references to f and g, and the gradients are computed once for every later polish.
    const System whole{f, g, Gradients::of(f, g)};
    std::vector<Poly2> gate_polys;
    gate_polys.reserve(gates.size());
    for (const auto& gate : gates) gate_polys.push_back(gate.poly);
    std::vector<Cell> current, next;
    current.push_back(Cell{f, g, std::move(gate_polys), {0.0, 0.0}, {1.0, 1.0}, {0, 0}, score_split});
    std::vector<Zero2> found;
    std::uint64_t generations = 0, examined = 0;
    while (true) {
        for (const auto& cell : current) {
            // One tick per cell lets the caller's meter stop the search; what was found so far is
            // then dropped.
            if (auto t = meter.tick(); !t) return std::unexpected(t.error());
            ++examined;
            std::optional<Direction> split;
            if (examine(cell, tol_f, tol_g, whole, gates, found, split) != Verdict::Split) continue;
            if (!split) {
                found.push_back(box_of(cell));
                continue;
            }
            auto [lower, upper] = Cell::halves(cell, *split);
            next.push_back(std::move(lower));
            next.push_back(std::move(upper));
        }
        if (next.empty()) break;
        ++generations;
        // A curve of common zeros keeps multiplying cells at every level, while separate zeros
        // settle. The result carries the unmerged finds together with the boxes still open.
        if (next.size() > kMaxGeneration) {
            std::vector<Zero2> open;
            open.reserve(next.size());
            for (const auto& cell : next) open.push_back(box_of(cell));
            return Continuum{std::move(found), std::move(open), generations};
        }
        // Swapping and clearing reuses the storage of both vectors from one generation to the
        // next.
        current.swap(next);
        next.clear();
    }
    return CommonZeros{merge(std::move(found), std::nullopt), generations, examined};
}

// Isolated zeros and unresolved boxes are reduced separately, then boxes already explained by an
// isolated zero are dropped. Wrapping comes after the comparisons, which handle the seam through
// shifts, and the final sort must follow it because wrapping changes positions.
std::vector<Zero2> merge(std::vector<Zero2> zeros, std::optional<Periodic> periodic) {
    const std::vector<Vec2> shifts = merge_shifts(periodic);
    const double w = periodic ? periodic->margin : 0.0;
    std::vector<Zero2> isolated, boxes;
    for (auto& z : zeros) (z.isolated ? isolated : boxes).push_back(z);

    std::vector<Zero2> out = distinct_isolated(isolated, shifts);
    join_touching_boxes(boxes, shifts, w);
    // Compares with the full isolated list, so the larger box of a dropped repeat can still cover
    // an unresolved one.
    for (const auto& b : boxes)
        if (!covered_by_isolated(b, isolated, shifts)) out.push_back(b);
    if (periodic) wrap_into_period(out, periodic->period);
    sort_by_position(out);
    return out;
}

}  // namespace norve::geom
