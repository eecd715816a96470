// math/precision.h
#pragma once
#include <cstdint>
#include <string>

namespace norve::math {

// The relative zero of every geometric degeneracy test: a quantity counts as zero, parallel or
// singular when it is at most this times the magnitude of the data it comes from.
inline constexpr double kRelativeZero = 0x1p-49;

// The tolerances one model carries for its whole life. A plain record: consistency is the
// model's rule, not this value's, so any six values can be held (and read back from a file).
struct Precision {
    double default_tolerance = 0.0;
    double min_tolerance = 0.0;
    double max_tolerance = 0.0;
    double angular_tolerance = 0.0;
    double parametric_tolerance = 0.0;
    std::uint64_t check_samples = 0;

    // The precision of every model made without arguments.
    static const Precision DEFAULT;

    // "Precision { default_tolerance: 1e-7, ..., check_samples: 23 }", doubles in the debug layout.
    std::string debug_text() const;

    friend bool operator==(const Precision&, const Precision&) = default;
};

inline constexpr Precision Precision::DEFAULT = {
    .default_tolerance = 1e-7,
    .min_tolerance = 1e-12,
    .max_tolerance = 1e-2,
    .angular_tolerance = 1e-12,
    .parametric_tolerance = 1e-7,
    .check_samples = 23,
};

}  // namespace norve::math
