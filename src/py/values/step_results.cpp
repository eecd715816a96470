// py/values/step_results.cpp: a STEP read's result as Python sees it. Every member builds new Python
// objects from the object's own copy of the kernel data; the model is only shared, for the
// handles and records handed out.
#include "py/values/step_results.h"

#include <cstddef>
#include <string>
#include <utility>

#include "py/core/class.h"
#include "py/core/handle.h"
#include "py/values/provenance.h"
#include "py/values/query.h"

namespace norve::py {

namespace {

using io::step::reader::Read;
using io::step::reader::ReadSolid;
using io::step::reader::Refusal;
using io::step::reader::products::Occurrence;

// Wraps the result of a STEP read in four Python classes that open into one another.
// `step_read_object` makes the top `StepRead`; its members yield `StepSolid` and `Occurrence`
// objects, and those yield `Refusal` objects where the reader gave up. Each wrapper owns a copy of
// its kernel value, so a child stays valid after its parent is gone. An outcome or placement holds
// either a value or an error, and the paired properties test it before touching either side. Each
// class is made on first use and has to exist before a value is cast to it.
struct PyRefusal {
    Refusal refusal;
};

// Carries the model beside the solid because `body` and `provenance` hand out objects that refer
// to it.
struct PyStepSolid {
    ReadSolid solid;
    SharedPtr model;
};

// Needs no model: an occurrence refers to its solids by index and hands out no entity handles.
struct PyOccurrence {
    Occurrence occurrence;
};

// The source of the model pointer that is shared with each `StepSolid` and each coloured face's
// handle.
struct PyStepRead {
    Read read;
    SharedPtr model;
};

const PyRefusal& as_refusal(pb::handle self) { return instance_value<PyRefusal>(self, refusal_type(), "Refusal"); }
const PyStepSolid& as_solid(pb::handle self) {
    return instance_value<PyStepSolid>(self, step_solid_type(), "StepSolid");
}
const PyOccurrence& as_occurrence(pb::handle self) {
    return instance_value<PyOccurrence>(self, occurrence_type(), "Occurrence");
}
const PyStepRead& as_read(pb::handle self) { return instance_value<PyStepRead>(self, step_read_type(), "StepRead"); }

// Makes sure the class is registered, then moves the refusal into a new Python object. Callers
// passing an `error()` reference give it a copy, so the solid or occurrence keeps its own.
pb::object refusal_object(Refusal refusal) {
    refusal_type();
    return pb::cast(PyRefusal{std::move(refusal)});
}

// Takes the occurrence by value, so the new object owns its data and does not point into the
// parent's list of children.
pb::object occurrence_object(Occurrence occurrence) {
    occurrence_type();
    return pb::cast(PyOccurrence{std::move(occurrence)});
}

// A new list of `make(item)` for each item, in order.
template <class Items, class Make>
pb::list list_of(const Items& items, Make make) {
    // The list starts with empty slots, and `PyList_SET_ITEM` stores without releasing an old
    // value or adding a reference. That is why each result is released into its slot and each slot
    // is written once.
    pb::list out(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), make(items[i]).release().ptr());
    return out;
}

// Typed as the base `pb::object` so that it can share a conditional with a float, an int, a tuple
// or a list: the derived type then converts to the base.
pb::object none() { return pb::none(); }

// The rows of the rotation matrix of the quaternion as stored (not normalised again) beside the
// translation, and the row 0 0 0 1.
pb::list matrix(const math::Isometry& motion) {
    const platform::Quat q = motion.rotation();
    // The quaternion's `i`, `j`, `k` are the vector part and `w` the scalar part.
    const double x = q.i, y = q.j, z = q.k, w = q.w;
    const platform::Vec3 t = motion.translation();
    // For a quarter turn about z, `w` and `z` are both the square root of 1/2: row 0 starts 0, -1,
    // 0 and row 1 starts 1, 0, 0, so the x axis goes to y. Each rotation entry is a sum of
    // products of two components, so a quaternion of length n would scale the 3 by 3 block by n
    // squared.
    const double rows[4][4] = {
        {w * w + x * x - y * y - z * z, 2 * x * y - 2 * z * w, 2 * x * z + 2 * y * w, t.x},
        {2 * x * y + 2 * z * w, w * w - x * x + y * y - z * z, 2 * y * z - 2 * x * w, t.y},
        {2 * x * z - 2 * y * w, 2 * x * w + 2 * y * z, w * w - x * x - y * y + z * z, t.z},
        {0.0, 0.0, 0.0, 1.0},
    };
    pb::list out(4);
    for (std::size_t r = 0; r < 4; ++r) {
        pb::list row(4);
        for (std::size_t c = 0; c < 4; ++c)
            PyList_SET_ITEM(row.ptr(), static_cast<Py_ssize_t>(c), pb::float_(rows[r][c]).release().ptr());
        // The finished row's reference passes to the outer list, so the four rows are separate
        // lists that Python code may change without affecting the occurrence.
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(r), row.release().ptr());
    }
    return out;
}

