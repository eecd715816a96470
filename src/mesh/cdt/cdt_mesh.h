// mesh/cdt/cdt_mesh.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "math/predicates.h"
#include "mesh/cdt/cdt_error.h"
#include "platform/vec.h"

namespace norve::mesh::cdt {

using platform::Vec2;

// A point or a triangle slot number. A triangulation numbers fewer than `kMaxPoints` points
// (with its bounding corners) and so, at about two slots a point, fewer than 2^32 slots.
using Index = std::uint32_t;
inline constexpr std::size_t kMaxPoints = std::size_t{1} << 30;

// A constrained segment between `from` and `to`, in the direction the polygon runs (the winding
// numbers read it).
struct Constraint {
    SegmentRef segment;
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const Constraint&, const Constraint&) = default;
};

// The slot across one edge of a triangle, or none (outside the bounding triangle): an optional
// slot number in 32 bits.
class Link {
public:
    constexpr Link() = default;
    constexpr Link(std::nullopt_t) {}                                        // NOLINT: reads like an optional
    constexpr Link(std::size_t slot) : slot_(static_cast<Index>(slot)) {}  // NOLINT
    constexpr explicit operator bool() const { return slot_ != kNone; }
    constexpr bool has_value() const { return slot_ != kNone; }
    constexpr std::size_t operator*() const { return slot_; }
    friend constexpr bool operator==(Link, Link) = default;

private:
    static constexpr Index kNone = ~Index{0};
    Index slot_ = kNone;
};

// One triangle slot. Edge k runs from vertices[k] to vertices[(k + 1) mod 3] and neighbours[k]
// lies across it, holding the same edge the other way round. Vertices are counter-clockwise.
struct Tri {
    std::array<Link, 3> neighbours;
    std::array<Index, 3> vertices{};
    bool alive = true;
    friend bool operator==(const Tri&, const Tri&) = default;
};

// Empties `list` with room for `count` items; a list too small is freed before the larger one is
// taken, so the two are never held at once.
template <class T>
void clear_for(std::vector<T>& list, std::size_t count) {
    if (list.capacity() < count) std::vector<T>().swap(list);
    list.clear();
    list.reserve(count);
}

// A directed edge (from, to).
using EdgeKey = std::pair<Index, Index>;

// An edge of a triangle slot: (slot, k).
using SlotEdge = std::pair<Index, std::uint8_t>;

// The triangulation under construction, inside a bounding triangle whose corners are the last
// three points. Slots are never removed: a dead slot waits on `free` and is reused last-in
// first-out, so the slot order (the output order) is a function of the input alone. One mesh may
// serve triangulation after triangulation (`enclose` again); its buffers keep their capacity.
struct Mesh {
    std::vector<Vec2> points;
    std::vector<Tri> tris;
    std::vector<Index> free;
    std::vector<Index> vertex_tri;  // per point, some alive triangle having it as a vertex
    std::size_t last = 0;           // the slot most recently allocated or flipped

    // The mesh over `input` and its bounding triangle: one alive triangle (n, n + 1, n + 2) in slot
    // 0. Empty when a corner of the bounding triangle is not finite.
    static std::optional<Mesh> enclosing(std::vector<Vec2> input);
    // Starts this mesh over the input now in `points` (fewer than `kMaxPoints` − 3), as
    // `enclosing` does, dropping every triangle and constraint, with room for `constraints`
    // constraints; false when a corner of the bounding triangle is not finite.
    bool enclose(std::size_t constraints = 0);

    // The number of input points (without the bounding corners).
    std::size_t input_count() const { return points.size() - 3; }

    // The work of one step (a point or a segment inserted) is counted in predicate units
    // (`math::kFilterUnits` ...) while a meter is lent: the tick its caller made for the step
    // covers the first `kFreeUnits`, then every `kUnitsPerTick` more tick the lent meter, so the
    // time between ticks stays bounded however the points spread. Without a meter nothing ticks.
    static constexpr std::uint64_t kFreeUnits = 2048;
    static constexpr std::uint64_t kUnitsPerTick = 64;
    // Lends `meter` (null: none) for the steps to come; the caller keeps it alive meanwhile.
    void lend(math::Meter* meter) { meter_ = meter; }
    // Starts counting the work of a new step.
    void begin_step() {
        units_ = 0;
        due_ = kFreeUnits + kUnitsPerTick;
    }
    // Ticks the lent meter for the work counted beyond what the step's ticks cover; a stop is
    // `Fail::Stopped`.
    std::expected<void, Fail> charge() {
        if (meter_ == nullptr || units_ < due_) return {};
        return charge_due();
    }

