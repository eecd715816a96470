// io/step/read/geometry/read_surface.h
#pragma once
#include <cstdint>
#include <expected>
#include <variant>

#include "geom/surface.h"
#include "io/step/read/geometry/read_curve.h"
#include "io/step/read/refusal.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::io::step::reader::geometry {

// The surface read for a face: a kernel surface, or a sweep with no closed form that waits for
// the solid's ball to be bounded, and whether the kernel's normal points against the file's.
struct ReadSurface {
    struct Finished {
        geom::Surface surface;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    // The curve moved along the unit direction.
    struct Extrusion {
        ReadCurve curve;
        platform::Vec3 direction;
        friend bool operator==(const Extrusion&, const Extrusion&) = default;
    };
    // The curve turned about the line through `origin` along the unit `axis`.
    struct Revolution {
        ReadCurve curve;
        platform::Vec3 origin;
        platform::Vec3 axis;
        friend bool operator==(const Revolution&, const Revolution&) = default;
    };
    using Kind = std::variant<Finished, Extrusion, Revolution>;

    Kind kind;
    // The entity that produced the surface (a trimmed surface's basis).
    std::uint64_t entity = 0;
    // The kernel surface's normal is opposite to the file entity's.
    bool flipped = false;

    // The kernel surface: a copy of a finished one, or a sweep made a NURBS surface that covers
    // the ball. `flipped` stays with the caller.
    std::expected<geom::Surface, Refusal> resolve(const Ball& ball) const;

    friend bool operator==(const ReadSurface&, const ReadSurface&) = default;
};

// The surface of `entity` sweeping `curve` along the unit `direction`: a plane for a line, a
// cylinder or elliptic cylinder for a circle or ellipse (by `section`), else a deferred extrusion.
std::expected<ReadSurface, Refusal> extrusion(std::uint64_t entity, const ReadCurve& curve, platform::Vec3 direction);

// The surface of `entity` turning `curve` about the axis through `origin` along the unit `axis`:
// a cylinder, plane or cone for a line in a plane through the axis, a sphere or torus for a circle
// whose plane holds the axis, else a deferred revolution. Recognised kinds are oriented by
// comparing their normal with the file's.
std::expected<ReadSurface, Refusal> revolution(std::uint64_t entity, const ReadCurve& curve, platform::Vec3 origin,
                                               platform::Vec3 axis);

// The cylinder swept along the unit `direction` by the conic origin + a cos t x + b sin t y of
// `frame`, whose section across the direction may be an ellipse; `sense` -1 when the conic runs
// against the file's.
std::expected<ReadSurface, Refusal> section(std::uint64_t entity, const math::Frame& frame, platform::Vec3 direction,
                                            double a, double b, double sense);

// A NURBS surface whose net closes in a direction over clamped knots to within `tolerance`, but
// not to rounding, made closed there: the last row (or column) takes the first one's points. Some
// systems write a closed surface with its seam rows a few units of the last place apart, and a
// face across that seam has no period to close its loop by. Moving the points moves the surface by
// no more than the rows were apart. Every other surface comes back as it was.
geom::Surface closed_within(geom::Surface surface, double tolerance);

}  // namespace norve::io::step::reader::geometry
