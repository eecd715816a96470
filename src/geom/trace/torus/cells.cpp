/*
 * Builds a window round each singular and each turning point in which the section has a known,
 * simple shape that arcs can start from. Both builders try half-widths from wide to narrow, keep
 * the first window that passes every test and report a fault if none does. Singular cells have to
 * be built first, because turning cells must keep clear of them.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"

namespace norve::geom::trace::torus {

using platform::Vec2;

namespace {

// The first window's u half-width, π/32; each later one is half the one before.
constexpr double kFirstWindow = 0.09817477042468103;
// The half-widths run from π/32 down to π/32·2^-16, about 1.5e-6.
constexpr int kWindows = 17;
// 2π·2^-42: a v half-width not above this cannot hold a turning point apart.
constexpr double kThinnest = 1.4286309367843356e-12;
constexpr double kCurvatureStep = 1e-4;

double window(int k) { return std::ldexp(kFirstWindow, -k); }
double apart(double a, double b) { return std::fabs(math::wrap_offset(a - b, math::kTwoPi)); }

// The steepest slope of the two sheets through a saddle of Hessian (H_uu, H_uv, H_vv).
double steepest(const std::array<double, 3>& h) {
    return (std::fabs(h[1]) + std::sqrt(std::fmax(h[1] * h[1] - h[0] * h[2], 0.0))) / std::fabs(h[2]);
}

// F ≥ 0 or NaN counts as positive.
bool positive(double f) { return !(f < 0.0); }

}  // namespace

std::expected<void, SectionFault> Tracer::build_singular_cells(std::span<const Singular> records,
                                                               std::span<const Vec2> turning) {
    for (const Singular& record : records) {
        const double u = record.point_uv.x, v = record.point_uv.y;
        const Vec2 extent = record.bump_extent();
        if (!record.saddle) {
            walker.singular_cells.push_back({u, v, extent.x, extent.y, 0.0, false});
            continue;
        }
        const double rho = record.bump_radius;
        // A NaN height is kept, so that it carries into the bumped form; a zero height counts as
        // positive.
        const double sigma = std::isnan(record.height) ? record.height : record.height < 0.0 ? -1.0 : 1.0;
        std::array<double, 3> bumped = record.hessian;
        if (rho > 0.0)
            for (std::size_t i = 0; i < 3; ++i) bumped[i] += 0.75 * sigma * record.form[i];
        const double e_u = 2.0 * extent.x, e_v = 2.0 * extent.y;
        const double m = std::fmax(steepest(record.hessian), steepest(bumped));
        const double slope = -bumped[1] / bumped[2];

        bool built = false;
        for (int k = 0; k < kWindows && !built; ++k) {
            const double w = window(k);
            // A NaN width (a singular form) fits no window either.
            if (!(e_u <= w)) return std::unexpected(SectionFault::ClusteredTurningPoints);
            // The steeper sheet moves about w·m in v across the half-width, so twice that leaves
            // it room to exit through the sides: m = 1.5 and w = 0.098 give 0.294.
            const double h = std::fmax(std::fmax(2.0 * w * m, w), e_v);
            if (h > kEighthTurn) continue;
            const bool crowded_by_turning = std::any_of(turning.begin(), turning.end(), [&](Vec2 p) {
                return apart(p.x, u) <= w && apart(p.y, v) <= h;
            });
            if (crowded_by_turning) continue;
            const bool crowded_by_singular = std::any_of(records.begin(), records.end(), [&](const Singular& other) {
                if (other.point_uv.x == u && other.point_uv.y == v) return false;
                const Vec2 x = other.bump_extent();
                // A NaN extent crowds the window.
                return !(apart(other.point_uv.x, u) > w + x.x) && !(apart(other.point_uv.y, v) > h + x.y);
            });
            if (crowded_by_singular) continue;
            // One sign of the second v derivative allows at most two roots in v at each u, which
            // are the two sheets. Equal signs along the bottom and top edges then keep the sheets
            // from leaving there.
            if (!section.sign_over(SignProbe::Dvv, u - w, u + w, v - h, v + h)) continue;
            const auto below = section.sign_over(SignProbe::Value, u - w, u + w, v - h, v - h);
            const auto above = section.sign_over(SignProbe::Value, u - w, u + w, v + h, v + h);
            if (!below || !above || *below != *above) continue;
            const bool edge = *below;
            bool separated = true;
            // Between the sheets the value must have the sign opposite to the edges. Six u
            // positions on both sides of the point test this, on the separator or, where it has no
            // root, on the clamped line of slope `slope`.
            for (const double at : {u - w / 4, u + w / 4, u - w / 2, u + w / 2, u - w, u + w}) {
                const auto root = walker.separator(at, v - h, v + h);
                const double vs = root ? *root : std::clamp(v + (at - u) * slope, v - h, v + h);
                if (positive(walker.value(at, vs).f) == edge) {
                    separated = false;
                    break;
                }
            }
            if (!separated) continue;
            walker.singular_cells.push_back({u, v, w, h, slope, true});
            built = true;
        }
        if (!built) return std::unexpected(SectionFault::ClusteredTurningPoints);
    }
    return {};
}

std::expected<void, SectionFault> Tracer::build_turning_cells(std::span<const Vec2> turning) {
    for (std::size_t index = 0; index < turning.size(); ++index) {
        const double u = turning[index].x, v = turning[index].y;
        auto f = [&](double x, double y) { return walker.value(x, y).f; };
        const double fvv = (walker.value(u, v + kCurvatureStep).dv - walker.value(u, v - kCurvatureStep).dv) / 0.0002;
        // Near the fold the section is u - u0 ≈ ±kappa·(v - v0)², so a sheet reaches u distance w
        // at v distance √(w/kappa), the height tried below.
        const double kappa = std::fabs(fvv * 0.5 / walker.value(u, v).du);

        bool built = false;
        for (int k = 0; k < kWindows && !built; ++k) {
            const double w = window(k);
            const double root = std::sqrt(w / kappa);
            double h = std::isfinite(root) ? std::clamp(root, w, kSixteenthTurn) : w;
            // Half the v gap to a turning point in the same u range keeps the two cells from
            // overlapping.
            for (std::size_t j = 0; j < turning.size(); ++j)
                if (j != index && apart(turning[j].x, u) <= w) h = std::fmin(h, apart(turning[j].y, v) / 2.0);
            if (!(h > kThinnest)) continue;
            const bool crowded = std::any_of(walker.singular_cells.begin(), walker.singular_cells.end(),
                                             [&](const SingularCell& s) {
                                                 return apart(s.u, u) <= w + s.reach_u && apart(s.v, v) <= s.half_v + h;
                                             });
            if (crowded) continue;
            if (!section.sign_over(SignProbe::Du, u - w, u + w, v - h, v + h)) continue;
            // The line u = u0 only touches the section, so the value has one sign above and below
            // the fold. Just one of the side probes may differ, and it shows where the section
            // opens: for F = v² - u that is towards higher u.
            const bool s0 = f(u, v + h) < 0.0;
            if ((f(u, v - h) < 0.0) != s0) continue;
            const bool lower = (f(u - w, v) < 0.0) != s0, upper = (f(u + w, v) < 0.0) != s0;
            if (lower == upper) continue;
            const double side = lower ? -1.0 : 1.0;
            const double x = u + side * w;
            // How far in u a sheet can be followed before it leaves through the v edge. For F = v²
            // - u with w = 0.098 and h = 0.2 it leaves at 0.04, and three quarters of that, 0.03,
            // is kept as margin; a sheet still inside at w gets all of w.
            auto reach = [&](double edge) -> std::optional<double> {
                if ((f(x, edge) < 0.0) == s0) return w;
                const auto crossing = walker.root_u(edge, std::fmin(x, u), std::fmax(x, u));
                if (!crossing) return std::nullopt;
                return 0.75 * std::fabs(*crossing - u);
            };
            const auto below = reach(v - h), above = reach(v + h);
            if (!below || !above) continue;
            if (!(std::fmin(*below, *above) > kSlack)) continue;
            turning_cells.push_back({u, v, w, h, *below, *above, side, kappa});
            built = true;
        }
        if (!built) return std::unexpected(SectionFault::IndistinctTurningPoints);
    }
    return {};
}

}  // namespace norve::geom::trace::torus
