// ops/boolean/pave/coincident/coincident_paves.cpp: the edges of coincident faces and of edges lying on
// faces, paved at every result vertex they pass by, so that coinciding edges are cut alike.
#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "platform/ieee.h"

namespace norve::ops::boolean::pave {

namespace {

// A result vertex that an edge may be paved at: its centre and tolerance.
struct Marked {
    std::size_t index = 0;
    platform::Vec3 centre;
    double tolerance = 0.0;
};

// The result vertices that stand on a point meeting or an operand vertex, or end a section edge.
std::vector<Marked> marked_vertices(const topo::Model& model, const Sections& sections,
                                    const std::vector<VertexBuild>& vertices) {
    std::vector<bool> ends(vertices.size(), false);
    for (const SectionEdge& e : sections.edges)
        for (const std::size_t v : e.vertices)
            if (v < ends.size()) ends[v] = true;
    std::vector<Marked> out;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const VertexBuild& v = vertices[i];
        if (v.hits.empty() && v.crossings.empty() && v.vertices.empty() && !ends[i]) continue;
        out.push_back({i, v.centre_point(model), v.tolerance(model)});
    }
    return out;
}

// The parameter at which the edge is paved at the vertex, when it passes by the edge's interior
// within the vertex's tolerance, away from the edge's ends and their vertices.
std::optional<double> pave_at(const EdgeInfo& edge, const VertexBuild& vertex, const Marked& m) {
    if (within(edge.start, m.centre) || within(edge.end, m.centre)) return std::nullopt;
    if (holds(vertex.vertices, edge.start.vertex) || holds(vertex.vertices, edge.end.vertex)) return std::nullopt;
    const auto foot = edge.curve->project(m.centre);
    if (!foot || !(foot->distance <= m.tolerance)) return std::nullopt;
    const auto t = edge.in_range(foot->t);
    if (!t || *t == edge.range.lo || *t == edge.range.hi) return std::nullopt;
    return t;
}

}  // namespace

void pave_coincident_edges(const Paired& paired, const Meetings& meetings, const Sections& sections,
                           const std::vector<VertexBuild>& vertices, Paves& paves) {
    const std::vector<FacePair>& pairs = paired.pairs;
    const std::vector<Marked> marked = marked_vertices(*paired.model, sections, vertices);
    std::set<std::pair<std::size_t, topo::EdgeId>> listed;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (!pairs[p].intersection.is<geom::SurfaceIntersection::Coincident>()) continue;
        const auto [fa, fb] = paired.pair_infos(p);
        for (const topo::EdgeId id : fa.domain.edges()) listed.emplace(pairs[p].operands[0], id);
        for (const topo::EdgeId id : fb.domain.edges()) listed.emplace(pairs[p].operands[1], id);
    }
    for (const auto& [id, face] : meetings.edges_on_faces)
        if (const auto owner = paired.edge_operands.find(id); owner != paired.edge_operands.end())
            listed.emplace(owner->second, id);

    // Only the vertices whose tolerance box meets an edge's box can pass by it: both boxes are
    // grown twice over, so rounding never drops one the projection would take; an edge whose
    // curve gives no box over its range meets every vertex.
    std::vector<const EdgeInfo*> edges_listed;
    std::vector<math::Aabb> edge_boxes;
    for (const auto& [operand, id] : listed)
        if (const EdgeInfo* edge = paired.edge_record(operand, id)) {
            const bool bounded = edge->curve->bounds(edge->range.lo, edge->range.hi).has_value();
            edges_listed.push_back(edge);
            edge_boxes.push_back(bounded ? edge->bounds.inflated(edge->tolerance)
                                         : math::Aabb{{-platform::kInf, -platform::kInf, -platform::kInf},
                                                      {platform::kInf, platform::kInf, platform::kInf}});
        }
    std::vector<math::Aabb> marked_boxes;
    marked_boxes.reserve(marked.size());
    for (const Marked& m : marked) marked_boxes.push_back(math::Aabb{m.centre, m.centre}.inflated(2 * m.tolerance));
    const std::vector<math::BoxPair> near = math::intersecting_pairs(edge_boxes, marked_boxes);

    for (auto at = near.begin(); at != near.end();) {
        const EdgeInfo* edge = edges_listed[at->first];
        std::vector<Pave> proposed;
        for (const std::size_t e = at->first; at != near.end() && at->first == e; ++at) {
            const Marked& m = marked[at->second];
            if (const auto t = pave_at(*edge, vertices[m.index], m)) proposed.push_back({*t, m.index});
        }
        if (proposed.empty()) continue;
        const topo::EdgeId id = edge->edge;
        std::vector<Pave>& list = paves[id];
        std::set<std::size_t> held;
        for (const Pave& q : list) held.insert(q.vertex);
        bool added = false;
        for (const Pave& pave : proposed) {
            if (!held.insert(pave.vertex).second) continue;
            list.push_back(pave);
            added = true;
        }
        if (added)
            std::stable_sort(list.begin(), list.end(),
                             [](const Pave& x, const Pave& y) { return platform::total_less(x.t, y.t); });
    }
}

}  // namespace norve::ops::boolean::pave
