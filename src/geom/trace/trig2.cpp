#include "geom/trace/trig2.h"

#include <utility>
#include <cmath>
#include <numbers>

#include "math/periodic.h"
#include "math/roots.h"
#include "platform/ieee.h"

namespace norve::geom::trace {

namespace {

// A polynomial whose largest sample is at most this fraction of its coefficient sum is zero.
constexpr double kNegligible = 0x1p-44;
// Roots closer than 2π·2^-49 are one root.
constexpr double kSameRoot = 1.1161179193627622e-14;

}  // namespace

double Trig2::operator()(double theta) const {
    return c[0] + c[1] * std::cos(theta) + c[2] * std::sin(theta) + c[3] * std::cos(2.0 * theta) +
           c[4] * std::sin(2.0 * theta);
}

Trig2 Trig2::derivative() const { return Trig2{{0.0, c[2], -c[1], 2.0 * c[4], -2.0 * c[3]}}; }

double Trig2::polished(const Trig2& t, const Trig2& dt, double theta) {
    double best = theta;
    double value = std::fabs(t(theta));
    for (int step = 0; step < 3; ++step) {
        const double slope = dt(best);
        if (slope == 0.0) continue;
        const double next = best - t(best) / slope;
        if (!std::isfinite(next)) continue;
        const double next_value = std::fabs(t(next));
        if (next_value < value) {
            best = next;
            value = next_value;
        }
    }
    return best;
}

Angles Trig2::roots() const {
    const double m = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]) + std::fabs(c[4]);
    if (!std::isfinite(m) || !(m > 0.0)) return {};

    // The largest sample goes to x = ∞ of the half-angle substitution, so that no root sits there.
    double largest = -1.0;
    double at = 0.0;
    for (int k = 0; k < 8; ++k) {
        const double theta = k * (std::numbers::pi / 4);
        const double sample = std::fabs((*this)(theta));
        if (sample > largest) {
            largest = sample;
            at = theta;
        }
    }
    if (kNegligible * m >= largest) return {};

    // T(φ + ψ) = a0 + a1 cos ψ + b1 sin ψ + a2 cos 2ψ + b2 sin 2ψ.
    const double phi = at - std::numbers::pi;
    const double c1 = std::cos(phi), s1 = std::sin(phi), c2 = std::cos(2.0 * phi), s2 = std::sin(2.0 * phi);
    const double a0 = c[0];
    const double a1 = c[1] * c1 + c[2] * s1;
    const double b1 = c[2] * c1 - c[1] * s1;
    const double a2 = c[3] * c2 + c[4] * s2;
    const double b2 = c[4] * c2 - c[3] * s2;
    const auto xs = math::quartic(a0 - a1 + a2, 2.0 * b1 - 4.0 * b2, 2.0 * a0 - 6.0 * a2, 2.0 * b1 + 4.0 * b2,
                                  a0 + a1 + a2);
    if (!xs) return {};

    const Trig2 dt = derivative();
    Angles found;
    for (const math::Root& x : *xs) {
        const double theta = polished(*this, dt, phi + 2.0 * std::atan(x.value));
        found.push(math::wrap_angle(theta));
    }
    // At most four: an insertion sort under the total order.
    for (std::size_t i = 1; i < found.size(); ++i)
        for (std::size_t j = i; j > 0 && platform::total_less(found[j], found[j - 1]); --j)
            std::swap(found[j], found[j - 1]);
    Angles kept;
    for (double theta : found)
        if (kept.empty() || theta - kept[kept.size() - 1] > kSameRoot) kept.push(theta);
    if (kept.size() > 1 && kept[0] + math::kTwoPi - kept[kept.size() - 1] <= kSameRoot) kept.pop();
    return kept;
}

}  // namespace norve::geom::trace
