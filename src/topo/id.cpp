/*
 * Turns typed and tagged ids into their short and debug texts, and reads the slot numbers out of
 * tagged ones. A typed id takes its letter or type name from tables indexed by its kind. The
 * tagged classes visit the id they hold and, for debug text, wrap its result in a variant name, so
 * an AnyId gains two layers around the typed id.
 */
#include "topo/id.h"

namespace norve::topo {

char id_letter(IdKind k) {
    // In IdKind order. Case alone separates a shell (s) from a surface (S), so the letters must
    // not be folded.
    static constexpr char letters[] = {'v', 'e', 'f', 's', 'b', 'c', 'S', 'p'};
    return letters[static_cast<int>(k)];
}

std::string_view id_type_name(IdKind k) {
    static constexpr std::string_view names[] = {"VertexId", "EdgeId",  "FaceId",    "ShellId",
                                                 "BodyId",   "CurveId", "SurfaceId", "Curve2Id"};
    return names[static_cast<int>(k)];
}

std::string_view text(EntityKind k) {
    static constexpr std::string_view names[] = {"vertex", "edge", "face", "shell", "body"};
    return names[static_cast<int>(k)];
}

template <IdKind K>
std::string Id<K>::text() const {
    std::string out(1, id_letter(K));
    out += std::to_string(index);
    // Generation zero is left out, so index 3 of an edge reads "e3" at generation 0 and "e3g1" at
    // generation 1.
    if (generation != 0) {
        out += 'g';
        out += std::to_string(generation);
    }
    return out;
}

template <IdKind K>
std::string Id<K>::debug() const {
    std::string out(id_type_name(K));
    out += " { index: ";
    out += std::to_string(index);
    out += ", generation: ";
    out += std::to_string(generation);
    out += " }";
    return out;
}

// The member bodies above are visible only here, so each kind the header declares extern needs its
// instantiation in this list.
template struct Id<IdKind::Vertex>;
template struct Id<IdKind::Edge>;
template struct Id<IdKind::Face>;
template struct Id<IdKind::Shell>;
template struct Id<IdKind::Body>;
template struct Id<IdKind::Curve>;
template struct Id<IdKind::Surface>;
template struct Id<IdKind::Curve2>;

namespace {

// Both tables are indexed by the variant's position, so their order must match the alternatives of
// EntityId::Variant and GeometryId::Variant.
constexpr std::string_view kEntityVariants[] = {"Vertex", "Edge", "Face", "Shell", "Body"};
constexpr std::string_view kGeometryVariants[] = {"Curve", "Surface", "Curve2"};

template <class V>
std::string wrapped_debug(std::string_view variant_name, const V& value) {
    std::string out(variant_name);
    out += '(';
    out += value.debug();
    out += ')';
    return out;
}

}  // namespace

std::uint32_t EntityId::index() const {
    return std::visit([](auto id) { return id.index; }, value_);
}
std::uint32_t EntityId::generation() const {
    return std::visit([](auto id) { return id.generation; }, value_);
}
std::string EntityId::text() const {
    return std::visit([](auto id) { return id.text(); }, value_);
}
std::string EntityId::debug() const {
    // Here value_.index() is the position of the held alternative, not the slot index: a face
    // gives 1, hence "Face".
    return std::visit([&](auto id) { return wrapped_debug(kEntityVariants[value_.index()], id); }, value_);
}

std::uint32_t GeometryId::index() const {
    return std::visit([](auto id) { return id.index; }, value_);
}
std::uint32_t GeometryId::generation() const {
    return std::visit([](auto id) { return id.generation; }, value_);
}
std::string GeometryId::text() const {
    return std::visit([](auto id) { return id.text(); }, value_);
}
std::string GeometryId::debug() const {
    return std::visit([&](auto id) { return wrapped_debug(kGeometryVariants[value_.index()], id); }, value_);
}

std::string AnyId::text() const {
    // No layer is named here, since the leading letter already tells all eight kinds apart.
    return std::visit([](const auto& id) { return id.text(); }, value_);
}
std::string AnyId::debug() const {
    if (const EntityId* e = entity()) return wrapped_debug("Entity", *e);
    // With no entity held, the only other alternative is a GeometryId, so this get cannot throw.
    return wrapped_debug("Geometry", std::get<GeometryId>(value_));
}

}  // namespace norve::topo
