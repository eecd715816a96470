// io/step/read/geometry/shapes.cpp
#include <cmath>
#include <string_view>

#include "io/step/read/entities.h"
#include "io/step/read/geometry/read_curve.h"

namespace norve::io::step::reader::geometry {

using platform::Vec3;

std::expected<Vec3, Refusal> unit(std::uint64_t entity, Vec3 v, std::string_view what) {
    // Scaled by a power of two first, so that ratios past the square root of the doubles still
    // give their direction; in range the result is the same to the bit.
    if (v.is_finite() && (v.x != 0.0 || v.y != 0.0 || v.z != 0.0)) {
        const Vec3 s = math::scaled_by_power_of_two(v);
        return s / s.norm();
    }
    return std::unexpected(degenerate(entity, std::string(what) + " has no direction"));
}

Refusal refused(std::uint64_t entity, const part21::Instance& instance) {
    const auto has = [&](std::initializer_list<std::string_view> names) {
        for (const std::string_view name : names)
            if (instance.record(name) != nullptr) return true;
        return false;
    };
    if (has({"OFFSET_SURFACE", "OFFSET_CURVE_3D", "OFFSET_CURVE_2D"})) return Refusal::Offset{entity, describe(instance)};
    if (has({"COMPOSITE_CURVE", "COMPOSITE_CURVE_ON_SURFACE", "BOUNDARY_CURVE", "OUTER_BOUNDARY_CURVE",
             "RECTANGULAR_COMPOSITE_SURFACE"}))
        return Refusal::Composite{entity, describe(instance)};
    if (has({"CURVE_BOUNDED_SURFACE"})) return Refusal::CurveBounded{entity, describe(instance)};
    if (has({"DEGENERATE_TOROIDAL_SURFACE"})) return Refusal::DegenerateTorus{entity};
    return Refusal::Unsupported{entity, describe(instance)};
}

namespace {

// The frame whose x is cos·x + sin·y of `frame`'s, z kept; unchanged where that is not
// orthonormal within the frame check.
math::Frame turned_by(const math::Frame& frame, double cos, double sin) {
    const Vec3 x = cos * frame.x() + sin * frame.y();
    const Vec3 y = frame.z().cross(x);
    auto out = math::Frame::from_orthonormal(frame.origin(), x, y, frame.z());
    return out ? *out : frame;
}

}  // namespace

geom::Ellipse ellipse(const math::Frame& frame, double a, double b) {
    if (a >= b) return geom::Ellipse{frame, a, b};
    // cos(π/2) and sin(π/2) as the doubles give them.
    return geom::Ellipse{turned_by(frame, 6.123233995736766e-17, 1.0), b, a};
}

math::Frame turned(const math::Frame& frame) { return turned_by(frame, -1.0, 1.2246467991473532e-16); }

std::optional<double> trim_parameter(std::span<const part21::Param> trims) {
    for (const part21::Param& p : trims) {
        const auto* typed = p.get_if<part21::Param::Typed>();
        if (typed == nullptr || typed->name() != "PARAMETER_VALUE") continue;
        if (const std::optional<double> v = number(typed->value())) return v;
    }
    return std::nullopt;
}

Refusal degenerate(std::uint64_t entity, std::string text) { return Refusal::Degenerate{entity, std::move(text)}; }

}  // namespace norve::io::step::reader::geometry
