// py/values/profile.cpp
#include "py/values/profile.h"

#include <string>
#include <utility>
#include <vector>

#include "math/frame.h"
#include "ops/op_error.h"
#include "py/core/argument.h"
#include "py/core/class.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/core/module.h"
#include "py/values/kernel_error.h"

namespace norve::py {

namespace {

using geom::region::Profile;
using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec2;

// Wraps the kernel's segment, loop and profile values as final Python classes that are built on
// first use and compared by value. Constructors turn Python arguments into kernel values, the
// `*_object` functions box such values, and `held` and `self_of` unbox them after an exact class
// check. Segments are copied into loops and loops into profiles, so no object depends on the one
// it was built from. Making a `Profile` tests its plane; sketch geometry is measured in
// `area_and_centroid`, with tolerances read from a model.
struct PySegment {
    ProfileSegment value;
};
struct PyLoop {
    ProfileLoop value;
};
struct PyProfile {
    Profile value;
};

// Declared ahead because the helpers below need the class objects, while the definitions further
// down use those same helpers in their bindings.
pb::handle segment_type();
pb::handle loop_type();
pb::handle profile_type();

// The value an object of class `type` holds, or null for an object of another class.
template <class P>
const P* held(pb::handle object, pb::handle type, const char* param = nullptr) {
    // Compares the exact type, which is enough because the three classes are final and can have no
    // subclass. A mismatch returns null so that each caller picks its own answer: NotImplemented,
    // a TypeError, or a message naming the parameter.
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(type.ptr())) return nullptr;
    // The right class does not yet mean there is a value inside; this must come before the cast,
    // which hands out a reference to that value.
    if (!holds_value(object)) raise_uninitialised(object, param);
    // The pointer goes into the Python object itself, so it is good only while that object is
    // alive. Callers that keep the value copy it.
    return &object.cast<const P&>();
}

// For method receivers. The bindings take `self` as a bare handle, so pybind11 does not check its
// class and a call such as `Segment.__repr__(5)` arrives here and gets the TypeError.
template <class P>
const P& self_of(pb::handle self, pb::handle type) {
    const P* p = held<P>(self, type);
    if (!p) throw pb::type_error("expected a " + std::string(reinterpret_cast<PyTypeObject*>(type.ptr())->tp_name));
    return *p;
}

// Equality by value with objects of the same class; NotImplemented for any other.
template <class P>
pb::object equal(pb::handle self, pb::handle other, pb::handle type) {
    // `other` is tested before `self` is read. NotImplemented rather than False lets Python try
    // the other operand's `__eq__` before it falls back to identity.
    const P* o = held<P>(other, type);
    if (!o) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
    return pb::bool_(self_of<P>(self, type).value == o->value);
}

pb::tuple pair(Vec2 p) { return pb::make_tuple(p.x, p.y); }

// Only a Python bool.
bool to_flag(pb::handle object, const char* param) {
    // Truthiness is not accepted: 1, 0 and None all raise, so a misplaced number cannot silently
    // choose the direction of an arc.
    if (!PyBool_Check(object.ptr())) raise_argument_type(param, "expected bool, not " + type_name(object));
    return object.ptr() == Py_True;
}

pb::object segment_object(ProfileSegment s) {
    // Called for its effect: `pb::cast` can only box a C++ type whose class is already registered,
    // and the first call registers it. Later calls return the cached class at once.
    segment_type();
    return pb::cast(PySegment{std::move(s)});
}

pb::object loop_object(ProfileLoop l) {
    loop_type();
    return pb::cast(PyLoop{std::move(l)});
}

std::vector<ProfileSegment> to_segments(pb::handle object, const char* param) {
    std::vector<ProfileSegment> out;
    // `to_instances` has checked every item against the segment class, which is why the result of
    // `held` is dereferenced without a null test. `push_back` copies the value, so the loop stays
    // independent of the Python sequence.
    for (const pb::object& s : to_instances(object, segment_type(), param))
        out.push_back(held<PySegment>(s, segment_type(), param)->value);
    return out;
}

// The straight-sided loop through the points, closed back to the first; from (0, 0) for none.
ProfileLoop polygon(const std::vector<Vec2>& points) {
    // With no points `front()` would be undefined, so the start falls back to the origin and the
    // path is the single segment (0, 0) to (0, 0).
    const Vec2 start = points.empty() ? Vec2{0, 0} : points.front();
    std::vector<ProfileSegment> segments;
    segments.reserve(points.size() + 1);
    // Starts at 1 because point 0 is the path's start, not the end of a segment. For (0,0), (1,0),
    // (1,1) this adds lines to (1,0) and (1,1), and the closing line to (0,0) makes three segments
    // for three points. A first point repeated at the end of the input is kept, and gives a
    // closing segment of zero length.
    for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({ProfileSegment::LineTo{points[i]}});
    segments.push_back({ProfileSegment::LineTo{start}});
    return {ProfileLoop::Path{start, std::move(segments)}};
}

std::vector<Vec2> to_points(pb::handle object, const char* param) {
    // A `str` passes `PySequence_Check`, so it is turned away first; otherwise the error would be
    // about its first character instead of the argument.
    if (PyUnicode_Check(object.ptr()) || !PySequence_Check(object.ptr()))
        raise_argument_type(param, "expected a sequence of points, not " + type_name(object));
    // The length is read once. Items are then fetched by index, so a sequence that shrinks while
    // its points are converted makes `PySequence_GetItem` fail, and that error is rethrown under
    // the parameter's name.
    const Py_ssize_t size = sequence_size(object, param);
    std::vector<Vec2> out;
    out.reserve(room_for(size, sizeof(Vec2), param));
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = PySequence_GetItem(object.ptr(), i);
        if (!item) rethrow_named(param);
        // `PySequence_GetItem` returns a new reference. Stealing it keeps the item alive during
        // the conversion and releases it even when `to_point2` throws.
        const pb::object owned = pb::reinterpret_steal<pb::object>(item);
        out.push_back(to_point2(owned, param));
    }
    return out;
}

