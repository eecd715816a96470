// geom/algebra/bernstein2.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/algebra/bernstein.h"
#include "math/control.h"
#include "platform/vec.h"

namespace norve::geom {

// The value of a one-variable Bernstein polynomial at x (de Casteljau); an empty vector gives 0.
inline double casteljau(std::span<const double> coefficients, double x) { return eval(coefficients, x); }

// A polynomial in (u, v) in tensor-product Bernstein form on the unit square: coefficient (i, j),
// i the u index and j the v index, at position i * (dv + 1) + j. Every operation returns a new value.
class Poly2 {
public:
    struct Degrees {
        std::size_t u = 0, v = 0;
        friend bool operator==(Degrees, Degrees) = default;
    };
    struct Halves;

    // Throws InternalFault unless the vector holds (du + 1) * (dv + 1) coefficients.
    Poly2(Degrees degrees, std::vector<double> coefficients);
    static Poly2 zero(Degrees degrees);
    // a(u) * b(v); an empty factor counts as degree 0.
    static Poly2 outer(std::span<const double> a, std::span<const double> b);
    // The linear combination on the flat storage, with the first term's degrees (at least one term).
    static Poly2 combine(std::span<const Term<Poly2>> terms);

    Degrees degrees() const { return degrees_; }
    std::span<const double> coefficients() const { return coefficients_; }
    double at(std::size_t i, std::size_t j) const { return coefficients_[i * (degrees_.v + 1) + j]; }

    double eval(double u, double v) const;
    // The restriction to the line u = t, a polynomial in v.
    std::vector<double> across(double t) const;

    Poly2 transposed() const;
    // Re-parametrisations of [0, t] and [t, 1] in one variable to [0, 1]; t outside extrapolates.
    Halves split_u(double t) const;
    Halves split_v(double t) const;
    // One half of `split_u` / `split_v` (the upper when `upper`), without computing the other.
    Poly2 half_u(double t, bool upper) const;
    Poly2 half_v(double t, bool upper) const;
    // The polynomial re-parametrised to the box [u.first, u.second] x [v.first, v.second].
    Poly2 restricted(std::pair<double, double> u, std::pair<double, double> v) const;
    // The polynomial re-parametrised to [-1/8, 9/8] x [-1/8, 9/8].
    Poly2 grown() const;

    Poly2 du() const;
    Poly2 dv() const;
    Poly2 mul(const Poly2& other, const Binomials& binomials) const;
    // The quotient by (u - t) of a polynomial vanishing on u = t up to `residual` (a bound on the
    // coefficients of `across(t)`), with a bound on the quotient's error.
    std::pair<Poly2, double> over_linear(const Binomials& binomials, double t, double residual) const;

private:
    Degrees degrees_;
    std::vector<double> coefficients_;
};

struct Poly2::Halves {
    Poly2 lower, upper;
};

}  // namespace norve::geom
