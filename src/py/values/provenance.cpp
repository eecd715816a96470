// py/values/provenance.cpp
#include "py/values/provenance.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "py/core/argument.h"
#include "py/core/class.h"
#include "py/core/error.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/values/role.h"

namespace norve::py {

namespace {

// Presents an operation's kernel record to Python together with the model whose entities it names.
// Stored shapes become handles on the way out, minted from that shared model, and handles passed
// to a query are resolved against the same model on the way in. Queries by entity look up both
// orientations and merge the answers, while a `Role` is looked up once. Lists are built anew on
// each read, and the record inside is only read; `then` makes a new object.
struct PyProvenance {
    SharedPtr shared;
    topo::Provenance record;
};

// Receivers arrive as bare handles, so the class is checked here. Without it a wrong object would
// surface as pybind11's cast error, a RuntimeError, instead of a TypeError.
PyProvenance& as_record(pb::handle self) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(provenance_type().ptr()))
        throw pb::type_error("expected a norve.Provenance");
    return self.cast<PyProvenance&>();
}

// An origin is either an entity or a role. A null `entity()` means the role is there, which is
// what allows `role()` to be dereferenced untested. Only the entity needs the model, to become a
// handle.
pb::object origin_object(const SharedPtr& shared, const topo::Origin& origin) {
    if (const topo::Shape* s = origin.entity()) return mint(shared, *s);
    return role_object(*origin.role());
}

// Keeps the order and any repeats of `shapes`, which matters because split order carries meaning.
// Each slot of the presized list takes over the reference released to it.
pb::list shapes_object(const SharedPtr& shared, std::span<const topo::Shape> shapes) {
    pb::list out(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i)
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), mint(shared, shapes[i]).release().ptr());
    return out;
}

// Every origin with a non-empty list, in origin order, as (origin, outputs) tuples.
pb::list entries(const SharedPtr& shared, const topo::Provenance::Map& map) {
    pb::list out;
    for (const auto& [origin, list] : map) {
        // An origin may be in the map with nothing under it; it is left out, so every tuple a
        // caller sees has at least one output.
        if (list.empty()) continue;
        out.append(pb::make_tuple(origin_object(shared, origin), shapes_object(shared, list)));
    }
    return out;
}

// Applies the same test as `entries`, so the counts in `repr` equal the lengths of the `generated`
// and `modified` lists. It counts origins, not outputs: one face split into three pieces adds 1.
std::size_t non_empty(const topo::Provenance::Map& map) {
    std::size_t n = 0;
    for (const auto& entry : map) n += !entry.second.empty();
    return n;
}

// A handle of the record's model, with its orientation; ForeignHandleError for another model's.
topo::Shape resolve_entity(const PyProvenance& p, pb::handle object, const char* param) {
    // Two separate refusals: an object that is no handle fails here under the parameter's name,
    // and a handle that this record's model cannot resolve fails below with the error
    // `resolve_shape` returns.
    const AnyHandle h = AnyHandle::from(object, param);
    auto shape = h.resolve_shape(*p.shared);
    if (!shape) raise(shape.error());
    return *shape;
}

// A `Role`, or a handle as `resolve_entity` takes it.
topo::Origin resolve_origin(const PyProvenance& p, pb::handle object, const char* param) {
    // Roles are tried first because they belong to no model and need no resolving.
    if (const topo::Role* r = role_of(object)) return *r;
    // Tested here only for the message: `resolve_entity` would also refuse the object, but without
    // saying that a `Role` is accepted too.
    if (!AnyHandle::try_from(object))
        raise_argument_type(param, "expected a Role or a Body, Shell, Face, Edge or Vertex, not " +
                                       type_name(object));
    return resolve_entity(p, object, param);
}

// A query by handle asks about the entity, in whichever orientation the record holds it: a handle's
// `reversed` is only how a walk reached it, not part of what it names (handles compare without
// it), so the answers agree with membership of the record's lists.
std::array<topo::Shape, 2> either_way(topo::Shape s) {
    // Keeps the id and drops the orientation of `s`, so a handle and its reversed twin give the
    // same pair. Forward comes first, and `outputs_of` relies on that for the order of its result.
    return {topo::Shape(s.id, topo::Orientation::Forward), topo::Shape(s.id, topo::Orientation::Reversed)};
}

// The outputs `origin` generated or was modified into (`list_of` picks the map), for an entity in
// either orientation: the forward origin's list, then what the reversed one adds.
template <class ListOf>
pb::list outputs_of(const PyProvenance& p, const topo::Origin& origin, ListOf list_of) {
    const topo::Shape* entity = origin.entity();
    // A role has no orientation, so one lookup is enough and its list is passed on unchanged.
    if (!entity) return shapes_object(p.shared, list_of(origin));
    std::vector<topo::Shape> out;
    // The forward list is kept whole and in split order, apart from repeats, and the reversed one
    // only appends what is new. With [a, b] under forward and [b, c] under reversed the result is
    // [a, b, c]. Sorting instead would lose the split order that callers index by.
    for (const topo::Shape& s : either_way(*entity))
        for (const topo::Shape& output : list_of(topo::Origin(s)))
            if (std::find(out.begin(), out.end(), output) == out.end()) out.push_back(output);
    return shapes_object(p.shared, out);
}