// The plane's refusal as the binding layer reports it: a degenerate result with an input reason.
[[noreturn]] void refuse_plane(math::FrameError e) {
    // Each case leaves by an exception, so none runs into the next. `NotOrthonormal` has no
    // message of its own and breaks out to the general one after the switch, which also keeps the
    // function from returning for a value outside the list.
    switch (e) {
        case math::FrameError::NonFinite: op_error(ops::OpError::not_finite("profile plane")).raise();
        case math::FrameError::ZeroAxis: op_error(ops::OpError::not_positive("profile plane normal", 0.0)).raise();
        case math::FrameError::DegenerateHint:
            op_error(ops::OpError::not_positive("profile x axis component across the normal", 0.0)).raise();
        case math::FrameError::NotOrthonormal: break;
    }
    op_error(ops::OpError::not_positive("profile plane axes", 0.0)).raise();
}

const char* kSegmentDoc =
    "One segment of a path: where it goes, and how it gets there.\n\n"
    "Segments are frozen. Each starts where the previous one ended, the first at its path's "
    "`start`; only `end` is read back. Nothing is checked when a segment is made: a sweep or "
    "`Profile.area_and_centroid` validates the whole sketch.";

const char* kLoopDoc =
    "One closed loop of a profile: a full circle, a full ellipse, or a chain\n"
    "of segments that returns to where it started.\n\n"
    "Loops are frozen. A loop may be written in either orientation: the kernel turns the outer "
    "loop counter-clockwise and every hole clockwise in the profile's (u, v).";

const char* kProfileDoc =
    "Profile(outer, holes=..., *, origin=..., normal=..., x_axis=...)\n--\n\n"
    "A sketch: closed loops drawn in a plane, the input of `Model.extrude`\n"
    "and `Model.revolve`.\n\n"
    "The plane has its origin at `origin`, its normal along `normal` and its x axis along the part "
    "of `x_axis` across the normal; a point (u, v) of a loop is origin + u\u00b7x + v\u00b7y, with y = "
    "normal \u00d7 x. Only the plane is tested at construction (`OpDegenerateError`); the sweep or "
    "`area_and_centroid` refuses an invalid sketch with `OpProfileError`, naming the loop and "
    "segment.";

}  // namespace

// The reference points into the Python object, so the caller must keep `object` alive while using
// it.
const Profile& profile_of(pb::handle object, const char* param) {
    const PyProfile* p = held<PyProfile>(object, profile_type(), param);
    if (!p) raise_argument_type(param, "expected a norve.Profile, not " + type_name(object));
    return p->value;
}

