// topo/handle.h
#pragma once
#include <compare>
#include <string>

#include "topo/id.h"
#include "topo/orientation.h"

namespace norve::topo {

// A use of an entity: a typed id with the orientation in which it is used. Handles carry no
// model and no record data; equality and order include the orientation (Forward first).
// `Body`, `Shell`, `Face`, `Edge`, `Vertex` are these handles; the records of the same names live
// in `topo::record` (topo/entity.h).
template <class IdT>
struct Handle {
    IdT id;
    Orientation orientation = Orientation::Forward;

    friend constexpr bool operator==(Handle, Handle) = default;
    friend constexpr auto operator<=>(Handle, Handle) = default;

    // The same entity used the other way round.
    constexpr Handle reversed() const { return {id, topo::reversed(orientation)}; }
    // "Face { id: FaceId { index: 12, generation: 0 }, orientation: Forward }".
    std::string debug() const;
};

using Body = Handle<BodyId>;
using Shell = Handle<ShellId>;
using Face = Handle<FaceId>;
using Edge = Handle<EdgeId>;
using Vertex = Handle<VertexId>;

// A handle of any topology kind. Ordered by id (kind, index, generation), then orientation.
struct Shape {
    EntityId id;
    Orientation orientation = Orientation::Forward;

    constexpr Shape() = default;
    constexpr Shape(EntityId id, Orientation orientation) : id(id), orientation(orientation) {}
    // Every kernel handle converts into the shape of the same entity and orientation.
    template <class IdT>
    constexpr Shape(Handle<IdT> h) : id(h.id), orientation(h.orientation) {}

    friend bool operator==(const Shape&, const Shape&) = default;
    friend std::strong_ordering operator<=>(const Shape&, const Shape&) = default;

    // The sign, then the id's text: "+f12", "-e3g1".
    std::string text() const;
    // "Shape { id: Face(FaceId { index: 12, generation: 0 }), orientation: Reversed }".
    std::string debug() const;
};

// The text of a body handle: the sign, then the id's text ("+b0", "-b3g2"). The other handles
// have no text of their own.
std::string text(const Body& body);

extern template struct Handle<BodyId>;
extern template struct Handle<ShellId>;
extern template struct Handle<FaceId>;
extern template struct Handle<EdgeId>;
extern template struct Handle<VertexId>;

}  // namespace norve::topo
