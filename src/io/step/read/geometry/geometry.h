// io/step/read/geometry/geometry.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "io/step/read/entities.h"
#include "io/step/read/refusal.h"
#include "io/step/read/units.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "platform/vec.h"

// Reading the geometry of one STEP solid into kernel curves and surfaces.
namespace norve::io::step::reader::geometry {

// The reading context of one solid at one placement: the file's entities and a copy of its
// representation context's units carrying the placement, so every point and direction read
// arrives scaled and moved. Read-only while the solid is read.
class Geometry {
public:
    // `placement` replaces whatever the units carried (absent: the solid is read where it lies).
    Geometry(const Entities& entities, Units units, std::optional<math::Isometry> placement)
        : entities_(&entities), units_(std::move(units)) {
        units_.placement = std::move(placement);
    }

    const Entities& entities() const { return *entities_; }
    const Units& units() const { return units_; }

    // The units' readers over this solid's entities.
    std::expected<platform::Vec3, Refusal> point(std::uint64_t referrer, std::uint64_t id) const {
        return units_.point(*entities_, referrer, id);
    }
    std::expected<platform::Vec3, Refusal> direction(std::uint64_t referrer, std::uint64_t id) const {
        return units_.direction(*entities_, referrer, id);
    }
    std::expected<math::Frame, Refusal> placement(std::uint64_t referrer, std::uint64_t id) const {
        return units_.placement_frame(*entities_, referrer, id);
    }

private:
    const Entities* entities_;
    Units units_;
};

}  // namespace norve::io::step::reader::geometry
