// topo/id.h
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"

namespace norve::topo {

// Which of a model's eight arenas an id names a slot of; also the order of the arenas.
enum class IdKind : std::uint8_t { Vertex, Edge, Face, Shell, Body, Curve, Surface, Curve2 };

// A slot of one arena: its index and the generation the slot must hold for the id to resolve.
// The kind is part of the type, so a face id can never look up an edge. Ordered by index, then
// generation. Texts never pad: `text` is the short form (v3, e3g1, S2), `debug` the brace form.
template <IdKind K>
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    static constexpr IdKind kind = K;

    friend constexpr bool operator==(Id, Id) = default;
    friend constexpr auto operator<=>(Id, Id) = default;

    std::string text() const;
    std::string debug() const;
};

using VertexId = Id<IdKind::Vertex>;
using EdgeId = Id<IdKind::Edge>;
using FaceId = Id<IdKind::Face>;
using ShellId = Id<IdKind::Shell>;
using BodyId = Id<IdKind::Body>;
using CurveId = Id<IdKind::Curve>;
using SurfaceId = Id<IdKind::Surface>;
using Curve2Id = Id<IdKind::Curve2>;

// The letter of an id's text: v e f s b c S p.
char id_letter(IdKind k);
// The type name of an id's debug text: "VertexId" ... "Curve2Id".
std::string_view id_type_name(IdKind k);

// The kind of a topology entity, in tag order.
enum class EntityKind : std::uint8_t { Vertex, Edge, Face, Shell, Body };

// "vertex", "edge", "face", "shell", "body".
std::string_view text(EntityKind k);

// A topology id tagged with its kind. Ordered by tag (vertex < edge < face < shell < body), then
// index, then generation.
class EntityId : public platform::VariantWrapper<EntityId> {
public:
    using Variant = std::variant<VertexId, EdgeId, FaceId, ShellId, BodyId>;

    // Vertex 0 generation 0, so that tagged ids can sit in default-built containers.
    constexpr EntityId() = default;
    constexpr EntityId(VertexId id) : value_(id) {}
    constexpr EntityId(EdgeId id) : value_(id) {}
    constexpr EntityId(FaceId id) : value_(id) {}
    constexpr EntityId(ShellId id) : value_(id) {}
    constexpr EntityId(BodyId id) : value_(id) {}

    EntityKind kind() const { return static_cast<EntityKind>(value_.index()); }
    // The slot's index (the tag is `kind()`) and generation.
    std::uint32_t index() const;
    std::uint32_t generation() const;
    const Variant& variant() const { return value_; }

    friend bool operator==(const EntityId&, const EntityId&) = default;
    friend std::strong_ordering operator<=>(const EntityId&, const EntityId&) = default;

    std::string text() const;
    // "Face(FaceId { index: 12, generation: 0 })".
    std::string debug() const;

private:
    Variant value_;
};

// A geometry id tagged with its kind: curve, surface, parameter-space curve, in this order.
class GeometryId : public platform::VariantWrapper<GeometryId> {
public:
    using Variant = std::variant<CurveId, SurfaceId, Curve2Id>;

    constexpr GeometryId() = default;
    constexpr GeometryId(CurveId id) : value_(id) {}
    constexpr GeometryId(SurfaceId id) : value_(id) {}
    constexpr GeometryId(Curve2Id id) : value_(id) {}

    std::uint32_t index() const;
    std::uint32_t generation() const;
    const Variant& variant() const { return value_; }

    friend bool operator==(const GeometryId&, const GeometryId&) = default;
    friend std::strong_ordering operator<=>(const GeometryId&, const GeometryId&) = default;

    std::string text() const;
    // "Curve2(Curve2Id { index: 4, generation: 1 })".
    std::string debug() const;

private:
    Variant value_;
};

// Either kind of tagged id: Entity (0) or Geometry (1). Every typed id converts into it.
class AnyId : public platform::VariantWrapper<AnyId> {
public:
    using Variant = std::variant<EntityId, GeometryId>;

    constexpr AnyId() = default;
    constexpr AnyId(EntityId id) : value_(id) {}
    constexpr AnyId(GeometryId id) : value_(id) {}
    template <IdKind K>
    constexpr AnyId(Id<K> id) : value_(tagged(id)) {}

    const Variant& variant() const { return value_; }
    const EntityId* entity() const { return std::get_if<EntityId>(&value_); }
    const GeometryId* geometry() const { return std::get_if<GeometryId>(&value_); }

    friend bool operator==(const AnyId&, const AnyId&) = default;
    friend std::strong_ordering operator<=>(const AnyId&, const AnyId&) = default;

    std::string text() const;
    // "Entity(Face(FaceId { index: 12, generation: 0 }))".
    std::string debug() const;

private:
    template <IdKind K>
    static constexpr Variant tagged(Id<K> id) {
        if constexpr (K <= IdKind::Body) return EntityId(id);
        else return GeometryId(id);
    }
    Variant value_;
};

// The wrapper base holds nothing: a tagged id, kept in records and provenance entries, is its variant.
static_assert(sizeof(EntityId) == sizeof(EntityId::Variant) && sizeof(GeometryId) == sizeof(GeometryId::Variant) &&
              sizeof(AnyId) == sizeof(AnyId::Variant));

extern template struct Id<IdKind::Vertex>;
extern template struct Id<IdKind::Edge>;
extern template struct Id<IdKind::Face>;
extern template struct Id<IdKind::Shell>;
extern template struct Id<IdKind::Body>;
extern template struct Id<IdKind::Curve>;
extern template struct Id<IdKind::Surface>;
extern template struct Id<IdKind::Curve2>;

}  // namespace norve::topo
