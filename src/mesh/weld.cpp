// mesh/weld.cpp
#include <bit>
#include <limits>
#include <map>
#include <set>

#include "mesh/trimesh.h"
#include "platform/try.h"

namespace norve::mesh {

namespace {

using platform::Vec3;

// Turns several meshes into one by giving all their positions one shared numbering, in which mesh
// k's position p has the number offsets[k] + p. Only positions that stand at the same place in
// runs of the same edge are joined, so points that merely coincide stay apart. The joins must all
// be made before the output positions are numbered, since that step reads each class's root once
// and fixes the index table. Triangles, edge polylines and corner blocks are then rewritten
// through that table.
bool same_bits(const Vec3& a, const Vec3& b) {
    // Comparing bits is stricter than ==: 0.0 and -0.0 count as different points here.
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

// Classes of global position numbers; every root is its class's smallest number.
class Classes {
public:
    // Each number starts as a class of its own.
    explicit Classes(std::size_t n) : parent_(n) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
    }
    // Needs g below the size given at construction. The walk ends because a parent is never larger
    // than its child.
    std::size_t root(std::size_t g) {
        while (parent_[g] != g) {
            // Halves the path while climbing, so later lookups are shorter: with 5→3→1→0, root(5)
            // links 5 to 1, steps to 1, and ends at 0.
            parent_[g] = parent_[parent_[g]];
            g = parent_[g];
        }
        return g;
    }
    // The smaller root wins, which keeps each root the smallest number of its class; numbers
    // already in one class are left alone.
    void join(std::size_t a, std::size_t b) {
        const std::size_t ra = root(a), rb = root(b);
        if (ra < rb) parent_[rb] = ra;
        else if (rb < ra) parent_[ra] = rb;
    }

private:
    // Holds parent_[i] <= i throughout, with equality exactly at the roots.
    std::vector<std::size_t> parent_;
};

// Where an edge was first met: the index of its mesh and the bounds of its run in that mesh's
// edge_indices.
struct FirstRun {
    std::size_t mesh = 0, start = 0, end = 0;
};

// Joins the positions of every repeated edge run with those of the edge's first run; the runs
// must agree in length and bit for bit.
std::expected<void, MeshError> join_edge_runs(std::span<const TriMesh> meshes, const std::vector<std::size_t>& offsets,
                                              Classes& classes) {
    // Spans all meshes, so an edge repeated within a single mesh is joined just as one shared
    // between two.
    std::map<topo::EdgeId, FirstRun> first_runs;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const TriMesh& m = meshes[k];
        for (const EdgeRange& run : m.edges()) {
            // A known edge keeps its earlier entry, so every later run is compared with the same
            // first run.
            const auto [it, entered] = first_runs.try_emplace(run.edge, FirstRun{k, run.start, run.end});
            if (entered) continue;
            const FirstRun& first = it->second;
            const TriMesh& fm = meshes[first.mesh];
            // Runs of 5 and 9 samples, say, cannot be paired one to one. The subtractions cannot
            // wrap, because a TriMesh keeps start <= end.
            if (first.end - first.start != run.end - run.start)
                return std::unexpected(MeshError::WeldMismatch{run.edge});
            // Samples pair up by place in the run, with no attempt at the reverse order. If mesh 0
            // has 10 positions and its entry names 7 while mesh 1's names 3, global numbers 7 and
            // 13 are joined.
            for (std::size_t i = 0; i < run.end - run.start; ++i) {
                const std::uint32_t a = fm.edge_indices()[first.start + i];
                const std::uint32_t b = m.edge_indices()[run.start + i];
                if (!same_bits(fm.positions()[a], m.positions()[b]))
                    return std::unexpected(MeshError::WeldMismatch{run.edge});
                classes.join(offsets[first.mesh] + a, offsets[k] + b);
            }
        }
    }
    return {};
}

// The output positions, one per class in first-met order, and the output index of every global
// number through its root.
struct Numbering {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> out_index;
};

std::expected<Numbering, MeshError> number_positions(std::span<const TriMesh> meshes,
                                                     const std::vector<std::size_t>& offsets, std::size_t total,
                                                     Classes& classes) {
    constexpr std::uint64_t kUnset = std::numeric_limits<std::uint64_t>::max();
    // Entries are 64 bits wide so that kUnset cannot equal a real output index, which may be as
    // high as 2^32 - 1.
    std::vector<std::uint64_t> of_root(total, kUnset);
    Numbering out;
    out.out_index.resize(total);
    out.positions.reserve(total);
    // Numbers are visited in rising order, so a class is first met at its root. With meshes of 10
    // and 6 positions and 7 joined to 13, numbers 0 to 12 keep their values, 13 becomes 7 and 14
    // becomes 13.
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const TriMesh& m = meshes[k];
        for (std::size_t p = 0; p < m.positions().size(); ++p) {
            const std::size_t g = offsets[k] + p;
            const std::size_t r = classes.root(g);
            if (of_root[r] == kUnset) {
                // Tested on classes, not on the total: inputs may hold more than 2^32 positions
                // together if enough of them are joined.
                if (out.positions.size() >= (std::uint64_t{1} << 32))
                    return std::unexpected(MeshError::Internal{"a mesh holds at most 2^32 positions"});
                of_root[r] = out.positions.size();
                out.positions.push_back(m.positions()[p]);
            }
            out.out_index[g] = static_cast<std::uint32_t>(of_root[r]);
        }
    }
    return out;
}

