// topo/provenance/role.h
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/siphash.h"
#include "platform/variant_wrapper.h"
#include "topo/handle.h"

// What an output of an operation came from: an input entity (a `Shape`) or a `Role`, the part an
// entity plays for an operation that builds from nothing. Roles are small values; their text
// forms, their one total order and their hash feed are external (the Python `Role` shows and
// hashes exactly these), so none of them may change.
namespace norve::topo {

// Enumerators compare by index, the order listed.
enum class Coord : std::uint8_t { X, Y, Z };
enum class Side : std::uint8_t { Min, Max };
enum class PlaneSide : std::uint8_t { Positive, Negative };
enum class Relation : std::uint8_t { Generated, Modified };

// "X", "Min", "Positive", ...: the enumerator's name.
std::string_view text(Coord c);
std::string_view text(Side s);
std::string_view text(PlaneSide s);
// "generated" or "modified".
std::string_view text(Relation r);

// The part of a box: Body, Shell, Face(Coord, Side), Edge { along, sides }, Vertex([Side; 3]).
class BoxPart : public platform::VariantWrapper<BoxPart> {
public:
    struct Body {
        friend constexpr auto operator<=>(Body, Body) = default;
    };
    struct Shell {
        friend constexpr auto operator<=>(Shell, Shell) = default;
    };
    struct Face {
        Coord coord;
        Side side;
        friend constexpr auto operator<=>(Face, Face) = default;
    };
    struct Edge {
        Coord along;
        std::array<Side, 2> sides;
        friend constexpr auto operator<=>(const Edge&, const Edge&) = default;
    };
    struct Vertex {
        std::array<Side, 3> sides;
        friend constexpr auto operator<=>(const Vertex&, const Vertex&) = default;
    };
    using Variant = std::variant<Body, Shell, Face, Edge, Vertex>;

    constexpr BoxPart(Body p) : value_(p) {}
    constexpr BoxPart(Shell p) : value_(p) {}
    constexpr BoxPart(Face p) : value_(p) {}
    constexpr BoxPart(Edge p) : value_(p) {}
    constexpr BoxPart(Vertex p) : value_(p) {}

    const Variant& variant() const { return value_; }
    // "Body", "Shell", "Face", "Edge", "Vertex".
    std::string_view name() const;
    // "Face(Z, Max)", "Edge { along: X, sides: [Min, Max] }", "Vertex([Min, Min, Max])".
    std::string text() const;

    // Index first, then the payload's fields in declaration order: the variant's own order,
    // written out so that a comparison (the key of every provenance entry) dispatches no visit.
    friend bool operator==(const BoxPart&, const BoxPart&) = default;
    friend std::strong_ordering operator<=>(const BoxPart& a, const BoxPart& b) {
        if (a.value_.index() != b.value_.index()) return a.value_.index() <=> b.value_.index();
        switch (a.value_.index()) {
            case 2: return *std::get_if<Face>(&a.value_) <=> *std::get_if<Face>(&b.value_);
            case 3: return *std::get_if<Edge>(&a.value_) <=> *std::get_if<Edge>(&b.value_);
            case 4: return *std::get_if<Vertex>(&a.value_) <=> *std::get_if<Vertex>(&b.value_);
            default: return std::strong_ordering::equal;  // Body and Shell carry nothing
        }
    }

private:
    Variant value_;
};

// The part of a cylinder; none carries a payload.
enum class CylinderPart : std::uint8_t {
    Body, Shell, Wall, BottomCap, TopCap, BottomRim, TopRim, Seam, BottomVertex, TopVertex,
};

// "Wall", "BottomCap", ...
std::string_view text(CylinderPart p);

// The part of an extrusion or revolution. Cavity, Side, StartEdge and EndEdge carry
// `loop_index` and `segment`; Rise, StartVertex and EndVertex carry `loop_index` and `vertex`;
// the other four carry nothing. The payload's second field is `segment()` or `vertex()` as the
// kind says; both are 0 for a part without a payload, so equality and order stay the fields'.
class SweepPart {
public:
    enum class Kind : std::uint8_t {
        Body, Shell, Cavity, StartCap, EndCap, Side, StartEdge, EndEdge, Rise, StartVertex, EndVertex,
    };

