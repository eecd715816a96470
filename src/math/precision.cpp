/*
 * Renders a tolerance record as one line of text, fields in declaration order.
 */
#include "math/precision.h"

#include "platform/number_text.h"

namespace norve::math {

std::string Precision::debug_text() const {
    using platform::debug;
    // The sample count is an integer and takes std::to_string; the five doubles go through debug.
    return "Precision { default_tolerance: " + debug(default_tolerance) +
           ", min_tolerance: " + debug(min_tolerance) + ", max_tolerance: " + debug(max_tolerance) +
           ", angular_tolerance: " + debug(angular_tolerance) +
           ", parametric_tolerance: " + debug(parametric_tolerance) +
           ", check_samples: " + std::to_string(check_samples) + " }";
}

}  // namespace norve::math