// The meshes' corner blocks one after another, renumbered, when every mesh has one.
std::expected<std::optional<Corners>, MeshError> joined_corners(std::span<const TriMesh> meshes,
                                                                const std::vector<std::size_t>& offsets,
                                                                const std::vector<std::uint32_t>& out_index) {
    // No meshes at all counts as having no corner blocks.
    bool all_corners = !meshes.empty();
    for (const TriMesh& m : meshes) all_corners = all_corners && m.corners().has_value();
    // A single mesh without a block drops the blocks of all the others; this is not an error.
    if (!all_corners) return std::nullopt;
    std::vector<std::uint32_t> shared;
    std::vector<Vec3> normals;
    std::vector<platform::Vec2> uvs;
    std::vector<Triangle> corner_triangles;
    std::vector<CornerFace> corner_faces;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const Corners& c = *meshes[k].corners();
        const std::uint32_t* map = out_index.data() + offsets[k];
        // Vertices gathered so far, taken before this block is appended; it is the shift for
        // everything that counts corner vertices.
        const std::size_t u = shared.size();
        // Checked before the narrowing cast below, so the shift fits 32 bits.
        if (u + c.size() > std::numeric_limits<std::uint32_t>::max())
            return std::unexpected(MeshError::Internal{"a corner block holds fewer than 2^32 face-local vertices"});
        const auto shift = static_cast<std::uint32_t>(u);
        // These entries name mesh positions and go through the output table, while the block's own
        // indices only shift: after a block of 24 vertices, corner 0 becomes 24.
        for (const std::uint32_t s : c.shared()) shared.push_back(map[s]);
        normals.insert(normals.end(), c.normals().begin(), c.normals().end());
        uvs.insert(uvs.end(), c.uvs().begin(), c.uvs().end());
        for (const Triangle& t : c.triangles()) corner_triangles.push_back({t[0] + shift, t[1] + shift, t[2] + shift});
        // Corner face runs shift by vertices, unlike the mesh's face runs, which shift by
        // triangles.
        for (const CornerFace& f : c.faces()) corner_faces.push_back({f.face, f.start + u, f.end + u, f.uv_box});
    }
    return NORVE_TRY(Corners::from_parts(std::move(shared), std::move(normals), std::move(uvs),
                                         std::move(corner_triangles), std::move(corner_faces)));
}

}  // namespace

// Global position numbers run over the meshes in order; edge runs join them into classes, each
// class becomes one output position, and triangles, face runs and the first run of each edge
// are renumbered through it.
std::expected<TriMesh, MeshError> TriMesh::weld(std::span<const TriMesh> meshes) {
    std::vector<std::size_t> offsets(meshes.size());
    std::size_t total = 0;
    // Sizes 10, 6 and 4 give offsets 0, 10 and 16 and a total of 20.
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        offsets[k] = total;
        total += meshes[k].positions_.size();
    }
    Classes classes(total);
    NORVE_TRY(join_edge_runs(meshes, offsets, classes));
    Numbering numbering = NORVE_TRY(number_positions(meshes, offsets, total, classes));
    const std::vector<std::uint32_t>& out_index = numbering.out_index;

    std::vector<Triangle> triangles;
    std::vector<FaceRange> faces;
    std::vector<std::uint32_t> edge_indices;
    std::vector<EdgeRange> edges;
    // Edges whose polyline is already in the output.
    std::set<topo::EdgeId> written;
    std::size_t triangle_count = 0, face_count = 0, edge_index_count = 0;
    for (const TriMesh& m : meshes) {
        triangle_count += m.triangles_.size();
        face_count += m.faces_.size();
        // An upper bound, since repeated runs are not written again.
        edge_index_count += m.edge_indices_.size();
    }
    triangles.reserve(triangle_count);
    faces.reserve(face_count);
    edge_indices.reserve(edge_index_count);
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        const TriMesh& m = meshes[k];
        const std::uint32_t* map = out_index.data() + offsets[k];
        // Taken before this mesh's triangles go in: with 12 already present, a face run 0..4
        // becomes 12..16.
        const std::size_t t0 = triangles.size();
        for (const Triangle& t : m.triangles_) triangles.push_back({map[t[0]], map[t[1]], map[t[2]]});
        for (const FaceRange& f : m.faces_) faces.push_back({f.face, f.start + t0, f.end + t0});
        for (const EdgeRange& e : m.edges_) {
            // Meshes are walked in the same order as in join_edge_runs, so the run kept is the one
            // the others were matched against, and their samples already map to its positions.
            if (!written.insert(e.edge).second) continue;
            const std::size_t start = edge_indices.size();
            for (std::size_t i = e.start; i < e.end; ++i) edge_indices.push_back(map[m.edge_indices_[i]]);
            edges.push_back({e.edge, start, edge_indices.size()});
        }
    }
    // Only the positions leave numbering here; out_index still refers to its table, which the
    // corner blocks need next.
    TriMesh result = NORVE_TRY(from_parts(std::move(numbering.positions), std::move(triangles), std::move(faces),
                                          std::move(edge_indices), std::move(edges)));
    std::optional<Corners> corners = NORVE_TRY(joined_corners(meshes, offsets, out_index));
    if (!corners) return result;
    return with_corners(std::move(result), std::move(*corners));
}

}  // namespace norve::mesh
