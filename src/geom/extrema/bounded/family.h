// geom/extrema/bounded/family.h
#pragma once
#include <algorithm>
#include <cmath>

#include "platform/ieee.h"

namespace norve::geom::extrema {

// Whether samples along a stretch make one equidistant family: every residual's magnitude at most
// the tolerance (a NaN fails) and the largest and the smallest distance (NaN distances passed
// over) at most the tolerance apart.
class FamilyTest {
public:
    explicit FamilyTest(double tolerance) : tolerance_(tolerance) {}

    // Takes one sample; false once any residual has failed, so that sampling can stop there.
    bool add(double residual, double distance) {
        if (!(std::abs(residual) <= tolerance_)) normal_ = false;
        if (!std::isnan(distance)) {
            largest_ = std::max(largest_, distance);
            smallest_ = std::min(smallest_, distance);
        }
        return normal_;
    }

    bool holds() const { return normal_ && largest_ - smallest_ <= tolerance_; }

private:
    double tolerance_;
    bool normal_ = true;
    double largest_ = -platform::kInf, smallest_ = platform::kInf;
};

}  // namespace norve::geom::extrema
