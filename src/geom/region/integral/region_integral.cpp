#include "geom/region/integral/region_integral.h"

#include <cstddef>
#include <limits>
#include <numbers>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/overload.h"
#include "math/periodic.h"

namespace norve::geom::region {
namespace {

using math::kPi;
using platform::kInf;

// A circle or ellipse piece running over more quarter turns than this is not split.
constexpr double kMaxQuarterTurns = 4096;

// From here on a float counter stops advancing (k + 1 == k).
constexpr double kExactCount = 9007199254740992.0;  // 2^53

std::vector<double> quarter_turns(double t0, double t1) {
    const double first = std::floor(t0 / (kPi / 2)) + 1;
    // Also refuses NaN and infinite ends, which would never stop the count.
    if (!(std::abs(first) < kExactCount && t1 / (kPi / 2) - first < kMaxQuarterTurns)) return {};
    std::vector<double> out;
    double k = first;
    for (int n = 0; n <= kMaxQuarterTurns && k * kPi / 2 < t1; ++n, k += 1)
        if (const double b = k * kPi / 2; b > t0) out.push_back(b);
    return out;
}

// The parameter in [lo, hi] where one coordinate of the curve reaches `level`, by halving;
// `below` says on which side the coordinate is at lo.
double bisect(const Curve2& curve, int coordinate, double lo, double hi, bool below, double level) {
    for (int i = 0; i < 64; ++i) {
        const double m = (lo + hi) / 2;
        if (m <= lo || m >= hi) return m;
        const platform::Vec2 p = curve.point(m);
        if (((coordinate == 0 ? p.x : p.y) < level) != below)
            hi = m;
        else
            lo = m;
    }
    return (lo + hi) / 2;
}

}  // namespace

std::array<GaussNode, 16> gauss_legendre() {
    std::array<GaussNode, 16> rule{};
    for (int k = 0; k < 16; ++k) {
        const int i = 16 - k;
        double x = std::cos(kPi * (i - 0.25) / 16.5);
        double derivative = 0.0;
        for (int step = 0; step < 64; ++step) {
            double previous = 1.0, p = x;  // P0, P1
            for (int n = 1; n < 16; ++n) {
                const double next = ((2 * n + 1) * x * p - n * previous) / (n + 1);
                previous = p;
                p = next;
            }
            derivative = 16 * (x * p - previous) / (x * x - 1);
            const double moved = x - p / derivative;
            const bool still = moved == x;
            x = moved;
            if (still) break;
        }
        rule[static_cast<std::size_t>(k)] = {x, 2 / ((1 - x * x) * (derivative * derivative))};
    }
    return rule;
}

const std::array<GaussNode, 16>& gauss_rule() {
    static const std::array<GaussNode, 16> rule = gauss_legendre();
    return rule;
}

std::vector<double> breaks_of(const Piece& piece) {
    return std::visit(platform::Overload{
                          [](const Line2&) { return std::vector<double>{}; },
                          [&](const Circle2&) { return quarter_turns(piece.t0, piece.t1); },
                          [&](const Ellipse2&) { return quarter_turns(piece.t0, piece.t1); },
                          [&](const nurbs::NurbsCurve2& c) { return c.breaks_within(piece.t0, piece.t1); },
                      },
                      *piece.curve);
}

std::vector<double> crossings(const Piece& piece, std::vector<double> breaks, const std::array<Breaks, 2>& lines) {
    if (lines[0].empty() && lines[1].empty()) return breaks;
    const Curve2& curve = *piece.curve;
    std::vector<double> samples;
    samples.reserve(32 * (breaks.size() + 1) + 1);
    double p = piece.t0;
    const auto span = [&](double q) {
        for (int j = 0; j < 32; ++j) samples.push_back(p + j * (q - p) / 32);
        p = q;
    };
    for (double b : breaks) span(b);
    span(piece.t1);
    samples.push_back(piece.t1);

    std::vector<platform::Vec2> at;
    at.reserve(samples.size());
    for (double t : samples) at.push_back(curve.point(t));

    std::vector<double> result = std::move(breaks);
    std::vector<double> levels;
    const auto keep = [&](double m) {
        if (piece.t0 < m && m < piece.t1) result.push_back(m);
    };
    for (std::size_t i = 1; i < samples.size(); ++i)
        for (std::size_t d = 0; d < 2; ++d) {
            const auto coordinate = [&](std::size_t j) { return d == 0 ? at[j].x : at[j].y; };
            const double a = coordinate(i - 1), b = coordinate(i);
            if (lines[d].inside(std::min(a, b), std::max(a, b), levels))
                for (double level : levels)
                    keep(bisect(curve, static_cast<int>(d), samples[i - 1], samples[i], a < level, level));
            // A crossing exactly at a sample lies at an end of both pairs, so the strict test
            // above never sees it: a sample on a line with its neighbours on either side is one.
            if (i + 1 == samples.size()) continue;
            const double c = coordinate(i + 1);
            if (((a < b && b < c) || (a > b && b > c)) &&
                lines[d].inside(std::nextafter(b, -kInf), std::nextafter(b, kInf), levels) && !levels.empty())
                keep(samples[i]);
        }
    sort_distinct(result);
    return result;
}

double reference_abscissa(std::span<const Piece> pieces) {
    double u0 = kInf;
    for (const Piece& piece : pieces) {
        if (piece.curve == nullptr) throw InternalFault("region boundary piece without a curve");
        for (int k = 0; k <= 8; ++k) {
            const double t = piece.t0 * (1 - k / 8.0) + piece.t1 * (k / 8.0);
            if (const double u = piece.curve->point(t).x; u < u0) u0 = u;
        }
    }
    return u0;
}

}  // namespace norve::geom::region
