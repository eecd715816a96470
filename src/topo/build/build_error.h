// topo/build/build_error.h
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "math/control.h"
#include "platform/variant_wrapper.h"
#include "topo/entity.h"
#include "topo/error.h"
#include "topo/id.h"

namespace norve::topo {

// A staged entity of a builder: an index into its slot list of one kind, valid for the
// builder's life. Texts: v3, e3, f3.
template <IdKind K>
struct Ref {
    std::uint32_t index = 0;

    friend constexpr bool operator==(Ref, Ref) = default;
    friend constexpr auto operator<=>(Ref, Ref) = default;

    std::string text() const { return id_letter(K) + std::to_string(index); }
};

using VertexRef = Ref<IdKind::Vertex>;
using EdgeRef = Ref<IdKind::Edge>;
using FaceRef = Ref<IdKind::Face>;

// A junction of a staged loop: the face, the loop's index in it and the junction number (k < n
// is where use k starts; n, the end of the last use, is junction 0's vertex). Text "f2/0/3".
// Positions go stale when an Euler operator re-orders the face's loops.
struct Position {
    FaceRef face;
    std::uint32_t loop = 0;
    std::uint32_t index = 0;

    friend constexpr bool operator==(Position, Position) = default;

    std::string text() const;
};

// The Euler counts of a staged body. Text "V/E/F/L/S gG = sum" with the signed sum
// V - E + 2F - L - 2S + 2G, which is 0 when the counts close the Euler–Poincaré relation.
struct Counts {
    std::uint64_t vertices = 0;
    std::uint64_t edges = 0;  // degenerate edges not counted
    std::uint64_t faces = 0;
    std::uint64_t loops = 0;
    std::uint64_t shells = 0;
    std::uint64_t genus = 0;

    friend bool operator==(const Counts&, const Counts&) = default;

    std::int64_t sum() const;
    std::string text() const;
};

// The body builder's one error type; the variant order is the catalogue's (0 NotEmpty ...
// 25 VertexInShells). Each variant holds what its sentence names.
class BuildError : public platform::VariantWrapper<BuildError> {
public:
    struct NotEmpty { friend bool operator==(NotEmpty, NotEmpty) = default; };
    struct NoFace { friend bool operator==(NoFace, NoFace) = default; };
    struct NotAVertex {
        VertexRef vertex;
        friend bool operator==(NotAVertex, NotAVertex) = default;
    };
    struct NotAnEdge {
        EdgeRef edge;
        friend bool operator==(NotAnEdge, NotAnEdge) = default;
    };
    struct NotAFace {
        FaceRef face;
        friend bool operator==(NotAFace, NotAFace) = default;
    };
    struct NoLoop {
        FaceRef face;
        std::uint32_t loop = 0;
        friend bool operator==(NoLoop, NoLoop) = default;
    };
    struct PastEnd {
        Position at;
        std::uint64_t uses = 0;
        friend bool operator==(PastEnd, PastEnd) = default;
    };
    struct NotSameLoop {
        Position from, to;
        friend bool operator==(NotSameLoop, NotSameLoop) = default;
    };
    struct SeveralJunctions {
        VertexRef vertex;
        std::vector<std::uint32_t> junctions;  // ascending
        std::uint32_t loop = 0;
        FaceRef face;
        friend bool operator==(const SeveralJunctions&, const SeveralJunctions&) = default;
    };
    struct NotOnLoop {
        VertexRef vertex;
        std::uint32_t loop = 0;
        FaceRef face;
        friend bool operator==(NotOnLoop, NotOnLoop) = default;
    };
    struct DegenerateStrut { friend bool operator==(DegenerateStrut, DegenerateStrut) = default; };
    struct DegenerateJoin {
        VertexRef from, to;  // the vertices at the two positions
        friend bool operator==(DegenerateJoin, DegenerateJoin) = default;
    };
    struct UnsupportedKind {
        record::BodyKind kind;
        friend bool operator==(UnsupportedKind, UnsupportedKind) = default;
    };
    struct EmptyLoop {
        FaceRef face;
        std::uint32_t loop = 0;
        friend bool operator==(EmptyLoop, EmptyLoop) = default;
    };
    struct MissingPcurve {
        Position at;
        friend bool operator==(MissingPcurve, MissingPcurve) = default;
    };
    struct UseCount {
        EdgeRef edge;
        std::uint64_t uses = 0;
        friend bool operator==(UseCount, UseCount) = default;
    };
    struct SameDirection {
        EdgeRef edge;
        friend bool operator==(SameDirection, SameDirection) = default;
    };
    struct Unresolved {
        AnyId id;
        friend bool operator==(const Unresolved&, const Unresolved&) = default;
    };
    struct MissingSpec {
        EntityKind kind;
        std::uint64_t index = 0;
        friend bool operator==(MissingSpec, MissingSpec) = default;
    };
    struct KeptTwice {
        EntityId id;
        friend bool operator==(const KeptTwice&, const KeptTwice&) = default;
    };
    struct OpenLoop {
        FaceRef face;
        std::uint32_t loop = 0;
        std::uint32_t junction = 0;
        VertexRef end;    // where the previous use ends
        VertexRef start;  // where the use at the junction starts
        friend bool operator==(OpenLoop, OpenLoop) = default;
    };
    struct Disconnected {
        FaceRef face;
        FaceRef first;  // the first face of its shell
        friend bool operator==(Disconnected, Disconnected) = default;
    };
    struct NotWholeGenus {
        Counts counts;
        friend bool operator==(const NotWholeGenus&, const NotWholeGenus&) = default;
    };
    struct EmptyShell {
        std::uint64_t shell = 0;
        friend bool operator==(EmptyShell, EmptyShell) = default;
    };
    struct EdgeInShells {
        EdgeRef edge;
        std::uint64_t first = 0, second = 0;  // smaller, then larger
        friend bool operator==(EdgeInShells, EdgeInShells) = default;
    };
    struct VertexInShells {
        VertexRef vertex;
        std::uint64_t first = 0, second = 0;  // smaller, then larger
        friend bool operator==(VertexInShells, VertexInShells) = default;
    };

