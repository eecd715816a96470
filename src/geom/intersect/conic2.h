// geom/intersect/conic2.h
#pragma once
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "math/frame.h"
#include "math/roots.h"
#include "platform/variant_wrapper.h"
#include "platform/vec.h"

namespace norve::geom::intersect {

// An ellipse in a plane (a circle when the radii are equal): origin + a·cos t·x + b·sin t·y with
// a = major_radius along the frame's x and b = minor_radius along its y.
struct Conic2 {
    math::Frame2 frame = math::Frame2::identity();
    double major_radius = 0.0;
    double minor_radius = 0.0;

    platform::Vec2 point(double t) const;
    // The distance from p to the ellipse; where the nearest point is not unique, the distance to
    // the point at the angle atan2(y/b, x/a) of p's frame coordinates.
    double distance(platform::Vec2 p) const;

    friend bool operator==(const Conic2&, const Conic2&) = default;
};

// The frame of a conic seen in another conic's plane, from its centre and its unit axes there:
// the axes kept when they are orthonormal within rounding, else x kept and y turned from it with
// the handedness of the pair.
std::expected<math::Frame2, math::FrameError> planar_frame(platform::Vec2 centre, platform::Vec2 x,
                                                           platform::Vec2 y);

// Where two planar conics meet.
struct ConicMeeting : platform::VariantWrapper<ConicMeeting> {
    // The two coincide within the linear tolerance.
    struct Coincident {
        friend bool operator==(Coincident, Coincident) = default;
    };
    // They do not meet.
    struct Empty {
        friend bool operator==(Empty, Empty) = default;
    };
    // One meeting: the parameter on the first conic, in [0, 2π), and whether they touch there
    // without crossing.
    struct Meeting {
        double t = 0.0;
        bool tangent = false;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };
    // The meetings, ascending in t; never empty.
    struct Points {
        std::vector<Meeting> meetings;
        friend bool operator==(const Points&, const Points&) = default;
    };

    using Value = std::variant<Coincident, Empty, Points>;
    Value value;

    ConicMeeting(Coincident v) : value(v) {}            // NOLINT
    ConicMeeting(Empty v) : value(v) {}                 // NOLINT
    ConicMeeting(Points v) : value(std::move(v)) {}     // NOLINT

    const Value& variant() const { return value; }

    friend bool operator==(const ConicMeeting&, const ConicMeeting&) = default;
};

// The meetings of two conics in one plane, as parameters on `first`: the extrema of
// g(t) = |Q(first(t))|² − 1 (Q the normalised coordinates of `second`) that lie within `linear`
// of `second` are touchings, and each arc between two neighbouring non-touching extrema where g
// changes sign holds one crossing. `angular` is not used.
std::expected<ConicMeeting, math::RootError> conic_pair(const Conic2& first, const Conic2& second,
                                                        double linear, double angular);

// The zeros in [0, 2π), ascending and distinct, of
// c0·cos t + c1·sin t + c2·cos 2t + c3·sin 2t + c4; none when there is none or every coefficient
// vanishes.
std::expected<std::optional<std::vector<double>>, math::RootError> trig2_roots(double c0, double c1,
                                                                                double c2, double c3,
                                                                                double c4);

}  // namespace norve::geom::intersect
