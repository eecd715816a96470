// geom/extrema/bounded/jet2.h
#pragma once
#include <initializer_list>
#include <span>

#include "geom/algebra/bernstein2.h"
#include "geom/extrema/jet.h"

namespace norve::geom::extrema {

// A two-variable Bernstein polynomial on [0, 1]² carried with a magnitude bound for each
// coefficient, the companion of `BoundedJet` for the conditions of a pair of pieces.
struct BoundedJet2 {
    Poly2 value;
    Poly2 bound;

    // a(s)·b(t): coefficient (i, j) is a[i]·b[j], i indexing s; bounds alike.
    static BoundedJet2 outer(const BoundedJet& a, const BoundedJet& b);
    // Σ w_k·jet_k with bounds Σ |w_k|·bound_k, index by index, in the first term's degrees; a
    // shorter term contributes nothing beyond its length. No terms give the constant 0.
    static BoundedJet2 sum(std::span<const Term<BoundedJet2>> terms);
    static BoundedJet2 sum(std::initializer_list<Term<BoundedJet2>> terms) {
        return sum(std::span(terms.begin(), terms.size()));
    }
    // The product: values and bounds each multiplied in Bernstein form.
    static BoundedJet2 product(const BoundedJet2& a, const BoundedJet2& b, const Binomials& binomials);

    // The largest bound coefficient, NaN entries skipped; 0 when there is none.
    double largest_bound() const;
};

}  // namespace norve::geom::extrema
