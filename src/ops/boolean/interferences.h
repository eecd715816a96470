// ops/boolean/interferences.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface_intersection.h"
#include "math/boxes/aabb.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/id.h"

// What paving hands to the result stage: where the operands of one boolean meet.
namespace norve::ops::boolean {

// Which pieces the result stage keeps; the value is the one-byte selection code.
enum class Selection : std::uint8_t { Fuse = 0, Common = 1, Cut = 2 };

// A candidate pair of faces of two operands, whatever their section. Pairs are named by their
// position in the paving's list.
struct FacePair {
    geom::SurfaceIntersection intersection;  // clipped to the operands' region
    std::array<topo::FaceId, 2> faces;       // the first operand's face, then the second's
    std::array<std::size_t, 2> operands;     // the lower operand first
};

// A result vertex placed on an edge (or a section curve) at a parameter.
struct Pave {
    double t = 0.0;
    std::size_t vertex = 0;  // the result vertex's index
    friend bool operator==(const Pave&, const Pave&) = default;
};

// Where an operand edge meets a face of another operand.
struct EdgeFaceHit {
    std::optional<std::size_t> vertex;        // the result vertex it was merged into
    std::optional<topo::EntityId> boundary;   // the face's boundary vertex or edge it lies on
    topo::EdgeId edge;
    topo::FaceId face;
    double t = 0.0;            // on the edge, inside its range
    platform::Vec2 uv;         // on the face's surface, moved into the face's domain
    platform::Vec3 point;
    std::optional<topo::VertexId> end;  // the edge's end vertex whose tolerance holds the hit
    bool touch = false;        // the curve touches the surface there instead of crossing it
    friend bool operator==(const EdgeFaceHit&, const EdgeFaceHit&) = default;
};

// Where two boundary edges of a coincident face pair meet.
struct EdgeEdgeHit {
    std::optional<std::size_t> vertex;
    std::size_t pair = 0;
    topo::EdgeId edge_a;  // the pair's first operand's edge
    double t_a = 0.0;
    topo::EdgeId edge_b;  // the pair's second operand's edge
    double t_b = 0.0;
    platform::Vec3 point;  // moved to an edge's end vertex when the edges run together up to it
    bool tangent = false;
    friend bool operator==(const EdgeEdgeHit&, const EdgeEdgeHit&) = default;
};

// Where two section curves of one face pair cross, or two branch ends of a traced section meet
// at one of its singular points.
struct SectionCrossing {
    std::optional<std::size_t> vertex;
    std::size_t pair = 0;
    // Positions in the pair's full list of meet curves, the lower first (equal for the two ends
    // of one branch), and the parameters on them, each wrapped into its curve's period.
    std::array<std::size_t, 2> curves{};
    std::array<double, 2> params{};
    platform::Vec3 point;
    bool tangent = false;
    friend bool operator==(const SectionCrossing&, const SectionCrossing&) = default;
};

// Where a section curve of a face pair crosses a face of a later operand.
struct TriplePoint {
    std::optional<std::size_t> vertex;
    std::size_t pair = 0;
    std::size_t curve = 0;  // its position in the pair's full list of meet curves
    topo::FaceId face;      // the third face
    double t = 0.0;         // on the section curve, wrapped into its period
    platform::Vec3 point;
    friend bool operator==(const TriplePoint&, const TriplePoint&) = default;
};

// What first made a result vertex.
struct VertexOrigin {
    struct OnEdge {  // an edge-face or edge-edge hit
        friend bool operator==(const OnEdge&, const OnEdge&) = default;
    };
    struct SectionCrossing {
        friend bool operator==(const SectionCrossing&, const SectionCrossing&) = default;
    };
    struct ClosedSection {  // a closed section curve without vertices: its pair and its position
        std::size_t pair = 0, curve = 0;
        friend bool operator==(const ClosedSection&, const ClosedSection&) = default;
    };
    struct SingularVertex {  // an operand vertex at a face's apex or pole
        friend bool operator==(const SingularVertex&, const SingularVertex&) = default;
    };
    struct TriplePoint {
        friend bool operator==(const TriplePoint&, const TriplePoint&) = default;
    };
    std::variant<OnEdge, SectionCrossing, ClosedSection, SingularVertex, TriplePoint> value;
    friend bool operator==(const VertexOrigin&, const VertexOrigin&) = default;
};

// A result vertex: the point meetings merged into it (indices into the lists of the same names),
// the operand vertices it holds, its centre and its tolerance.
struct SectionVertex {
    VertexOrigin origin;
    std::vector<std::size_t> hits;
    std::vector<std::size_t> crossings;
    std::vector<std::size_t> section_crossings;
    std::vector<std::size_t> triple_points;
    std::vector<topo::VertexId> vertices;
    platform::Vec3 point;
    double tolerance = 0.0;
    friend bool operator==(const SectionVertex&, const SectionVertex&) = default;
};

// A further face, of another pair, on which a section edge also lies.
struct SharedSection {
    geom::Curve2 pcurve;  // the edge's parameter-space curve on `face`
    std::size_t pair = 0;  // the pair whose section repeated the edge
    topo::FaceId face;     // that pair's face which is not a face of the edge's own pair
    friend bool operator==(const SharedSection&, const SharedSection&) = default;
};

// A piece of a section curve between two result vertices, inside both faces of its pair.
struct SectionEdge {
    std::array<geom::Curve2, 2> pcurves;  // on the pair's first face, then on its second
    std::vector<SharedSection> shared;
    std::size_t curve = 0;            // its section curve's position
    std::array<double, 2> range{};    // t0 < t1 on the section curve
    std::array<std::size_t, 2> vertices{};  // the result vertices at t0 and at t1
    // The largest of the two faces' tolerances and its pcurves' residuals, raised by every shared
    // section.
    double tolerance = 0.0;
    friend bool operator==(const SectionEdge&, const SectionEdge&) = default;
};

// A crossing meet curve of a face pair with the result vertices on it and the edges cut from it.
struct SectionCurve {
    geom::Curve curve;             // untrimmed
    std::vector<Pave> paves;       // sorted by parameter, ties by vertex
    std::vector<std::size_t> edges;  // section edge indices, in segment order
    std::size_t pair = 0;
    std::size_t index = 0;  // its position in the pair's full list of meet curves
    friend bool operator==(const SectionCurve&, const SectionCurve&) = default;
};

// A piece of a tangent meet curve along which two faces touch without crossing.
struct Contact {
    std::array<platform::Vec2, 2> uvs;  // the midpoint on the pair's first face, then its second
    std::array<double, 2> range{};      // t0 < t1 on the tangent curve
    std::size_t pair = 0;
    std::size_t curve = 0;  // the tangent curve's position in the pair's full list of meet curves
    platform::Vec3 point;   // the curve's point at the middle of the range
    friend bool operator==(const Contact&, const Contact&) = default;
};

// A piece of edge shared by edges of two operands, found on a coincident face pair: the edge of
// the pair's first operand stands for both, the other is merged into it.
struct CommonBlock {
    std::size_t pair = 0;  // the coincident face pair
    topo::EdgeId standing_edge;      // the pair's first operand's edge
    std::size_t standing_block = 0;  // its block's index, which is its sub-edge's index
    topo::EdgeId merged_edge;        // the pair's second operand's edge
    std::size_t merged_block = 0;
    bool reversed = false;  // the two edges run opposite ways along the block
    double tolerance = 0.0;  // what the shared piece needs
    // Per use of the merged edge on a face of its operand: that coedge's own parameter-space
    // curve, and the standing block's curve laid onto the face.
    std::vector<std::pair<topo::Curve2Id, geom::Curve2>> pcurves;
    friend bool operator==(const CommonBlock&, const CommonBlock&) = default;
};

// A block of an operand edge laid onto a face of another operand that it lies on.
struct EdgeImage {
    topo::EdgeId edge;
    std::size_t block = 0;  // its index, which is its sub-edge's index
    double t0 = 0.0, t1 = 0.0;  // the block's range on the edge's curve
    std::size_t pair = 0;       // the face pair through which it was made
    std::size_t operand = 0;    // the edge's
    // The operand of the face the block lies on: the pair's face of that operand.
    std::size_t face_operand = 0;
    geom::Curve2 pcurve;     // on that face
    double tolerance = 0.0;  // the larger of the edge's tolerance and the curve's residual
    friend bool operator==(const EdgeImage&, const EdgeImage&) = default;
};

// The paving result: the face pairs with their sections, the point meetings, the result vertices
// they merge into, the section curves and edges, the tangent contacts, the operand edge blocks
// laid onto faces or shared by two operands, and the paves on edges.
struct Interferences {
    std::vector<topo::Body> operands;
    std::vector<math::Aabb> bounds;  // per operand, the union of its face boxes
    std::vector<FacePair> pairs;
    std::vector<EdgeFaceHit> hits;
    std::vector<SectionCrossing> section_crossings;
    std::vector<TriplePoint> triple_points;
    std::vector<SectionVertex> vertices;
    std::vector<SectionCurve> section_curves;
    std::vector<SectionEdge> section_edges;
    std::vector<Contact> contacts;
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> edges_on_faces;
    std::vector<EdgeEdgeHit> crossings;
    std::vector<EdgeImage> images;
    std::vector<CommonBlock> common_blocks;
    std::map<topo::EdgeId, std::vector<Pave>> paves;
    // A face pair whose faces run within the tolerance of each other where an edge of one crosses
    // the other beside its touch: a result built there is checked in full, and refused as theirs
    // when it fails.
    std::optional<std::array<topo::FaceId, 2>> crossed_near_touch;
};

// The meet curves of `kind` in `intersection`, each copied with its position in the full list,
// in list order; none for an empty or coincident section.
std::vector<std::pair<std::size_t, geom::MeetCurve>> meet_curves(const geom::SurfaceIntersection& intersection,
                                                                 geom::MeetKind kind);

}  // namespace norve::ops::boolean
