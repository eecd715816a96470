// py/values/results.cpp
#include "py/values/results.h"

#include <string>

#include "platform/number_text.h"
#include "py/core/argument.h"
#include "py/core/class.h"
#include "py/core/handle.h"
#include "py/core/method.h"

namespace norve::py {

namespace {

using platform::Vec3;

// Wraps the frame's numbers alone. No model is kept, so a Frame in Python neither depends on a
// model nor holds on to one, and two of them can be compared by value.
struct PyFrame {
    math::Frame frame;
};

// The tensor column by column.
struct PyMassProperties {
    // The scalars default to zero, but mass_properties_object fills every field at once, by
    // position. Volume and area are both doubles, so exchanging their order here would still
    // compile and would swap them for Python.
    double volume = 0.0, area = 0.0;
    Vec3 centroid;
    std::array<double, 9> columns{};
};

// The model travels with the hit because the entity is stored as plain kernel data and turned into
// a Python handle only when `entity` is read, which may be long after the ray was fired.
struct PyRayHit {
    ops::query::RayHit hit;
    SharedPtr model;
};

// Holds its own copy of the foot, not a pointer into the Distance it came from, so a Foot stays
// valid after that Distance is gone.
struct PyFoot {
    ops::query::distance::Foot foot;
    SharedPtr model;
};

// One model serves both ends: the `a` and `b` getters each copy it into the Foot they build.
struct PyDistance {
    ops::query::distance::Distance distance;
    SharedPtr model;
};

// The value is a variant, and the alternative it holds is the kind; no separate tag is stored that
// could disagree with it. The model is needed only when an apart pair hands out its Distance.
struct PyInterference {
    ops::query::interference::Interference value;
    SharedPtr model;
};

// Keeps the whole kernel clash, so the nested interference is wrapped for Python only when it is
// asked for, with this same model.
struct PyClash {
    ops::query::interference::Clash clash;
    SharedPtr model;
};

// The getters take self as a bare handle, which pybind11 passes on without converting, so matching
// it to the class is left to instance_value. The reference returned points into the Python object
// and is used only within the getter's call. By the time a getter runs the class has been made, so
// frame_type() just returns the stored pointer.
const PyFrame& as_frame(pb::handle self) { return instance_value<PyFrame>(self, frame_type(), "Frame"); }
const PyMassProperties& as_mass(pb::handle self) {
    return instance_value<PyMassProperties>(self, mass_properties_type(), "MassProperties");
}
const PyRayHit& as_hit(pb::handle self) { return instance_value<PyRayHit>(self, ray_hit_type(), "RayHit"); }
const PyFoot& as_foot(pb::handle self) { return instance_value<PyFoot>(self, foot_type(), "Foot"); }
const PyDistance& as_distance(pb::handle self) { return instance_value<PyDistance>(self, distance_type(), "Distance"); }
const PyInterference& as_interference(pb::handle self) {
    return instance_value<PyInterference>(self, interference_type(), "Interference");
}
const PyClash& as_clash(pb::handle self) { return instance_value<PyClash>(self, clash_type(), "Clash"); }

// Builds a fresh tuple of three floats, so nothing Python does with the result can reach back into
// the wrapped value.
pb::tuple triple(Vec3 v) { return pb::make_tuple(v.x, v.y, v.z); }

// "(1.0, 2.5, 1e-9)": each number in the debug form.
std::string tuple_text(Vec3 v) {
    // The debug form keeps the decimal point of whole numbers, so coordinates read as floats. The
    // scalars in the reprs below use the plain form instead: a volume of 1.0 prints as 1, while a
    // coordinate of 2.0 prints as 2.0.
    return "(" + platform::debug(v.x) + ", " + platform::debug(v.y) + ", " + platform::debug(v.z) + ")";
}

// Lower case, unlike Python's own True and False; the reprs that show flags all go through here
// and so agree.
std::string flag_text(bool b) { return b ? "true" : "false"; }

// The rows ((m0, m3, m6), (m1, m4, m7), (m2, m5, m8)) of a tensor stored column by column.
pb::tuple rows(const std::array<double, 9>& m) {
    // With m holding 1 to 9 in order, the result is ((1, 4, 7), (2, 5, 8), (3, 6, 9)): each run of
    // three stored numbers becomes a column, not a row.
    return pb::make_tuple(pb::make_tuple(m[0], m[3], m[6]), pb::make_tuple(m[1], m[4], m[7]),
                          pb::make_tuple(m[2], m[5], m[8]));
}

// Turns the kernel's row-indexed matrix into the column order PyMassProperties stores. The element
// at row 0, column 2 goes to index 2 * 3 + 0 = 6, which is where rows() looks for the last number
// of the first row. The two must change together, or Python would see the transpose.
std::array<double, 9> columns_of(const ops::measure::Matrix3& rows) {
    std::array<double, 9> out{};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i) out[j * 3 + i] = rows[i][j];
    return out;
}

// The inverse of columns_of: index 7 is j = 2, i = 1, so it returns to row 1, column 2. It
// rebuilds the kernel's struct so that the kernel's own inertia_about can be used on the stored
// numbers.
ops::measure::MassProperties kernel_of(const PyMassProperties& p) {
    // The braces fill the members by position, and the empty last pair zeroes the tensor before
    // the loop writes all nine elements.
    ops::measure::MassProperties m{p.volume, p.area, p.centroid, {}};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i) m.inertia[i][j] = p.columns[j * 3 + i];
    return m;
}