// Collects the origins of both orientations into one list. The same pair can be found under each,
// so the halves are sorted together and repeats removed.
std::vector<std::pair<topo::Relation, topo::Origin>> origins_of(const topo::Provenance& record, topo::Shape output) {
    std::vector<std::pair<topo::Relation, topo::Origin>> out;
    for (const topo::Shape& s : either_way(output)) {
        auto found = record.origins(s);
        out.insert(out.end(), found.begin(), found.end());
    }
    // Each half is ascending by origin, Generated before Modified; so is the whole, each pair once.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second < b.second;
        return a.first < b.first;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

const char* kProvenanceDoc =
    "The record an operation returns: for every origin, the entities it\n"
    "generated and the pieces it modified, and the inputs that have no image\n"
    "in the result.\n\n"
    "An origin is an entity of an input body, seen as a handle, or a `Role` for an operation "
    "that makes a body from nothing. The outputs of one origin are in the kernel's split order, "
    "and that order is a contract: piece k of a split face means the same piece after an edit "
    "that keeps which entities bound which piece. An entity an operation leaves alone is in no "
    "list.\n\n"
    "    >>> body, record = model.primitive_box((0, 0, 0), (1, 2, 3))\n"
    "    >>> [top] = record.generated_from(Role(\"box\", \"Face\", \"Z\", \"Max\"))\n"
    "    >>> record.origins(top)\n"
    "    [('generated', Role(box:Face(Z, Max)))]";

// What the record holds: `generated`, `modified` and `deleted`.
void def_record_lists(pb::class_<PyProvenance>& cls) {
    cls.def_property_readonly(
        "generated",
        [](pb::handle self) {
            const PyProvenance& p = as_record(self);
            return entries(p.shared, p.record.generated());
        },
        "What was generated: a list of `(origin, outputs)`, origins in the\n"
        "kernel's order (entities before roles) and each origin's outputs in\n"
        "split order.");
    cls.def_property_readonly(
        "modified",
        [](pb::handle self) {
            const PyProvenance& p = as_record(self);
            return entries(p.shared, p.record.modified());
        },
        "What was modified: a list of `(origin, pieces)`, in the same orders.");
    cls.def_property_readonly(
        "deleted",
        [](pb::handle self) {
            const PyProvenance& p = as_record(self);
            pb::list out;
            // Handles are minted in the order the record holds its deleted shapes, each in the
            // orientation stored there.
            for (const topo::Shape& s : p.record.deleted()) out.append(mint(p.shared, s));
            return out;
        },
        "The inputs with no image in the result, ascending.");
}

// What the record says of one entity or role, and `then`.
void def_record_queries(pb::class_<PyProvenance>& cls) {
    def_method(cls,
        "generated_from(self, /, origin)\n--\n\n"
        "The outputs generated from `origin` (a handle or a `Role`), in split\n"
        "order; empty when there are none.\n\n"
        "A handle names its entity whichever way it was reached: its `reversed` does not count, as "
        "it does not in handle equality. A handle of another model raises `ForeignHandleError`.\n\n"
        "Returns a list of handles.",
        [](pb::handle self, pb::handle origin) {
            const PyProvenance& p = as_record(self);
            // The argument is resolved before the record is searched, so a handle the model cannot
            // resolve raises instead of giving an empty list. The lambda captures `p` by
            // reference, which is fine because `outputs_of` uses it only during this call.
            return outputs_of(p, resolve_origin(p, origin, "origin"),
                              [&](const topo::Origin& o) { return p.record.generated_from(o); });
        });
    def_method(cls,
        "modified_from(self, /, origin)\n--\n\n"
        "The pieces of `origin` (a handle or a `Role`), in split order.\n\n"
        "Empty when there are none; a handle's `reversed` does not count; a handle of another model "
        "raises `ForeignHandleError`.\n\n"
        "Returns a list of handles.",
        [](pb::handle self, pb::handle origin) {
            const PyProvenance& p = as_record(self);
            return outputs_of(p, resolve_origin(p, origin, "origin"),
                              [&](const topo::Origin& o) { return p.record.modified_from(o); });
        });
    def_method(cls,
        "is_deleted(self, /, entity)\n--\n\n"
        "Whether `entity` was deleted: it has no image in the result.\n\n"
        "The handle's `reversed` does not count, so the answer is that of `entity in "
        "record.deleted`.\n\n"
        "Returns a `bool`.",
        [](pb::handle self, pb::handle entity) {
            const PyProvenance& p = as_record(self);
            const auto [forward, reversed] = either_way(resolve_entity(p, entity, "entity"));
            // The record may hold the entity in one orientation only, so a match on either counts.
            return p.record.is_deleted(forward) || p.record.is_deleted(reversed);
        });
    def_method(cls,
        "origins(self, /, output)\n--\n\n"
        "Every `(relation, origin)` that `output` came from, ascending by\n"
        "origin.\n\n"
        "`relation` is `\"generated\"` or `\"modified\"`. The handle's `reversed` does not count: "
        "a face a walk reached reversed has the origins of that face.\n\n"
        "Returns a list of `(relation, origin)` tuples.",
        [](pb::handle self, pb::handle output) {
            const PyProvenance& p = as_record(self);
            pb::list out;
            // `output` must be a handle: unlike `generated_from`, this goes through
            // `resolve_entity`, which takes no `Role`.
            for (const auto& [relation, origin] : origins_of(p.record, resolve_entity(p, output, "output")))
                out.append(pb::make_tuple(std::string(topo::text(relation)), origin_object(p.shared, origin)));
            return out;
        });
    def_method(cls,
        "then(self, /, next)\n--\n\n"
        "This record followed by `next`, reported against this record's\n"
        "inputs: a chain of operations reads as one.\n\n"
        "Records of different models raise `ForeignHandleError`.\n\n"
        "Returns a `Provenance`.",
        [](pb::handle self, pb::handle next) {
            const PyProvenance& p = as_record(self);
            const PyProvenance& n = as_record(to_instance(next, provenance_type(), "next"));
            // Must precede the composition, because the entities in a record mean something only
            // in that record's own model. The serial is what identifies the model; the error
            // carries that of `next` first and this record's second.
            if (n.shared->serial != p.shared->serial) raise(BindError(ForeignRecord{n.shared->serial, p.shared->serial}));
            // Both records are read through const references and stay as they were; the result is
            // a new object on the same model.
            return provenance_object(p.shared, p.record.then(n.record));
        });
}

// Equality, truth, `str` and `repr`.
void def_record_protocol(pb::class_<PyProvenance>& cls) {
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        const PyProvenance& a = as_record(self);
        const PyProvenance& b = as_record(other);
        // The serials are compared as well, since two models can hold records with matching
        // contents that name different entities.
        return pb::bool_(a.shared->serial == b.shared->serial && a.record == b.record);
    });
    // Truthy as soon as one of the three parts has an entry, so the record of an operation that
    // changed nothing is false.
    cls.def("__bool__", [](pb::handle self) {
        const topo::Provenance& r = as_record(self).record;
        return !r.generated().empty() || !r.modified().empty() || !r.deleted().empty();
    });
    cls.def("__str__", [](pb::handle self) { return as_record(self).record.text(); });
    cls.def("__repr__", [](pb::handle self) {
        const PyProvenance& p = as_record(self);
        // `generated` and `modified` count origins that have outputs, while `deleted` counts the
        // entities themselves.
        return "Provenance(model=" + std::to_string(p.shared->serial) +
               ", generated=" + std::to_string(non_empty(p.record.generated())) +
               ", modified=" + std::to_string(non_empty(p.record.modified())) +
               ", deleted=" + std::to_string(p.record.deleted().size()) + ")";
    });
}

}  // namespace

