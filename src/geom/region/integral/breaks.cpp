#include "geom/region/integral/breaks.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>

#include "platform/ieee.h"

namespace norve::geom::region {
namespace {

// Answers of this many values or more are refused: the inner integral never has more than 256
// panels.
constexpr std::size_t kMaxBreaks = 256;

// From here on a float counter stops advancing (k + 1 == k).
constexpr double kExactCounter = 9007199254740992.0;  // 2^53

}  // namespace

void sort_distinct(std::vector<double>& values) {
    const auto less = [](double a, double b) { return platform::total_less(a, b); };
    // Lists are mostly built in order already; a stable sort would allocate on every call.
    if (!std::is_sorted(values.begin(), values.end(), less)) std::stable_sort(values.begin(), values.end(), less);
    values.erase(std::unique(values.begin(), values.end(), [](double a, double b) { return a == b; }),
                 values.end());
}

Breaks Breaks::at(std::vector<double> values) {
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    sort_distinct(values);
    return Breaks{std::nullopt, std::move(values)};
}

std::optional<std::vector<double>> Breaks::inside(double lo, double hi) const {
    std::vector<double> out;
    if (!inside(lo, hi, out)) return std::nullopt;
    return out;
}

bool Breaks::inside(double lo, double hi, std::vector<double>& out) const {
    out.clear();
    if (!period) {
        for (double b : values)
            if (lo < b && b < hi) {
                if (out.size() + 1 >= kMaxBreaks) {
                    out.clear();
                    return false;
                }
                out.push_back(b);
            }
        return true;
    }
    const double p = *period;
    const double k0 = std::floor(lo / p) - 1;
    const double k1 = std::ceil(hi / p) + 1;
    if (!std::isfinite(k0) || !std::isfinite(k1)) return false;
    if (static_cast<double>(values.size()) * (k1 - k0) > static_cast<double>(kMaxBreaks)) return false;
    // Guards against a counter that would never reach k1: without values there is nothing to
    // generate, and past 2^53 periods k + 1 == k. Such a range has no break worth a panel.
    if (values.empty() || !(std::abs(k0) < kExactCounter && std::abs(k1) < kExactCounter)) return true;
    for (double k = k0; k <= k1; k += 1)
        for (double b : values) {
            const double c = b + p * k;
            if (lo < c && c < hi) out.push_back(c);
        }
    sort_distinct(out);
    if (out.size() >= kMaxBreaks) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace norve::geom::region
