// py/core/handle.cpp
#include "py/core/handle.h"

#include <array>
#include <string>

#include "platform/siphash.h"
#include "py/core/argument.h"
#include "py/core/class.h"

namespace norve::py {

namespace {

// One C++ type per Python class, as pybind11 needs.
template <HandleKind K>
struct PyHandle : HandleData {};

struct KindInfo {
    const char* name;
    const char* doc;
};

constexpr const char* kIdentity =
    "\n\nHandles are frozen and hashable. Two handles are equal when they name the same slot and "
    "generation of the same model; `reversed` is how the entity was reached and is not part of "
    "the identity.";

// Indexed by the numeric value of HandleKind, so the rows must stay in enum order: Face is 2 and
// reads the third row.
const std::array<KindInfo, 5> kKinds = {{
    {"Body", "A body of a model."},
    {"Shell", "A shell of a model."},
    {"Face", "A face of a model."},
    {"Edge", "An edge of a model."},
    {"Vertex", "A vertex of a model."},
}};

// Indexed like kKinds. A slot is null until make_type fills it, which is how handle_type knows
// that the class still has to be made.
std::array<PyObject*, 5> g_types = {};

template <HandleKind K>
const HandleData& data_of(pb::handle self) {
    // The members take self as a bare pb::handle, so pybind11 does not check its class for them.
    // An exact comparison is enough because the classes are final.
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(g_types[static_cast<int>(K)]))
        throw pb::type_error(std::string("expected a norve.") + kKinds[static_cast<int>(K)].name);
    return self.cast<PyHandle<K>&>();
}

template <HandleKind K>
PyObject* make_type() {
    const KindInfo& info = kKinds[static_cast<int>(K)];
    static const std::string doc = std::string(info.doc) + kIdentity;
    pb::class_<PyHandle<K>> cls(class_scope(), info.name, doc.c_str(), pb::is_final());
    g_types[static_cast<int>(K)] = cls.ptr();
    cls.def_property_readonly(
        "index", [](pb::handle self) { return data_of<K>(self).index; },
        "The slot of the entity in its model's arena.");
    cls.def_property_readonly(
        "generation", [](pb::handle self) { return data_of<K>(self).generation; },
        "The slot's generation when this handle was minted.");
    cls.def_property_readonly(
        "reversed", [](pb::handle self) { return data_of<K>(self).reversed; },
        "Whether the entity was reached against its own orientation.");
    cls.def_property_readonly(
        "model", [](pb::handle self) { return model_object(data_of<K>(self).shared); },
        "The model this handle belongs to.");
    // `reversed` is left out, so handles to one entity reached in opposite directions print alike,
    // for example Face(model=7, index=3, generation=1).
    cls.def("__repr__", [](pb::handle self) {
        const HandleData& d = data_of<K>(self);
        return std::string(kKinds[static_cast<int>(K)].name) + "(model=" + std::to_string(d.shared->serial) +
               ", index=" + std::to_string(d.index) + ", generation=" + std::to_string(d.generation) + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        // On NotImplemented Python tries the other operand and then falls back to identity, so a
        // Face and an Edge with equal numbers are simply unequal. Testing the class first also
        // keeps data_of from throwing on `other`.
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr()))
            return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        const HandleData& a = data_of<K>(self);
        const HandleData& b = data_of<K>(other);
        return pb::bool_(a.shared->serial == b.shared->serial && a.index == b.index &&
                         a.generation == b.generation);
    });
    // Hashes exactly the three values `__eq__` compares. Adding `reversed` would give equal
    // handles different hashes, and a set could then hold both.
    cls.def("__hash__", [](pb::handle self) {
        const HandleData& d = data_of<K>(self);
        platform::SipHasher13 h;
        h.write_u64(d.shared->serial);
        h.write_u32(d.index);
        h.write_u32(d.generation);
        return python_hash(h.finish());
    });
    seal_class(cls);
    // The reference is given up without being dropped, so the class outlives `cls` and the pointer
    // in g_types stays valid.
    return cls.release().ptr();
}

template <HandleKind K>
pb::object mint_kind(const SharedPtr& shared, std::uint32_t index, std::uint32_t generation, bool reversed) {
    // Called for its effect only: the class has to be registered with pybind11 before pb::cast can
    // make a Python object from a PyHandle<K>.
    handle_type(K);
    PyHandle<K> h;
    h.shared = shared;
    h.index = index;
    h.generation = generation;
    h.reversed = reversed;
    return pb::cast(std::move(h));
}

}  // namespace

// The switch turns the run-time kind into the template argument make_type needs. It must run only
// while the slot is empty, since pybind11 refuses to register one C++ type twice.
pb::handle handle_type(HandleKind kind) {
    const auto i = static_cast<int>(kind);
    if (g_types[i]) return g_types[i];
    switch (kind) {
        case HandleKind::Body: return make_type<HandleKind::Body>();
        case HandleKind::Shell: return make_type<HandleKind::Shell>();
        case HandleKind::Face: return make_type<HandleKind::Face>();
        case HandleKind::Edge: return make_type<HandleKind::Edge>();
        case HandleKind::Vertex: return make_type<HandleKind::Vertex>();
    }
    throw InternalFault("unknown handle kind");
}