// Built on first call, then served from the static, which owns the class. The three helpers all
// add to the same `cls` and must run before `seal_class`; their bindings call back into this
// function, but only once a method is used.
pb::handle provenance_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyProvenance> cls(class_scope(), "Provenance", kProvenanceDoc, pb::is_final());
    def_record_lists(cls);
    def_record_queries(cls);
    def_record_protocol(cls);
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::object provenance_object(SharedPtr shared, topo::Provenance record) {
    // Registers the class if no one has asked for it yet; `pb::cast` on the next line needs that.
    provenance_type();
    return pb::cast(PyProvenance{std::move(shared), std::move(record)});
}

// Takes `made` by value so that the record can be moved out of it. The body handle and the record
// use the same `shared`, so the handle can be passed straight to the record's queries.
pb::object made_object(const SharedPtr& shared, ops::Made made) {
    pb::object body = mint(shared, topo::Shape(made.body));
    pb::object record = provenance_object(shared, std::move(made.provenance));
    return pb::make_tuple(std::move(body), std::move(record));
}

// Returns a reference into the Python object, not a copy, so `object` must outlive its use. The
// same holds for `provenance_model`.
const topo::Provenance& provenance_record(pb::handle object) { return as_record(object).record; }

const SharedPtr& provenance_model(pb::handle object) { return as_record(object).shared; }

}  // namespace norve::py