namespace {

// Builds the class once and caches it. `release` gives the owning reference to the static, which
// is never dropped here, so the borrowed handles returned stay usable. The cache is filled only
// after the last member is added and the class sealed.
pb::handle segment_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PySegment> cls(class_scope(), "Segment", kSegmentDoc, pb::is_final());
    def_static(cls,
               "line(to)\n--\n\n"
               "A straight segment to `to`, in the profile's own (u, v).\n\n"
               "Returns a `Segment`.",
               [](pb::handle to) { return segment_object({ProfileSegment::LineTo{to_point2(to, "to")}}); });
    def_static(cls,
               "arc(to, via)\n--\n\n"
               "A circular arc through `via` to `to`: `via` is a point on the arc\n"
               "between its ends, which decides the centre, the radius and which way\n"
               "round it goes.\n\n"
               "Returns a `Segment`.",
               [](pb::handle to, pb::handle via) {
                   // `to` is converted before `via`, so when both are bad the error names the
                   // first argument.
                   const Vec2 t = to_point2(to, "to");
                   return segment_object({ProfileSegment::ArcTo{t, to_point2(via, "via")}});
               });
    def_static(
        cls,
        "ellipse_arc(to, center, major, minor_radius, ccw)\n--\n\n"
        "An arc of the ellipse of `center`, `major` (from the centre to one\n"
        "end of the major axis) and `minor_radius`, to `to`, turning\n"
        "counter-clockwise in (u, v) when `ccw` and clockwise otherwise.\n\n"
        "Both ends must lie on the ellipse; the kernel's validation tests that, not this constructor.\n\n"
        "Returns a `Segment`.",
        [](pb::handle to, pb::handle center, pb::handle major, pb::handle minor_radius, pb::handle ccw) {
            // Filled field by field in argument order, which fixes the argument that a TypeError
            // names when several are wrong. Values are stored as given: whether the ends lie on
            // the ellipse is not looked at here.
            ProfileSegment::EllipseTo e;
            e.to = to_point2(to, "to");
            e.center = to_point2(center, "center");
            e.major = to_point2(major, "major");
            e.minor_radius = to_float(minor_radius, "minor_radius");
            e.ccw = to_flag(ccw, "ccw");
            return segment_object({e});
        });
    cls.def_property_readonly(
        "end", [](pb::handle self) { return pair(self_of<PySegment>(self, segment_type()).value.end()); },
        "Where the segment ends.");
    cls.def("__repr__", [](pb::handle self) {
        return "Segment(" + self_of<PySegment>(self, segment_type()).value.debug_text() + ")";
    });
    // There is no `__hash__` to go with this, and pybind11 marks a class that defines only
    // `__eq__` as unhashable.
    cls.def("__eq__", [](pb::handle self, pb::handle other) { return equal<PySegment>(self, other, segment_type()); });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// Same build-once pattern as `segment_type`. It does not build the segment class itself; `path`
// asks for that when it is called.
pb::handle loop_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyLoop> cls(class_scope(), "Loop", kLoopDoc, pb::is_final());
    def_static(cls,
               "circle(center, radius)\n--\n\n"
               "A full circle.\n\n"
               "Returns a `Loop`.",
               [](pb::handle center, pb::handle radius) {
                   const Vec2 c = to_point2(center, "center");
                   return loop_object({ProfileLoop::Circle{c, to_float(radius, "radius")}});
               });
    def_static(cls,
               "ellipse(center, major, minor_radius)\n--\n\n"
               "A full ellipse: `major` runs from `center` to one end of the major\n"
               "axis, and `minor_radius` is the other radius.\n\n"
               "Returns a `Loop`.",
               [](pb::handle center, pb::handle major, pb::handle minor_radius) {
                   const Vec2 c = to_point2(center, "center");
                   const Vec2 m = to_point2(major, "major");
                   return loop_object({ProfileLoop::Ellipse{c, m, to_float(minor_radius, "minor_radius")}});
               });
    def_static(cls,
               "path(start, segments)\n--\n\n"
               "A chain of `segments` starting at `start`; the last must end there.\n\n"
               "The segments are copied in the given order.\n\n"
               "Returns a `Loop`.",
               [](pb::handle start, pb::handle segments) {
                   const Vec2 s = to_point2(start, "start");
                   // Closure is not tested: a chain whose last segment ends away from `start`
                   // still makes a `Loop`, and is refused when the sketch is validated.
                   return loop_object({ProfileLoop::Path{s, to_segments(segments, "segments")}});
               });
    def_static(cls,
               "polygon(points)\n--\n\n"
               "The straight-sided loop through `points`, closed back to the first.\n\n"
               "n points give n line segments, the last back to the first point; no points give the path "
               "from (0, 0) with one segment back to (0, 0).\n\n"
               "Returns a `Loop`.",
               [](pb::handle points) { return loop_object(polygon(to_points(points, "points"))); });
    cls.def("__repr__", [](pb::handle self) {
        return "Loop(" + self_of<PyLoop>(self, loop_type()).value.debug_text() + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) { return equal<PyLoop>(self, other, loop_type()); });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// Same build-once pattern as `segment_type`. This is the only one of the three classes with an
// `__init__`; the other two are made through static methods.
pb::handle profile_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyProfile> cls(class_scope(), "Profile", kProfileDoc, pb::is_final());
    def_init(cls,
             "__init__(self, /, outer, holes=..., *, origin=..., normal=..., x_axis=...)\n--\n\n"
             "Makes the sketch of `outer` and `holes` in the plane of `origin`, `normal` and `x_axis`.",
             [](pb::handle outer, pb::handle holes, pb::handle origin, pb::handle normal, pb::handle x_axis) {
                 // Arguments are read from left to right and the plane is tested last, so a wrong
                 // type in any argument is reported before a degenerate plane.
                 const PyLoop* o = held<PyLoop>(outer, loop_type(), "outer");
                 if (!o) raise_argument_type("outer", "expected a norve.Loop, not " + type_name(outer));
                 std::vector<ProfileLoop> hole_loops;
                 if (!is_omitted(holes))
                     for (const pb::object& h : to_instances(holes, loop_type(), "holes"))
                         hole_loops.push_back(held<PyLoop>(h, loop_type(), "holes")->value);
                 // With all three omitted the plane is z = 0 with x = (1,0,0) and y = (0,1,0), so
                 // a point (u, v) lands at (u, v, 0). The defaults are independent of each other:
                 // `normal=(1,0,0)` with `x_axis` omitted leaves an x axis with no part across the
                 // normal, and the frame is refused.
                 const platform::Vec3 at = is_omitted(origin) ? platform::Vec3{0, 0, 0} : to_point3(origin, "origin");
                 const platform::Vec3 z = is_omitted(normal) ? platform::Vec3{0, 0, 1} : to_point3(normal, "normal");
                 const platform::Vec3 x = is_omitted(x_axis) ? platform::Vec3{1, 0, 0} : to_point3(x_axis, "x_axis");
                 const auto plane = math::Frame::make(at, z, x);
                 if (!plane) refuse_plane(plane.error());
                 // The outer loop is copied, because `o` points into the caller's `Loop`; the
                 // holes are already copies and are moved.
                 return PyProfile{Profile{o->value, std::move(hole_loops), *plane}};
             });
    cls.def_property_readonly(
        "outer", [](pb::handle self) { return loop_object(self_of<PyProfile>(self, profile_type()).value.outer); },
        "The outer loop.");
    cls.def_property_readonly(
        "holes",
        [](pb::handle self) {
            const Profile& p = self_of<PyProfile>(self, profile_type()).value;
            // The list is made at its final size with empty slots, and `PyList_SET_ITEM` takes
            // over a reference for each, hence the `release`. It is a new list on every read, so
            // changing it leaves the profile as it was.
            pb::list out(p.holes.size());
            for (std::size_t i = 0; i < p.holes.size(); ++i)
                PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), loop_object(p.holes[i]).release().ptr());
            return out;
        },
        "The holes.");
    def_method(cls,
               "area_and_centroid(self, /, model)\n--\n\n"
               "The area the profile encloses (holes taken out) and its centroid in\n"
               "the profile's `(u, v)`, to `model`'s tolerance.\n\n"
               "Validates the sketch as a sweep would and raises `OpProfileError` when it is not valid. "
               "The model is only read for its tolerances.\n\n"
               "Returns a tuple `(area, (u, v))` of a `float` and a pair of `float`s.",
               [](pb::handle self, pb::handle model) {
                   const Profile& p = self_of<PyProfile>(self, profile_type()).value;
                   const SharedPtr shared = shared_of(model, "model");
                   // The model only lends its tolerances; the mutex is held just to read them.
                   const auto tolerance = quick_read(shared->mutex, shared->serial, [&] {
                       // The two numbers are copied into a `Tolerance` returned by value. The
                       // measurement then needs nothing from the model and runs after the read has
                       // ended.
                       const math::Precision& precision = shared->model.precision();
                       return math::Tolerance{precision.default_tolerance, precision.angular_tolerance};
                   });
                   if (!tolerance) raise(tolerance.error());
                   const auto measured = p.area_and_centroid(*tolerance);
                   // The error is raised with the model, unlike those of `refuse_plane`, which
                   // come up in a constructor that is given no model.
                   if (!measured) op_error(ops::OpError(measured.error())).raise(shared);
                   return pb::make_tuple(measured->first, pair(measured->second));
               });
    cls.def("__repr__", [](pb::handle self) {
        const Profile& p = self_of<PyProfile>(self, profile_type()).value;
        return "Profile(outer=" + p.outer.debug_text() + ", holes=" + std::to_string(p.holes.size()) + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) { return equal<PyProfile>(self, other, profile_type()); });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

}  // namespace

// Asking for each class here registers it before the module is used. A class that an earlier call
// has already built is reused, not built again.
void add_profile_classes(pb::handle module) {
    module_add(module, "Segment", segment_type());
    module_add(module, "Loop", loop_type());
    module_add(module, "Profile", profile_type());
}

}  // namespace norve::py
