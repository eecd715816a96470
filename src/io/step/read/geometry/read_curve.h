// io/step/read/geometry/read_curve.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "geom/curve.h"
#include "geom/nurbs/curve.h"
#include "io/step/read/exchange.h"
#include "io/step/read/refusal.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::io::step::reader::geometry {

// origin + f·t²·x + 2·f·t·y for every real t; f > 0.
struct Parabola {
    math::Frame frame = math::Frame::world();
    double focal_distance = 0.0;
    friend bool operator==(const Parabola&, const Parabola&) = default;
};

// origin + a·cosh t·x + b·sinh t·y for every real t; a, b > 0.
struct Hyperbola {
    math::Frame frame = math::Frame::world();
    double semi_axis = 0.0;
    double semi_imaginary_axis = 0.0;
    friend bool operator==(const Hyperbola&, const Hyperbola&) = default;
};

// A kernel curve, or an unbounded conic the kernel holds only once it is bounded.
using CurveShape = std::variant<geom::Curve, Parabola, Hyperbola>;

// The bounding ball of a solid being read.
struct Ball {
    platform::Vec3 centre;
    double radius = 0.0;
};

// The curve read for an edge or a swept surface.
struct ReadCurve {
    // A point of the stretch a trimmed curve keeps, where the file says which stretch by parameters.
    std::optional<platform::Vec3> inside;
    CurveShape shape;
    // The entity the shape was read from (a trimmed or surface curve's basis).
    std::uint64_t entity = 0;
    // Used against the sense of the file's curve.
    bool reversed = false;

    // A NURBS curve covering every part of the curve whose projection along `direction` (none:
    // the curve itself) lies in the ball. Refusals name `entity`.
    std::expected<geom::nurbs::NurbsCurve, Refusal> bounded(std::optional<platform::Vec3> direction,
                                                           const Ball& ball) const;

    friend bool operator==(const ReadCurve&, const ReadCurve&) = default;
};

// References the curve and surface readers follow below the edge or face that asked, at most.
inline constexpr std::uint8_t kNestingLimit = 16;

// 2^-49, the relative test of the geometry readers.
inline constexpr double kRelative = 1.7763568394002505e-15;

// v / |v|, or `Degenerate` "{what} has no direction" naming `entity` for a zero or non-finite v.
std::expected<platform::Vec3, Refusal> unit(std::uint64_t entity, platform::Vec3 v, std::string_view what);

// The refusal of an entity outside the subset the reader maps: offsets, composites,
// curve-bounded surfaces and degenerate tori by name, anything else `Unsupported`.
Refusal refused(std::uint64_t entity, const part21::Instance& instance);

// A kernel ellipse of semi-axes a along x and b along y, turned a quarter turn when b > a so
// that its major radius lies along x.
geom::Ellipse ellipse(const math::Frame& frame, double a, double b);

// The frame turned half a turn about its z axis.
math::Frame turned(const math::Frame& frame);

// The value of the first PARAMETER_VALUE among a trim's elements.
std::optional<double> trim_parameter(std::span<const part21::Param> trims);

// The `Degenerate` refusal naming `entity`.
Refusal degenerate(std::uint64_t entity, std::string text);

}  // namespace norve::io::step::reader::geometry
