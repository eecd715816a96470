// ops/boolean/pave/vertices.h
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ops/boolean/interferences.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

// The result vertices as paving forms them, and the paves they put on operand edges.
namespace norve::ops::boolean::pave {

// A result vertex being formed: the point meetings merged into it, in candidate order.
struct VertexBuild {
    std::optional<platform::Vec3> centre;  // the first edge-face or edge-edge hit's point
    VertexOrigin origin;                   // from the first member, never changed
    std::vector<platform::Vec3> points;    // every member's point
    std::vector<std::size_t> hits;         // ascending
    std::vector<std::size_t> crossings;
    std::vector<std::size_t> section_crossings;
    std::vector<std::size_t> triple_points;
    std::vector<topo::VertexId> vertices;  // without repeats; sorted once a second member joins
    double margin = 0.0;                   // the largest member radius or vertex tolerance
    // A floor for the tolerance. While a `SectionPass` lives it is raised only through the pass's
    // `raise`: the pass's tree keeps the largest floor as a bound on every vertex's tolerance, and
    // a floor raised past it would let the tree rule out a vertex on a line.
    double base_tolerance = 0.0;

    // The first operand vertex's point when it resolves, else `centre`, else the first point.
    platform::Vec3 centre_point(const topo::Model& model) const;
    // `margin` plus the farthest point from the centre (NaN distances passed over), at least
    // `base_tolerance` unless that is NaN.
    double tolerance(const topo::Model& model) const;
    // `margin` plus the farthest point from `centre`: the tolerance before its floor.
    double spread(platform::Vec3 centre) const;
    // The tolerance of a vertex whose `spread` is `spread`: at least `base_tolerance` unless that is NaN.
    double floored(double spread) const;
    SectionVertex finish(const topo::Model& model) const;
};

// The first result vertex, in index order, holding each operand vertex: an index made once over
// the result vertices, read while their lists of operand vertices stay as they were.
class Holders {
public:
    explicit Holders(std::span<const VertexBuild> vertices);
    std::optional<std::size_t> of(topo::VertexId vertex) const;

private:
    std::vector<std::pair<topo::VertexId, std::size_t>> first_;  // ascending by vertex, once each
};

// The paves on operand edges, per edge in rising parameter.
using Paves = std::map<topo::EdgeId, std::vector<Pave>>;

}  // namespace norve::ops::boolean::pave
