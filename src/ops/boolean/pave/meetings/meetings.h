// ops/boolean/pave/meetings/meetings.h
#pragma once
#include <array>
#include <expected>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// The point meetings of paving: edges against faces, boundary edges of coincident faces against
// each other, section curves against each other and against the faces of later operands.
namespace norve::ops::boolean::pave {

using EdgePair = std::pair<topo::EdgeId, topo::EdgeId>;

// Records of one kind of point meeting, sorted, each with its merge radius beside it.
template <class Record>
struct Found {
    std::vector<Record> records;
    std::vector<double> radii;
};

// What the edge-face hits find: the hits, and the edges whose curve lies on a face's surface.
struct FoundHits {
    Found<EdgeFaceHit> hits;
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> lying;
    // The edges touching a face whose hit was taken where they cross it beside the touch.
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> crossed_beside;
};

// What the edge crossings find: the crossings, and the edge pairs that run together.
struct FoundCrossings {
    Found<EdgeEdgeHit> crossings;
    std::set<EdgePair> overlapping;
};

// Every point meeting with the merge radius of each record beside it, and what the edge meetings
// found in place of points. The merge names each record's result vertex and may add hits; the
// steps after it read the lists as the merge left them.
struct Meetings {
    std::vector<EdgeFaceHit> hits;
    std::vector<double> hit_radii;
    std::vector<EdgeEdgeHit> crossings;
    std::vector<double> crossing_radii;
    std::vector<SectionCrossing> section_crossings;
    std::vector<double> section_crossing_radii;
    std::vector<TriplePoint> triple_points;
    std::vector<double> triple_point_radii;
    // Edges whose curve lies on the surface of a face of another operand.
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> edges_on_faces;
    std::set<EdgePair> overlapping_edges;  // boundary edges of coincident faces running together
    // The first face pair, in pair order, of an edge's face with a face the edge crosses beside
    // its touch: the two run within the tolerance of each other there, and a body built across
    // that stretch is checked in full.
    std::optional<std::array<topo::FaceId, 2>> crossed_near_touch;
};

// How many tolerances from a face's curved boundary edge a point is still taken as on it when
// paving: beyond the tolerance itself, the band in which the face's chorded loops place points on
// the boundary, wider than the tolerance by the chords' sag, so that a hit and a section segment
// that near are put on the edge alike and no sliver thinner than the band is made. A straight
// edge is chorded exactly: its band is its tolerance.
inline constexpr double kBand = 3.0;
// `kBand` for a curved edge, 1 for a line.
double band_of(const EdgeInfo& edge);

// A boundary edge of a face and a point's distance from it.
struct BandEdge {
    const EdgeInfo* edge = nullptr;
    double distance = 0.0;
};
// The face's boundary edge nearest the point among those onto whose range it projects within the
// model's largest tolerance, if any.
std::optional<BandEdge> band_edge(const Operands& operands, const FaceInfo& face, platform::Vec3 point);

// The hit of a meeting of the edge's curve with the face's surface at curve parameter `t`, or
// none when t is outside the edge's range or the point outside the face (a point on the
// boundary band counts when it is on a boundary vertex or edge, or the loops wind around it; one
// the loops wind around that is no nearer a boundary entity than its tolerance is taken onto the
// nearest boundary edge, as `band_edge` finds it).
std::expected<std::optional<EdgeFaceHit>, OpError> land(const Operands& operands, const EdgeInfo& edge,
                                                        const FaceInfo& face, platform::Vec2 uv, platform::Vec3 point,
                                                        double t, bool touch);

// Every edge of each operand met with every face of every other operand whose box meets the
// edge's, one step each: the hits sorted, with their radii, and the edges lying on faces.
std::expected<FoundHits, OpError> find_hits(const Operands& operands, math::Meter& meter);
// The boundary edges of every coincident face pair met with each other, one step per edge
// pair that is intersected: the crossings sorted, with their radii, and the edge pairs that
// run together.
std::expected<FoundCrossings, OpError> find_crossings(const Paired& paired, math::Meter& meter);
// The crossings of the section curves of each face pair with each other (or, for a traced
// section, of its branches at its singular points) inside both faces, sorted, with radii.
std::expected<Found<SectionCrossing>, OpError> find_section_crossings(const Paired& paired, math::Meter& meter);
// The crossings of each face pair's section curves with the faces of operands after both of
// the pair's, inside all three faces, sorted, with radii.
std::expected<Found<TriplePoint>, OpError> find_triple_points(const Paired& paired, math::Meter& meter);

// The four kinds of point meeting, found in that order: edge-face hits, edge crossings, section
// crossings, triple points.
std::expected<Meetings, OpError> find_meetings(const Paired& paired, math::Meter& meter);

}  // namespace norve::ops::boolean::pave
