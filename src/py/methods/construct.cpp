// py/methods/construct.cpp: the methods that make a new body: boxes, cylinders, sweeps of profiles, and
// moved or mirrored copies. Each converts its arguments in parameter order, makes the binding layer's own checks
// of the vectors it turns into kernel geometry, then runs one kernel operation as a limited run
// and returns `(body, record)`.
#include "py/methods/construct.h"

#include <cmath>
#include <string_view>

#include "math/axis.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"
#include "py/values/kernel_error.h"
#include "py/values/profile.h"
#include "py/values/provenance.h"

namespace norve::py {

namespace {

// The binding layer's own refusal of a vector it turns into kernel geometry: OpDegenerateError
// with an input reason and no entities.
[[noreturn]] void refuse(const ops::OpError& error) { op_error(error).raise(); }

// Has to run before `require_length` on the same vector. An infinite coordinate gives a sum of
// squares above 0 and would pass there, and a NaN would be refused with the wrong reason. `what`
// names the vector in the error.
void require_finite(platform::Vec3 v, std::string_view what) {
    if (!v.is_finite()) refuse(ops::OpError::not_finite(what));
}

// Refused when x² + y² + z² is not above 0: zero, or so short that every square underflows.
void require_length(platform::Vec3 v, std::string_view what) {
    // Written as a negated `>` so that a NaN sum, for which every comparison is false, is refused
    // too. For (1e-200, 0, 0) the square would be 1e-400, below the smallest double, so it becomes
    // 0 and is refused; (0, 0, 0.001) gives 1e-6 and passes.
    if (!(v.norm_squared() > 0.0)) refuse(ops::OpError::not_positive(what, 0.0));
}

// The axis with a unit direction. The checks come first, so a refusal here is a kernel bug.
math::Axis axis_of(platform::Vec3 origin, platform::Vec3 direction) {
    // Callers must have run `require_finite` and `require_length` on `direction` first. The error
    // branch is still needed, since dereferencing an empty `expected` is undefined behaviour.
    auto axis = math::Axis::make(origin, direction);
    if (!axis) refuse(ops::OpError(axis.error()));
    return *axis;
}

// The turn by `angle` about `axis` (any non-zero length, normalised without overflow), then the
// move by `translation`.
math::Isometry motion(platform::Vec3 translation, platform::Vec3 axis, double angle) {
    // Only the unit direction is wanted, so the axis is placed at the origin. The quaternion below
    // needs a unit vector: with a longer one its own length would no longer be 1 and it would not
    // describe a pure turn.
    const platform::Vec3 unit = axis_of({}, axis).direction();
    // A unit quaternion holds half the angle of its turn. For a quarter turn about (0, 0, 1),
    // `angle / 2` is π/4, so `s` and `c` are both about 0.7071 and the quaternion is (0, 0,
    // 0.7071, 0.7071).
    const double s = std::sin(angle / 2.0), c = std::cos(angle / 2.0);
    // The scalar part `c` goes last. An angle of 0 gives (0, 0, 0, 1), the quaternion of no turn,
    // so what remains is the plain move by `translation`.
    return math::Isometry({s * unit.x, s * unit.y, s * unit.z, c}, translation);
}

// The method makes no test of the corners itself; both refusals named here come out of the kernel
// run.
const char* const kPrimitiveBoxDoc =
    "primitive_box(self, /, min, max, *, cancel=None, budget=None)\n--\n\n"
    "A box with corners `min` and `max`, every face, edge and vertex\n"
    "named by a `Role` in the returned `Provenance`.\n\n"
    "`min` and `max` are points; every face, edge and vertex is generated from a `Role` of kind "
    "\"box\" (such as `Role(\"box\", \"Face\", \"Z\", \"Max\")`). Raises `OpDegenerateError` for "
    "a corner that is not finite or an extent that is not positive.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The refusals are split: the axis is tested by the method before the run, while `radius` and
// `height` are handed to the kernel as they are.
const char* const kPrimitiveCylinderDoc =
    "primitive_cylinder(self, /, origin, axis, radius, height, *, cancel=None, budget=None)\n--\n\n"
    "A cylinder whose bottom cap is centred on `origin`, rising `height`\n"
    "along `axis` with the given `radius`.\n\n"
    "`origin` is a point, `axis` a vector of any non-zero length, `radius` and `height` "
    "numbers; every entity is generated from a `Role` of kind \"cylinder\". Raises "
    "`OpDegenerateError` for a radius or height that is not positive and for an axis that is "
    "not finite or is zero.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The method itself refuses only a direction that is not finite or has no length. Whether it lies
// along the profile's normal, whether the length is usable and whether the sketch is valid are
// left to the kernel.
const char* const kExtrudeDoc =
    "extrude(self, /, profile, direction, length, *, cancel=None, budget=None)\n--\n\n"
    "The solid `profile` sweeps along `direction` for `length`: caps from\n"
    "the profile's face and a side face for each of its segments, every\n"
    "entity named by the part of the sketch it came from\n"
    "(`Role(\"extrude\", \"Side\", loop, segment)`).\n\n"
    "`profile` is a `Profile`, `direction` a vector, `length` a number. The direction only "
    "chooses the side: it must lie along the profile plane's normal, in either sense, and its "
    "length does not matter. Raises `OpProfileError` for an invalid sketch, and "
    "`OpDegenerateError` for a length that is not positive or finite or a direction that is not "
    "along the profile's normal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kRevolveDoc =
    "revolve(self, /, profile, origin, axis, angle, *, cancel=None, budget=None)\n--\n\n"
    "The solid `profile` sweeps turning by `angle` radians (a full turn\n"
    "is `2π`) about the line through `origin` along `axis`; the axis must\n"
    "lie in the profile's plane.\n\n"
    "`profile` is a `Profile`, `origin` a point, `axis` a vector of any non-zero length, `angle` "
    "a number of radians, counter-clockwise seen from the tip of `axis`. An angle within the "
    "model's angular tolerance of `2π` is a full turn, which has no caps; every entity is named "
    "by the part of the sketch it came from (`Role(\"revolve\", \"Side\", loop, segment)`). "
    "Raises `OpProfileError` for an invalid sketch, and `OpDegenerateError` for an axis off the "
    "plane, a profile across the axis, or an angle outside (0, 2π].\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kMirrorDoc =
    "mirror(self, /, body, origin, normal, *, cancel=None, budget=None)\n--\n\n"
    "A copy of `body` reflected in the plane through `origin` with the\n"
    "given `normal`; its faces face outward again.\n\n"
    "`body` is a `Body`, `origin` a point, `normal` a vector of any non-zero length; the input "
    "body is unchanged. Raises `OpDegenerateError` for a coordinate that is not finite or a "
    "normal of zero length, and `ForeignHandleError` for a body of another model.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// The `...` defaults are real values a caller may pass, recognised by `is_omitted`. The defaults
// that take effect are written in the method's lambda, so a change there has to be repeated in
// this text.
const char* const kTransformDoc =
    "transform(self, /, body, translation=..., *, axis=..., angle=0.0, cancel=None, budget=None)\n--\n\n"
    "A copy of `body` turned by `angle` radians about the line through\n"
    "the origin along `axis`, then moved by `translation`.\n\n"
    "Left out (or given as `...`), `translation` is (0, 0, 0) and `axis` (0, 0, 1); an explicit "
    "`None` is refused. A positive angle turns counter-clockwise seen from the tip of `axis`. "
    "The input body is unchanged. Raises `OpDegenerateError` for a number that is not finite or "
    "an axis of zero length, and `ForeignHandleError` for a body of another model.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

}  // namespace

// The methods share one order of steps: convert every argument, bind the body if there is one,
// test the vectors, then run. That order decides which error a caller sees when several arguments
// are bad, so keep it when adding a method.
void def_construction(pb::handle cls) {
    def_method(cls, kPrimitiveBoxDoc, [](pb::handle self, pb::handle min, pb::handle max, pb::handle cancel,
                                         pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // The corners are passed on without being sorted. With `min` (0, 0, 0) and `max` (1, 1,
        // -1) the extent along z is -1, which is refused, not turned into a box from -1 to 0.
        const platform::Vec3 lo = to_point3(min, "min");
        const platform::Vec3 hi = to_point3(max, "max");
        const Limits limits = to_limits(cancel, budget);
        return limited_made(shared, limits,
                         [&](math::Meter& meter) { return ops::primitive_box(shared->model, lo, hi, meter); });
    });
    def_method(cls, kPrimitiveCylinderDoc, [](pb::handle self, pb::handle origin, pb::handle axis, pb::handle radius,
                                              pb::handle height, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        const platform::Vec3 o = to_point3(origin, "origin");
        const platform::Vec3 d = to_point3(axis, "axis");
        const double r = to_float(radius, "radius");
        const double h = to_float(height, "height");
        const Limits limits = to_limits(cancel, budget);
        // The geometric tests wait until all five arguments and the limits are converted, so a
        // `height` that is not a number is reported ahead of a zero axis.
        require_finite(o, "axis origin");
        require_finite(d, "axis direction");
        require_length(d, "axis direction");
        // The axis carries a unit direction, so the length of the caller's vector does not scale
        // the solid: `axis` (0, 0, 5) with `height` 2 rises by 2, not by 10.
        const math::Axis placed = axis_of(o, d);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::primitive_cylinder(shared->model, placed, r, h, meter);
        });
    });
    def_method(cls, kExtrudeDoc, [](pb::handle self, pb::handle profile, pb::handle direction, pb::handle length,
                                    pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // This is a reference into the Python `Profile`, not a value. It serves only until the
        // copy is taken below and should not be captured by the run.
        const geom::region::Profile& sketch = profile_of(profile, "profile");
        const platform::Vec3 d = to_point3(direction, "direction");
        const double l = to_float(length, "length");
        const Limits limits = to_limits(cancel, budget);
        // `d` is tested but not normalised, unlike the axes of the cylinder and the revolve; the
        // kernel gets the caller's vector and takes only its sense from it.
        require_finite(d, "extrude direction");
        require_length(d, "extrude direction");
        // The kernel reads a copy, never the Python object.
        const geom::region::Profile copy = sketch;
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::sweep::extrude(shared->model, copy, d, l, meter);
        });
    });
    def_method(cls, kRevolveDoc, [](pb::handle self, pb::handle profile, pb::handle origin, pb::handle axis,
                                    pb::handle angle, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        const geom::region::Profile& sketch = profile_of(profile, "profile");
        const platform::Vec3 o = to_point3(origin, "origin");
        const platform::Vec3 d = to_point3(axis, "axis");
        const double a = to_float(angle, "angle");
        const Limits limits = to_limits(cancel, budget);
        // A point may be zero but must be finite, so the origin gets only this test, while the
        // axis direction also needs a length.
        require_finite(o, "axis origin");
        require_finite(d, "axis direction");
        require_length(d, "axis direction");
        const math::Axis placed = axis_of(o, d);
        // Copied only after the axis has been accepted, so a refused call does not pay for it. The
        // lambda then refers to this local, which lives until the run has ended.
        const geom::region::Profile copy = sketch;
        // `a` goes to the kernel untested: its range (0, 2π] and the full-turn case depend on the
        // model's angular tolerance, so they are settled there.
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::sweep::revolve(shared->model, copy, placed, a, meter);
        });
    });
    def_method(cls, kTransformDoc, [](pb::handle self, pb::handle body, pb::handle translation, pb::handle axis,
                                      pb::handle angle, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        // Only a left-out value or `...` picks the default. An explicit `None` is not omitted, so
        // it goes on to `to_point3` and is refused there.
        const platform::Vec3 t = is_omitted(translation) ? platform::Vec3{} : to_point3(translation, "translation");
        // The default axis passes the tests below like any other. An explicit zero axis is refused
        // even when `angle` is 0 and no turn would take place.
        const platform::Vec3 d = is_omitted(axis) ? platform::Vec3{0.0, 0.0, 1.0} : to_point3(axis, "axis");
        const double a = is_omitted(angle) ? 0.0 : to_float(angle, "angle");
        const Limits limits = to_limits(cancel, budget);
        // Bound before the vectors are tested, so a body of another model is reported ahead of a
        // zero axis or an infinite angle.
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        require_finite(t, "translation");
        require_finite(d, "rotation axis");
        require_length(d, "rotation axis");
        // `motion` has no test for the angle. The sine and cosine of an infinity or a NaN are NaN,
        // which would spread through the whole quaternion and into every moved point.
        if (!std::isfinite(a)) refuse(ops::OpError::not_finite("angle"));
        // The turn comes first, then the move. With translation (1, 0, 0) and a quarter turn about
        // z, the point (1, 0, 0) goes to (0, 1, 0) and then to (1, 1, 0); the other order would
        // give (0, 2, 0).
        const math::Isometry m = motion(t, d, a);
        return limited_made(shared, limits,
                         [&](math::Meter& meter) { return ops::transform(shared->model, b, m, meter); });
    });
    def_method(cls, kMirrorDoc, [](pb::handle self, pb::handle body, pb::handle origin, pb::handle normal,
                                   pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const platform::Vec3 o = to_point3(origin, "origin");
        const platform::Vec3 n = to_point3(normal, "normal");
        const Limits limits = to_limits(cancel, budget);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        require_finite(o, "mirror origin");
        require_finite(n, "mirror normal");
        require_length(n, "mirror normal");
        // `make` can still fail after the tests above, so its result is checked before use.
        // `refuse` does not return, which is what makes `*plane` valid inside the run.
        auto plane = math::Reflection::make(o, n);
        if (!plane) refuse(ops::OpError::not_finite("mirror plane"));
        return limited_made(shared, limits,
                         [&](math::Meter& meter) { return ops::mirror(shared->model, b, *plane, meter); });
    });
}

}  // namespace norve::py
