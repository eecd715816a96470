// io/step/read/units.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "io/step/read/entities.h"
#include "io/step/read/refusal.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "platform/vec.h"

namespace norve::io::step::reader {

// The length unit a read is made in; a metre is 10^exponent / divisor of it.
enum class LengthUnit : std::uint8_t { Micrometre, Millimetre, Centimetre, Metre, Inch, Foot };

// What a unit measures.
enum class UnitKind : std::uint8_t { Length, PlaneAngle, Other };

// One unit of the file: a value v in it is v × factor × 10^exponent metres or radians.
struct Unit {
    UnitKind kind = UnitKind::Other;
    double factor = 1.0;  // finite and positive
    std::int32_t exponent = 0;
    friend bool operator==(const Unit&, const Unit&) = default;
};

// The power of ten of an SI prefix word (upper case, without dots), or none.
std::optional<int> si_prefix(std::string_view word);

// The unit `id` names (`referrer` named it), through at most seven conversion-based units below
// `depth` 0.
std::expected<Unit, Refusal> unit(const Entities& entities, std::uint64_t referrer, std::uint64_t id,
                                  std::uint8_t depth = 0);

// The value and unit instance of a measure-with-unit entity.
std::expected<std::pair<double, std::uint64_t>, Refusal> measure(const Entities& entities, std::uint64_t referrer,
                                                                 std::uint64_t id);

// The scales of one representation context: file lengths times `length` are in the read's unit,
// plane angles times `angle` in radians; the smallest length uncertainty in the read's unit; and
// the rigid motion of the solid being read, which `of_context` leaves absent.
struct Units {
    double length = 1.0;
    double angle = 1.0;
    std::optional<double> uncertainty;
    std::optional<math::Isometry> placement;

    static std::expected<Units, Refusal> of_context(const Entities& entities, std::uint64_t context, LengthUnit unit);

    // A CARTESIAN_POINT scaled and moved by the placement.
    std::expected<platform::Vec3, Refusal> point(const Entities& entities, std::uint64_t referrer,
                                                 std::uint64_t id) const;
    // A DIRECTION's ratios, not scaled or normalised, turned by the placement.
    std::expected<platform::Vec3, Refusal> direction(const Entities& entities, std::uint64_t referrer,
                                                     std::uint64_t id) const;
    // The frame of an AXIS2_PLACEMENT_3D; default axes are turned like the file's directions.
    // (Named apart from the `placement` field.)
    std::expected<math::Frame, Refusal> placement_frame(const Entities& entities, std::uint64_t referrer,
                                                        std::uint64_t id) const;
};

}  // namespace norve::io::step::reader
