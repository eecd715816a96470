// mesh/edge_counts.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "geom/curve.h"
#include "geom/param.h"
#include "geom/surface.h"
#include "math/control.h"
#include "mesh/mesh_error.h"
#include "topo/id.h"
#include "topo/model.h"
#include "topo/walk.h"

// How finely each edge is sampled: the segments every face of the body asks of it, so that a
// face meshed alone meets its neighbours' edges, and the refusal of a chord finer than the
// segment cap allows.
namespace norve::mesh {

// The most segments an edge is sampled with.
inline constexpr std::uint64_t kMaxEdgeSegments = 65536;

// A face's parameter box and its chord steps over it.
struct FaceSteps {
    geom::ParamBox box;
    geom::ChordSteps steps;
};

// What the faces of a body ask of the meshed edges, and the steps of each selected face in
// order. An ask is a ratio, the parameter travel over the step, which the segment count rounds
// up: above `kMaxEdgeSegments` no count within the cap meets the chord (+∞ where no count does).
struct EdgeCounts {
    std::map<topo::EdgeId, double> asked;
    std::vector<FaceSteps> selected_steps;
};

// The asks of every face of the body (selected or not, one tick each) of the edges in `used`.
// A face is read only through its coedges' own steps unless it is selected or a coedge cannot
// serve; then its domain's box gives the face's steps.
std::expected<EdgeCounts, MeshError> edge_counts(const topo::Model& model, const topo::Walk& walk,
                                                 const std::vector<bool>& is_selected,
                                                 const std::set<topo::EdgeId>& used, double chord,
                                                 math::Meter& meter);

// The segment count of an edge: its curve's count and the faces' ask rounded up, the larger,
// raised to 1. `ChordTooFine` when the curve's ratio or the ask passes the cap, naming the
// finest chord the cap allows for the edge.
std::expected<std::uint64_t, MeshError> edge_segment_count(const topo::Model& model, const topo::Walk& walk,
                                                           topo::EdgeId edge, double chord,
                                                           const geom::ChordCount& curve,
                                                           std::optional<double> asked, math::Meter& meter);

// An edge's segment count: the larger of its curve's own count and the largest any face of the
// body asks of it (`asked`, none when no face asks), raised to 1 and capped at 65 536.
std::uint64_t edge_segments(std::uint64_t curve_count, std::optional<std::uint64_t> asked);

}  // namespace norve::mesh
