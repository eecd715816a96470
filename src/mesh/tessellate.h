// mesh/tessellate.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "math/control.h"
#include "mesh/edge_counts.h"
#include "mesh/mesh_error.h"
#include "mesh/trimesh.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::mesh {

// What `tessellate_faces` takes besides the faces.
struct MeshOptions {
    // The chord tolerance, in model units.
    double chord = 0.0;
    // Also build the corner block.
    bool corner_normals = false;
};

// One meshed edge's samples: the curve parameters t0 … tn and the position of each.
struct EdgeSamples {
    std::vector<double> params;
    std::vector<std::uint32_t> indices;
};

// The n + 1 sample parameters t_k = (k/n)·t1 + (1 − k/n)·t0 of t0..t1, k/n a float quotient; the
// ends are t0 and t1 exactly.
std::vector<double> edge_params(double t0, double t1, std::uint64_t n);

// The mesh of every face of a body, within `chord` of its surfaces and curves. `meter` is the
// operation's fresh meter (count 0, no stop), built from the caller's budget and poll.
std::expected<TriMesh, MeshError> tessellate(const topo::Model& model, topo::Body body, double chord,
                                             math::Meter& meter);

// The mesh of the body's faces named in `faces` (any order, repeats allowed), in the body's order.
// Each edge is sampled as `tessellate` samples it, so meshes of different faces made at one chord
// weld exactly.
std::expected<TriMesh, MeshError> tessellate_faces(const topo::Model& model, topo::Body body,
                                                   std::span<const topo::FaceId> faces, const MeshOptions& options,
                                                   math::Meter& meter);

// The common body of both: every face without a face list. The chord is checked before the body
// is looked at. Every edge's sample count depends on every face of the body that uses it, never
// on which faces are asked for. The model is only read.
std::expected<TriMesh, MeshError> tessellate_under(const topo::Model& model, topo::Body body,
                                                   std::optional<std::span<const topo::FaceId>> faces,
                                                   bool corner_normals, double chord, math::Meter& meter);

}  // namespace norve::mesh
