// py/values/imported.cpp: a body import's record as Python sees it. The object holds its own copy of
// the kernel record and never locks the reading model.
#include "py/values/imported.h"

#include <string>
#include <utility>
#include <vector>

#include "py/core/class.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/values/provenance.h"

namespace norve::py {

namespace {

// Wraps an import record, together with the model it was read into, as a final Python class.
// imported_object makes sure the class exists and moves both into a new instance; the getters and
// methods reach them again through as_imported. The body goes out as a handle minted on the stored
// model, while entities outside the body can go out as texts alone. foreign() draws that line, and
// translated() builds a provenance just when it comes back empty.
struct PyImported {
    io::body::Imported imported;
    SharedPtr model;
};

// Comparing the exact type is enough because the class is final and can have no subclass. The
// value check must follow the type check and precede the cast, which needs a constructed record to
// refer to. The result points into the Python object, so it is good only while self is alive.
const PyImported& as_imported(pb::handle self) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(imported_type().ptr()))
        throw pb::type_error("expected a norve.Imported");
    if (!holds_value(self)) raise_uninitialised(self);
    return self.cast<const PyImported&>();
}

// "+f3, -e7g1": the shapes' texts joined.
std::string joined(const std::vector<topo::Shape>& shapes) {
    std::string out;
    for (const topo::Shape& s : shapes) {
        if (!out.empty()) out += ", ";
        out += s.text();
    }
    return out;
}

const char* const kImportedDoc =
    "A body imported from body bytes, and the way back to its record.\n\n"
    "`body` is the imported body in the reading model and `version` the format version the data "
    "carried. The record the writer stored names the writer's entities: `translated()` gives it "
    "in this model's handles, and `foreign()` lists what it names outside the body.";

// No name is passed to def_method beside this text, so its signature line is the one place here
// that spells the method's name.
const char* const kForeignDoc =
    "foreign(self, /)\n--\n\n"
    "The entities the written record names that are not the body's (a\nboolean's inputs, the "
    "faces it deleted), as the writer's ids in\ntext form: they have no entity in this model.\n\n"
    "Each text is the orientation sign, the kind letter and the index, with `g` and the "
    "generation when that is not 0 (such as +f12), in ascending order.\n\n"
    "Returns a list of `str`.";

const char* const kTranslatedDoc =
    "translated(self, /)\n--\n\n"
    "The record the writer held, in this model's handles.\n\n"
    "Raises `ValueError` when the record names entities that are not the body's (`foreign()` "
    "lists them), since those have no handle in this model.\n\n"
    "Returns a new `Provenance`.";

}  // namespace

pb::handle imported_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyImported> cls(class_scope(), "Imported", kImportedDoc, pb::is_final());
    cls.def_property_readonly(
        "body",
        [](pb::handle self) {
            const PyImported& p = as_imported(self);
            return mint(p.model, topo::Shape(p.imported.body));
        },
        "The body, now in the reading model.");
    cls.def_property_readonly(
        "version", [](pb::handle self) { return as_imported(self).imported.version; },
        "The version the data carried, before any migration.");
    def_method(cls, kForeignDoc, [](pb::handle self) {
        const std::vector<topo::Shape> foreign = as_imported(self).imported.foreign();
        pb::list out(foreign.size());
        // PyList_SET_ITEM takes over the reference, hence release(). Each slot starts out null and
        // has to be filled before the list reaches Python.
        for (std::size_t i = 0; i < foreign.size(); ++i)
            PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), pb::str(foreign[i].text()).release().ptr());
        return out;
    });
    def_method(cls, kTranslatedDoc, [](pb::handle self) {
        const PyImported& p = as_imported(self);
        const std::vector<topo::Shape> foreign = p.imported.foreign();
        // With +f3 and -e7 outside the body, the message reads "the record names 2 entities
        // outside the body (+f3, -e7), ...".
        if (!foreign.empty())
            throw pb::value_error("the record names " + std::to_string(foreign.size()) + " entities outside the body (" +
                                  joined(foreign) + "), which have no handle in this model");
        return provenance_object(p.model, p.imported.translated(topo::IdMap{}));
    });
    cls.def("__repr__", [](pb::handle self) {
        return "Imported(version=" + std::to_string(as_imported(self).imported.version) + ")";
    });
    seal_class(cls);
    // Set last, so the cached pointer never names a class that is not yet sealed. release() leaves
    // the static owning one reference, which keeps the class alive for borrowers.
    type = cls.release().ptr();
    return type;
}

pb::object imported_object(io::body::Imported imported, SharedPtr model) {
    // pybind11 can cast a PyImported only once its class is registered, so this call has to come
    // first.
    imported_type();
    return pb::cast(PyImported{std::move(imported), std::move(model)});
}

}  // namespace norve::py
