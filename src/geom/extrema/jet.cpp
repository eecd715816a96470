/*
 * Does arithmetic on Bernstein coefficients and carries the size of the summed terms along with
 * them. Values are combined with their signs and bounds with magnitudes, so cancellation shrinks a
 * value but leaves its bound large.
 */
#include "geom/extrema/jet.h"

#include <cmath>
#include <string>

#include "platform/fault.h"

namespace norve::geom::extrema {

BoundedJet BoundedJet::of(std::vector<double> coefficients) {
    std::vector<double> bound(coefficients.size());
    for (std::size_t i = 0; i < coefficients.size(); ++i) bound[i] = std::abs(coefficients[i]);
    return {std::move(coefficients), std::move(bound)};
}

BoundedJet BoundedJet::sum(std::span<const Term<BoundedJet>> terms) {
    if (terms.empty()) return {};
    const std::size_t n = terms.front().poly.value.size();
    // The first term is checked as well, because its own two lists could differ in length.
    for (const Term<BoundedJet>& term : terms)
        if (term.poly.value.size() != n || term.poly.bound.size() != n)
            throw InternalFault("jet sum of terms of lengths " + std::to_string(n) + " and " +
                                std::to_string(term.poly.value.size()));
    BoundedJet out{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    for (std::size_t i = 0; i < n; ++i) {
        double value = 0.0, bound = 0.0;
        for (const Term<BoundedJet>& term : terms) {
            value += term.weight * term.poly.value[i];
            // Weights 1 and −1 on coefficients 3 and 3 give value 0 but bound 6, which shows that
            // the zero came from cancellation.
            bound += std::abs(term.weight) * term.poly.bound[i];
        }
        out.value[i] = value;
        out.bound[i] = bound;
    }
    return out;
}

BoundedJet BoundedJet::derivative(const BoundedJet& jet) {
    std::vector<double> bound{0.0};
    if (jet.bound.size() >= 2) {
        const std::size_t m = jet.bound.size() - 1;
        const double scale = static_cast<double>(m);
        bound.assign(m, 0.0);
        // A derivative coefficient is m·(c[i+1] − c[i]), so its terms add up to at most m times
        // the two bounds: bounds 1, 4, 2 (m = 2) give 10 and 12.
        for (std::size_t i = 0; i < m; ++i) bound[i] = scale * (jet.bound[i] + jet.bound[i + 1]);
    }
    return {geom::derivative(jet.value), std::move(bound)};
}

BoundedJet BoundedJet::product(const BoundedJet& a, const BoundedJet& b, const Binomials& binomials) {
    return {mul(a.value, b.value, binomials), mul(a.bound, b.bound, binomials)};
}

double largest_bound(std::span<const double> bounds) {
    double largest = 0.0;
    for (double b : bounds)
        if (b > largest) largest = b;
    return largest;
}

// The qualified name is needed: an unqualified call would find this member and not the free
// function.
double BoundedJet::largest_bound() const { return extrema::largest_bound(bound); }

}  // namespace norve::geom::extrema
