// geom/extrema/records.h
#pragma once
#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include "geom/projection.h"
#include "platform/ieee.h"
#include "platform/vec.h"

namespace norve::geom {

// One distance extremum between a first and a second curve: the parameters of the two feet, the
// feet themselves (p on the first curve at s, q on the second at t) and their distance.
struct ExtremumPair {
    double s = 0.0;
    double t = 0.0;
    platform::Vec3 p;
    platform::Vec3 q;
    double distance = 0.0;
};

// The distance extrema between two curves: isolated pairs, and one representative pair for each
// family of pairs at one common distance (never expanded).
struct Extrema {
    std::vector<ExtremumPair> isolated;
    std::vector<ExtremumPair> continua;

    // Both lists sorted stably in the IEEE total order: `isolated` by s, then t; `continua` by
    // distance, then s, then t.
    static Extrema sorted(Extrema extrema);
};

// The extrema with the two curves' roles exchanged (`s` with `t`, `p` with `q` in every pair of
// both lists), then `Extrema::sorted`.
Extrema swapped(Extrema extrema);

// The feet of a point on a curve (T = CurveProjection) or a surface (T = SurfaceProjection):
// isolated feet, and one representative foot for each family of feet at one common distance.
template <class T>
struct Feet {
    std::vector<T> isolated;
    std::vector<T> continua;
};

// `Extrema::sorted`, then near-duplicates removed: an isolated pair is dropped when both its feet
// lie within `tolerance` of those of a pair already kept (the first of a cluster in sorted order
// stays); a continuum entry is dropped when its distance lies within `tolerance` of the last kept
// entry's. A NaN never compares close, so such entries always stay.
Extrema finish(Extrema extrema, double tolerance);

using platform::total_less;

// The IEEE total order of doubles (`platform::total_less`) made lexicographic over pairs of keys
// (a, b, a2, b2, ...): the one order of every list here.
template <class... D>
bool total_less_by(double a, double b, D... rest) {
    const auto order = std::strong_order(a, b);
    if (order != 0) return order < 0;
    if constexpr (sizeof...(rest) == 0) {
        return false;
    } else {
        return total_less_by(rest...);
    }
}

// The items in their given order, each dropped when `same(item, kept)` holds for some item
// already kept; every kept item is tried, and the first of a cluster stays. Nothing is sorted.
template <class T, class Same>
std::vector<T> dedup(std::vector<T> items, Same&& same) {
    std::vector<T> kept;
    kept.reserve(items.size());
    for (T& item : items) {
        const bool repeated =
            std::any_of(kept.begin(), kept.end(), [&](const T& k) { return same(item, k); });
        if (!repeated) kept.push_back(std::move(item));
    }
    return kept;
}

// Continua already sorted by distance, thinned: the first stays, and each later entry is dropped
// when |distance − the last kept entry's distance| <= tolerance.
template <class T>
std::vector<T> thin_continua(std::vector<T> sorted, double tolerance) {
    std::vector<T> kept;
    kept.reserve(sorted.size());
    for (T& entry : sorted) {
        if (!kept.empty() && std::abs(entry.distance - kept.back().distance) <= tolerance) continue;
        kept.push_back(std::move(entry));
    }
    return kept;
}

// The finishing shared by the two-surface-aware records: `isolated` sorted stably by `order` and
// thinned by `same` (first of a cluster kept), `continua` sorted by distance (ties by `order`)
// and thinned against the last kept distance.
template <class Pair, class Order, class Same>
void finish_lists(std::vector<Pair>& isolated, std::vector<Pair>& continua, Order order, Same same,
                  double tolerance) {
    std::stable_sort(isolated.begin(), isolated.end(), order);
    std::stable_sort(continua.begin(), continua.end(), [&](const Pair& a, const Pair& b) {
        if (std::strong_order(a.distance, b.distance) != 0) return total_less(a.distance, b.distance);
        return order(a, b);
    });
    isolated = dedup(std::move(isolated), same);
    continua = thin_continua(std::move(continua), tolerance);
}

// Feet of a point on a curve counted the same when their foot points lie within `tolerance`.
inline auto same_curve_foot(double tolerance) {
    return [tolerance](const CurveProjection& a, const CurveProjection& b) {
        return (a.point - b.point).norm() <= tolerance;
    };
}

}  // namespace norve::geom
