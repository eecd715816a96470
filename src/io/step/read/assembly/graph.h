// io/step/read/assembly/graph.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "io/step/read/assembly/placements.h"
#include "io/step/read/entities.h"

// The assembly graph of a file before its walk: the representations, their groups and the edges
// that place one in another.
namespace norve::io::step::reader::assembly {

// Every shape representation of the file by id. DRAUGHTING_MODEL and presentation
// representations are left out; of several qualifying records of one instance the last counts.
std::map<std::uint64_t, Representation> representations(const part21::InstanceMap& instances);

// Representations that are one shape, joined under the smallest id of each group. The file's ties
// decide the groups and nothing else does; the links inside a group are by size (the smaller set
// under the larger), so that a find is a few links whatever order the ties come in, and each
// group's smallest id is kept at its top to name it.
class Groups {
public:
    explicit Groups(const std::map<std::uint64_t, Representation>& representations);

    // The group root of `id`; an id with no entry is its own root.
    std::uint64_t root(std::uint64_t id) const;
    // Joins the groups of a and b under the smaller root.
    void unite(std::uint64_t a, std::uint64_t b);
    // Notes every root once all unites are done, so that each later find is one lookup.
    void settle();

private:
    // The position of `id` among the representations, or none.
    std::optional<std::size_t> position(std::uint64_t id) const;
    // The top of the set holding position i.
    std::size_t top(std::size_t i) const;

    // The representation ids, ascending: a position names one of them.
    std::vector<std::uint64_t> ids_;
    std::vector<std::size_t> up_;
    // At a top: the size of its set and the position of its smallest id.
    std::vector<std::size_t> size_;
    std::vector<std::size_t> smallest_;
    // Once settled: per position, the position of its group's smallest id.
    std::vector<std::size_t> roots_;
    bool settled_ = false;
};

// Representation id to the product definition its shape represents (through a
// SHAPE_DEFINITION_REPRESENTATION of a PRODUCT_DEFINITION_SHAPE); the lowest-numbered
// SHAPE_DEFINITION_REPRESENTATION of a representation wins.
std::map<std::uint64_t, std::uint64_t> definitions(const part21::InstanceMap& instances);

// The file's placements between representations: relationships with a transformation first, in
// instance order (relationships without one join groups in `groups`), then the mapped items of
// each representation in id and item order. A mapped item listed again in the same group adds no
// second edge. A relationship that a CONTEXT_DEPENDENT_SHAPE_REPRESENTATION ties to a
// NEXT_ASSEMBLY_USAGE_OCCURRENCE places the representation of the occurrence's component in that
// of its assembly, whichever of its two representations the exporter wrote first.
std::vector<Edge> edges(const Entities& entities, const std::map<std::uint64_t, Representation>& representations,
                        const std::map<std::uint64_t, std::uint64_t>& definitions, Groups& groups,
                        const UnitsOf& units);

}  // namespace norve::io::step::reader::assembly