// Exact comparison with no tolerance: frames that differ in the last bit of one coordinate are
// unequal, 0.0 equals -0.0, and a frame holding a NaN is not equal even to itself.
bool same_frame(const PyFrame& a, const PyFrame& b) {
    const math::Frame &f = a.frame, &g = b.frame;
    // Each pair stores copies of its two vectors, so p and q stay valid through the loop even
    // where an accessor returns a temporary.
    for (const auto& [p, q] : {std::pair{f.origin(), g.origin()}, std::pair{f.x(), g.x()}, std::pair{f.y(), g.y()},
                               std::pair{f.z(), g.z()}})
        if (!(p.x == q.x && p.y == q.y && p.z == q.z)) return false;
    return true;
}

// Exact as well, over volume, area, centroid and all nine tensor numbers. The same solid measured
// in two ways may therefore compare unequal through rounding alone, and one NaN makes the result
// false.
bool same_mass(const PyMassProperties& a, const PyMassProperties& b) {
    if (!(a.volume == b.volume && a.area == b.area && a.centroid.x == b.centroid.x && a.centroid.y == b.centroid.y &&
          a.centroid.z == b.centroid.z))
        return false;
    for (std::size_t i = 0; i < 9; ++i)
        if (!(a.columns[i] == b.columns[i])) return false;
    return true;
}

const char* kFrameDoc =
    "A right-handed orthonormal frame: a point and three unit axes.\n\n"
    "A face's frame has `z` along its outward normal.";

const char* kMassDoc =
    "The mass properties of a solid of unit density.\n\n"
    "`volume` is also the mass; `inertia` is the tensor about the centroid in the physical "
    "convention (the diagonal holds the moments, the off-diagonal the negated products), as a "
    "tuple of three rows.";

const char* kRayHitDoc =
    "One place a ray meets a body, from `Model.ray_fire`.\n\n"
    "`entity` is the most specific entity the hit lands on within its tolerance (a `Vertex`, else "
    "an `Edge`, else a `Face`); `t` the distance along the ray's unit direction; `uv` the "
    "parameters on the face and `normal` the face's outward unit normal, both taken from the "
    "lowest-id face for a hit on an edge or a vertex; `point` the place; `tangent` whether the ray "
    "only touches the surface.";

const char* kFootDoc =
    "One end of a `Distance`: a point on an operand.\n\n"
    "`entity` is the most specific entity the point lies on (a `Vertex`, else an `Edge`, else a "
    "`Face`; `None` for a bare point and for a point inside a solid) and `param` is that entity's "
    "parameter there: the curve's `t` on an edge, the face's `(u, v)` on a face, `None` otherwise.";

const char* kDistanceClassDoc =
    "The minimum distance between two operands, from `Model.distance`.\n\n"
    "`distance` is between the operands as point sets, so 0.0 where they meet or one lies inside "
    "the other (`contained`); `a` and `b` are the closest points on each; `unique` is `False` when "
    "the minimum is reached by a whole family of pairs (two parallel plates, a pin coaxial in a "
    "hole) or by several separate pairs, and the pair returned is then the lowest by entity and "
    "parameter, the same on every run.";

