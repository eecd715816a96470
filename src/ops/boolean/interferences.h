// ops/boolean/interferences.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geom/intersect/surface_intersection.h"
#include "math/aabb.h"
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

// The paving result. So far paving finds the candidate face pairs and their sections; the point
// meetings, result vertices and section edges join these lists as the later paving steps land.
struct Interferences {
    std::vector<topo::Body> operands;
    std::vector<math::Aabb> bounds;  // per operand, the union of its face boxes
    std::vector<FacePair> pairs;
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> edges_on_faces;
    std::map<topo::EdgeId, std::vector<Pave>> paves;
};

// The meet curves of `kind` in `intersection`, each copied with its position in the full list,
// in list order; none for an empty or coincident section.
std::vector<std::pair<std::size_t, geom::MeetCurve>> meet_curves(const geom::SurfaceIntersection& intersection,
                                                                 geom::MeetKind kind);

}  // namespace norve::ops::boolean
