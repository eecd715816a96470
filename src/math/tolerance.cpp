/*
 * Builds the one-line debug text of a tolerance, both doubles in the platform's debug layout.
 */
#include "math/tolerance.h"

#include "platform/number_text.h"

namespace norve::math {

std::string Tolerance::debug_text() const {
    return "Tolerance { linear: " + platform::debug(linear) +
           ", angular: " + platform::debug(angular) + " }";
}

}  // namespace norve::math
