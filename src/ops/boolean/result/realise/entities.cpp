// ops/boolean/result/realise/entities.cpp
#include "ops/boolean/result/realise/entities.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/overload.h"

namespace norve::ops::boolean::result {
namespace {

// Traces edge, vertex and piece references back to the operand entities they came from, and orders
// the pieces of a split face by them. An edge reference gives its operand edge or, through section
// edge, curve and pair, two faces; a piece's key gathers these over its loops into a sorted set.
// Sorting compares the keys first and the interior points second, so it does not depend on how the
// paving numbers its records. Broken indices inside the paving's records add nothing, but a result
// vertex index beyond the list throws.
topo::Shape forward(topo::EntityId id) { return {id, topo::Orientation::Forward}; }

// The face pair at `pair`, or null when the index is out of range.
const FacePair* pair_at(const Interferences& paving, std::size_t pair) {
    // The pointer refers into the paving's own list and is valid only while that list is
    // unchanged.
    const auto& pairs = paving.pairs;
    return pair < pairs.size() ? &pairs[pair] : nullptr;
}

// Appends two faces or none, in the pair's order.
void add_pair_faces(const Interferences& paving, std::size_t pair, std::vector<topo::Shape>& out) {
    if (const FacePair* p = pair_at(paving, pair)) {
        out.push_back(forward(p->faces[0]));
        out.push_back(forward(p->faces[1]));
    }
}

// The face pair of a section edge's curve, or null when an index is out of range.
const FacePair* section_pair(const Interferences& paving, std::size_t section_edge) {
    // Each index is checked before it is followed, from section edge to curve to pair.
    if (section_edge >= paving.section_edges.size()) return nullptr;
    const std::size_t curve = paving.section_edges[section_edge].curve;
    if (curve >= paving.section_curves.size()) return nullptr;
    return pair_at(paving, paving.section_curves[curve].pair);
}

}  // namespace

std::vector<topo::Shape> edge_entities(const Interferences& paving, const ERef& eref) {
    return std::visit(platform::Overload{
                          [](const ERef::Operand& e) { return std::vector<topo::Shape>{forward(e.edge)}; },
                          [&](const ERef::Paving& e) {
                              std::vector<topo::Shape> out;
                              if (const FacePair* p = section_pair(paving, e.index))
                                  out = {forward(p->faces[0]), forward(p->faces[1])};
                              return out;
                          },
                      },
                      eref.value);
}

std::vector<topo::Shape> vertex_entities(const Interferences& paving, const SectionVertex& vertex) {
    // Entities shared by several records appear once per record; nothing here removes repeats.
    std::vector<topo::Shape> out;
    for (std::size_t i : vertex.section_crossings)
        if (i < paving.section_crossings.size()) add_pair_faces(paving, paving.section_crossings[i].pair, out);
    for (std::size_t i : vertex.hits)
        if (i < paving.hits.size()) {
            out.push_back(forward(paving.hits[i].edge));
            out.push_back(forward(paving.hits[i].face));
        }
    for (std::size_t i : vertex.crossings)
        if (i < paving.crossings.size()) {
            out.push_back(forward(paving.crossings[i].edge_a));
            out.push_back(forward(paving.crossings[i].edge_b));
        }
    for (std::size_t i : vertex.triple_points)
        if (i < paving.triple_points.size()) {
            const TriplePoint& t = paving.triple_points[i];
            // The pair is checked first so that a triple point gives all three faces or none, not
            // its third face alone.
            if (pair_at(paving, t.pair)) {
                add_pair_faces(paving, t.pair, out);
                out.push_back(forward(t.face));
            }
        }
    return out;
}

std::vector<topo::Shape> vertex_entities(const Interferences& paving, const VRef& vertex) {
    return std::visit(platform::Overload{
                          [](const VRef::Operand& v) { return std::vector<topo::Shape>{forward(v.vertex)}; },
                          [&](const VRef::Paving& v) {
                              const auto& vertices = paving.vertices;
                              if (v.index >= vertices.size())
                                  throw InternalFault("a result vertex " + std::to_string(v.index) +
                                                      " beyond the paving's vertices");
                              // Passes the paving's record to the other overload, which gathers
                              // the entities.
                              return vertex_entities(paving, vertices[v.index]);
                          },
                      },
                      vertex.value);
}

// Sub-edges of one operand edge collapse to that edge: a piece using two parts of e1 and a section
// between f2 and f5 has the key {e1, f2, f5}, in shape order. Two pieces of a face can therefore
// share a key.
std::vector<topo::Shape> boundary_key(const Interferences& paving, const assemble::Kept& piece) {
    std::vector<topo::Shape> key;
    for (const auto& loop : piece.loops)
        for (const PieceUse& use : loop) {
            const std::vector<topo::Shape> entities = edge_entities(paving, use.eref);
            key.insert(key.end(), entities.begin(), entities.end());
        }
    // Sorting must come first, because the removal below drops only neighbouring repeats; it also
    // makes the key independent of loop order and starting edge.
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());
    return key;
}

void split_order(const Interferences& paving, double tolerance, const std::vector<assemble::Kept>& kept,
                 std::span<std::size_t> pieces) {
    // Holds a piece's key and interior point so that the key is computed once and not at each
    // comparison.
    struct Keyed {
        std::vector<topo::Shape> key;
        platform::Vec2 uv;
        std::size_t piece = 0;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(pieces.size());
    for (std::size_t i : pieces) {
        // An index outside the kept list throws here, before the caller's span is changed.
        const assemble::Kept& piece = kept.at(i);
        keyed.push_back({boundary_key(paving, piece), piece.uv, i});
    }
    // Beyond the tolerance the total order decides; within it the two count as equal.
    const auto apart = [tolerance](double a, double b) { return std::abs(a - b) > tolerance; };
    // With a tolerance of 1e-6, pieces with equal keys and u of 0.3 and 0.3000001 count as level
    // in u, so v of 0.2 against 0.7 decides. If v is level too, the stable sort keeps the order
    // given.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (apart(a.uv.x, b.uv.x)) return platform::total_less(a.uv.x, b.uv.x);
        if (apart(a.uv.y, b.uv.y)) return platform::total_less(a.uv.y, b.uv.y);
        return false;
    });
    // The span is overwritten in place, which works because the sorted entries carry their own
    // copies of the indices.
    for (std::size_t k = 0; k < keyed.size(); ++k) pieces[k] = keyed[k].piece;
}

}  // namespace norve::ops::boolean::result
