// geom/region/profile.h
#pragma once
#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/region/profile_error.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/tolerance.h"
#include "platform/vec.h"

namespace norve::geom::region {

// One step of a profile path, drawn from where the step before it ended (from the path's `start`
// for the first), in the plane's (u, v). Floats compare by value: -0 equals 0, NaN equals nothing.
struct ProfileSegment {
    struct LineTo {
        platform::Vec2 to;
        friend bool operator==(const LineTo&, const LineTo&) = default;
    };
    // The circular arc through `via` to `to`; the via point decides the centre and the sense.
    struct ArcTo {
        platform::Vec2 to, via;
        friend bool operator==(const ArcTo&, const ArcTo&) = default;
    };
    // The arc of the ellipse about `center` with semi-axis `major` (direction and length) and the
    // other semi-axis `minor_radius`, to `to`, counter-clockwise in (u, v) when `ccw`.
    struct EllipseTo {
        platform::Vec2 to, center, major;
        double minor_radius = 0.0;
        bool ccw = true;
        friend bool operator==(const EllipseTo&, const EllipseTo&) = default;
    };
    using Variant = std::variant<LineTo, ArcTo, EllipseTo>;
    Variant value;

    // Where the segment ends: its `to`, whatever the kind.
    platform::Vec2 end() const;
    // "LineTo([4.0, 0.0])", "ArcTo { to: [0.0, 0.0], via: [2.0, 1.0] }", ...
    std::string debug_text() const;

    friend bool operator==(const ProfileSegment&, const ProfileSegment&) = default;
};

// One closed loop of a profile: a full circle, a full ellipse, or a path from `start` through its
// segments' ends back to `start`.
struct ProfileLoop {
    struct Circle {
        platform::Vec2 center;
        double radius = 0.0;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Ellipse {
        platform::Vec2 center, major;
        double minor_radius = 0.0;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    struct Path {
        platform::Vec2 start;
        std::vector<ProfileSegment> segments;
        friend bool operator==(const Path&, const Path&) = default;
    };
    using Variant = std::variant<Circle, Ellipse, Path>;
    Variant value;

    // "Circle { center: [5.0, 3.0], radius: 1.0 }", "Path { start: [0.0, 0.0], segments: [...] }".
    std::string debug_text() const;

    friend bool operator==(const ProfileLoop&, const ProfileLoop&) = default;
};

// One edge of a loop: the curve in space over [t0, t1], the same curve in the plane's (u, v), its
// ends in (u, v), and the loop and segment it was made from. `reversed` marks an edge of a loop
// built against the sense it was drawn in.
struct ProfileEdge {
    Curve curve;
    Curve2 pcurve;
    double t0 = 0.0, t1 = 0.0;
    platform::Vec2 from, to;
    std::size_t loop_index = 0;
    std::size_t segment = 0;
    bool reversed = false;
};

// A circular arc in space with its range [0, sweep], and the same arc in (u, v).
struct ProfileArc {
    Circle circle;
    Circle2 pcurve;
    double sweep = 0.0;
};

// A planar sketch: an outer loop (loop 0) and holes (loops 1, 2, ...) drawn in the (u, v) of
// `plane`, the point (u, v) standing for origin + u·x + v·y; `plane.z()` is the profile's normal.
// Nothing is checked when a profile is made: `edges` is the one gate.
struct Profile {
    ProfileLoop outer;
    std::vector<ProfileLoop> holes;
    math::Frame plane = math::Frame::world();

    // The loop's edges in traversal order: as drawn, or run the other way when `reversed` (a
    // path's segments last to first, each from its end to its start). `tolerance` is taken as
    // finite and positive (the caller checked it). The first refusal ends the loop.
    std::expected<std::vector<ProfileEdge>, ProfileError> loop_edges(std::size_t loop_index, const ProfileLoop& loop,
                                                                     bool reversed,
                                                                     const math::Tolerance& tolerance) const;

    // The arc about `centre` from `first` to `last`, counter-clockwise in (u, v) when `ccw`; the
    // radius is used as given. None when the two radii point the same way (no sweep) or the frame
    // cannot be made. An arc is always shorter than a full turn.
    std::optional<ProfileArc> arc_about(bool ccw, platform::Vec2 centre, double radius, platform::Vec2 first,
                                        platform::Vec2 last) const;

    // The validated sketch: one edge list per loop in loop order, the outer loop counter-clockwise
    // in (u, v) and the holes clockwise. Refuses a tolerance that is not finite and positive, any
    // loop's own fault (every loop is built before any region test), a loop without area or
    // crossing itself, loops that meet, a hole outside the outer loop, and a hole inside another.
    std::expected<std::vector<std::vector<ProfileEdge>>, ProfileError> edges(const math::Tolerance& tolerance) const;
    // The same, the meter ticked once per loop and per pair of loops judged: a stop is the
    // geometry error's interruption.
    std::expected<std::vector<std::vector<ProfileEdge>>, ProfileError> edges(const math::Tolerance& tolerance,
                                                                             math::Meter& meter) const;
    // `edges` with every loop chorded and judged on its polygon, full circles too: the one path
    // of the region tests, which the judgement of round loops from their centres is held to.
    std::expected<std::vector<std::vector<ProfileEdge>>, ProfileError> edges_chorded(const math::Tolerance& tolerance,
                                                                                     math::Meter& meter) const;

    // The area the validated sketch encloses, holes taken out, and its centroid in (u, v); the
    // centroid is (0, 0) when the area vanishes against the square of the profile's extent.
    std::expected<std::pair<double, platform::Vec2>, ProfileError> area_and_centroid(
        const math::Tolerance& tolerance) const;

    friend bool operator==(const Profile&, const Profile&) = default;
};

}  // namespace norve::geom::region
