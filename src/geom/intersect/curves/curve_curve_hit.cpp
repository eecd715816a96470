/*
 * Builds curve/curve hits from a shared point, orders them by the first curve's parameter, and
 * turns an answer around when a routine was called with its curves exchanged.
 */
#include "geom/intersect/curves/curve_curve_hit.h"

#include <algorithm>
#include <utility>

#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

std::expected<CurveCurveHit, GeomError> hit(const Curve& a, const Curve& b, platform::Vec3 point, MeetKind kind) {
    auto on_a = a.project(point);
    if (!on_a) return std::unexpected(std::move(on_a.error()));
    auto on_b = b.project(point);
    if (!on_b) return std::unexpected(std::move(on_b.error()));
    // Wrapping suits curves whose parameter is an angle; a line's −1 would turn into about 5.28.
    return CurveCurveHit{math::wrap_angle(on_a->t), math::wrap_angle(on_b->t), point, kind};
}

std::vector<CurveCurveHit> points(std::vector<CurveCurveHit> hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const CurveCurveHit& a, const CurveCurveHit& b) {
        return platform::total_less(a.ta, b.ta);
    });
    return hits;
}

CurveCurveIntersection swapped(CurveCurveIntersection answer) {
    auto* hits = std::get_if<CurveCurveIntersection::Hits>(&answer.value);
    if (hits == nullptr) return answer;
    for (auto& h : hits->hits) std::swap(h.ta, h.tb);
    // The list was ordered by the old `ta`, so the exchange can leave it out of order. Points and
    // kinds stay as they were.
    hits->hits = points(std::move(hits->hits));
    return answer;
}

}  // namespace norve::geom::intersect
