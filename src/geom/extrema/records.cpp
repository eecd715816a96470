/*
 * Sorts, swaps and thins the extrema between two curves. Thinning comes after sorting because the
 * first entry of a cluster is the one kept, and continua are compared only with the last one kept.
 */
#include "geom/extrema/records.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace norve::geom {

Extrema Extrema::sorted(Extrema extrema) {
    std::stable_sort(extrema.isolated.begin(), extrema.isolated.end(),
                     [](const ExtremumPair& a, const ExtremumPair& b) { return total_less_by(a.s, b.s, a.t, b.t); });
    std::stable_sort(extrema.continua.begin(), extrema.continua.end(), [](const ExtremumPair& a, const ExtremumPair& b) {
        return total_less_by(a.distance, b.distance, a.s, b.s, a.t, b.t);
    });
    return extrema;
}

Extrema swapped(Extrema extrema) {
    for (auto* list : {&extrema.isolated, &extrema.continua})
        for (ExtremumPair& pair : *list) {
            std::swap(pair.s, pair.t);
            std::swap(pair.p, pair.q);
        }
    // The swap changes the sort keys: (1, 5), (2, 3) in order become (5, 1), (3, 2), which are
    // not.
    return Extrema::sorted(std::move(extrema));
}

Extrema finish(Extrema extrema, double tolerance) {
    Extrema sorted = Extrema::sorted(std::move(extrema));
    Extrema result;
    // Only kept pairs count: if both feet sit at 0, 0.8 and 1.6 with tolerance 1, the second goes
    // and the third stays.
    result.isolated = dedup(std::move(sorted.isolated), [tolerance](const ExtremumPair& a, const ExtremumPair& b) {
        return (a.p - b.p).norm() <= tolerance && (a.q - b.q).norm() <= tolerance;
    });
    result.continua = thin_continua(std::move(sorted.continua), tolerance);
    return result;
}

}  // namespace norve::geom