const char* const kRefusalDoc =
    "Why a solid of a STEP file, or a placement in it, was not read, naming\n"
    "the file entity where the reader stopped.\n\n"
    "`kind` is the refusal's category, `entity` the file instance's `#id` and `message` the "
    "kernel's own text. Refusals compare by value.";

const char* const kStepSolidDoc =
    "One solid of a STEP file, read or refused.\n\n"
    "Exactly one of `body` and `refusal` is set. `provenance` names, for every shell, face, edge "
    "and vertex of the body, the file entity it was read from. `uncertainty` is the file "
    "context's claim in the unit of the read, never an entity's tolerance.";

const char* const kOccurrenceDoc =
    "One place a product stands in a file's assemblies.\n\n"
    "`placement` is the 4\u00d74 row-major matrix putting the occurrence in its parent, in the unit "
    "of the read, the identity at a root, or `None` when the reader refuses the file's "
    "transformation.";

const char* const kStepReadDoc =
    "What reading a STEP file returned: one `StepSolid` per solid of the file\n"
    "(at every placement an assembly puts it), the product structure beside\n"
    "them, and the faces the file colours apart from their solids.";

}  // namespace

pb::handle refusal_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyRefusal> cls(class_scope(), "Refusal", kRefusalDoc, pb::is_final());
    cls.def_property_readonly(
        "kind", [](pb::handle self) { return std::string(io::step::reader::name(as_refusal(self).refusal.kind())); },
        "The category of the refusal, as the kernel names it.");
    cls.def_property_readonly(
        "entity", [](pb::handle self) { return as_refusal(self).refusal.entity(); },
        "The `#id` of the file instance where the reader stopped.");
    cls.def_property_readonly(
        "message", [](pb::handle self) { return as_refusal(self).refusal.message(); }, "The kernel's text for it.");
    cls.def("__str__", [](pb::handle self) { return as_refusal(self).refusal.message(); });
    cls.def("__repr__", [](pb::handle self) {
        const Refusal& r = as_refusal(self).refusal;
        return "Refusal(" + quoted(io::step::reader::name(r.kind())) + ", entity=" + std::to_string(r.entity()) + ")";
    });
    // Compares the kernel refusals themselves, so two `Refusal` objects made by separate reads of
    // a property are equal although they are not the same object.
    def_equality(cls, &refusal_type, [](const PyRefusal& a, const PyRefusal& b) { return a.refusal == b.refusal; });
    seal_class(cls);
    // Stored once the setup has succeeded, and the reference is kept for good, since the function
    // hands out borrowed handles. The other three class functions here do the same.
    type = cls.release().ptr();
    return type;
}

