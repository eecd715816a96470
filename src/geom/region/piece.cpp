// geom/region/piece.cpp
#include "geom/region/piece.h"

#include "platform/fault.h"

#include <cmath>
#include <numbers>

namespace norve::geom::region {

namespace {

using platform::Vec2;

struct Bound {
    double m = 0.0;
    std::size_t breaks = 0;  // NURBS only: knot breaks inside the range
};

// |C''| sampled evenly over t0..t1, 24 samples per knot span.
Bound nurbs_bound(const nurbs::NurbsCurve2& curve, double t0, double t1) {
    Bound b;
    b.breaks = curve.breaks_within(t0, t1).size();
    const double n = 24.0 * static_cast<double>(b.breaks + 1);
    const std::size_t last = 24 * (b.breaks + 1);
    for (std::size_t i = 0; i <= last; ++i) {
        const double s = static_cast<double>(i) / n;
        const double t = (1.0 - s) * t0 + s * t1;
        const double d2 = curve.eval(t).d2.norm();
        if (d2 > b.m) b.m = d2;  // a NaN length never wins
    }
    return b;
}

const Curve2& curve_of(const Piece& piece) {
    if (piece.curve == nullptr) throw InternalFault("region piece without a curve");
    return *piece.curve;
}

// ⌈x⌉ as a chord count: saturating, with infinity and NaN counting as the cap.
double capped(double x) {
    if (!(x < static_cast<double>(kMaxChords))) return kMaxChords;
    return std::ceil(x);
}

// M for every kind but the line, which has none.
std::optional<Bound> bound_of(const Piece& piece) {
    const Curve2& curve = curve_of(piece);
    if (const auto* c = curve.get_if<Circle2>()) return Bound{std::abs(c->radius)};
    if (const auto* e = curve.get_if<Ellipse2>()) return Bound{std::abs(e->major_radius)};
    if (const auto* n = std::get_if<nurbs::NurbsCurve2>(&curve)) return nurbs_bound(*n, piece.t0, piece.t1);
    return std::nullopt;
}

}  // namespace

std::optional<double> Piece::curvature_bound() const {
    const std::optional<Bound> bound = bound_of(*this);
    if (!bound) return std::nullopt;
    return bound->m;
}

Chords Piece::chords(double tol) const {
    const std::optional<Bound> bound = bound_of(*this);
    if (!bound) return {1, 0.0};  // a line: one chord is exact
    const double span = t1 - t0;
    double count = 1.0;
    if (std::isfinite(span) && span > 0.0) {
        double base;
        if (std::holds_alternative<nurbs::NurbsCurve2>(*curve)) {
            base = 2.0 * (static_cast<double>(bound->breaks) + 1.0);  // two chords per knot span
        } else {
            // At least one chord per eighth of a turn, and at least two.
            constexpr double pi = std::numbers::pi;
            base = std::fmax(2.0, std::fmax(std::ceil(span / (pi / 2.0)), std::ceil(8.0 * span / (2.0 * pi))));
        }
        // The step whose chord height M·h²/8 equals tol.
        double n_tol = 0.0;
        if (std::isfinite(tol) && tol > 0.0 && bound->m > 0.0) n_tol = span / std::sqrt(8.0 * tol / bound->m);
        count = std::fmax(capped(base), capped(n_tol));
    }
    const double h = span / count;
    return {static_cast<std::uint32_t>(count), bound->m * (h * h) / 8.0};
}

Vec2 Piece::sample_point(std::uint32_t k, std::uint32_t count) const {
    return curve_of(*this).point(sample_parameter(k, count));
}

std::vector<Vec2> Piece::sample(std::uint32_t count) const {
    std::vector<Vec2> out;
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (std::uint32_t k = 0; k <= count; ++k) {
        out.push_back(sample_point(k, count));
        if (k == count) break;  // count may be the largest u32
    }
    return out;
}

}  // namespace norve::geom::region
