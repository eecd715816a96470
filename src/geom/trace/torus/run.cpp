/*
 * Prepares the section for tracing and then hands it to `assemble`. Common zeros of polynomial
 * pairs on each patch give the points where the curve turns back in u and those where the gradient
 * vanishes near it. Critical points become singular records, turning points that belong to them
 * are dropped, and the rest are boxed into cells. Configurations that cannot be told apart
 * reliably end in a fault instead of a guess. Later steps read what earlier ones stored in the
 * tracer, so the order in `analyse` matters.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "geom/algebra/common_zeros.h"
#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom::trace::torus {

using platform::Vec2;

namespace {

// 2π·2^-50: zeros of neighbouring patches closer than this are one.
constexpr double kMergeDistance = 5.580589596813811e-15;
// 2π·(1 − 2^-48): a cell this tall spans all of v.
constexpr double kFullTurn = 6.283185307179564;
// π/32, the size at which an unresolved critical cell is reported as a tangency along a curve
// rather than as a cluster of points.
constexpr double kWidestCell = 0.09817477042468103;
// The divisors 0.0002 and 0.0001 in `record_at` are twice this step and the step itself, so all
// three have to change together.
constexpr double kHessianStep = 1e-4;

using Zeros = std::vector<Zero2>;

// The common zeros of two polynomials over every patch, in global angles, merged across the seams.
template <class Pair>
std::expected<Zeros, WalkFailure> zeros_over(const PatchedSection& section, Pair&& pair, math::Meter& meter) {
    // A zero on a seam is found by each patch that touches it, and the seam at 2π meets the one at
    // 0. The merge is therefore periodic and runs only after all patches are collected. One patch
    // with a continuum of zeros fails the whole search.
    Zeros all;
    for (std::size_t index = 0; index < section.patches.size(); ++index) {
        const auto found = NORVE_TRY(pair(section.patches[index], meter));
        if (std::holds_alternative<Continuum>(found)) return std::unexpected(SectionFault::TangentAlongCurve);
        const auto mapped = section.census(index, std::get<CommonZeros>(found).zeros);
        all.insert(all.end(), mapped.begin(), mapped.end());
    }
    return merge(std::move(all), Periodic{math::kTwoPi, kMergeDistance});
}

// |x| > t, a NaN counting as beyond.
bool beyond(double x, double t) { return !(std::fabs(x) <= t); }

// The signed shortest way round, so that points on either side of the seam compare as close.
double wrapped(double d) { return math::wrap_offset(d, math::kTwoPi); }

// A critical point whose value is exactly zero has radius 0 and so no bump, and nothing counts as
// inside it.
bool in_bump(const Singular& s, Vec2 at) { return s.bump_radius > 0.0 && s.elliptic_distance(at) <= 1.0; }

// The Singular record of an isolated critical point, by central differences of F's partials.
Singular record_at(const Walker& walker, Vec2 p) {
    const double u = p.x, v = p.y, h = kHessianStep;
    const WalkerValue here = walker.value(u, v);
    const WalkerValue up = walker.value(u + h, v), um = walker.value(u - h, v);
    const WalkerValue vp = walker.value(u, v + h), vm = walker.value(u, v - h);
    const double huu = (up.du - um.du) / 0.0002;
    const double hvv = (vp.dv - vm.dv) / 0.0002;
    // Each bracketed difference divided by 2h estimates the mixed derivative; their mean is the
    // sum divided by 4h.
    const double huv = ((up.dv - um.dv) + (vp.du - vm.du)) * 0.25 / 0.0001;
    const double m = (huu + hvv) / 2.0;
    // The eigenvalues of the Hessian are m + s and m - s. Rounding can push the discriminant
    // slightly below zero when they are equal, and the square root would then be NaN.
    const double disc = std::fmax(m * m - (huu * hvv - huv * huv), 0.0);
    const double s = std::sqrt(disc);
    std::array<double, 3> form{};
    if (disc > 0.0) {
        // Builds the matrix with the same axes but the absolute eigenvalues, so the form is
        // positive even at a saddle. With huu = 2, hvv = -4 and huv = 0, m = -1 and s = 3, the
        // sizes are 2 and 4, and the form comes out as {2, 0, 4}.
        const double l1 = std::fabs(m + s), l2 = std::fabs(m - s);
        const double mu = (l1 + l2) / 2.0, eta = (l1 - l2) / 2.0;
        form = {mu + eta * (huu - m) / s, eta * huv / s, mu + eta * (hvv - m) / s};
    } else {
        // Equal eigenvalues mean a multiple of the identity, and the branch above would divide by
        // s = 0.
        form = {std::fabs(m), 0.0, std::fabs(m)};
    }
    // In the quadratic model F changes by half the form, so it can return to zero at a form length
    // of √(2|f|); the radius is twice that. A negative Hessian determinant marks a saddle.
    const double radius = here.f == 0.0 ? 0.0 : 2.0 * std::sqrt(2.0 * std::fabs(here.f));
    return {p, {huu, huv, hvv}, p, here.f, form, radius, huu * hvv - huv * huv < 0.0};
}

// The common zeros of F and F_v: where the section turns back in u.
std::expected<Zeros, WalkFailure> turning_zeros(const PatchedSection& section, math::Meter& meter) {
    // The plain derivative of the numerator is enough here: where N is zero, the quotient rule's
    // second term vanishes and F_v is zero exactly when N_v is. The thresholds are those of
    // `sign_over` for the same two polynomials.
    return zeros_over(section, [&](const Patch& patch, math::Meter& m) {
        const double nv = static_cast<double>(patch.numerator.degrees().v);
        return common_zeros_with(patch.numerator, patch.numerator.dv(), section.noise, 2.0 * nv * section.noise, {},
                                 false, m);
    }, meter);
}

// The numerators of the true partial derivatives of F on a patch: W·N_u − d·W_u·N and
// W·N_v − d·W_v·N.
std::pair<Poly2, Poly2> gradient_numerators(const Patch& patch, double d, const Binomials& table) {
    // Critical points may lie slightly off the section, where N is not zero, so the weight's
    // derivative cannot be left out as it is for turning points.
    const Poly2& n = patch.numerator;
    const Poly2& w = patch.weight;
    const Poly2 a_u = w.mul(n.du(), table), b_u = w.du().mul(n, table);
    const Poly2 a_v = w.mul(n.dv(), table), b_v = w.dv().mul(n, table);
    return {Poly2::combine(std::array{Term<Poly2>{1.0, a_u}, Term<Poly2>{-d, b_u}}),
            Poly2::combine(std::array{Term<Poly2>{1.0, a_v}, Term<Poly2>{-d, b_v}})};
}

// The zero thresholds of the two gradient numerators.
std::pair<double, double> gradient_thresholds(const PatchedSection& section, const Patch& patch) {
    const auto [nu, nv] = patch.numerator.degrees();
    const double d = section.degree();
    // N_u contributes 2n errors of size noise and the weight's term d more. With n = 4 and d = 2
    // the threshold is 10·noise.
    return {(2.0 * static_cast<double>(nu) + d) * section.noise, (2.0 * static_cast<double>(nv) + d) * section.noise};
}

// The common zeros of F_u and F_v near the section (gated by |N| ≤ level).
std::expected<Zeros, WalkFailure> critical_zeros(const PatchedSection& section, math::Meter& meter) {
    const Binomials table = Binomials::make(4 * section.degree() + 2);
    return zeros_over(section, [&](const Patch& patch, math::Meter& m) {
        const auto [gu, gv] = gradient_numerators(patch, section.degree(), table);
        const auto [tu, tv] = gradient_thresholds(section, patch);
        // The level contains the slack as well as the noise, so surfaces that miss each other by
        // up to the linear tolerance still have their critical points found.
        const std::array gates{Gate{patch.numerator, section.level, false}};
        return common_zeros_with(gu, gv, tu, tv, gates, false, m);
    }, meter);
}

// Whether a box of one patch provably holds no critical point within the level of the section:
// subdivided until, on each part, a gradient numerator or the numerator beyond the level has one
// sign. Each part examined is one tick of the meter.
std::expected<bool, math::Interrupted> clear_of_section(const Poly2& n, const Poly2& gu, const Poly2& gv, double tu,
                                                        double tv, double level, std::pair<double, double> s,
                                                        std::pair<double, double> t, int depth, math::Meter& meter) {
    // True is a proof, while false only means undecided at this depth, so callers must treat false
    // as a possible critical point. An interrupted meter ends the whole recursion through the
    // error.
    NORVE_TRY(meter.tick());
    auto beyond = [&](const Poly2& p, double bound) {
        // The original polynomials are restricted anew for each part, so rounding does not build
        // up with depth. A range made only of NaN has lo > hi and proves nothing.
        const auto [lo, hi] = coefficient_range(p.restricted(s, t));
        return lo <= hi && (lo > bound || hi < -bound);
    };
    if (beyond(n, level) || beyond(gu, tu) || beyond(gv, tv)) return true;
    if (depth == 0) return false;
    auto halves = [&](std::pair<double, double> a0, std::pair<double, double> b0, std::pair<double, double> a1,
                      std::pair<double, double> b1) -> std::expected<bool, math::Interrupted> {
        // One undecided half settles the answer, so the second is not examined.
        if (!NORVE_TRY(clear_of_section(n, gu, gv, tu, tv, level, a0, b0, depth - 1, meter))) return false;
        return clear_of_section(n, gu, gv, tu, tv, level, a1, b1, depth - 1, meter);
    };
    // Halving the longer side keeps the parts from becoming slivers, with ties going to s. Twelve
    // levels on a square cut each side six times, to 1/64.
    if (s.second - s.first >= t.second - t.first) {
        const double m = (s.first + s.second) / 2.0;
        return halves({s.first, m}, t, {m, s.second}, t);
    }
    const double m = (t.first + t.second) / 2.0;
    return halves(s, {t.first, m}, s, {m, t.second});
}

}  // namespace

std::expected<bool, math::Interrupted> critical_cell_clear(const PatchedSection& section, const Zero2& cell,
                                                           math::Meter& meter) {
    // Twelve levels allow at most 2^13 - 1 = 8191 parts, and as many meter ticks, for each patch
    // the cell touches.
    constexpr int kDepth = 12;
    const auto us = quarters(cell.lo.x, cell.hi.x), vs = quarters(cell.lo.y, cell.hi.y);
    // A box with no quarters cannot be examined, so it is reported as not clear.
    if (us.empty() || vs.empty()) return false;
    const Binomials table = Binomials::make(4 * section.degree() + 2);
    for (const QuarterPiece& pu : us)
        for (const QuarterPiece& pv : vs) {
            // Indexed without a check: this needs all sixteen patches in the order `make` gives
            // them.
            const Patch& patch = section.patches[4 * pu.quarter + pv.quarter];
            const auto [gu, gv] = gradient_numerators(patch, section.degree(), table);
            const auto [tu, tv] = gradient_thresholds(section, patch);
            const bool clear = NORVE_TRY(clear_of_section(patch.numerator, gu, gv, tu, tv, section.level,
                                                          {pu.s0, pu.s1}, {pv.s0, pv.s1}, kDepth, meter));
            if (!clear) return false;
        }
    return true;
}

namespace {

// Turning-point cells that span all of v are tube circles or curves of tangency.
std::expected<void, SectionFault> check_turning_cells(const Zeros& turning) {
    for (const Zero2& z : turning) {
        // Smaller unresolved cells pass here and are dealt with in `filtered`, once the singular
        // points are known.
        if (z.isolated || !(z.hi.y - z.lo.y >= kFullTurn)) continue;
        // Full height with a limited width in u is a circle at nearly constant u. Full extent in
        // both directions leaves no such circle to single out.
        return std::unexpected(z.hi.x - z.lo.x < kFullTurn ? SectionFault::TubeCirclesOnOther
                                                           : SectionFault::TangentAlongCurve);
    }
    return {};
}

std::expected<std::vector<Singular>, WalkFailure> singular_records(const Walker& walker,
                                                                   const PatchedSection& section,
                                                                   const Zeros& critical, double t,
                                                                   math::Meter& meter) {
    std::vector<Singular> records;
    for (const Zero2& z : critical) {
        // An unresolved cell never yields a record: it is dropped or it fails the trace. The cheap
        // test at the corners and the point comes first, and the subdivision runs only if one of
        // them is near.
        if (!z.isolated) {
            const std::array corners{walker.apart(z.lo.x, z.lo.y), walker.apart(z.lo.x, z.hi.y),
                                     walker.apart(z.hi.x, z.lo.y), walker.apart(z.hi.x, z.hi.y)};
            const bool far = std::all_of(corners.begin(), corners.end(), [&](double x) { return beyond(x, t); });
            if (far && beyond(walker.apart(z.point.x, z.point.y), t)) continue;
            if (NORVE_TRY(critical_cell_clear(section, z, meter))) continue;
            const bool wide = z.hi.x - z.lo.x > kWidestCell || z.hi.y - z.lo.y > kWidestCell;
            return std::unexpected(wide ? SectionFault::TangentAlongCurve : SectionFault::ClusteredTurningPoints);
        }
        // A critical point farther from the other surface than the limit does not touch the
        // section. A NaN distance counts as far and drops the point.
        if (beyond(walker.apart(z.point.x, z.point.y), t)) continue;
        const Singular record = record_at(walker, z.point);
        if (record.bump_too_wide()) return std::unexpected(SectionFault::ClusteredTurningPoints);
        records.push_back(record);
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            const Singular &ri = records[i], &rj = records[j];
            // Asked both ways, because each record has its own form and radius and one may reach
            // the other without being reached. Two singular points this close cannot get separate
            // cells.
            const bool close = ri.bump_reaches(rj.point_uv, 2.0) || rj.bump_reaches(ri.point_uv, 2.0);
            if (close) return std::unexpected(SectionFault::ClusteredTurningPoints);
        }
    return records;
}

// The turning points that do not belong to a singular point.
std::expected<std::vector<Vec2>, SectionFault> filtered(const Zeros& turning, const std::vector<Singular>& records) {
    std::vector<Vec2> kept;
    for (const Zero2& z : turning) {
        // This comes before the test for isolation, so an unresolved turning cell whose point lies
        // in a bump is dropped rather than reported.
        const bool bumped = std::any_of(records.begin(), records.end(), [&](const Singular& s) { return in_bump(s, z.point); });
        if (bumped) continue;
        if (!z.isolated) {
            const Vec2 mid{(z.lo.x + z.hi.x) / 2.0, (z.lo.y + z.hi.y) / 2.0};
            // Near a singular point turning zeros may not separate. Such a box is accepted if a
            // singular point lies in it, measured from its middle so that a box across the seam
            // works too.
            const bool holds = std::any_of(records.begin(), records.end(), [&](const Singular& s) {
                return std::fabs(wrapped(s.point_uv.x - mid.x)) <= (z.hi.x - z.lo.x) / 2.0 &&
                       std::fabs(wrapped(s.point_uv.y - mid.y)) <= (z.hi.y - z.lo.y) / 2.0;
            });
            if (holds) continue;
            return std::unexpected(SectionFault::IndistinctTurningPoints);
        }
        kept.push_back(z.point);
    }
    return kept;
}

// No cell may reach the divided tube circle.
std::expected<void, SectionFault> check_near_tube(const Tracer& tracer) {
    // Nothing to check unless the walked surface is a torus with a divided tube circle.
    const Torus* walked = geom::get_if<Torus>(&tracer.walker.torus);
    if (!tracer.walker.tube || !walked) return {};
    const double u0 = tracer.walker.tube->u0;
    // The angle in u that moves a point on the outermost circle by the linear tolerance. With
    // radii 3 and 1 and a tolerance of 1e-6 it is 2.5e-7.
    const double delta = tracer.tolerance.linear / (walked->major_radius + walked->minor_radius);
    for (const TurningCell& c : tracer.turning_cells)
        if (std::fabs(wrapped(c.fold_u - u0)) <= delta) return std::unexpected(SectionFault::ClusteredTurningPoints);
    // A singular cell extends to both sides of its point, so its reach is added; for a turning
    // cell the fold alone is compared.
    for (const SingularCell& c : tracer.walker.singular_cells)
        if (std::fabs(wrapped(c.u - u0)) <= c.reach_u + delta)
            return std::unexpected(SectionFault::ClusteredTurningPoints);
    return {};
}

}  // namespace

std::expected<std::optional<SectionTrace>, WalkFailure> Tracer::analyse(math::Meter& meter) {
    NORVE_TRY(tube_circles());
    // When the tube circles already make up the whole result it is returned at once, and neither
    // the zeros nor the cells are computed.
    if (auto circles = NORVE_TRY(divide_tube_circles())) return circles;

    const Zeros turning = NORVE_TRY(turning_zeros(section, meter));
    const Zeros critical = NORVE_TRY(critical_zeros(section, meter));
    // Has to precede the singular records, so that a section made of full circles gets its own
    // fault rather than one about clustered points.
    NORVE_TRY(check_turning_cells(turning));
    const std::vector<Singular> records = NORVE_TRY(singular_records(walker, section, critical, reach(), meter));
    // All records are complete before the first bump is added, so none of them can depend on
    // another's bump. Records of height zero add none.
    for (const Singular& s : records)
        if (s.bump_radius > 0.0)
            walker.bumps.push_back({s.bump_centre.x, s.bump_centre.y, s.height, s.form[0], s.form[1], s.form[2],
                                    s.bump_radius});
    const std::vector<Vec2> points = NORVE_TRY(filtered(turning, records));
    NORVE_TRY(build_singular_cells(records, points));
    NORVE_TRY(build_turning_cells(points));
    // Runs last because it reads both lists of cells. The empty optional returned after it means
    // that the section still has to be traced.
    NORVE_TRY(check_near_tube(*this));
    return std::optional<SectionTrace>{};
}

// The tracer is taken by value because the analysis fills it with bumps and cells, and is then
// moved into `assemble`. A finished trace from the analysis skips that step.
std::expected<SectionTrace, WalkFailure> Tracer::run(Tracer tracer, math::Meter& meter) {
    if (auto circles = NORVE_TRY(tracer.analyse(meter))) return std::move(*circles);
    return assemble(std::move(tracer), meter);
}

}  // namespace norve::geom::trace::torus
