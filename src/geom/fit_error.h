// geom/fit_error.h
#pragma once
#include <cstddef>
#include <string>
#include <variant>

#include "math/control.h"

namespace norve::geom::nurbs {

// Why a least-squares curve fit failed. The variant order is the serial order.
struct FitError {
    // "cannot fit: {}" with the text.
    struct Degenerate {
        std::string text;
        friend bool operator==(const Degenerate&, const Degenerate&) = default;
    };
    // "fit tolerance {} is not positive".
    struct InvalidTolerance {
        double tolerance = 0.0;
        friend bool operator==(const InvalidTolerance&, const InvalidTolerance&) = default;
    };
    // "the curve or its deviation is not finite at t = {}".
    struct NonFinite {
        double t = 0.0;
        friend bool operator==(const NonFinite&, const NonFinite&) = default;
    };
    // "the fit still deviates by {} with {} spans, the most it may use".
    struct Diverged {
        double deviation = 0.0;
        std::size_t spans = 0;
        friend bool operator==(const Diverged&, const Diverged&) = default;
    };
    // The meter's record, whose own text is the message.
    struct Interrupted {
        math::Interrupted record;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };

    using Value = std::variant<Degenerate, InvalidTolerance, NonFinite, Diverged, Interrupted>;
    Value value;

    FitError(Degenerate v) : value(std::move(v)) {}          // NOLINT: a variant converts
    FitError(InvalidTolerance v) : value(v) {}               // NOLINT
    FitError(NonFinite v) : value(v) {}                      // NOLINT
    FitError(Diverged v) : value(v) {}                       // NOLINT
    FitError(Interrupted v) : value(v) {}                    // NOLINT
    // A stop of the meter rises into the fit's error unchanged.
    FitError(math::Interrupted record) : value(Interrupted{record}) {}  // NOLINT

    std::string message() const;

    friend bool operator==(const FitError&, const FitError&) = default;
};

}  // namespace norve::geom::nurbs