const char* kInterferenceClassDoc =
    "How two solids interfere, from `Model.interference`.\n\n"
    "`kind` is \"apart\", \"touching\" or \"overlapping\", and the attributes that do not belong to "
    "the kind are `None`. An apart pair has `distance`, the `Distance` between them (farther than "
    "the model's linear tolerance); a touching pair shares no volume, `contact` is the dimension of "
    "what they share and `at` a point of it; an overlapping pair has `volume`, the volume they share "
    "(what `common` would return, measured without writing the model), and `a_in_b` and `b_in_a`, "
    "true when the first (second) solid lies wholly inside the other; two equal solids are each "
    "inside the other.";

const char* kClashClassDoc =
    "One pair of bodies of an assembly that is not apart, from\n`Model.interference_many`.\n\n"
    "`operands` are the indices (i, j), i < j, of the two bodies in the list given, and "
    "`interference` is how the body at i (as the first) meets the body at j.";

using ops::query::interference::Apart;
using ops::query::interference::ContactDimension;
using ops::query::interference::Overlapping;
using ops::query::interference::Touching;

const char* contact_word(ContactDimension c) {
    switch (c) {
        case ContactDimension::Point: return "point";
        case ContactDimension::Curve: return "curve";
        case ContactDimension::Face: return "face";
    }
    // Reached only by a value that none of the cases names; it gives the function a valid string
    // on every path.
    return "point";
}

// "Interference(apart, distance=7)", "Interference(touching, contact=\"face\", at=(2.0, 0.0, 0.0))"
// or "Interference(overlapping, volume=1, a_in_b=false, b_in_a=false)".
std::string interference_text(const ops::query::interference::Interference& value) {
    // get_if yields null when the variant holds another alternative, so the tests run in turn and
    // at most one matches.
    if (const auto* apart = std::get_if<Apart>(&value))
        return "Interference(apart, distance=" + platform::plain(apart->distance.distance) + ")";
    if (const auto* touching = std::get_if<Touching>(&value))
        return std::string("Interference(touching, contact=\"") + contact_word(touching->contact) +
               "\", at=" + tuple_text(touching->at) + ")";
    // Only the overlapping kind is left here. Were a fourth alternative added to the variant,
    // std::get would throw std::bad_variant_access for it, so a new kind needs its own branch
    // above.
    const Overlapping& o = std::get<Overlapping>(value);
    return "Interference(overlapping, volume=" + platform::plain(o.volume) + ", a_in_b=" + flag_text(o.a_in_b) +
           ", b_in_a=" + flag_text(o.b_in_a) + ")";
}

// The property of one kind: its value from the variant alternative `T`, or None for the others.
template <class T, class Get>
pb::object of_kind(pb::handle self, Get get) {
    // The getter passed in runs only when the alternative is present, so it can read the fields
    // without a check of its own. It also receives the model, which the apart kind needs to build
    // a Distance and the others ignore.
    const PyInterference& i = as_interference(self);
    const auto* alternative = std::get_if<T>(&i.value);
    if (!alternative) return pb::none();
    return get(*alternative, i.model);
}

// A foot's parameter: a float on an edge, a pair on a face, None otherwise.
pb::object param_object(const ops::query::distance::FootParam& param) {
    // The test is on which alternative is held, not on its value, so a parameter of 0.0 still
    // comes out as the float 0.0 and not as None.
    if (const auto* t = std::get_if<double>(&param)) return pb::float_(*t);
    if (const auto* uv = std::get_if<platform::Vec2>(&param)) return pb::make_tuple(uv->x, uv->y);
    return pb::none();
}

pb::object foot_object(const ops::query::distance::Foot& foot, SharedPtr model) {
    // Called for its effect: pb::cast throws for a C++ type that has no registered class, and
    // reading an end of a Distance may be the first use of Foot in the process.
    foot_type();
    return pb::cast(PyFoot{foot, std::move(model)});
}

}  // namespace

