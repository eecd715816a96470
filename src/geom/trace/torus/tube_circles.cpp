/*
 * Finds the meridian circles of the torus that lie on the other surface and divides them out of
 * the patch polynomials, so that the rest of the section can be traced without them. Candidate
 * angles come from the polynomials, are filtered by sampled distance, merged into groups, and each
 * group is located and classified as a crossing or a touching circle. tube_circles must run before
 * divide_tube_circles, which reads the stored factors and rewrites the numerators, noise, level
 * and flip state of the section in place. Two circles end the work early, since they are then the
 * whole section.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "geom/algebra/bernstein.h"
#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "platform/ieee.h"

namespace norve::geom::trace::torus {

using platform::Vec3;

namespace {

constexpr std::size_t kSamples = 32;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The local v at which each even v quarter's numerator is cut for candidates.
constexpr double kCandidateV = 0.37;
// Serves twice: as the distance at which an angle snaps to a quarter multiple, and as the distance
// at which two located circles count as one.
constexpr double kSnap = 1e-9;
// Both the margin added on each side of a group before root finding and the step of the central
// difference for the second derivative.
constexpr double kRootStep = 1e-4;
// Each round keeps 0.618 of the bracket, so 40 rounds shrink it by about 4e-9; the narrowest
// bracket, 2e-4 wide, ends near 1e-12.
constexpr int kGoldenRounds = 40;
constexpr double kGolden = 0.6180339887498949;
constexpr double kTwoMinusRoot2 = 0.5857864376269049;
constexpr double kTwiceRoot2MinusOne = 0.8284271247461903;

// The half step keeps samples off the multiples of π/2, where v patches meet: the first lies at
// π/32 and the spacing is π/16.
double tube_sample(std::size_t k) { return (static_cast<double>(k) + 0.5) * math::kTwoPi / kSamples; }

using Group = TubeGroup;

// The worst of the 32 samples of one tube angle: |F_impl|, |F_impl| + |∇F_impl·S_u|, |distance|;
// NaN samples are skipped, and a maximum stays NaN when every sample is.
struct Probe {
    double f = kNaN, fg = kNaN, u = 0.0, e = kNaN;
};

// Snapping comes before wrapping, so an angle a rounding short of a full turn first becomes an
// exact quarter multiple.
double snapped(double u) {
    const double k = std::round(u / kQuarter);
    if (std::fabs(u - k * kQuarter) <= kSnap) u = k * kQuarter;
    return math::wrap_angle(u);
}

// What the tube-circle phase reads of the tracer.
struct TubeSearch {
    const Tracer& tracer;
    const Implicit& form;
    // Bound on a sample's distance to the other surface, taken from Tracer::reach().
    double t;
    // Bound on the implicit form's value, which is not a distance: the linear tolerance scaled by
    // the form's firmness, plus the section's noise.
    double tau;

    // Every sample of the tube at u lies within `bound` of the other surface.
    bool within(double u, double bound) const {
        for (std::size_t k = 0; k < kSamples; ++k) {
            const double e = std::fabs(form.distance(tracer.walker.torus.point(u, tube_sample(k))));
            // Written so that a NaN distance rejects the angle, whereas probe skips NaN samples.
            if (!(e <= bound)) return false;
        }
        return true;
    }

    Probe probe(double u) const {
        Probe p;
        // The snapped angle is the one sampled and the one that becomes the factor's u0, so the
        // test and the result agree.
        p.u = snapped(u);
        const math::Frame& frame = form.frame();
        for (std::size_t k = 0; k < kSamples; ++k) {
            const SurfaceEval s = tracer.walker.torus.eval(p.u, tube_sample(k));
            const Vec3 q = frame.to_local(s.point);
            const double f = std::fabs(form.value(q));
            // The rate at which the form's value changes with u at this sample; near zero round
            // the whole tube it means the surfaces touch along the circle.
            const double g = std::fabs(form.slope(q).dot(frame.vec_to_local(s.du)));
            p.f = platform::larger(p.f, f);
            p.fg = platform::larger(p.fg, f + g);
            p.e = platform::larger(p.e, std::fabs(form.distance(s.point)));
        }
        return p;
    }

    // What the golden-section search in classified minimises. It leaves out the slope and distance
    // that probe also computes, as two of these are needed in every round.
    double worst_value(double u) const {
        const double at = snapped(u);
        double m = 0.0;
        for (std::size_t k = 0; k < kSamples; ++k)
            m = platform::larger(m, std::fabs(form.value(form.frame().to_local(tracer.walker.torus.point(at, tube_sample(k))))));
        return m;
    }

    // A probe whose samples are all NaN is no circle.
    bool accepts(const Probe& p) const { return p.e <= t && p.f <= tau; }

    std::vector<double> candidates() const;
    std::vector<Group> groups(const std::vector<double>& kept) const;
    double located(const Group& g) const;
    std::optional<TubeFactor> classified(const Group& g) const;
};

// Collects angles where a tube circle may lie, sorted, keeping those whose whole tube is near the
// other surface. A circle in the section makes the numerator vanish at its u for every v, so a cut
// at one v is enough to propose it, and the sampling then rejects roots that hold only at that v.
std::vector<double> TubeSearch::candidates() const {
    // The quarter angles are tried regardless of the polynomials, so a circle on the boundary
    // between two patches does not depend on a root being found at a patch's end.
    std::vector<double> out{0.0, kQuarter, 2.0 * kQuarter, 3.0 * kQuarter};
    const PatchedSection& section = tracer.section;
    for (const Patch& patch : section.patches) {
        // A tube circle passes through all the v quarters, so cutting alternate ones is enough to
        // meet it.
        if (patch.v_quarter % 2 != 0) continue;
        const auto [nu, nv] = patch.numerator.degrees();
        const auto coefficients = patch.numerator.coefficients();
        std::vector<double> h(nu + 1);
        // Coefficients lie in rows of nv + 1, one row per u index; evaluating each row at the
        // fixed v leaves the nu + 1 coefficients of a polynomial in u alone.
        for (std::size_t i = 0; i <= nu; ++i) h[i] = eval(coefficients.subspan(i * (nv + 1), nv + 1), kCandidateV);
        const std::vector<double> dh = derivative(h);
        const double n = static_cast<double>(h.size() - 1);
        const auto roots = sign_change_candidates(h, section.noise);
        // A touching circle need not change the sign of h, but it makes the derivative vanish.
        // Each derivative coefficient is n times a difference of two coefficients, so its noise is
        // 2n times theirs: 8 times for n = 4.
        const auto turns = sign_change_candidates(dh, 2.0 * n * section.noise);
        const auto mapped = PatchedSection::tube_circle_candidates(patch.u_quarter, roots, turns);
        out.insert(out.end(), mapped.begin(), mapped.end());
    }
    std::stable_sort(out.begin(), out.end(), platform::total_less);
    std::vector<double> kept;
    // The filter is twice as loose as the final test, since a candidate is only an approximate
    // root and is refined later.
    for (const double u : out)
        if (within(u, 2.0 * t)) kept.push_back(u);
    return kept;
}

// Merges neighbouring candidates that stand for one circle. Two neighbours join when the tube
// halfway between them is also within tolerance. Offsets are kept relative to the group's first
// candidate, so 1.0 and 1.001 become c = 1.0, lo = 0, hi = 0.001. The input must be sorted.
std::vector<Group> TubeSearch::groups(const std::vector<double>& kept) const {
    std::vector<Group> groups;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double u = kept[i];
        if (groups.empty()) {
            groups.push_back({u, 0.0, 0.0});
            continue;
        }
        const double m = kept[i - 1] + math::wrap_offset(u - kept[i - 1], math::kTwoPi) * 0.5;
        if (!within(m, t)) {
            groups.push_back({u, 0.0, 0.0});
            continue;
        }
        Group& last = groups.back();
        const double d = math::wrap_offset(u - last.c, math::kTwoPi);
        last.lo = std::fmin(last.lo, d);
        last.hi = std::fmax(last.hi, d);
    }
    // The list is cyclic, so the last group may continue into the first across the seam.
    // Candidates 6.28 and 0 give a wrapped offset of about 0.0032 and become one group at c = 6.28
    // with hi ≈ 0.0032. With a single group there is nothing to join.
    if (groups.size() >= 2) {
        const double ul = kept.back();
        // Taken by value because the erase below shifts the vector's elements while the first
        // group's bounds are still needed.
        const Group first = groups.front();
        const double m = ul + math::wrap_offset(first.c - ul, math::kTwoPi) * 0.5;
        if (within(m, t)) {
            groups.erase(groups.begin());
            Group& last = groups.back();
            const double d = math::wrap_offset(first.c - last.c, math::kTwoPi);
            last.lo = std::fmin(last.lo, d + first.lo);
            last.hi = std::fmax(last.hi, d + first.hi);
        }
    }
    return groups;
}

// Refines a group to one angle by solving for it at several tube samples and taking the median
// root.
double TubeSearch::located(const Group& g) const {
    // The margin gives a group of one candidate, with lo = hi = 0, a bracket 2e-4 wide instead of
    // an empty one.
    const double a = g.c + g.lo - kRootStep, b = g.c + g.hi + kRootStep;
    const Walker& walker = tracer.walker;
    std::array<TubeSample, kSamples> samples{};
    double product = 0.0;
    for (std::size_t k = 0; k < kSamples; ++k) {
        const double v = tube_sample(k);
        samples[k] = {walker.distance(a, v).f, walker.distance(b, v).f, v};
        // A sample whose levels differ in sign across the bracket adds a negative term. A negative
        // sum marks a crossing, sought as a zero of the level; otherwise the surfaces are taken to
        // touch, and the zero of the level's u-derivative is sought.
        product += samples[k].la * samples[k].lb;
    }
    const bool crossing = product < 0.0;
    sort_by_clearance(samples);
    std::vector<double> roots;
    // Only the five samples with the greatest clearance are solved: there the level at the
    // bracket's ends stands furthest from zero, so noise matters least to the root.
    for (std::size_t k = 0; k < 5; ++k) {
        const double v = samples[k].v;
        auto level = [&](double u) { return walker.distance(u, v).f; };
        auto level_u = [&](double u) { return walker.distance(u, v).du; };
        auto level_uu = [&](double u) { return (level_u(u + kRootStep) - level_u(u - kRootStep)) / (2.0 * kRootStep); };
        const auto root = crossing ? math::newton_in_interval(level, level_u, a, b, 0.0)
                                   : math::newton_in_interval(level_u, level_uu, a, b, 0.0);
        if (root) roots.push_back(*root);
    }
    // Without a root the middle of the bracket is returned; classified still probes it and can
    // search further.
    if (roots.empty()) return (a + b) / 2.0;
    std::sort(roots.begin(), roots.end(), platform::total_less);
    // The median keeps one stray root from moving the result; of an even number it is the upper of
    // the middle two.
    return roots[roots.size() / 2];
}

// Turns a group into a factor if the tube at the located angle passes the probe. When it fails,
// the group's bracket is searched for the angle with the smallest worst value, and that angle gets
// one more probe before the group is dropped.
std::optional<TubeFactor> TubeSearch::classified(const Group& g) const {
    Probe p = probe(located(g));
    if (!accepts(p)) {
        double lo = g.c + g.lo - kRootStep, hi = g.c + g.hi + kRootStep;
        for (int round = 0; round < kGoldenRounds; ++round) {
            // On a bracket from 0 to 1 the inner points are 0.382 and 0.618. The part beyond the
            // worse point is cut off, and a tie keeps the right part.
            const double x1 = hi - (hi - lo) * kGolden, x2 = lo + (hi - lo) * kGolden;
            if (worst_value(x1) < worst_value(x2)) hi = x2;
            else lo = x1;
        }
        p = probe((lo + hi) / 2.0);
        if (!accepts(p)) return std::nullopt;
    }
    // When the value and its slope in u together stay within tau at the samples, the form vanishes
    // to second order across the circle, hence order 2.
    return TubeFactor{p.u, tau < p.fg ? 1u : 2u};
}

// w^k for the quarter weight w = (1, √2/2, 1); [1] for k = 0.
std::vector<double> weight_power(unsigned k, const Binomials& table) {
    std::vector<double> out{1.0};
    const std::array<double, 3> w{1.0, kHalfRoot2, 1.0};
    for (unsigned i = 0; i < k; ++i) out = mul(out, w, table);
    return out;
}

// The quarter holding u0 (0 .. 3), NaN giving 0.
std::size_t quarter_of(double u0) {
    const double k = std::floor(u0 / kQuarter);
    if (!(k >= 0.0)) return 0;
    // Clamping before the cast keeps an angle at or past a full turn in the last quarter instead
    // of giving an index beyond the four.
    return k >= 3.0 ? 3 : static_cast<std::size_t>(k);
}

// The search holds references into the tracer, so it must not outlive it. It copies the bounds, so
// it has to be made while section.noise is still that of the undivided numerators.
TubeSearch search_of(const Tracer& tracer) {
    const double t = tracer.tolerance.linear;
    const Implicit& form = tracer.section.implicit;
    return {tracer, form, tracer.reach(), form.firmness(tracer.walker.torus) * t + tracer.section.noise};
}

}  // namespace

void sort_by_clearance(std::span<TubeSample> samples) {
    // min(|ℓa|, |ℓb|), a NaN one counting as the other; −∞ when both are NaN, so that the key is
    // never NaN and the order is a strict weak one.
    auto key = [](const TubeSample& s) {
        const double k = std::fmin(std::fabs(s.la), std::fabs(s.lb));
        return std::isnan(k) ? -platform::kInf : k;
    };
    std::stable_sort(samples.begin(), samples.end(),
                     [&](const TubeSample& x, const TubeSample& y) { return key(x) > key(y); });
}

std::optional<TubeFactor> Tracer::tube_circle_of(const TubeGroup& group) const { return search_of(*this).classified(group); }

std::expected<void, SectionFault> Tracer::tube_circles() {
    const TubeSearch search = search_of(*this);
    std::vector<TubeFactor> found;
    for (const Group& g : search.groups(search.candidates())) {
        const auto factor = search.classified(g);
        if (!factor) continue;
        // Groups split by a sample just beyond the tolerance between them can locate one circle:
        // it is one tube factor, of the higher order either gave.
        const auto same = std::find_if(found.begin(), found.end(), [&](const TubeFactor& f) {
            // The wrapped difference lets circles found just either side of the seam match.
            return std::fabs(math::wrap_offset(f.u0 - factor->u0, math::kTwoPi)) <= kSnap;
        });
        if (same == found.end()) found.push_back(*factor);
        else same->order = std::max(same->order, factor->order);
    }
    return keep_tube_factors(std::move(found));
}

std::expected<void, SectionFault> Tracer::keep_tube_factors(std::vector<TubeFactor> found) {
    // The order matters later: divide_tube_circles treats the first factor differently from the
    // second.
    std::stable_sort(found.begin(), found.end(),
                     [](const TubeFactor& x, const TubeFactor& y) { return platform::total_less(x.u0, y.u0); });
    if (found.size() > 2) return std::unexpected(SectionFault::TangentAlongCurve);
    // Reached only when the count is acceptable; on a fault the stored factors stay as they were.
    tube_factors = std::move(found);
    return {};
}

namespace {

// Where a tube circle at u0 lies in the patches: its quarter, its local parameter there, and half
// its offset from each quarter's centre.
struct CirclePlace {
    std::size_t k0 = 0;
    double s0 = 0.0;
    std::array<double, 4> half{};
};

CirclePlace place_of(double u0) {
    CirclePlace place;
    place.k0 = quarter_of(u0);
    // Clamped because rounding can put an angle at a quarter's end slightly outside the unit
    // range, and the numerator is evaluated there.
    place.s0 = std::fmin(std::fmax(local_parameter(static_cast<long long>(place.k0), u0), 0.0), 1.0);
    for (std::size_t i = 0; i < 4; ++i)
        place.half[i] = math::wrap_offset(u0 - (static_cast<double>(i) * kQuarter + std::numbers::pi / 4), math::kTwoPi) / 2.0;
    return place;
}

// The numerator's residual value (and u-derivative) on the circle, removed as a function of v so
// that the division after it is exact up to the noise; the noise the removal leaves.
double remove_residual(PatchedSection& section, const TubeFactor& factor, const CirclePlace& place,
                       const Binomials& table, double working) {
    const unsigned d = section.degree();
    const std::size_t k0 = place.k0;
    const double s0 = place.s0;
    const std::array<double, 4>& half = place.half;
    auto patch_at = [&](std::size_t i, std::size_t j) -> Patch* {
        const std::size_t index = 4 * i + j;
        return index < section.patches.size() ? &section.patches[index] : nullptr;
    };
    // The quarter weight (1 − s)² + √2·s(1 − s) + s² in shortened form, at the circle: 1 at either
    // end and about 0.854 in the middle.
    const double w0 = 1.0 - kTwoMinusRoot2 * s0 * (1.0 - s0);
    const double w0d = std::pow(w0, static_cast<double>(d));
    // Scales that make each correction term match at s0: the first gives w^d the value 1 there,
    // the second gives the sine-like term of the second pass a u-derivative of 1 in the local
    // parameter.
    const std::array<double, 2> c{1.0 / w0d, w0 / (kTwiceRoot2MinusOne * w0d)};
    // The first pass cancels the value on the circle and the second, for a touching circle, the
    // derivative. The second term vanishes at u0, so it leaves the first pass's result intact.
    for (unsigned pass = 0; pass < factor.order && pass < 2; ++pass) {
        for (std::size_t j = 0; j < 4; ++j) {
            const Patch* source = patch_at(k0, j);
            if (!source) continue;
            // Read before the inner loop, which also rewrites the source patch when i equals k0.
            const std::vector<double> r =
                pass == 0 ? source->numerator.across(s0) : source->numerator.du().across(s0);
            // The same function of u and v is taken off all the u quarters of this v strip, so
            // neighbouring patches still agree where they meet.
            for (std::size_t i = 0; i < 4; ++i) {
                Patch* target = patch_at(i, j);
                if (!target) continue;
                std::vector<double> e;
                if (pass == 0) {
                    e = weight_power(d, table);
                } else {
                    const double sn = std::sin(half[i]), cs = std::cos(half[i]);
                    // Linear in the local parameter, with end values proportional to sin((u −
                    // u0)/2); l2 does the same for cos((u − u0)/2). Their product behaves like
                    // sin(u − u0), zero on the circle with a nonzero slope, and with w^(d − 1) it
                    // has the same degree as w^d.
                    const std::array<double, 2> l1{-cs * kTanEighth - sn, cs * kTanEighth - sn};
                    const std::array<double, 2> l2{cs - sn * kTanEighth, sn * kTanEighth + cs};
                    e = mul(mul(weight_power(d - 1, table), l1, table), l2, table);
                }
                const Poly2 term = Poly2::outer(e, r);
                const std::array<Term<Poly2>, 2> terms{Term<Poly2>{1.0, target->numerator},
                                                       Term<Poly2>{-c[pass], term}};
                target->numerator = Poly2::combine(terms);
            }
        }
        // Each pass adds one noise unit, so a touching circle leaves three times the section's
        // noise when it started with one.
        working += section.noise;
    }
    return working;
}

// Each patch that the circle crosses divided by it `order` times, and the patches past it turned
// when the order is odd; the largest noise the divisions leave.
double divide_patches(PatchedSection& section, const TubeFactor& factor, const CirclePlace& place,
                      const Binomials& table, double working) {
    const double u0 = factor.u0;
    const bool odd = factor.order % 2 == 1;
    double largest = working;
    for (Patch& patch : section.patches) {
        const std::size_t i = patch.u_quarter;
        const double centre = static_cast<double>(i) * kQuarter + std::numbers::pi / 4;
        // The circle's position in this patch's own parameter, which may fall outside 0 to 1. With
        // u0 = 0, quarter 0 has half = −π/8 and si = 0, while quarter 3 has half = π/8 and si = 1.
        const double si = i == place.k0 ? place.s0 : (std::tan(place.half[i]) / kTanEighth + 1.0) / 2.0;
        // Patches well away from the circle are not divided, only given the sign the divisor would
        // have had. For u0 = 3π/4, quarter 0 has si ≈ 1.71 and is negated for an odd order, while
        // quarter 2 has si ≈ −0.71 and stays. A NaN si also takes this branch.
        if (!(si >= -0.5 && si <= 1.5)) {
            if (odd && centre < u0) patch.numerator = Poly2::combine(std::array{Term<Poly2>{-1.0, patch.numerator}});
            continue;
        }
        double bound = working;
        for (unsigned k = 0; k < factor.order; ++k) {
            auto [q, e] = patch.numerator.over_linear(table, si, bound);
            patch.numerator = std::move(q);
            // The noise left by one division is the input noise of the next, so a double circle
            // accumulates both.
            bound = e;
        }
        // Here the wrapped offset used the circle's copy from the neighbouring turn: with u0 = 0,
        // quarter 3 sees it at its upper end although the patch lies above u0. The divisor then
        // has the opposite sign, and negating the quotient restores agreement with the other
        // patches.
        if (odd && std::fabs(centre - u0) > std::numbers::pi)
            patch.numerator = Poly2::combine(std::array{Term<Poly2>{-1.0, patch.numerator}});
        largest = platform::larger(largest, bound);
    }
    return largest;
}

}  // namespace

std::expected<std::optional<SectionTrace>, SectionFault> Tracer::divide_tube_circles() {
    const Binomials table = Binomials::make(4 * section.degree() + 2);
    for (std::size_t f = 0; f < tube_factors.size(); ++f) {
        const TubeFactor& factor = tube_factors[f];
        const CirclePlace place = place_of(factor.u0);
        double working = section.noise;
        // The residual is removed for the first factor alone; the second division starts from the
        // noise the first one left.
        if (f == 0 && factor.order != 0) working = remove_residual(section, factor, place, table, working);
        section.noise = divide_patches(section, factor, place, table, working);
        // The level is derived from the noise, so it must be recomputed after every division.
        section.level = section.noise + section.slack;
        // An odd divisor does not return to its own sign after a full turn in u, so each odd
        // factor toggles the flag and two of them cancel.
        section.flipped = section.flipped != (factor.order % 2 == 1);
    }

    if (tube_factors.size() == 1) {
        walker.tube = Tube{tube_factors[0].u0, tube_factors[0].order};
        return std::optional<SectionTrace>{};
    }
    if (tube_factors.size() != 2) return std::optional<SectionTrace>{};
    for (const Patch& patch : section.patches) {
        // The coefficients bound the polynomial over its patch, so a range clear of the noise on
        // one side proves that no further section lies there. With noise 1e-12, a range of 0.2 to
        // 0.9 passes and −0.1 to 0.9 is a fault.
        const auto [lo, hi] = coefficient_range(patch.numerator);
        // A NaN-only numerator proves nothing either.
        if (lo > hi || (lo <= section.noise && hi >= -section.noise))
            return std::unexpected(SectionFault::TubeCirclesOnOther);
    }
    auto circles = section_circles();
    if (!circles) return std::unexpected(circles.error());
    return std::optional<SectionTrace>{SectionTrace::with_circles({}, std::move(*circles))};
}

std::expected<std::vector<SectionCircle>, SectionFault> Tracer::section_circles() const {
    const Torus* walked = geom::get_if<Torus>(&walker.torus);
    if (!walked) return std::unexpected(SectionFault::TubeCirclesOnOther);
    const math::Frame& f = walked->frame;
    std::vector<SectionCircle> out;
    out.reserve(tube_factors.size());
    for (const TubeFactor& factor : tube_factors) {
        // The direction from the torus's axis to the tube's centre at u0. Taken as the circle's x
        // axis, with the torus's z as its y axis, it makes the circle start at the outer equator
        // and turn toward z. At u0 = 0 the centre is the origin plus the major radius along x.
        const Vec3 d = std::cos(factor.u0) * f.x() + std::sin(factor.u0) * f.y();
        const auto frame = math::Frame::from_orthonormal(f.origin() + walked->major_radius * d, d, f.z(), d.cross(f.z()));
        if (!frame) return std::unexpected(SectionFault::TubeCirclesOnOther);
        out.push_back({Curve{Circle{*frame, walked->minor_radius}},
                       factor.order == 2 ? MeetKind::Tangent : MeetKind::Crossing});
    }
    return out;
}

}  // namespace norve::geom::trace::torus
