// topo/serial/id_serial.h
#pragma once
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/serial/serial.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/orientation.h"

// The serial forms of ids, tagged entity ids, orientations, handles and shapes. An id is the
// record {"index":i,"generation":g} (two varints in binary); `EntityId` is externally tagged
// ({"Face":{...}}, or the variant index then the id); `Orientation` is "Forward" / "Reversed"
// (0 / 1); a handle or shape is {"id":...,"orientation":...}. Reading checks shapes and types
// only: whether an id resolves is the model's question.
namespace norve::topo::serial {

template <IdKind K>
inline constexpr std::string_view id_expecting = std::array<std::string_view, 8>{
    "struct VertexId", "struct EdgeId",  "struct FaceId",    "struct ShellId",
    "struct BodyId",   "struct CurveId", "struct SurfaceId", "struct Curve2Id",
}[static_cast<std::size_t>(K)];

template <class IdT>
inline constexpr std::string_view handle_expecting = std::array<std::string_view, 5>{
    "struct Vertex", "struct Edge", "struct Face", "struct Shell", "struct Body",
}[static_cast<std::size_t>(IdT::kind)];

}  // namespace norve::topo::serial

template <norve::topo::IdKind K>
struct norve::platform::Serial<norve::topo::Id<K>> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = norve::topo::serial::id_expecting<K>;
    static constexpr auto fields = std::tuple{field("index", &norve::topo::Id<K>::index),
                                              field("generation", &norve::topo::Id<K>::generation)};
};

template <>
struct norve::platform::Serial<norve::topo::EntityId::Variant> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 5> variants{"Vertex", "Edge", "Face", "Shell", "Body"};
};

// Written and read as its variant; every variant read is an entity id.
template <>
struct norve::platform::Serial<norve::topo::EntityId> {
    using Repr = norve::topo::EntityId::Variant;
    static const Repr& to_repr(const norve::topo::EntityId& id) { return id.variant(); }
    static std::expected<norve::topo::EntityId, std::string> from_repr(const Repr& r) {
        return std::visit([](auto id) { return norve::topo::EntityId(id); }, r);
    }
};

template <>
struct norve::platform::Serial<norve::topo::Orientation> {
    using Form = UnitEnumForm;
    static constexpr std::array<std::string_view, 2> variants{"Forward", "Reversed"};
};

// The `Body`, `Shell`, `Face` and `Edge` handles (the `Vertex` handle is never stored).
template <class IdT>
    requires(IdT::kind >= norve::topo::IdKind::Edge && IdT::kind <= norve::topo::IdKind::Body)
struct norve::platform::Serial<norve::topo::Handle<IdT>> {
    using H = norve::topo::Handle<IdT>;
    using Form = RecordForm;
    static constexpr std::string_view expecting = norve::topo::serial::handle_expecting<IdT>;
    static constexpr auto fields = std::tuple{field("id", &H::id), field("orientation", &H::orientation)};
};

template <>
struct norve::platform::Serial<norve::topo::Shape> {
    using S = norve::topo::Shape;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Shape";
    static constexpr auto fields = std::tuple{field("id", &S::id), field("orientation", &S::orientation)};
};