// Makes the class on the first call and returns the same one afterwards; the other class functions
// below follow this pattern. The pointer is stored only at the end, so a call made while the class
// is still being built would start over, and pybind11 refuses to register one C++ type twice. The
// getters may call back into this function because their bodies run only later, on instances.
pb::handle frame_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyFrame> cls(class_scope(), "Frame", kFrameDoc, pb::is_final());
    cls.def_property_readonly(
        "origin", [](pb::handle self) { return triple(as_frame(self).frame.origin()); }, "The frame's origin.");
    cls.def_property_readonly(
        "x", [](pb::handle self) { return triple(as_frame(self).frame.x()); }, "The `x` axis, a unit vector.");
    cls.def_property_readonly(
        "y", [](pb::handle self) { return triple(as_frame(self).frame.y()); }, "The `y` axis, a unit vector.");
    cls.def_property_readonly(
        "z", [](pb::handle self) { return triple(as_frame(self).frame.z()); },
        "The `z` axis, a unit vector: `x \u00d7 y`.");
    cls.def("__repr__", [](pb::handle self) {
        const math::Frame& f = as_frame(self).frame;
        return "Frame(origin=" + tuple_text(f.origin()) + ", x=" + tuple_text(f.x()) + ", y=" + tuple_text(f.y()) +
               ", z=" + tuple_text(f.z()) + ")";
    });
    // Passes the function itself, not its result: `type` is still null at this point, so calling
    // frame_type() here would begin a second registration.
    def_equality(cls, &frame_type, same_frame);
    // Comes after the last definition, so the class is complete when it is sealed; new properties
    // and methods belong above this line.
    seal_class(cls);
    // release() gives up the wrapper's reference without dropping it, so the static keeps the
    // class alive for the rest of the process and the borrowed handles returned here stay valid.
    type = cls.release().ptr();
    return type;
}

