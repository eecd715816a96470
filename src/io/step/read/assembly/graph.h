// io/step/read/assembly/graph.h
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "io/step/read/assembly/placements.h"
#include "io/step/read/entities.h"

// The assembly graph of a file before its walk: the representations, their groups and the edges
// that place one in another.
namespace norve::io::step::reader::assembly {

// Every shape representation of the file by id. DRAUGHTING_MODEL and presentation
// representations are left out; of several qualifying records of one instance the last counts.
std::map<std::uint64_t, Representation> representations(const part21::InstanceMap& instances);

// Representations that are one shape, joined under the smallest id of each group. A find follows
// at most one link per representation, with no path compression, so the file's ties decide the
// groups and nothing else does.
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
    std::map<std::uint64_t, std::uint64_t> parent_;
    std::size_t links_ = 1;
    std::map<std::uint64_t, std::uint64_t> roots_;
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
