#include "geom/extrema/bounded/bounded.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <vector>

#include "geom/algebra/common_zeros.h"
#include "geom/extrema/bounded/against_circle.h"
#include "geom/extrema/bounded/polish2.h"
#include "geom/extrema/bounded/system.h"
#include "geom/extrema/piece.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

// The distance of p from the circle's axis.
double off_axis(const Circle& circle, Vec3 p) {
    const Vec3 v = p - circle.frame.origin();
    return (v - circle.frame.z() * v.dot(circle.frame.z())).norm();
}

// The larger of two values, NaN when either is NaN.
double larger_or_nan(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return a + b;
    return std::max(a, b);
}

// Whether two circles share their axis within the tolerance (NaN counts as coaxial, wherever it
// stands, so that the answer does not hang on which circle comes first).
bool coaxial(const Circle& a, const Circle& b, double tol) {
    const double r = larger_or_nan(a.radius, b.radius);
    const double k = a.frame.z().cross(b.frame.z()).norm();
    const double e = larger_or_nan(off_axis(a, b.frame.origin()), off_axis(b, a.frame.origin()));
    const double spread = 2 * (r * k + e);
    return std::isnan(spread) || spread <= tol;
}

// Every point of the first circle sees the second at one nearest and one farthest distance: the
// two pairs from the first circle's parameter 0, nearer first, or the nearer alone when the two
// distances agree within the tolerance.
Extrema coaxial_circles(const Curve& first, const Curve& second, const Circle& round, double tol) {
    const Vec3 local = round.frame.to_local(first.point(0.0));
    const double theta = math::wrap_angle(std::atan2(local.y, local.x));
    ExtremumPair near = extremum_pair(first, second, 0.0, theta);
    ExtremumPair far = extremum_pair(first, second, 0.0, math::wrap_angle(theta + std::numbers::pi));
    if (platform::total_less(far.distance, near.distance)) std::swap(near, far);
    Extrema extrema;
    extrema.continua.push_back(near);
    if (!(std::abs(far.distance - near.distance) <= tol)) extrema.continua.push_back(far);
    return extrema;
}

// The pieces of both curves relative to one common anchor, the middle of their own anchors.
struct CommonPieces {
    std::vector<Piece> first, second;
};

std::expected<CommonPieces, GeomError> common_pieces(const Curve& first, const Curve& second) {
    std::vector<Vec3> anchors;
    for (const Curve* curve : {&first, &second})
        for (const Piece& piece : NORVE_TRY(pieces(*curve, std::nullopt))) anchors.push_back(piece.anchor);
    const Vec3 m = middle(anchors);
    // One at a time: a refusal inside the braces would leak the first list.
    std::vector<Piece> first_pieces = NORVE_TRY(pieces(first, m));
    std::vector<Piece> second_pieces = NORVE_TRY(pieces(second, m));
    return CommonPieces{std::move(first_pieces), std::move(second_pieces)};
}

// One piece pair: its system solved, certified zeros polished, the rest settled by component.
std::expected<void, GeomError> search_pair(const Piece& a, const Piece& b, Found& found, math::Meter& meter,
                                           double tol) {
    const Curve& first = *a.curve;
    const Curve& second = *b.curve;
    const System system = System::of(a, b);
    if (system.degenerate()) {
        found.continua.push_back(polish_foot(first, second, a.param(0.0), b.param(0.0)));
        return {};
    }
    const ZeroSearch search = NORVE_TRY(
        common_zeros_with(system.first, system.second, system.slack[0], system.slack[1], {}, true, meter));
    std::vector<std::vector<Zero2>> groups;
    const std::vector<Zero2>* zeros = nullptr;
    if (const auto* continuum = std::get_if<Continuum>(&search)) {
        groups.push_back(continuum->open);
        zeros = &continuum->found;
    } else {
        zeros = &std::get<CommonZeros>(search).zeros;
    }
    std::vector<Zero2> unresolved;
    for (const Zero2& zero : *zeros) {
        if (!in_square(zero)) continue;
        if (zero.isolated) {
            found.isolated.push_back(polish2(first, second, a.param(zero.point.x), b.param(zero.point.y)));
        } else {
            unresolved.push_back(zero);
        }
    }
    groups.push_back(std::move(unresolved));
    for (const std::vector<Zero2>& group : groups)
        for (const std::vector<Zero2>& component : components(group)) system.settle(component, found, tol);
    return {};
}

std::expected<Extrema, GeomError> general(const Curve& first, const Curve& second, math::Meter& meter, double tol) {
    const CommonPieces cut = NORVE_TRY(common_pieces(first, second));
    Found found;
    for (const Piece& a : cut.first)
        for (const Piece& b : cut.second) {
            NORVE_TRY(meter.tick());
            NORVE_TRY(search_pair(a, b, found, meter, tol));
        }
    Extrema extrema;
    for (const auto& [s, t] : found.isolated) extrema.isolated.push_back(extremum_pair(first, second, s, t));
    for (const auto& [s, t] : found.continua) extrema.continua.push_back(extremum_pair(first, second, s, t));
    return finish(std::move(extrema), tol);
}

}  // namespace

std::expected<Extrema, GeomError> bounded_bounded(const Curve& first, const Curve& second, math::Meter& meter,
                                                  const math::Tolerance& tolerance) {
    const auto* round1 = geom::get_if<Circle>(&first);
    const auto* round2 = geom::get_if<Circle>(&second);
    if (round1 && round2 && coaxial(*round1, *round2, tolerance.linear))
        return coaxial_circles(first, second, *round2, tolerance.linear);
    if (round2) return against_circle(first, second, round2->frame, round2->radius, tolerance, meter);
    if (round1)
        return swapped(NORVE_TRY(against_circle(second, first, round1->frame, round1->radius, tolerance, meter)));
    return general(first, second, meter, tolerance.linear);
}

}  // namespace norve::geom::extrema
