// geom/algebra/bernstein.h
#pragma once
#include <concepts>
#include <cstddef>
#include <span>
#include <vector>

// The Bernstein algebra under the geometry layer's root searches: polynomials in one variable on
// [0, 1] (here), in two on the unit square (bernstein2.h), and the common zeros of two of them
// (common_zeros.h).
namespace norve::geom {

class Poly2;

// One weighted term of a linear combination of Bernstein polynomials.
template <class C>
struct Term {
    double weight;
    const C& poly;
};

// Binomial coefficients C(k, i) for k = 0 .. n, built once for the highest degree a caller forms
// and lent to every product. Reads beyond the table give 0; the products check the table's
// order before they compute, since a short table would silently give non-finite coefficients.
class Binomials {
public:
    static Binomials make(std::size_t n);

    // The largest degree whose row the table holds.
    std::size_t order() const { return rows_.size() - 1; }
    std::span<const double> row(std::size_t k) const { return rows_[k]; }
    // C(k, i), or 0 outside the table.
    double get(std::size_t k, std::size_t i) const {
        return k < rows_.size() && i <= k ? rows_[k][i] : 0.0;
    }
    // Throws InternalFault unless the table holds row `degree`.
    void require(std::size_t degree) const;

    // The linear combination of polynomials of one degree, on the first term's coefficient count.
    std::vector<double> combine(std::span<const Term<std::vector<double>>> terms) const;
    Poly2 combine(std::span<const Term<Poly2>> terms) const;

private:
    explicit Binomials(std::vector<std::vector<double>> rows) : rows_(std::move(rows)) {}
    std::vector<std::vector<double>> rows_;
};

// Generic composition code (implicit forms along a curve or over a patch) is written once against
// this and instantiated for one- and two-variable coefficients.
template <class A, class C>
concept BernsteinAlgebra = requires(const A& algebra, std::span<const Term<C>> terms) {
    { algebra.combine(terms) } -> std::same_as<C>;
};

// Polynomials in Bernstein form on [0, 1]: c[0] .. c[n] stand for sum c[i] C(n, i) t^i (1 - t)^(n - i).

// The product; an empty factor counts as degree 0 and gives zeros.
std::vector<double> mul(std::span<const double> p, std::span<const double> q, const Binomials& binomials);

// The value at t by de Casteljau's scheme; an empty vector gives 0.
double eval(std::span<const double> c, double t);
// The same on a scratch vector, which it overwrites.
double eval_in_place(std::span<double> b, double t);

// The coefficients of dp/dt; fewer than two coefficients give [0].
std::vector<double> derivative(std::span<const double> c);

// The parameters in [0, 1], ascending and distinct, at which the polynomial may vanish; tol is an
// absolute bound on coefficient magnitudes chosen from the scale of the data.
std::vector<double> sign_change_candidates(std::span<const double> c, double tol);

}  // namespace norve::geom
