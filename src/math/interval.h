// math/interval.h
#pragma once
#include <cstdint>
#include <expected>
#include <string>

namespace norve::math {

// Why an interval was refused. `lo` and `hi` are the ends of a reversed interval.
class IntervalError {
public:
    enum class Kind : std::uint8_t { Reversed, NanEnd };

    static IntervalError reversed(double lo, double hi) { return IntervalError(Kind::Reversed, lo, hi); }
    static IntervalError nan_end() { return IntervalError(Kind::NanEnd, 0.0, 0.0); }

    Kind kind() const { return kind_; }
    double lo() const { return lo_; }
    double hi() const { return hi_; }
    // "interval [2, 1] is reversed" (ends in the plain layout) or "interval end is NaN".
    std::string message() const;

    friend bool operator==(const IntervalError&, const IntervalError&) = default;

private:
    IntervalError(Kind kind, double lo, double hi) : kind_(kind), lo_(lo), hi_(hi) {}

    Kind kind_;
    double lo_, hi_;
};

// A closed parameter range lo..hi: neither end NaN and lo ≤ hi. Infinite ends (an unbounded
// line) and lo = hi are allowed. Built only through `make`, which is also how a stored interval
// is read back.
class Interval {
public:
    static std::expected<Interval, IntervalError> make(double lo, double hi);

    double lo() const { return lo_; }
    double hi() const { return hi_; }
    double length() const { return hi_ - lo_; }

    friend bool operator==(const Interval&, const Interval&) = default;

private:
    Interval(double lo, double hi) : lo_(lo), hi_(hi) {}

    double lo_, hi_;
};

}  // namespace norve::math