    using Variant = std::variant<NotEmpty, NoFace, NotAVertex, NotAnEdge, NotAFace, NoLoop, PastEnd,
                                 NotSameLoop, SeveralJunctions, NotOnLoop, DegenerateStrut, DegenerateJoin,
                                 UnsupportedKind, EmptyLoop, MissingPcurve, UseCount, SameDirection, Unresolved,
                                 MissingSpec, KeptTwice, OpenLoop, Disconnected, NotWholeGenus, EmptyShell,
                                 EdgeInShells, VertexInShells>;

    template <class V>
        requires std::is_constructible_v<Variant, V>
    BuildError(V v) : value_(std::move(v)) {}
    // A model id that does not resolve.
    BuildError(NotFound nf) : value_(Unresolved{nf.id}) {}

    // Out of line, so the variant's copy, move and destruction are compiled once, not in every
    // source that passes the error on.
    BuildError(const BuildError&);
    BuildError(BuildError&&) noexcept;
    BuildError& operator=(const BuildError&);
    BuildError& operator=(BuildError&&) noexcept;
    ~BuildError();

    const Variant& variant() const { return value_; }

    // The variant's sentence with its values put in.
    std::string message() const;

    friend bool operator==(const BuildError&, const BuildError&) = default;

private:
    Variant value_;
};

// How a build under the caller's meter ends when it does not: the builder's refusal, or the stop
// of the meter's poll, which a build of tens of thousands of faces asks as it goes.
class BuildHalt {
public:
    // Whatever makes a refusal (a variant, a `NotFound`, a `BuildError`) makes one here.
    template <class E>
        requires std::is_constructible_v<BuildError, E>
    BuildHalt(E e) : value_(BuildError(std::move(e))) {}  // NOLINT: a refusal rises unchanged
    BuildHalt(math::Interrupted stop) : value_(stop) {}   // NOLINT

    const std::variant<BuildError, math::Interrupted>& variant() const { return value_; }
    // The refusal of a build whose meter cannot stop; a stop there is a broken invariant.
    BuildError refusal() &&;

private:
    std::variant<BuildError, math::Interrupted> value_;
};

}  // namespace norve::topo
