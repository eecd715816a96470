// math/serial/interval_serial.h
#pragma once
#include <expected>

#include "math/interval.h"
#include "platform/serial/serial.h"

namespace norve::math {

// The stored fields of an interval, unchecked; an `Interval` is read only through `Interval::make`.
struct IntervalRepr {
    double lo = 0.0;
    double hi = 0.0;
};

}  // namespace norve::math

template <>
struct norve::platform::Serial<norve::math::IntervalRepr> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct IntervalRepr";
    static constexpr auto fields =
        std::tuple{field("lo", &norve::math::IntervalRepr::lo), field("hi", &norve::math::IntervalRepr::hi)};
};

// Written as its repr (16 bytes in binary); read back through `Interval::make`, so a NaN end or a
// reversed range fails with the interval's own text in JSON and the generic refusal in binary.
template <>
struct norve::platform::Serial<norve::math::Interval> {
    using Repr = norve::math::IntervalRepr;
    static Repr to_repr(const norve::math::Interval& i) { return {i.lo(), i.hi()}; }
    static std::expected<norve::math::Interval, norve::math::IntervalError> from_repr(const Repr& r) {
        return norve::math::Interval::make(r.lo, r.hi);
    }
};
