// py/core/handle.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "platform/vec.h"
#include "py/core/error.h"
#include "py/core/model.h"
#include "topo/handle.h"
#include "topo/id.h"

namespace norve::py {

namespace pb = pybind11;

// The five handle classes, in the order an `AnyHandle` tests them.
enum class HandleKind : std::uint8_t { Body, Shell, Face, Edge, Vertex };

// The Python class of a kind (borrowed; made once).
pb::handle handle_type(HandleKind kind);

// What a Python handle holds; frozen.
struct HandleData {
    SharedPtr shared;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool reversed = false;

    topo::EntityId entity(HandleKind kind) const;
};

// The data of a handle object of this kind; null for any other object.
const HandleData* handle_data(pb::handle object, HandleKind kind);

// A new handle object of the shape's kind, sharing the model state.
pb::object mint(const SharedPtr& shared, const topo::Shape& shape);
// A new list of handle objects, in order.
pb::list mint_list(const SharedPtr& shared, const std::vector<topo::Shape>& shapes);

template <class IdT>
constexpr HandleKind kind_of() {
    using K = topo::IdKind;
    if constexpr (IdT::kind == K::Body) return HandleKind::Body;
    else if constexpr (IdT::kind == K::Shell) return HandleKind::Shell;
    else if constexpr (IdT::kind == K::Face) return HandleKind::Face;
    else if constexpr (IdT::kind == K::Edge) return HandleKind::Edge;
    else return HandleKind::Vertex;
}

// Binds a handle object (already checked to be of IdT's class) to the model of the call: the
// kernel handle, or the foreign-handle error.
template <class IdT>
std::expected<topo::Handle<IdT>, BindError> bind(pb::handle object, const Shared& model) {
    const HandleData& d = *handle_data(object, kind_of<IdT>());
    if (d.shared->serial != model.serial)
        return std::unexpected(BindError(ForeignHandle{d.entity(kind_of<IdT>()).text(),
                                                       d.shared->serial, model.serial}));
    return topo::Handle<IdT>{IdT{d.index, d.generation},
                             d.reversed ? topo::Orientation::Reversed : topo::Orientation::Forward};
}

// An argument of IdT's handle class; TypeError naming the parameter for any other object.
pb::handle checked(pb::handle object, HandleKind kind, const char* param);
template <class IdT>
pb::handle checked(pb::handle object, const char* param) {
    return checked(object, kind_of<IdT>(), param);
}

// The kernel handle of a checked argument bound to this model; ForeignHandleError raised for a
// handle of another model.
template <class IdT>
topo::Handle<IdT> bound(pb::handle object, const Shared& model) {
    auto h = bind<IdT>(object, model);
    if (!h) raise(h.error());
    return *h;
}

// A list argument already checked with `to_instances`, each item bound to this model in order;
// the first foreign handle is raised.
template <class IdT>
std::vector<topo::Handle<IdT>> bound(const std::vector<pb::object>& objects, const Shared& model) {
    std::vector<topo::Handle<IdT>> out;
    out.reserve(objects.size());
    for (const pb::object& o : objects) out.push_back(bound<IdT>(o, model));
    return out;
}

// A handle of any of the five classes.
class AnyHandle {
public:
    // TypeError naming the parameter for an object of none of the classes.
    static AnyHandle from(pb::handle object, const char* param);
    // The object's tag when it is a handle.
    static std::optional<AnyHandle> try_from(pb::handle object);

    HandleKind kind() const { return kind_; }
    std::expected<topo::EntityId, BindError> resolve(const Shared& model) const;
    std::expected<topo::Shape, BindError> resolve_shape(const Shared& model) const;

private:
    AnyHandle(HandleKind kind, pb::object object) : kind_(kind), object_(std::move(object)) {}
    HandleKind kind_;
    pb::object object_;
};

// A point in space or a handle: the point is tried first, and its failure is never raised.
using DistanceOperand = std::variant<platform::Vec3, AnyHandle>;
DistanceOperand to_distance_operand(pb::handle object, const char* param);

}  // namespace norve::py
