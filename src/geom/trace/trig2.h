// geom/trace/trig2.h
#pragma once
#include <array>
#include <cstddef>

// Section tracing: the pencils of ruled quadrics, the torus walker's evaluation, and the traced
// branches both tracers return.
namespace norve::geom::trace {

// At most four angles, ascending, held inline so that no root search allocates.
class Angles {
public:
    static constexpr std::size_t kCapacity = 4;
    void push(double angle) { values_[count_++] = angle; }
    void pop() { --count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    double operator[](std::size_t i) const { return values_[i]; }
    double& operator[](std::size_t i) { return values_[i]; }
    const double* begin() const { return values_.data(); }
    const double* end() const { return values_.data() + count_; }
    double* begin() { return values_.data(); }
    double* end() { return values_.data() + count_; }

private:
    std::array<double, kCapacity> values_{};
    std::size_t count_ = 0;
};

// A trigonometric polynomial of degree 2: c0 + c1·cos θ + c2·sin θ + c3·cos 2θ + c4·sin 2θ.
struct Trig2 {
    std::array<double, 5> c{};

    // The value, summed in the order of the coefficients.
    double operator()(double theta) const;
    // (0, c2, −c1, 2c4, −2c3).
    Trig2 derivative() const;
    // The zeros in [0, 2π), ascending: none when the polynomial is negligible at its eight
    // sample angles or the quartic solver fails. Zeros within 2π·2^-49 of each other (across 0
    // and 2π too) count once.
    Angles roots() const;
    // Up to three Newton steps from θ, each kept only when it lowers |T| strictly.
    static double polished(const Trig2& t, const Trig2& dt, double theta);

    friend bool operator==(const Trig2&, const Trig2&) = default;
};

}  // namespace norve::geom::trace