pb::handle step_solid_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyStepSolid> cls(class_scope(), "StepSolid", kStepSolidDoc, pb::is_final());
    cls.def_property_readonly(
        "ok", [](pb::handle self) { return as_solid(self).solid.outcome.has_value(); }, "Whether the solid was read.");
    cls.def_property_readonly(
        "body",
        [](pb::handle self) {
            const PyStepSolid& s = as_solid(self);
            // `outcome->body` exists only on success, so the test must come first. Each access
            // mints a new handle of the shared model.
            return s.solid.outcome ? mint(s.model, topo::Shape(s.solid.outcome->body)) : none();
        },
        "The body read, a solid that passes the checker, or `None` when the\nsolid was refused.");
    cls.def_property_readonly(
        "provenance",
        [](pb::handle self) {
            const PyStepSolid& s = as_solid(self);
            return s.solid.outcome ? provenance_object(s.model, s.solid.outcome->provenance) : none();
        },
        "The record of the body, or `None` when the solid was refused.");
    cls.def_property_readonly(
        "refusal",
        [](pb::handle self) {
            const PyStepSolid& s = as_solid(self);
            // The reverse of the test in `body`: `error()` may be read only when there is no
            // value. Keeping the two opposite is what makes exactly one of them `None`.
            return s.solid.outcome ? none() : refusal_object(s.solid.outcome.error());
        },
        "Why there is no body, or `None` when there is one.");
    cls.def_property_readonly(
        "file_id", [](pb::handle self) { return as_solid(self).solid.file_id; },
        "The `#id` of the solid's instance in the file.");
    cls.def_property_readonly(
        "instance", [](pb::handle self) { return as_solid(self).solid.instance; },
        "Which placement of it: an assembly that places one solid several\ntimes reads one body per placement, "
        "numbered from 0.");
    cls.def_property_readonly(
        "uncertainty",
        [](pb::handle self) -> pb::object {
            const std::optional<double>& u = as_solid(self).solid.uncertainty;
            // Tests whether a value is present, not the number itself, so a claimed uncertainty of
            // 0.0 is returned as 0.0 and not as `None`.
            return u ? pb::float_(*u) : none();
        },
        "The length uncertainty the file's context claims, or `None`.");
    cls.def("__repr__", [](pb::handle self) {
        const ReadSolid& s = as_solid(self).solid;
        const std::string head = "StepSolid(#" + std::to_string(s.file_id) + ", ";
        // Gives, for file entity 42, "StepSolid(#42, read)" on success, or the same head with
        // "refused: " and the name of the refusal's kind.
        return s.outcome ? head + "read)"
                         : head + "refused: " + std::string(io::step::reader::name(s.outcome.error().kind())) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle occurrence_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyOccurrence> cls(class_scope(), "Occurrence", kOccurrenceDoc, pb::is_final());
    cls.def_property_readonly(
        "name", [](pb::handle self) { return as_occurrence(self).occurrence.name; }, "The product's name.");
    cls.def_property_readonly(
        "product",
        [](pb::handle self) -> pb::object {
            const std::optional<std::uint64_t>& p = as_occurrence(self).occurrence.product;
            return p ? pb::int_(*p) : none();
        },
        "The `#id` of the `PRODUCT_DEFINITION`, or `None` for a\nrepresentation attached to no product.");
    cls.def_property_readonly(
        "placement",
        [](pb::handle self) -> pb::object {
            const auto& p = as_occurrence(self).occurrence.placement;
            // The matrix is built afresh on each access from the stored rotation and translation.
            // A refused placement gives `None` here and its reason in `placement_refusal`.
            return p ? matrix(*p) : none();
        },
        "The placement in the parent as four rows of four numbers, or `None`.");
    cls.def_property_readonly(
        "placement_refusal",
        [](pb::handle self) {
            const auto& p = as_occurrence(self).occurrence.placement;
            return p ? none() : refusal_object(p.error());
        },
        "Why there is no placement, or `None`.");
    cls.def_property_readonly(
        "colour",
        [](pb::handle self) -> pb::object {
            const auto& c = as_occurrence(self).occurrence.colour;
            // The three components are passed on as stored, without scaling or clamping.
            return c ? pb::make_tuple(c->red, c->green, c->blue) : none();
        },
        "The colour of the occurrence's solids, `(r, g, b)` in `0..=1`, if\nthe file gives one.");
    cls.def_property_readonly(
        "solids",
        [](pb::handle self) {
            // Plain positions, not objects: an occurrence cannot reach the solids itself, so the
            // caller looks them up in the `StepRead` it came from.
            return list_of(as_occurrence(self).occurrence.solids, [](std::size_t i) { return pb::int_(i); });
        },
        "The solids this occurrence holds itself, as indices of\n`StepRead.solids`.");
    cls.def_property_readonly(
        "children",
        [](pb::handle self) {
            return list_of(as_occurrence(self).occurrence.children,
                           [](const Occurrence& child) { return occurrence_object(child); });
        },
        "The occurrences placed in this one.");
    cls.def("__repr__", [](pb::handle self) {
        const Occurrence& o = as_occurrence(self).occurrence;
        // Counts the solids and children held directly, not those further down the tree.
        return "Occurrence(" + quoted(o.name) + ", solids=" + std::to_string(o.solids.size()) +
               ", children=" + std::to_string(o.children.size()) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::handle step_read_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyStepRead> cls(class_scope(), "StepRead", kStepReadDoc, pb::is_final());
    cls.def_property_readonly(
        "solids",
        [](pb::handle self) {
            const PyStepRead& r = as_read(self);
            // The cast in the next statement is made here and not through a helper such as
            // `occurrence_object`, so the class has to be registered by hand first.
            step_solid_type();
            // Each `StepSolid` gets a copy of its solid and a share of the model, so it can
            // outlive this `StepRead`. The order of the kernel's list is kept, which the indices
            // in `Occurrence.solids` depend on.
            return list_of(r.read.solids, [&](const ReadSolid& s) { return pb::cast(PyStepSolid{s, r.model}); });
        },
        "Every solid of the file, ascending by file entity then placement.");
    cls.def_property_readonly(
        "products",
        [](pb::handle self) {
            return list_of(as_read(self).read.products.roots,
                           [](const Occurrence& root) { return occurrence_object(root); });
        },
        "The file's assemblies: each root assembly and each lone part.");
    cls.def_property_readonly(
        "face_colours",
        [](pb::handle self) {
            const PyStepRead& r = as_read(self);
            return list_of(r.read.products.face_colours, [&](const io::step::reader::colours::FaceColour& f) {
                // The handle needs an oriented face, and the orientation is set to `Forward` for
                // each one, so it says nothing about the sense in which the solid uses the face.
                const topo::Face face{f.face, topo::Orientation::Forward};
                return pb::make_tuple(f.solid, mint(r.model, topo::Shape(face)),
                                      pb::make_tuple(f.colour.red, f.colour.green, f.colour.blue));
            });
        },
        "The faces the file colours apart from their solids:\n`(solid index, face, (r, g, b))`.");
    cls.def("__repr__", [](pb::handle self) {
        const std::vector<ReadSolid>& solids = as_read(self).read.solids;
        // Counts the solids with an outcome; the rest are the refused ones. Three solids with one
        // refusal print as "StepRead(solids=3, read=2, refused=1)".
        std::size_t read = 0;
        for (const ReadSolid& s : solids) read += s.outcome ? 1 : 0;
        return "StepRead(solids=" + std::to_string(solids.size()) + ", read=" + std::to_string(read) +
               ", refused=" + std::to_string(solids.size() - read) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::object step_read_object(Read read, SharedPtr model) {
    step_read_type();
    // Moves both arguments, so the kernel's result is not copied on its way into the Python
    // object; copies are made later, when members are read.
    return pb::cast(PyStepRead{std::move(read), std::move(model)});
}

}  // namespace norve::py
