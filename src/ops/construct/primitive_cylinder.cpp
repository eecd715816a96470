// ops/construct/primitive_cylinder.cpp
#include "ops/construct/primitive_cylinder.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "math/precision.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/thickness.h"
#include "ops/degenerate.h"
#include "ops/geometry_error.h"

namespace norve::ops {

using platform::Vec3;
using topo::CylinderPart;
using topo::Role;

namespace {

// Not finite, not positive, or positive but no thicker than the model's linear tolerance.
std::expected<void, OpError> extent(std::string_view name, double value, double thinnest) {
    if (!std::isfinite(value)) return std::unexpected(OpError::not_finite(name));
    if (!(value > 0.0)) return std::unexpected(OpError::not_positive(name, value));
    return thicker_than(value, thinnest);
}

std::expected<math::Interval, OpError> range(double hi) {
    auto made = math::Interval::make(0.0, hi);
    if (!made) return std::unexpected(OpError::not_found("a cylinder edge's range"));
    return *made;
}

geom::Curve2 line2(platform::Vec2 origin, platform::Vec2 direction) {
    return geom::Curve2(geom::Line2{origin, direction});
}

// Where the cylinder lies: the frames of its caps (the bottom's is also the wall's), the two ends
// of its seam and the ranges of its rims and of its seam.
struct CylinderPlace {
    math::Frame bottom, top;
    Vec3 p0, p1;
    math::Interval around, rise;
};

std::expected<CylinderPlace, OpError> place_cylinder(const math::Axis& axis, double radius, double height) {
    const math::Frame bottom = NORVE_TRY(math::Frame::from_z(axis.origin(), axis.direction()));
    // Finite inputs far out can still overflow once added up: refused as bad input, not as a
    // frame the kernel failed to place or a body with infinite points.
    NORVE_TRY(finite("top centre", axis.at(height)));
    const math::Frame top =
        NORVE_TRY(math::Frame::from_orthonormal(axis.at(height), bottom.x(), bottom.y(), bottom.z()));
    const Vec3 p0 = bottom.origin() + radius * bottom.x();
    const Vec3 p1 = p0 + height * bottom.z();
    NORVE_TRY(finite("bottom vertex", p0));
    NORVE_TRY(finite("top vertex", p1));
    const math::Interval around = NORVE_TRY(range(math::kTwoPi));
    const math::Interval rise = NORVE_TRY(range(height));
    return CylinderPlace{bottom, top, p0, p1, around, rise};
}

// The staged parts the roles tell apart (the others are the remaining vertex, edge and face).
struct CylinderParts {
    topo::VertexRef bottom_vertex;
    topo::EdgeRef bottom_rim, seam;
    topo::FaceRef bottom_face, wall;
};

// Stages the cylinder by Euler operators: the bottom vertex and cap, the bottom rim (making the
// wall), the seam up to the top vertex, and the top rim (making the top cap).
std::expected<CylinderParts, OpError> stage_cylinder(topo::Model& model, topo::Builder& builder,
                                                     const CylinderPlace& at, double radius, double height) {
    constexpr double turn = math::kTwoPi;
    using Along = topo::record::EdgeGeometry::Curve;
    const topo::SurfaceId wall = model.add_surface(geom::Surface(geom::Cylinder{at.bottom, radius}));
    const topo::SurfaceId bottom_plane = model.add_surface(geom::Surface(geom::Plane{at.bottom}));
    const topo::SurfaceId top_plane = model.add_surface(geom::Surface(geom::Plane{at.top}));

    const auto [bottom_vertex, bottom_face] = NORVE_TRY(builder.mvfs(at.p0, bottom_plane, true));

    const topo::CurveId bottom_circle = model.add_curve(geom::Curve(geom::Circle{at.bottom, radius}));
    const topo::Curve2Id bottom_on_wall = model.add_curve2(line2({0, 0}, {1, 0}));
    const topo::Curve2Id bottom_on_cap =
        model.add_curve2(geom::Curve2(geom::Circle2{math::Frame2::identity(), radius}));
    const topo::Position start = NORVE_TRY(builder.find_position(bottom_face, 0, bottom_vertex));
    const auto [bottom_rim, wall_face] = NORVE_TRY(
        builder.mef(start, start, Along{bottom_circle, at.around}, {bottom_on_wall, bottom_on_cap}, wall, false));

    const topo::CurveId seam_line = model.add_curve(geom::Curve(geom::Line{at.p0, at.bottom.z()}));
    const topo::Curve2Id seam_up = model.add_curve2(line2({turn, 0}, {0, 1}));
    const topo::Curve2Id seam_down = model.add_curve2(line2({0, 0}, {0, 1}));
    const topo::Position foot = NORVE_TRY(builder.find_position(wall_face, 0, bottom_vertex));
    const auto [top_vertex, seam] =
        NORVE_TRY(builder.mev(foot, Along{seam_line, at.rise}, {seam_up, seam_down}, at.p1));

    const topo::CurveId top_circle = model.add_curve(geom::Curve(geom::Circle{at.top, radius}));
    const topo::Curve2Id top_on_wall = model.add_curve2(line2({0, height}, {1, 0}));
    const topo::Curve2Id top_on_cap =
        model.add_curve2(geom::Curve2(geom::Circle2{math::Frame2::identity(), radius}));
    const topo::Position head = NORVE_TRY(builder.find_position(wall_face, 0, top_vertex));
    [[maybe_unused]] const auto [top_rim, top_face] = NORVE_TRY(
        builder.mef(head, head, Along{top_circle, at.around}, {top_on_cap, top_on_wall}, top_plane, false));
    return CylinderParts{bottom_vertex, bottom_rim, seam, bottom_face, wall_face};
}

// The roles of the built cylinder's entities.
std::expected<topo::Provenance, OpError> cylinder_roles(const topo::Built& built, const CylinderParts& parts) {
    auto named = [](CylinderPart part) -> std::expected<Role, OpError> { return Role::cylinder(part); };
    auto vertex_rule = [&](topo::VertexRef ref) {
        return named(ref == parts.bottom_vertex ? CylinderPart::BottomVertex : CylinderPart::TopVertex);
    };
    auto edge_rule = [&](topo::EdgeRef ref) {
        if (ref == parts.bottom_rim) return named(CylinderPart::BottomRim);
        return named(ref == parts.seam ? CylinderPart::Seam : CylinderPart::TopRim);
    };
    auto face_rule = [&](topo::FaceRef ref) {
        if (ref == parts.bottom_face) return named(CylinderPart::BottomCap);
        return named(ref == parts.wall ? CylinderPart::Wall : CylinderPart::TopCap);
    };
    return roles(built, vertex_rule, edge_rule, face_rule, Role::cylinder(CylinderPart::Shell),
                 Role::cylinder(CylinderPart::Body));
}

// The rounding of the cylinder's coordinates (2^-49 of the farthest its points reach) and the
// argument a tolerance refusal names: the radius where it alone opens the caps' loops (a rim's
// pcurve ends at 0 and 2π stand apart by the radius times the sine of the rounded 2π, past the
// parametric tolerance, however far or long the cylinder is), else the one that sets the rounding.
std::pair<double, std::string_view> rounding_of(const math::Axis& axis, double radius, double height,
                                                double parametric) {
    const Vec3 o = axis.origin();
    const double out = std::fmax(std::fabs(o.x), std::fmax(std::fabs(o.y), std::fabs(o.z)));
    const double farthest = out + radius + height;
    const bool rims_open = radius * std::fabs(std::sin(math::kTwoPi)) > parametric;
    const std::string_view argument = rims_open                                ? "radius"
                                      : out >= radius && out >= height         ? "axis origin"
                                      : radius >= height                       ? "radius"
                                                                               : "height";
    return {math::kRelativeZero * farthest, argument};
}

// How far the rounded point `rounded` lies from `from` + `along` × `step` + `across` × `side`, where
// the wall's own parameters put it: the difference of two near points is exact, so only the small
// steps' rounding counts.
double strayed(Vec3 rounded, Vec3 from, double along, Vec3 step, double across = 0.0, Vec3 side = {}) {
    const Vec3 moved = rounded - from;
    auto off = [&](double m, double s, double t) { return std::fma(-across, t, std::fma(-along, s, m)); };
    const Vec3 o{off(moved.x, step.x, side.x), off(moved.y, step.y, side.y), off(moved.z, step.z, side.z)};
    return std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
}

// How far the rounded top centre and vertices lie from where the wall's domain puts them (a tilted
// axis far out rounds them off it by up to half a unit of the coordinates): the tolerance the
// entities need. Each rim lies in its cap's plane by construction.
double placement_stray(const CylinderPlace& at, double radius, double height) {
    const Vec3 o = at.bottom.origin();
    const Vec3 x = at.bottom.x();
    const Vec3 z = at.bottom.z();
    const double centre = strayed(at.top.origin(), o, height, z);
    const double bottom = strayed(at.p0, o, radius, x);
    // The top vertex against the wall's corner at (0, height), the seam's end (the seam runs from the
    // rounded bottom vertex, so its end can miss the corner by both roundings) and the top rim's start.
    const double corner = strayed(at.p1, o, height, z, radius, x);
    const double seam_end = strayed(at.p1, at.p0, height, z);
    const double rim_start = strayed(at.p1, at.top.origin(), radius, x);
    const double top = std::fmax(corner, std::fmax(seam_end, rim_start));
    return std::fmax(centre, std::fmax(bottom, top));
}

}  // namespace

std::expected<Made, OpError> primitive_cylinder(topo::Model& model, const math::Axis& axis, double radius,
                                                double height, math::Meter& meter) {
    NORVE_TRY(finite("axis origin", axis.origin()));
    // A radius or height at or below the linear tolerance would make a body the checker rejects.
    const double thinnest = model.precision().default_tolerance;
    NORVE_TRY(extent("radius", radius, thinnest));
    NORVE_TRY(extent("height", height, thinnest));
    NORVE_TRY(meter.tick());
    const CylinderPlace at = NORVE_TRY(place_cylinder(axis, radius, height));
    // Where the rounding across its largest extent reaches its thinnest (a unit rod 1e300 long, a
    // disc 1e300 wide), only the full check of the built cylinder tells whether it still holds.
    const double across = 2.0 * radius;
    const bool reached =
        !resolved_thickness(std::fmin(across, height), std::fmax(across, height), thinnest).has_value();
    const auto [rounding, argument] = rounding_of(axis, radius, height, model.precision().parametric_tolerance);
    const double most = model.precision().max_tolerance;
    // The entities' tolerance must cover how far rounding put the caps and vertices off the wall.
    const double stray = placement_stray(at, radius, height);

    // Built again, each try rolled back, with the entities' tolerance raised where the rounding of
    // a large or far cylinder breaks it (a rim's ends at 0 and 2π stand apart by the rounding of
    // the radius): refused as needing a tolerance only past the model's maximum.
    for (std::optional<double> tolerance = std::fmin(std::fmax(thinnest, stray), most); tolerance;
         tolerance = raised_tolerance(*tolerance, rounding, most)) {
        bool broke = false;
        auto made = model.transaction([&]() -> std::expected<Made, OpError> {
            topo::Builder builder(*tolerance);
            const CylinderParts parts = NORVE_TRY(stage_cylinder(model, builder, at, radius, height));
            const topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));
            // Far from the origin a radius or height above the tolerance can still round away.
            if (NORVE_TRY(rounded_flat(model, built.body, thinnest)))
                return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
            if (reached) {
                NORVE_TRY(thickness_held(model, built.body, meter));
            } else if (stray > most) {
                return std::unexpected(OpError(OpError::Tolerance{{}, stray, argument}));
            } else if (rounding > thinnest &&
                       !NORVE_TRY(check::check(model, built.body, check::Level::Full, meter)).violations.empty()) {
                broke = true;  // the error only rolls this try back
                return std::unexpected(OpError(OpError::Tolerance{{}, rounding, argument}));
            }
            topo::Provenance provenance = NORVE_TRY(cylinder_roles(built, parts));
            return Made{built.body, std::move(provenance)};
        });
        if (made || !broke) return made;
    }
    return std::unexpected(OpError(OpError::Tolerance{{}, past_maximum(rounding, most), argument}));
}

}  // namespace norve::ops