    // The constraint on the edge between a and b, either way round.
    std::optional<Constraint> constraint(std::size_t a, std::size_t b) const;
    // Every constraint, in the order entered.
    std::vector<Constraint> constraints() const;

    // The k with edge k of slot t = (from, to).
    std::expected<std::uint8_t, Fail> edge_index(std::size_t t, std::size_t from, std::size_t to) const;
    // Sets neighbour k of t and, when there is one, the neighbour's matching edge back to t.
    std::expected<void, Fail> link(std::size_t t, std::uint8_t k, Link neighbour);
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
    // Makes the segment a → b an edge and enters it as a constraint. Polygon numbers stay below
    // 2^32, segment numbers below 2^31.
    std::expected<void, Fail> insert_constraint(std::size_t a, std::size_t b, SegmentRef segment);
    // Triangulates the pseudo-polygon [a, b, inner...] (counter-clockwise, a → b its base),
    // appending the slots it allocates to `made`.
    std::expected<void, Fail> fill(std::size_t a, std::size_t b, std::span<const Index> inner,
                                   std::vector<Index>& made);
    // The winding number of every slot, by a breadth-first walk from the bounding corner n;
    // empty for slots the walk does not reach (dead ones).
    std::expected<std::vector<std::optional<std::int32_t>>, Fail> windings() const;
    // The same into `winding`, with `kUnreached` for the slots the walk does not reach; `queue` is
    // scratch, a ring of the walk's front only.
    static constexpr std::int32_t kUnreached = std::numeric_limits<std::int32_t>::min();
    std::expected<void, Fail> windings_into(std::vector<std::int32_t>& winding, std::vector<Index>& queue) const;

private:
    // One entered constraint, chained from its lower point (`first_`) through `next`.
    struct Entry {
        Index higher;
        Index next;
        std::uint32_t polygon;
        std::uint32_t segment : 31;
        std::uint32_t forward : 1;  // runs from the lower point to the higher
    };
    static constexpr Index kNone = ~Index{0};

    // The edge after and the edge before edge k of a triangle.
    static constexpr std::uint8_t next(std::uint8_t k) { return k == 2 ? 0 : k + 1; }
    static constexpr std::uint8_t prev(std::uint8_t k) { return k == 0 ? 2 : k - 1; }

    // The constraint between a and b, either way round; null when there is none.
    const Entry* find(std::size_t a, std::size_t b) const;
    static SegmentRef segment_of(const Entry& e) { return {e.polygon, e.segment}; }
    // The triangle holding p: the walk from `start`, else the scan of all slots.
    std::expected<std::size_t, Fail> locate(std::size_t p, std::size_t start);
    std::expected<void, Fail> charge_due();
    void enter(std::size_t a, std::size_t b, SegmentRef segment);

    // The phases of `insert_constraint`. The fan of triangles around a, each with the position of
    // a in it, into `fan_`.
    std::expected<void, Fail> gather_fan(std::size_t a);
    // The index in `fan_` of the triangle through which the segment a → b leaves a.
    std::expected<std::size_t, Fail> fan_exit(std::size_t a, std::size_t b, SegmentRef segment);
    // The walk along a → b from the triangle it leaves a by: the triangles it crosses into
    // `crossed_`, and the chains of points from a to b on its left and its right into `left_` and
    // `right_`.
    std::expected<void, Fail> walk_crossed(std::size_t a, std::size_t b, SlotEdge exit, SegmentRef segment);
    // Replaces the crossed triangles by triangulations of the two chains over a → b, linked to
    // each other and to the triangles around them; the new slots into `made_`.
    std::expected<void, Fail> refill_crossed(std::size_t a, std::size_t b);

    math::Meter* meter_ = nullptr;
    mutable std::uint64_t units_ = 0;  // the step's work so far, counted by const queries too
    std::uint64_t due_ = kFreeUnits + kUnitsPerTick;  // the count at which the next tick is due

    std::vector<Index> first_;  // per point, its first constraint to a higher point, or kNone
    std::vector<Entry> entries_;

    // Scratch of the operations, kept for their capacity.
    std::vector<SlotEdge> stack_;
    std::vector<SlotEdge> fan_;
    std::vector<Index> crossed_, crossed_sorted_, left_, right_, inner_, made_;
    struct Boundary {
        EdgeKey edge;
        Link beyond;  // the outer edges of a retriangulated region; the slot for its new edges
    };
    std::vector<Boundary> outer_, made_edges_;
    struct Task {
        std::size_t a, b, lo, hi;
    };
    std::vector<Task> tasks_;
};

}  // namespace norve::mesh::cdt
