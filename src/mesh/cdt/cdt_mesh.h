// mesh/cdt/cdt_mesh.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "math/predicates.h"
#include "mesh/cdt/cdt_error.h"
#include "platform/vec.h"

namespace norve::mesh::cdt {

using platform::Vec2;

// A constrained segment, keyed in `Mesh::constraints` by (lower, higher) point index; `from` and
// `to` keep the direction the polygon runs (the winding numbers read it).
struct Constraint {
    SegmentRef segment;
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const Constraint&, const Constraint&) = default;
};

// One triangle slot. Edge k runs from vertices[k] to vertices[(k + 1) mod 3] and neighbours[k]
// lies across it, holding the same edge the other way round. Vertices are counter-clockwise.
struct Tri {
    std::array<std::optional<std::size_t>, 3> neighbours;
    std::array<std::size_t, 3> vertices{};
    bool alive = true;
    friend bool operator==(const Tri&, const Tri&) = default;
};

// A directed edge (from, to), or a constraint key (lower, higher).
using EdgeKey = std::pair<std::size_t, std::size_t>;

// An edge of a triangle slot: (slot, k).
using SlotEdge = std::pair<std::size_t, std::uint8_t>;

// The triangulation under construction, inside a bounding triangle whose corners are the last
// three points. Slots are never removed: a dead slot waits on `free` and is reused last-in
// first-out, so the slot order (the output order) is a function of the input alone.
struct Mesh {
    std::vector<Vec2> points;
    std::vector<Tri> tris;
    std::vector<std::size_t> free;
    std::vector<std::size_t> vertex_tri;  // per point, some alive triangle having it as a vertex
    // Entered only by `insert_constraint`, which keeps the lookup index below in step.
    std::map<EdgeKey, Constraint> constraints;
    std::size_t last = 0;  // the slot most recently allocated or flipped

    // The mesh over `input` and its bounding triangle: one alive triangle (n, n + 1, n + 2) in slot
    // 0. Empty when a corner of the bounding triangle is not finite.
    static std::optional<Mesh> enclosing(std::vector<Vec2> input);

    // The number of input points (without the bounding corners).
    std::size_t input_count() const { return points.size() - 3; }

    // The constraint on the edge between a and b, either way round; null when there is none.
    const Constraint* constraint(std::size_t a, std::size_t b) const;

    // The k with edge k of slot t = (from, to).
    std::expected<std::uint8_t, Fail> edge_index(std::size_t t, std::size_t from, std::size_t to) const;
    // Sets neighbour k of t and, when there is one, the neighbour's matching edge back to t.
    std::expected<void, Fail> link(std::size_t t, std::uint8_t k, std::optional<std::size_t> neighbour);
    // Takes a slot (the most recently freed, else a new one) for the alive triangle (a, b, c)
    // without neighbours; points `vertex_tri` of a, b, c and `last` at it.
    std::size_t alloc(std::size_t a, std::size_t b, std::size_t c);
    void kill(std::size_t t);
    // For k = 0, 1, 2 the orientation of (vertices[k], vertices[k + 1], p).
    std::array<math::Sign, 3> signs(std::size_t t, std::size_t p) const;

    // Inserts point p, locating it from the triangle of `hint` (a point already inserted).
    std::expected<void, Fail> insert(std::size_t p, std::optional<std::size_t> hint);
    // Flips edges off the stack (popped from the end) until every edge it reaches is locally
    // Delaunay or constrained. Points on the circle never flip.
    std::expected<void, Fail> legalize(std::vector<SlotEdge>& stack);
    // Swaps edge k of t for the other diagonal of t and its neighbour: t becomes (u, w, j), the
    // neighbour (j, v, u), for t = (w, v, u) seen from edge k and j the neighbour's far point.
    std::expected<void, Fail> flip(std::size_t t, std::uint8_t k);
    // Makes the segment a → b an edge and enters it as a constraint.
    std::expected<void, Fail> insert_constraint(std::size_t a, std::size_t b, SegmentRef segment);
    // Triangulates the pseudo-polygon [a, b, inner...] (counter-clockwise, a → b its base),
    // appending the slots it allocates to `made`.
    std::expected<void, Fail> fill(std::size_t a, std::size_t b, std::span<const std::size_t> inner,
                                   std::vector<std::size_t>& made);
    // The winding number of every slot, by a breadth-first walk from the bounding corner n;
    // empty for slots the walk does not reach (dead ones).
    std::expected<std::vector<std::optional<std::int32_t>>, Fail> windings() const;

private:
    // The triangle holding p: the walk from `start`, else the scan of all slots.
    std::expected<std::size_t, Fail> locate(std::size_t p, std::size_t start) const;
    void enter(std::size_t a, std::size_t b, SegmentRef segment);

    // Per point, the higher ends of up to two constraints from it (kNone when unused), and
    // whether it has more; most edges asked about are no constraint, and this answers them
    // without searching the map.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::array<std::size_t, 2>> higher_;
    std::vector<bool> more_;
    std::vector<SlotEdge> stack_;  // scratch of `insert`'s legalization
};

}  // namespace norve::mesh::cdt
