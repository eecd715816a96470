/*
 * Carries a magnitude bound for each coefficient through the same operations as the two-variable
 * Bernstein polynomials themselves, so that a coefficient can later be weighed against the terms
 * that formed it.
 */
#include "geom/extrema/bounded/jet2.h"

#include <cmath>
#include <vector>

namespace norve::geom::extrema {

BoundedJet2 BoundedJet2::outer(const BoundedJet& a, const BoundedJet& b) {
    return {Poly2::outer(a.value, b.value), Poly2::outer(a.bound, b.bound)};
}

BoundedJet2 BoundedJet2::sum(std::span<const Term<BoundedJet2>> terms) {
    if (terms.empty()) return {Poly2::zero({0, 0}), Poly2::zero({0, 0})};
    std::vector<Term<Poly2>> values, bounds;
    values.reserve(terms.size());
    bounds.reserve(terms.size());
    for (const Term<BoundedJet2>& term : terms) {
        values.push_back({term.weight, term.poly.value});
        // Bounds add by the weight's magnitude and do not cancel: two values of 5 with bounds 5
        // and weights 1 and −1 leave value 0 but bound 10.
        bounds.push_back({std::abs(term.weight), term.poly.bound});
    }
    return {Poly2::combine(values), Poly2::combine(bounds)};
}

BoundedJet2 BoundedJet2::product(const BoundedJet2& a, const BoundedJet2& b, const Binomials& binomials) {
    return {a.value.mul(b.value, binomials), a.bound.mul(b.bound, binomials)};
}

double BoundedJet2::largest_bound() const { return extrema::largest_bound(bound.coefficients()); }

}  // namespace norve::geom::extrema
