// math/serial/precision_serial.h
#pragma once
#include "math/precision.h"
#include "platform/serial/serial.h"

// The serial form of `Precision`: its six fields in order, nothing checked on reading (the model
// refuses an inconsistent precision). Binary: five doubles and the varint of `check_samples`,
// 41 to 50 bytes.
template <>
struct norve::platform::Serial<norve::math::Precision> {
    using P = norve::math::Precision;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Precision";
    static constexpr auto fields = std::tuple{
        field("default_tolerance", &P::default_tolerance),
        field("min_tolerance", &P::min_tolerance),
        field("max_tolerance", &P::max_tolerance),
        field("angular_tolerance", &P::angular_tolerance),
        field("parametric_tolerance", &P::parametric_tolerance),
        field("check_samples", &P::check_samples),
    };
};
