// io/step/read/assembly/placements.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "io/step/read/entities.h"
#include "io/step/read/refusal.h"
#include "io/step/read/units.h"
#include "math/control.h"
#include "math/isometry.h"

// Where every solid of a STEP file stands: the assembly tree of its shape representations, their
// relationships and mapped items, and each distinct way a solid is reached.
namespace norve::io::step::reader::assembly {

// A motion carrying child coordinates into parent (or top-level) ones, or why it is not known.
using Transform = std::expected<math::Isometry, Refusal>;

// The units of a representation context, or their refusal: the read's lookup, called only for
// the contexts that placements use.
using UnitsOf = std::function<std::expected<Units, Refusal>(std::uint64_t context)>;

// The most placements one file's walk stores. Every site stores its path once for each solid
// its group lists (and once for itself when it lists none), and each stored placement is read as
// one more solid, so a file whose representations place one another many times over (2^n paths
// from n of them), or place a group of many solids a few thousand times, is refused past this
// many, naming the representation whose site would pass it, instead of growing without bound.
inline constexpr std::size_t kPlacementLimit = 100'000;

// One shape representation: the references among its items in file order, and its context.
struct Representation {
    std::vector<std::uint64_t> items;
    std::uint64_t context = 0;
};

// One placement of a child representation in a parent (not the topology's edge).
struct Edge {
    // The relationship instance or the MAPPED_ITEM that states it.
    std::uint64_t source = 0;
    // The placed representation; for an unreadable MAPPED_ITEM, the item itself.
    std::uint64_t child = 0;
    std::uint64_t parent = 0;
    Transform transform;
};

// One node of the assembly tree.
struct Site {
    // The top-level group the node hangs under.
    std::uint64_t root = 0;
    // The source of each edge followed from the root down to this node; empty at a root.
    std::vector<std::uint64_t> path;
    // The group at this node (its smallest representation id), or an unreadable mapped item.
    std::uint64_t rep = 0;
    // The placement relative to the parent node: the identity at a root.
    Transform transform;
    // The solids the group lists directly, each with the placement number this node gives it.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> solids;
};

// One way a solid is reached, read as one solid.
struct Placed {
    // The representation context whose units the solid is read with.
    std::optional<std::uint64_t> context;
    // None: the solid stands where the file puts it; else its solid-to-top-level motion or the
    // refusal that stops the motion from being known.
    std::optional<Transform> placement;
    std::uint64_t solid = 0;
    // The number of this placement among the solid's placements, from 0.
    std::uint32_t instance = 0;
};

// What `placements` finds.
struct Flat {
    // By solid id, then by path.
    std::vector<Placed> placed;
    // By root, then by path.
    std::vector<Site> sites;
    // Each group's representation ids, ascending.
    std::map<std::uint64_t, std::vector<std::uint64_t>> groups;
    // Representation id to the product definition its shape represents.
    std::map<std::uint64_t, std::uint64_t> definitions;
};

// The assembly tree of the file and every placement of the solids listed in `solids` (the ids of
// the read's solid roots). A solid that a product's shape reaches is placed only where products
// reach it: exporters list each part's solid once more in a representation of its own (the shape
// their validation properties are measured on), which is no placement of the part. Nothing in the file fails it: a broken relationship or mapped item is
// a refusal carried by the sites and placements below it. The meter is ticked once per placement
// a site stores (once for a site that stores none), and its poll is asked between the passes over
// the file, counting no step; its stop is the only failure.
std::expected<Flat, math::Interrupted> placements(const Entities& entities, const std::set<std::uint64_t>& solids,
                                                  const UnitsOf& units, math::Meter& meter);

// The motion carrying the frame `item_1` (an AXIS2_PLACEMENT_3D read in `context_1`) onto the
// frame `item_2` (read in `context_2`).
Transform displacement(const Entities& entities, std::uint64_t referrer, std::uint64_t item_1,
                       std::uint64_t context_1, std::uint64_t item_2, std::uint64_t context_2, const UnitsOf& units);

}  // namespace norve::io::step::reader::assembly
