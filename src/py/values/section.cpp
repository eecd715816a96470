// py/values/section.cpp
#include "py/values/section.h"

#include <string>
#include <utility>

#include "platform/number_text.h"
#include "py/core/class.h"
#include "py/core/handle.h"
#include "py/values/provenance.h"

namespace norve::py {

namespace {

// Pairs a kernel section with its model so Python can read the cut's sheet, measures and
// provenance. `section_object` takes both in and wraps them; the properties go through
// `as_section` to reach the stored value and build a fresh Python object on each access. The model
// is held because the sheet handle and the provenance record are made against it.
struct PySection {
    ops::boolean::Section section;
    SharedPtr model;
};

// Passes the class along with the object, so the shared helper can report a wrong `self` under the
// name "Section".
const PySection& as_section(pb::handle self) { return instance_value<PySection>(self, section_type(), "Section"); }

const char* kSectionClassDoc =
    "What a plane cuts out of a solid, from `Model.section`.\n\n"
    "`sheet` is a body of planar faces lying on the plane, one per connected region of the "
    "section, with its holes as inner loops; `area` and `centroid` are the faces' total area and "
    "area centroid; `provenance` names, for every section edge, the body faces it lies on and, for "
    "every vertex, the body vertex or edges; the solid is unchanged.";

}  // namespace

pb::handle section_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PySection> cls(class_scope(), "Section", kSectionClassDoc, pb::is_final());
    cls.def_property_readonly(
        "sheet",
        [](pb::handle self) {
            const PySection& s = as_section(self);
            // Each read mints a new handle, so two reads of `sheet` are separate Python objects
            // for the same body.
            return mint(s.model, topo::Shape(s.section.sheet));
        },
        "The sheet body of the section's faces.");
    cls.def_property_readonly(
        "area", [](pb::handle self) { return as_section(self).section.area; }, "The total area of the sheet's faces.");
    cls.def_property_readonly(
        "centroid",
        [](pb::handle self) {
            const platform::Vec3 c = as_section(self).section.centroid;
            return pb::make_tuple(c.x, c.y, c.z);
        },
        "The area centroid of the sheet's faces, on the plane.");
    cls.def_property_readonly(
        "provenance",
        [](pb::handle self) {
            const PySection& s = as_section(self);
            return provenance_object(s.model, s.section.provenance);
        },
        "Where the sheet's entities lie on the solid.");
    cls.def("__repr__",
            [](pb::handle self) { return "Section(area=" + platform::plain(as_section(self).section.area) + ")"; });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::object section_object(ops::boolean::Section section, SharedPtr model) {
    // Registers the class before the cast below, which cannot wrap a `PySection` of an
    // unregistered type.
    section_type();
    return pb::cast(PySection{std::move(section), std::move(model)});
}

}  // namespace norve::py
