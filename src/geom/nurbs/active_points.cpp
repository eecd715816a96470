/*
 * Finds the control points that can influence a B-spline somewhere on a parameter interval, by
 * walking the knot spans that touch it. One walk serves both results: the index list records its
 * visits in order, and the box grows over the points visited.
 */
#include "geom/nurbs/active_points.h"

#include <algorithm>

namespace norve::geom {

namespace {

// Calls visit(index) for every contributed index, in walk order.
template <class Visit>
void walk_active(std::size_t degree, std::span<const double> knots, std::size_t count, double a,
                 double b, Visit&& visit) {
    // With no points, count - 1 below would wrap round.
    if (count == 0) return;
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        // Zero-length spans are skipped, while the closed comparisons admit a span that only
        // touches a or b. Degree 2, knots 0 0 0 1 2 2 2 and a = b = 1 take spans 2 and 3, giving 0
        // 1 2 1 2 3.
        if (!(knots[i] <= b && knots[i] < knots[i + 1] && a <= knots[i + 1])) continue;
        const std::size_t first = i > degree ? i - degree : 0;
        const std::size_t last = std::min(i, count - 1);
        for (std::size_t j = first; j <= last; ++j) visit(j);
    }
}

}  // namespace

std::vector<std::size_t> active_indices(std::size_t degree, std::span<const double> knots,
                                        std::size_t count, double a, double b) {
    std::vector<std::size_t> out;
    walk_active(degree, knots, count, a, b, [&](std::size_t j) { out.push_back(j); });
    return out;
}

std::optional<math::Aabb> active_box(std::size_t degree, std::span<const double> knots,
                                     std::span<const platform::Vec3> points, double a, double b) {
    std::optional<math::Aabb> box;
    walk_active(degree, knots, points.size(), a, b, [&](std::size_t j) {
        const math::Aabb one = point_box(points[j]);
        box = box ? box->united(one) : one;
    });
    return box;
}

}  // namespace norve::geom
