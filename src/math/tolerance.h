// math/tolerance.h
#pragma once
#include <string>

namespace norve::math {

// The linear and angular tolerance a geometry query takes. A plain record: the query that takes
// one refuses it unless both fields are finite and positive.
struct Tolerance {
    double linear = 0.0;   // model units
    double angular = 0.0;  // radians

    // "Tolerance { linear: 1e-7, angular: 1e-12 }", doubles in the debug layout.
    std::string debug_text() const;

    friend bool operator==(const Tolerance&, const Tolerance&) = default;
};

}  // namespace norve::math