pb::handle mass_properties_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyMassProperties> cls(class_scope(), "MassProperties", kMassDoc, pb::is_final());
    cls.def_property_readonly(
        "volume", [](pb::handle self) { return as_mass(self).volume; }, "The enclosed volume.");
    cls.def_property_readonly(
        "area", [](pb::handle self) { return as_mass(self).area; }, "The total area of the body's faces.");
    cls.def_property_readonly(
        "centroid", [](pb::handle self) { return triple(as_mass(self).centroid); }, "The centre of mass.");
    cls.def_property_readonly(
        "inertia", [](pb::handle self) { return rows(as_mass(self).columns); },
        "The inertia tensor about the centroid, as three rows.");
    // The method's name is given nowhere but in the first line of this text. The signature
    // followed by a `--` line is the form from which CPython takes a function's text signature, so
    // keep both when editing the description.
    def_method(cls,
               "inertia_about(self, /, point)\n--\n\n"
               "The inertia tensor about `point` instead, by the parallel-axis\ntheorem.\n\n"
               "`point` is a sequence of three numbers.\n\n"
               "Returns three rows of three `float`s, like `inertia`.",
               [](pb::handle self, pb::handle point) {
                   const PyMassProperties& m = as_mass(self);
                   // Converts the Python sequence before any computation; the word passed along is
                   // the argument's name and should match the signature above.
                   const Vec3 p = to_point3(point, "point");
                   // Goes from stored columns to the kernel matrix, to the moved tensor, back to
                   // columns and then to rows, so the result has the same layout as `inertia`. The
                   // stored tensor is left unchanged.
                   return rows(columns_of(kernel_of(m).inertia_about(p)));
               });
    cls.def("__repr__", [](pb::handle self) {
        const PyMassProperties& m = as_mass(self);
        // The tensor is left out of the repr, so two unequal values can print alike.
        return "MassProperties(volume=" + platform::plain(m.volume) + ", area=" + platform::plain(m.area) +
               ", centroid=" + tuple_text(m.centroid) + ")";
    });
    def_equality(cls, &mass_properties_type, same_mass);
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle ray_hit_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyRayHit> cls(class_scope(), "RayHit", kRayHitDoc, pb::is_final());
    cls.def_property_readonly(
        "entity",
        [](pb::handle self) {
            const PyRayHit& h = as_hit(self);
            // The handle is minted anew on each read from the stored model and entity; nothing is
            // cached in the hit.
            return mint(h.model, h.hit.entity);
        },
        "The vertex, edge or face the ray lands on.");
    cls.def_property_readonly(
        "t", [](pb::handle self) { return as_hit(self).hit.t; },
        "The distance along the ray's unit direction; never negative.");
    cls.def_property_readonly(
        "uv", [](pb::handle self) { return pb::make_tuple(as_hit(self).hit.uv.x, as_hit(self).hit.uv.y); },
        "The `(u, v)` of the hit on its face.");
    cls.def_property_readonly(
        "point", [](pb::handle self) { return triple(as_hit(self).hit.point); }, "The place the ray lands.");
    cls.def_property_readonly(
        "normal", [](pb::handle self) { return triple(as_hit(self).hit.normal); }, "The face's outward unit normal.");
    cls.def_property_readonly(
        "tangent", [](pb::handle self) { return as_hit(self).hit.tangent; },
        "`True` when the ray touches the surface without crossing it.");
    cls.def("__repr__", [](pb::handle self) {
        const ops::query::RayHit& h = as_hit(self).hit;
        return "RayHit(t=" + platform::plain(h.t) + ", point=" + tuple_text(h.point) +
               ", tangent=" + flag_text(h.tangent) + ")";
    });
    // No equality is defined here, unlike Frame and MassProperties, which hold only numbers and no
    // model.
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle foot_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyFoot> cls(class_scope(), "Foot", kFootDoc, pb::is_final());
    cls.def_property_readonly(
        "point", [](pb::handle self) { return triple(as_foot(self).foot.point); }, "The point.");
    cls.def_property_readonly(
        "entity",
        [](pb::handle self) -> pb::object {
            const PyFoot& f = as_foot(self);
            // The entity is optional, and this test must come before the dereference below. The
            // lambda names its return type because None and the minted handle have different C++
            // types, from which one could not be deduced.
            if (!f.foot.entity) return pb::none();
            return mint(f.model, *f.foot.entity);
        },
        "The vertex, edge or face the point lies on, or `None`.");
    cls.def_property_readonly(
        "param", [](pb::handle self) { return param_object(as_foot(self).foot.param); },
        "The entity's parameter at the point: a `float` on an edge, a\n`(u, v)` on a face, `None` otherwise.");
    cls.def("__repr__", [](pb::handle self) { return "Foot(point=" + tuple_text(as_foot(self).foot.point) + ")"; });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle distance_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyDistance> cls(class_scope(), "Distance", kDistanceClassDoc, pb::is_final());
    cls.def_property_readonly(
        "distance", [](pb::handle self) { return as_distance(self).distance.distance; },
        "The distance; `0.0` where the operands meet or one holds the other.");
    cls.def_property_readonly(
        "a",
        [](pb::handle self) {
            const PyDistance& d = as_distance(self);
            // Each read copies the foot into a new Foot object, so `d.a is d.a` is false in Python
            // although both show the same point.
            return foot_object(d.distance.a, d.model);
        },
        "The closest point on the first operand.");
    cls.def_property_readonly(
        "b",
        [](pb::handle self) {
            const PyDistance& d = as_distance(self);
            return foot_object(d.distance.b, d.model);
        },
        "The closest point on the second operand.");
    cls.def_property_readonly(
        "unique", [](pb::handle self) { return as_distance(self).distance.unique; },
        "`True` when this pair is the only one at the minimum.");
    cls.def_property_readonly(
        "contained", [](pb::handle self) { return as_distance(self).distance.contained; },
        "`True` when one operand lies in the other's solid.");
    cls.def("__repr__", [](pb::handle self) {
        const ops::query::distance::Distance& d = as_distance(self).distance;
        return "Distance(distance=" + platform::plain(d.distance) + ", unique=" + flag_text(d.unique) +
               ", contained=" + flag_text(d.contained) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle interference_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyInterference> cls(class_scope(), "Interference", kInterferenceClassDoc, pb::is_final());
    cls.def_property_readonly(
        "kind",
        [](pb::handle self) -> const char* {
            // Indexed by the variant's index(), so the words must stand in the order in which
            // Interference lists its alternatives: index 1 gives "touching". Reordering the
            // variant would mislabel kinds without a compile error.
            static constexpr const char* kKinds[] = {"apart", "touching", "overlapping"};
            return kKinds[as_interference(self).value.index()];
        },
        "`\"apart\"`, `\"touching\"` or `\"overlapping\"`.");
    cls.def_property_readonly(
        "distance",
        [](pb::handle self) {
            // Passes the model on, so a chain such as `i.distance.a.entity` reaches mint with the
            // model this interference was made with.
            return of_kind<Apart>(self, [](const Apart& a, const SharedPtr& m) { return distance_object(a.distance, m); });
        },
        "The `Distance` between an apart pair; `None` otherwise.");
    cls.def_property_readonly(
        "contact",
        [](pb::handle self) {
            return of_kind<Touching>(self, [](const Touching& t, const SharedPtr&) -> pb::object {
                return pb::str(contact_word(t.contact));
            });
        },
        "The dimension of a touching pair's contact, `\"point\"`, `\"curve\"` or\n`\"face\"`; `None` otherwise.");
    cls.def_property_readonly(
        "at",
        [](pb::handle self) {
            return of_kind<Touching>(self, [](const Touching& t, const SharedPtr&) -> pb::object { return triple(t.at); });
        },
        "A point of a touching pair's contact; `None` otherwise.");
    cls.def_property_readonly(
        "volume",
        [](pb::handle self) {
            return of_kind<Overlapping>(self,
                                        [](const Overlapping& o, const SharedPtr&) -> pb::object { return pb::float_(o.volume); });
        },
        "The volume an overlapping pair shares; `None` otherwise.");
    cls.def_property_readonly(
        "a_in_b",
        [](pb::handle self) {
            // False and None mean different things here: False is an overlapping pair whose first
            // solid is not wholly inside the second, None is a pair of another kind. Callers in
            // Python need `is None` to tell them apart.
            return of_kind<Overlapping>(self, [](const Overlapping& o, const SharedPtr&) -> pb::object { return pb::bool_(o.a_in_b); });
        },
        "Whether the first solid lies wholly inside the second, for an\noverlapping pair; `None` otherwise.");
    cls.def_property_readonly(
        "b_in_a",
        [](pb::handle self) {
            return of_kind<Overlapping>(self, [](const Overlapping& o, const SharedPtr&) -> pb::object { return pb::bool_(o.b_in_a); });
        },
        "Whether the second solid lies wholly inside the first, for an\noverlapping pair; `None` otherwise.");
    cls.def("__repr__", [](pb::handle self) { return interference_text(as_interference(self).value); });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle clash_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyClash> cls(class_scope(), "Clash", kClashClassDoc, pb::is_final());
    cls.def_property_readonly(
        "operands",
        [](pb::handle self) {
            // Binds references to the two stored indices without copying; make_tuple then turns
            // them into Python ints.
            const auto& [i, j] = as_clash(self).clash.operands;
            return pb::make_tuple(i, j);
        },
        "The indices of the two bodies in the list given, the lower first.");
    cls.def_property_readonly(
        "interference",
        [](pb::handle self) {
            const PyClash& c = as_clash(self);
            return interference_object(c.clash.interference, c.model);
        },
        "How they interfere: `\"touching\"` or `\"overlapping\"`.");
    cls.def("__repr__", [](pb::handle self) {
        const ops::query::interference::Clash& c = as_clash(self).clash;
        // The nested text is added without a label, giving for example "Clash(operands=(0, 2),
        // Interference(overlapping, volume=1, a_in_b=false, b_in_a=false))".
        return "Clash(operands=(" + std::to_string(c.operands[0]) + ", " + std::to_string(c.operands[1]) + "), " +
               interference_text(c.interference) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// Copies the value and moves the model into the wrapper, so the caller's variant may go away after
// the call. The class is made first, since the cast looks it up by C++ type.
pb::object interference_object(const ops::query::interference::Interference& value, SharedPtr model) {
    interference_type();
    return pb::cast(PyInterference{value, std::move(model)});
}

pb::object clash_object(const ops::query::interference::Clash& clash, SharedPtr model) {
    clash_type();
    return pb::cast(PyClash{clash, std::move(model)});
}

// Also reached from the `distance` property of an apart Interference, so the Distance class may
// first be made in the middle of a property read.
pb::object distance_object(const ops::query::distance::Distance& d, SharedPtr model) {
    distance_type();
    return pb::cast(PyDistance{d, std::move(model)});
}

pb::object frame_object(const math::Frame& frame) {
    frame_type();
    return pb::cast(PyFrame{frame});
}

pb::object mass_properties_object(const ops::measure::MassProperties& m) {
    mass_properties_type();
    // The tensor is rearranged into columns once, here. Later reads of `inertia` only regroup the
    // stored numbers, and only inertia_about needs the kernel's form again.
    return pb::cast(PyMassProperties{m.volume, m.area, m.centroid, columns_of(m.inertia)});
}

// The hit is copied whole, so every property except `entity` can be answered without the model.
pb::object ray_hit_object(const ops::query::RayHit& hit, SharedPtr model) {
    ray_hit_type();
    return pb::cast(PyRayHit{hit, std::move(model)});
}

}  // namespace norve::py
