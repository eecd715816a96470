// math/roots.h
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

namespace norve::math {

// A real root and how many times it repeats (1 to 4).
struct Root {
    double value = 0.0;
    std::uint64_t multiplicity = 1;

    friend constexpr bool operator==(const Root&, const Root&) = default;
};

// At most four roots in ascending order, held inline so that no search allocates.
class Roots {
public:
    static constexpr std::size_t kCapacity = 4;

    // Appends a root; a fifth root is a broken invariant of the search and throws InternalFault.
    void push(Root root);

    std::size_t size() const { return static_cast<std::size_t>(count_); }
    bool empty() const { return count_ == 0; }
    const Root& operator[](std::size_t i) const { return slots_[i]; }
    const Root* begin() const { return slots_.data(); }
    const Root* end() const { return slots_.data() + count_; }
    // The roots as a sequence of their first count entries.
    std::span<const Root> deref() const { return {slots_.data(), size()}; }

    friend bool operator==(const Roots& a, const Roots& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a.slots_[i] == b.slots_[i])) return false;
        return true;
    }

private:
    std::array<Root, kCapacity> slots_{};
    std::uint64_t count_ = 0;
};

// Why a root search was refused.
enum class RootError : std::uint8_t { NonFinite, AllZero, SameSign };

std::string message(RootError e);

// A borrowed callable from a double to a double, valid for the call it is passed to. It lets
// the Newton search take any function without a template per caller and without allocating.
class RealFunction {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RealFunction> &&
                 std::is_invocable_r_v<double, F&, double>)
    RealFunction(F&& f)  // NOLINT: implicit so that a lambda can be passed as it is
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, double x) -> double {
              return (*static_cast<std::remove_reference_t<F>*>(object))(x);
          }) {}

    double operator()(double x) const { return call_(object_, x); }

private:
    void* object_;
    double (*call_)(void*, double);
};

// The real roots of a₀ + a₁x + … + aₙxⁿ, coefficients in ascending order of power (at most five;
// more is a caller's bug and throws InternalFault). Roots come out ascending, a repeated root
// once with its multiplicity.
std::expected<Roots, RootError> real_roots(std::span<const double> coefficients);

// The real roots of a·x² + b·x + c, a·x³ + … + d and a·x⁴ + … + e (highest power first).
std::expected<Roots, RootError> quadratic(double a, double b, double c);
std::expected<Roots, RootError> cubic(double a, double b, double c, double d);
std::expected<Roots, RootError> quartic(double a, double b, double c, double d, double e);

// Safeguarded Newton iteration on a bracket lo < hi across which f changes sign
// (`negative_at_lo` tells which way): Newton steps from the midpoint, replaced by bisection
// whenever they leave the shrinking bracket or the derivative is zero. Stops at an exact zero,
// at a bracket no wider than max(tol, 2^-52·max(|lo|, |hi|)), at a step that does not move, or
// after 1100 iterations. The caller guarantees the bracket and the flag.
std::expected<double, RootError> bracketed_newton(RealFunction f, RealFunction df, bool negative_at_lo,
                                                  double lo, double hi, double tol);

// A root of f on [lo, hi] (lo < hi by the caller's contract): refuses a negative or non-finite
// tolerance or end and a non-finite value at an end, returns an end where f is exactly zero
// (lo first), refuses ends of one sign with `SameSign`, and otherwise searches with
// `bracketed_newton`.
template <class F, class DF>
std::expected<double, RootError> newton_in_interval(F&& f, DF&& df, double lo, double hi, double tol) {
    if (!std::isfinite(tol) || tol < 0.0 || !std::isfinite(lo) || !std::isfinite(hi))
        return std::unexpected(RootError::NonFinite);
    const double f_lo = f(lo);
    const double f_hi = f(hi);
    if (!std::isfinite(f_lo) || !std::isfinite(f_hi)) return std::unexpected(RootError::NonFinite);
    if (f_lo == 0.0) return lo;
    if (f_hi == 0.0) return hi;
    if ((f_lo < 0.0) == (f_hi < 0.0)) return std::unexpected(RootError::SameSign);
    return bracketed_newton(f, df, f_lo < 0.0, lo, hi, tol);
}

}  // namespace norve::math
