// System::settle: the one-parameter search along the curve of feet for a component of zeros that
// the two-variable solver could not resolve.
#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/extrema/bounded/family.h"
#include "geom/extrema/bounded/polish2.h"
#include "geom/extrema/bounded/system.h"
#include "geom/extrema/scales.h"
#include "geom/extrema/target.h"
#include "math/roots.h"
#include "platform/ieee.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

constexpr double kPointLike = 1e-9;

// The component's box in local parameters, each side clamped into [0, 1].
struct Box {
    double lo_u, lo_v, hi_u, hi_v;
};

Box box_of(std::span<const Zero2> component) {
    Box box{platform::kInf, platform::kInf, -platform::kInf, -platform::kInf};
    for (const Zero2& z : component) {
        box.lo_u = std::min(box.lo_u, z.lo.x);
        box.lo_v = std::min(box.lo_v, z.lo.y);
        box.hi_u = std::max(box.hi_u, z.hi.x);
        box.hi_v = std::max(box.hi_v, z.hi.y);
    }
    const auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
    return {unit(box.lo_u), unit(box.lo_v), unit(box.hi_u), unit(box.hi_v)};
}

// The search along one side of the square: the driving piece moves, its point's foot is found on
// the other curve, and the pairs are reported in first/second order.
struct Ridge {
    const Piece& driving;
    const Piece& other;
    bool along_v;  // the second piece drives

    struct Sample {
        double h = 0.0;
        double s = 0.0, t = 0.0;
        double residual = 0.0, distance = 0.0;
    };

    std::pair<double, double> ordered(double x, double y) const {
        return along_v ? std::pair{y, x} : std::pair{x, y};
    }
    double foot_of(const Sample& sample) const { return along_v ? sample.s : sample.t; }

    // The pair for driving local parameter h, its foot polished from the other curve's `start`,
    // with the derivative of half the squared distance along the driving curve per unit length.
    Sample at(double h, double start, const Curve& first, const Curve& second) const {
        const auto [x, y] = polish_foot(*driving.curve, *other.curve, driving.param(h), start);
        const auto [s, t] = ordered(x, y);
        const CurveEval p = first.eval(s), q = second.eval(t);
        const Vec3 d = p.point - q.point;
        const Vec3 tangent = along_v ? -q.d1 : p.d1;
        const double length = tangent.norm();
        return {h, s, t, length == 0.0 ? 0.0 : d.dot(tangent) / length, d.norm()};
    }
};

// The member whose cell centre along the driving side lies nearest h (the first on ties; a gap
// that is not a number loses to any number): its cell centre along the other side.
double foot_start(std::span<const Zero2> component, bool along_v, double h) {
    double best = platform::kInf, start = 0.0;
    bool found = false;
    for (const Zero2& z : component) {
        const double centre = along_v ? (z.lo.y + z.hi.y) / 2 : (z.lo.x + z.hi.x) / 2;
        const double gap = std::abs(centre - h);
        if (!found || gap < best || (std::isnan(best) && !std::isnan(gap))) {
            found = true;
            best = gap;
            start = along_v ? (z.lo.x + z.hi.x) / 2 : (z.lo.y + z.hi.y) / 2;
        }
    }
    return start;
}

bool brackets(double a, double b) {
    return a == 0.0 || std::isnan(a) || std::isnan(b) || std::signbit(a) != std::signbit(b);
}

void push_if_critical(Found& found, const Curve& first, const Curve& second, std::pair<double, double> pair,
                      double tolerance) {
    if (is_critical2(first, second, pair.first, pair.second, tolerance)) found.isolated.push_back(pair);
}

}  // namespace

void System::settle(std::span<const Zero2> component, Found& found, double tolerance) const {
    const Piece& a = *pair.first;
    const Piece& b = *pair.second;
    const Curve& first = *a.curve;
    const Curve& second = *b.curve;
    const Box box = box_of(component);
    const double w_u = box.hi_u - box.lo_u, w_v = box.hi_v - box.lo_v;

    if (std::max(w_u, w_v) <= kPointLike) {
        const auto polished =
            polish2(first, second, a.param((box.lo_u + box.hi_u) / 2), b.param((box.lo_v + box.hi_v) / 2));
        push_if_critical(found, first, second, polished, tolerance);
        return;
    }

    const bool along_v = w_v > w_u;
    const Ridge ridge{along_v ? b : a, along_v ? a : b, along_v};
    const double lo = along_v ? box.lo_v : box.lo_u, width = along_v ? w_v : w_u;

    std::array<Ridge::Sample, kSampleSteps + 1> samples;
    for (int k = 0; k <= kSampleSteps; ++k) {
        const double h = lo + k * width / kSampleSteps;
        samples[k] = ridge.at(h, ridge.other.param(foot_start(component, along_v, h)), first, second);
    }

    // One equidistant family: the distance is constant and every offset normal to the driving curve.
    FamilyTest family(tolerance);
    const Ridge::Sample* nearest = &samples[0];
    for (const Ridge::Sample& sample : samples) {
        family.add(sample.residual, sample.distance);
        if (platform::total_less(sample.distance, nearest->distance)) nearest = &sample;
    }
    if (family.holds()) {
        found.continua.emplace_back(nearest->s, nearest->t);
        return;
    }

    const auto no_slope = [](double) { return 0.0; };
    for (int k = 0; k < kSampleSteps; ++k) {
        const Ridge::Sample& here = samples[k];
        const Ridge::Sample& next = samples[k + 1];
        if (next.h < here.h || !brackets(here.residual, next.residual)) continue;
        const double start = ridge.foot_of(here);
        const auto residual = [&](double h) { return ridge.at(h, start, first, second).residual; };
        const auto root = math::newton_in_interval(residual, no_slope, here.h, next.h, 0.0);
        if (!root) continue;
        const double x = ridge.driving.param(*root);
        const Target target{Target::Point{ridge.driving.curve->point(x)}};
        const ParamRange domain = ridge.other.curve->domain();
        const double y = polish1(*ridge.other.curve, target, start, domain.lo, domain.hi);
        const auto [s1, t1] = ridge.ordered(canonical(*ridge.driving.curve, x), y);
        const auto [s2, t2] = polish2(first, second, s1, t1);
        if (is_critical2(first, second, s2, t2, tolerance)) {
            found.isolated.emplace_back(s2, t2);
        } else {
            push_if_critical(found, first, second, {s1, t1}, tolerance);
        }
    }
}

}  // namespace norve::geom::extrema
