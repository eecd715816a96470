/*
 * Builds a tracer and answers what is asked of a near-singular point: how large its bump is and
 * how far a parameter pair lies from it. The torus is expressed in the other surface's own frame
 * before it is cut into patches. The distance bound computed here is also the one the tube-circle
 * search holds its samples to.
 */
#include "geom/trace/torus/tracer.h"

#include <cmath>

#include "math/periodic.h"

namespace norve::geom::trace::torus {

using platform::Vec2;
using platform::Vec3;

namespace {

// The widest bump a cell can hold: π/32 in u, π/4 in v.
constexpr double kWidestBumpU = 0.09817477042468103;
constexpr double kWidestBumpV = 0.7853981633974483;
// A distance evaluated at a point of coordinates up to x is off by a few of x's ulps: 16 of them.
constexpr double kDistanceRounding = 0x1p-48;

}  // namespace

Vec2 Singular::bump_extent() const {
    if (!(bump_radius > 0.0)) return {0.0, 0.0};
    const auto [a, b, c] = form;
    // For the form (2, 0, 8) and radius 0.1, delta is 16 and the half-extents are 0.1·√(8/16) ≈
    // 0.071 in u and 0.1·√(2/16) ≈ 0.035 in v.
    const double delta = a * c - b * b;
    return {bump_radius * std::sqrt(c / delta), bump_radius * std::sqrt(a / delta)};
}

bool Singular::bump_too_wide() const {
    if (!(bump_radius > 0.0)) return false;
    const Vec2 e = bump_extent();
    // The comparisons are negated so that a NaN extent, from a form with negative delta, counts as
    // too wide just as an infinite one does.
    return !(2.0 * e.x <= kWidestBumpU) || !(2.0 * e.y <= kWidestBumpV);
}

double Singular::elliptic_distance(Vec2 at) const {
    const double xu = math::wrap_offset(at.x - bump_centre.x, math::kTwoPi);
    const double xv = math::wrap_offset(at.y - bump_centre.y, math::kTwoPi);
    const auto [a, b, c] = form;
    return std::sqrt(a * xu * xu + 2.0 * b * xu * xv + c * xv * xv) / bump_radius;
}

bool Singular::bump_reaches(Vec2 at, double k) const { return bump_radius > 0.0 && !(elliptic_distance(at) > k); }

std::optional<Tracer> Tracer::make(const Surface& torus, const Surface& other, const math::Tolerance& tolerance) {
    const Torus* walked = geom::get_if<Torus>(&torus);
    const auto form = Implicit::of(other);
    if (!walked || !form) return std::nullopt;
    const math::Frame& local = form->frame();
    const Vec3 o = local.to_local(walked->frame.origin());
    PatchedSection section = PatchedSection::make(*form, walked->major_radius, walked->minor_radius, o,
                                                  local.vec_to_local(walked->frame.x()),
                                                  local.vec_to_local(walked->frame.y()),
                                                  local.vec_to_local(walked->frame.z()));
    section.bounded(o.norm(), walked->major_radius, walked->minor_radius, tolerance.linear);
    // The walker starts without a tube; divide_tube_circles gives it one when exactly one tube
    // factor is found.
    return Tracer{Walker{std::nullopt, torus, other, {}, {}}, std::move(section), {}, {}, tolerance};
}

double Tracer::reach() const {
    const double t = tolerance.linear;
    const Torus* walked = geom::get_if<Torus>(&walker.torus);
    if (!walked) return t;
    const Vec3 o = walked->frame.origin();
    // An upper bound on the size of any coordinate on the torus. At a size of 1000 the rounding
    // term adds about 3.6e-12 to the tolerance.
    const double size = std::fmax(std::fabs(o.x), std::fmax(std::fabs(o.y), std::fabs(o.z))) + walked->major_radius +
                        walked->minor_radius;
    return t + size * kDistanceRounding;
}

}  // namespace norve::geom::trace::torus