    static constexpr SweepPart body() { return {Kind::Body, 0, 0}; }
    static constexpr SweepPart shell() { return {Kind::Shell, 0, 0}; }
    static constexpr SweepPart cavity(std::uint64_t loop_index, std::uint64_t segment) {
        return {Kind::Cavity, loop_index, segment};
    }
    static constexpr SweepPart start_cap() { return {Kind::StartCap, 0, 0}; }
    static constexpr SweepPart end_cap() { return {Kind::EndCap, 0, 0}; }
    static constexpr SweepPart side(std::uint64_t loop_index, std::uint64_t segment) {
        return {Kind::Side, loop_index, segment};
    }
    static constexpr SweepPart start_edge(std::uint64_t loop_index, std::uint64_t segment) {
        return {Kind::StartEdge, loop_index, segment};
    }
    static constexpr SweepPart end_edge(std::uint64_t loop_index, std::uint64_t segment) {
        return {Kind::EndEdge, loop_index, segment};
    }
    static constexpr SweepPart rise(std::uint64_t loop_index, std::uint64_t vertex) {
        return {Kind::Rise, loop_index, vertex};
    }
    static constexpr SweepPart start_vertex(std::uint64_t loop_index, std::uint64_t vertex) {
        return {Kind::StartVertex, loop_index, vertex};
    }
    static constexpr SweepPart end_vertex(std::uint64_t loop_index, std::uint64_t vertex) {
        return {Kind::EndVertex, loop_index, vertex};
    }

    Kind kind() const { return kind_; }
    // Whether the kind carries `loop_index` and a second field.
    bool has_payload() const;
    // Whether the second field is `vertex` (Rise, StartVertex, EndVertex) rather than `segment`.
    bool counts_vertices() const;
    std::uint64_t loop_index() const { return loop_index_; }
    std::uint64_t segment() const { return second_; }
    std::uint64_t vertex() const { return second_; }
    // "StartCap", "Side", ...
    std::string_view name() const;
    // "StartCap", "Side { loop_index: 0, segment: 3 }", "Rise { loop_index: 1, vertex: 2 }".
    std::string text() const;

    friend bool operator==(const SweepPart&, const SweepPart&) = default;
    friend std::strong_ordering operator<=>(const SweepPart&, const SweepPart&) = default;

private:
    constexpr SweepPart(Kind kind, std::uint64_t loop_index, std::uint64_t second)
        : kind_(kind), loop_index_(loop_index), second_(second) {}

    Kind kind_;
    std::uint64_t loop_index_;
    std::uint64_t second_;
};

// The part of a split: its one variant, Cap, with the side of the plane the cap faces.
struct SplitPart {
    PlaneSide cap = PlaneSide::Positive;

    friend constexpr auto operator<=>(SplitPart, SplitPart) = default;
    // "Cap(Positive)" or "Cap(Negative)".
    std::string text() const;
};

// The file entity an output was read from, and a number shared by every entity of one solid.
struct FileEntity {
    std::uint64_t id = 0;
    std::uint32_t instance = 0;

    friend constexpr auto operator<=>(FileEntity, FileEntity) = default;
};

// A caller's own key; the kernel carries the pair and never reads it.
struct ConsumerKey {
    std::uint32_t namespace_ = 0;
    std::uint64_t key = 0;

    friend constexpr auto operator<=>(ConsumerKey, ConsumerKey) = default;
};

// A kind and its payload. Ordered by the kind's index, then the payload; equal exactly when
// kind and payload are.
class Role {
public:
    enum class Kind : std::uint8_t { Box, Cylinder, Extrude, Revolve, File, Consumer, Split };

    static Role box(BoxPart part) { return Role(Kind::Box, part); }
    static Role cylinder(CylinderPart part) { return Role(Kind::Cylinder, part); }
    static Role extrude(SweepPart part) { return Role(Kind::Extrude, part); }
    static Role revolve(SweepPart part) { return Role(Kind::Revolve, part); }
    static Role file(FileEntity entity) { return Role(Kind::File, entity); }
    static Role consumer(ConsumerKey key) { return Role(Kind::Consumer, key); }
    static Role split(SplitPart part) { return Role(Kind::Split, part); }

    Kind kind() const { return kind_; }
    // The payload of the role's kind, or null for any other kind.
    const BoxPart* box_part() const { return std::get_if<BoxPart>(&payload_); }
    const CylinderPart* cylinder_part() const { return std::get_if<CylinderPart>(&payload_); }
    // The sweep part of an extrude or a revolve role.
    const SweepPart* sweep_part() const { return std::get_if<SweepPart>(&payload_); }
    const FileEntity* file_entity() const { return std::get_if<FileEntity>(&payload_); }
    const ConsumerKey* consumer_key() const { return std::get_if<ConsumerKey>(&payload_); }
    const SplitPart* split_part() const { return std::get_if<SplitPart>(&payload_); }

    // "box", "cylinder", "extrude", "revolve", "file", "consumer", "split".
    static std::string_view kind_word(Kind kind);
    // "box:Face(Z, Max)", "file:#57/0", "consumer:7/42", "split:Cap(Negative)".
    std::string text() const;

    // Feeds the role's words (8 bytes) and halves (4 bytes), little-endian, to `hasher`, which
    // offers `write_u64` and `write_u32`. Equal roles feed equal sequences.
    template <class Hasher>
    void feed(Hasher& hasher) const;
    // SipHash-1-3 with both keys 0 over the feed.
    std::uint64_t hash() const {
        platform::SipHasher13 h;
        feed(h);
        return h.finish();
    }