// The data does not record its kind, so the caller must pass that of the Python class holding it:
// the same index and generation would build an EdgeId as readily as a FaceId.
topo::EntityId HandleData::entity(HandleKind kind) const {
    switch (kind) {
        case HandleKind::Body: return topo::BodyId{index, generation};
        case HandleKind::Shell: return topo::ShellId{index, generation};
        case HandleKind::Face: return topo::FaceId{index, generation};
        case HandleKind::Edge: return topo::EdgeId{index, generation};
        case HandleKind::Vertex: return topo::VertexId{index, generation};
    }
    throw InternalFault("unknown handle kind");
}

// The pointer leads into the Python object and is good only while that object lives. `object` must
// not be null, as its type is read at once.
const HandleData* handle_data(pb::handle object, HandleKind kind) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(handle_type(kind).ptr())) return nullptr;
    switch (kind) {
        case HandleKind::Body: return &object.cast<PyHandle<HandleKind::Body>&>();
        case HandleKind::Shell: return &object.cast<PyHandle<HandleKind::Shell>&>();
        case HandleKind::Face: return &object.cast<PyHandle<HandleKind::Face>&>();
        case HandleKind::Edge: return &object.cast<PyHandle<HandleKind::Edge>&>();
        case HandleKind::Vertex: return &object.cast<PyHandle<HandleKind::Vertex>&>();
    }
    return nullptr;
}

pb::object mint(const SharedPtr& shared, const topo::Shape& shape) {
    // Any orientation other than Reversed is kept as false, which resolve_shape gives back as
    // Forward.
    const bool reversed = shape.orientation == topo::Orientation::Reversed;
    const std::uint32_t index = shape.id.index(), generation = shape.id.generation();
    switch (shape.id.kind()) {
        case topo::EntityKind::Body: return mint_kind<HandleKind::Body>(shared, index, generation, reversed);
        case topo::EntityKind::Shell: return mint_kind<HandleKind::Shell>(shared, index, generation, reversed);
        case topo::EntityKind::Face: return mint_kind<HandleKind::Face>(shared, index, generation, reversed);
        case topo::EntityKind::Edge: return mint_kind<HandleKind::Edge>(shared, index, generation, reversed);
        case topo::EntityKind::Vertex: return mint_kind<HandleKind::Vertex>(shared, index, generation, reversed);
    }
    throw InternalFault("unknown entity kind");
}

pb::list mint_list(const SharedPtr& shared, const std::vector<topo::Shape>& shapes) {
    // The list starts with null slots, and PyList_SET_ITEM takes over the released reference
    // without dropping an old item, so each slot is filled just once. If mint throws midway,
    // Python can still destroy the partly filled list.
    pb::list out(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        pb::object h = mint(shared, shapes[i]);
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), h.release().ptr());
    }
    return out;
}

pb::handle checked(pb::handle object, HandleKind kind, const char* param) {
    return to_instance(object, handle_type(kind), param);
}

std::optional<AnyHandle> AnyHandle::try_from(pb::handle object) {
    // The bound must match the number of kinds. The reference taken for the result keeps the
    // object alive for later handle_data calls.
    for (int k = 0; k < 5; ++k) {
        const auto kind = static_cast<HandleKind>(k);
        if (handle_data(object, kind)) return AnyHandle(kind, pb::reinterpret_borrow<pb::object>(object));
    }
    return std::nullopt;
}

AnyHandle AnyHandle::from(pb::handle object, const char* param) {
    if (auto h = try_from(object)) return *h;
    raise_argument_type(param, "expected a Body, Shell, Face, Edge or Vertex, not " + type_name(object));
}

std::expected<topo::EntityId, BindError> AnyHandle::resolve(const Shared& model) const {
    // Not null: try_from sets kind_ only after handle_data has accepted the object for that kind.
    const HandleData& d = *handle_data(object_, kind_);
    // Only the serials are compared; index and generation are not looked up here. A handle of
    // model 2 passed to model 5 gives handle_serial 2 and model_serial 5.
    if (d.shared->serial != model.serial)
        return std::unexpected(BindError(ForeignHandle{d.entity(kind_).text(), d.shared->serial, model.serial}));
    return d.entity(kind_);
}

std::expected<topo::Shape, BindError> AnyHandle::resolve_shape(const Shared& model) const {
    auto id = resolve(model);
    if (!id) return std::unexpected(id.error());
    const bool reversed = handle_data(object_, kind_)->reversed;
    return topo::Shape(*id, reversed ? topo::Orientation::Reversed : topo::Orientation::Forward);
}

DistanceOperand to_distance_operand(pb::handle object, const char* param) {
    // pb::error_already_set takes the Python error out of the interpreter, so none is pending when
    // try_from runs. Other C++ exceptions from to_point3 pass through.
    try {
        return to_point3(object, param);
    } catch (pb::error_already_set&) {
        // The point attempt's failure is dropped; the handle attempt decides.
    }
    if (auto h = AnyHandle::try_from(object)) return *h;
    raise_argument_type(param, "expected a point of 3 numbers or a Body, Shell, Face, Edge or Vertex, not " +
                                   type_name(object));
}

}  // namespace norve::py
