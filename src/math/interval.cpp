/*
 * Builds closed ranges from two ends and words the refusal when a pair is bad.
 */
#include "math/interval.h"

#include <cmath>

#include "platform/number_text.h"

namespace norve::math {

std::string IntervalError::message() const {
    if (kind_ == Kind::NanEnd) return "interval end is NaN";
    return "interval [" + platform::plain(lo_) + ", " + platform::plain(hi_) + "] is reversed";
}

std::expected<Interval, IntervalError> Interval::make(double lo, double hi) {
    // A NaN makes lo > hi false, so the order test alone would accept it.
    if (std::isnan(lo) || std::isnan(hi)) return std::unexpected(IntervalError::nan_end());
    if (lo > hi) return std::unexpected(IntervalError::reversed(lo, hi));
    return Interval(lo, hi);
}

}  // namespace norve::math
