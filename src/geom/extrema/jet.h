// geom/extrema/jet.h
#pragma once
#include <initializer_list>
#include <span>
#include <vector>

#include "geom/algebra/bernstein.h"

namespace norve::geom::extrema {

// The largest of the values and 0, NaN entries passed over: the scale of a jet's bounds.
double largest_bound(std::span<const double> bounds);

// A one-variable Bernstein polynomial on [0, 1] carried with a bound on the magnitude of the terms
// summed into each coefficient, so that a caller can tell a polynomial that vanishes up to
// rounding from a genuine one. Built by the operations below, the two lists are equally long.
struct BoundedJet {
    std::vector<double> value;
    std::vector<double> bound;

    // The coefficients with their own magnitudes as bounds.
    static BoundedJet of(std::vector<double> coefficients);
    // Σ w_k·jet_k, bounds Σ |w_k|·bound_k; terms of unequal lengths are a broken invariant
    // (`InternalFault`); no terms give empty lists.
    static BoundedJet sum(std::span<const Term<BoundedJet>> terms);
    static BoundedJet sum(std::initializer_list<Term<BoundedJet>> terms) {
        return sum(std::span(terms.begin(), terms.size()));
    }
    // The derivative; a jet of length 0 or 1 gives [0.0] with bound [0.0].
    static BoundedJet derivative(const BoundedJet& jet);
    // The product a ⊗ b: values and bounds each multiplied in Bernstein form.
    static BoundedJet product(const BoundedJet& a, const BoundedJet& b, const Binomials& binomials);

    // The largest bound, NaN entries skipped; 0 when there is none.
    double largest_bound() const;
};

}  // namespace norve::geom::extrema