    friend bool operator==(const Role&, const Role&) = default;
    // The members' order (kind, then the payload variant's index and value), written out as
    // BoxPart's is.
    friend std::strong_ordering operator<=>(const Role& a, const Role& b) {
        if (a.kind_ != b.kind_) return a.kind_ <=> b.kind_;
        if (a.payload_.index() != b.payload_.index()) return a.payload_.index() <=> b.payload_.index();
        switch (a.payload_.index()) {
            case 0: return *std::get_if<0>(&a.payload_) <=> *std::get_if<0>(&b.payload_);
            case 1: return *std::get_if<1>(&a.payload_) <=> *std::get_if<1>(&b.payload_);
            case 2: return *std::get_if<2>(&a.payload_) <=> *std::get_if<2>(&b.payload_);
            case 3: return *std::get_if<3>(&a.payload_) <=> *std::get_if<3>(&b.payload_);
            case 4: return *std::get_if<4>(&a.payload_) <=> *std::get_if<4>(&b.payload_);
            default: return *std::get_if<5>(&a.payload_) <=> *std::get_if<5>(&b.payload_);
        }
    }

private:
    using Payload = std::variant<BoxPart, CylinderPart, SweepPart, FileEntity, ConsumerKey, SplitPart>;
    static_assert(std::variant_size_v<Payload> == 6, "operator<=> compares each of the six payloads");
    Role(Kind kind, Payload payload) : kind_(kind), payload_(payload) {}

    Kind kind_;
    Payload payload_;
};

// An input entity with its orientation (Entity, 0) or a role (Role, 1). Every entity origin is
// less than every role origin; entities compare as shapes (orientation included), roles as roles.
class Origin : public platform::VariantWrapper<Origin> {
public:
    using Variant = std::variant<Shape, Role>;

    Origin(Shape shape) : value_(shape) {}
    template <class IdT>
    Origin(Handle<IdT> handle) : value_(Shape(handle)) {}
    Origin(Role role) : value_(role) {}

    bool is_entity() const { return value_.index() == 0; }
    // The shape of an entity origin, or null for a role.
    const Shape* entity() const { return std::get_if<Shape>(&value_); }
    const Role* role() const { return std::get_if<Role>(&value_); }
    const Variant& variant() const { return value_; }

    // The shape's text ("+f12") or the role's text.
    std::string text() const;

    friend bool operator==(const Origin&, const Origin&) = default;
    // The variant's order (entities first), written out as Role's is.
    friend std::strong_ordering operator<=>(const Origin& a, const Origin& b) {
        const Shape* x = a.entity();
        const Shape* y = b.entity();
        if (x && y) return *x <=> *y;
        if (x || y) return x ? std::strong_ordering::less : std::strong_ordering::greater;
        return *a.role() <=> *b.role();
    }

private:
    Variant value_;
};

// The wrapper base holds nothing: a box part and an origin, a key of every provenance entry, are
// their variants.
static_assert(sizeof(BoxPart) == sizeof(BoxPart::Variant) && sizeof(Origin) == sizeof(Origin::Variant));

template <class Hasher>
void Role::feed(Hasher& h) const {
    auto word = [&](std::uint64_t v) { h.write_u64(v); };
    word(static_cast<std::uint64_t>(kind_));
    switch (kind_) {
        case Kind::Box: {
            const BoxPart& part = std::get<BoxPart>(payload_);
            word(part.index());
            std::visit(
                [&](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    if constexpr (std::is_same_v<P, BoxPart::Face>) {
                        word(static_cast<std::uint64_t>(p.coord));
                        word(static_cast<std::uint64_t>(p.side));
                    } else if constexpr (std::is_same_v<P, BoxPart::Edge>) {
                        word(static_cast<std::uint64_t>(p.along));
                        word(2);
                        for (Side s : p.sides) word(static_cast<std::uint64_t>(s));
                    } else if constexpr (std::is_same_v<P, BoxPart::Vertex>) {
                        word(3);
                        for (Side s : p.sides) word(static_cast<std::uint64_t>(s));
                    }
                },
                part.variant());
            break;
        }
        case Kind::Cylinder:
            word(static_cast<std::uint64_t>(std::get<CylinderPart>(payload_)));
            break;
        case Kind::Extrude:
        case Kind::Revolve: {
            const SweepPart& part = std::get<SweepPart>(payload_);
            word(static_cast<std::uint64_t>(part.kind()));
            if (part.has_payload()) {
                word(part.loop_index());
                word(part.segment());
            }
            break;
        }
        case Kind::File: {
            const FileEntity& f = std::get<FileEntity>(payload_);
            word(f.id);
            h.write_u32(f.instance);
            break;
        }
        case Kind::Consumer: {
            const ConsumerKey& c = std::get<ConsumerKey>(payload_);
            h.write_u32(c.namespace_);
            word(c.key);
            break;
        }
        case Kind::Split:
            word(static_cast<std::uint64_t>(std::get<SplitPart>(payload_).cap));
            break;
    }
}

}  // namespace norve::topo
