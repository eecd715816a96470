// mesh/trimesh.cpp
#include "mesh/trimesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/try.h"

namespace norve::mesh {

namespace {

using platform::Vec3;

constexpr std::uint64_t kMaxPositions = std::uint64_t{1} << 32;

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The first index of `indices` not below `count`, as the error that names it.
std::expected<void, MeshError> check_indices(std::span<const std::uint32_t> indices, std::size_t count) {
    for (const std::uint32_t i : indices)
        if (i >= count) return std::unexpected(MeshError::IndexOutOfRange{i, count});
    return {};
}

std::expected<void, MeshError> check_triangles(std::span<const Triangle> triangles, std::size_t count) {
    for (const Triangle& t : triangles)
        for (const std::uint32_t i : t)
            if (i >= count) return std::unexpected(MeshError::IndexOutOfRange{i, count});
    return {};
}

template <class Range>
std::expected<void, MeshError> check_runs(std::span<const Range> runs, std::size_t len) {
    for (const Range& r : runs)
        if (r.start > r.end || r.end > len) return std::unexpected(MeshError::RangeOutOfBounds{r.start, r.end, len});
    return {};
}

// The cross product of p1 − p0 and p2 − p0, components in the pinned order.
Vec3 corner_cross(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 a = p1 - p0, b = p2 - p0;
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

std::expected<TriMesh, MeshError> TriMesh::from_parts(std::vector<Vec3> positions, std::vector<Triangle> triangles,
                                                      std::vector<FaceRange> faces,
                                                      std::vector<std::uint32_t> edge_indices,
                                                      std::vector<EdgeRange> edges) {
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (!finite(positions[i])) return std::unexpected(MeshError::NonFinitePosition{i});
    // Indices are 32-bit, so a position beyond 2^32 could never be named.
    if (positions.size() > kMaxPositions)
        return std::unexpected(MeshError::Internal{"a mesh holds at most 2^32 positions"});
    NORVE_TRY(check_triangles(triangles, positions.size()));
    NORVE_TRY(check_indices(edge_indices, positions.size()));
    NORVE_TRY(check_runs<FaceRange>(faces, triangles.size()));
    NORVE_TRY(check_runs<EdgeRange>(edges, edge_indices.size()));
    TriMesh mesh;
    mesh.positions_ = std::move(positions);
    mesh.triangles_ = std::move(triangles);
    mesh.faces_ = std::move(faces);
    mesh.edge_indices_ = std::move(edge_indices);
    mesh.edges_ = std::move(edges);
    return mesh;
}

std::expected<std::uint32_t, MeshError> TriMesh::push_position(Vec3 point) {
    if (!finite(point)) return std::unexpected(MeshError::NonFinitePosition{positions_.size()});
    if (positions_.size() >= kMaxPositions)
        return std::unexpected(MeshError::Internal{"a mesh holds at most 2^32 positions"});
    positions_.push_back(point);
    return static_cast<std::uint32_t>(positions_.size() - 1);
}

std::expected<FaceRange, MeshError> TriMesh::push_face(topo::FaceId face, std::vector<Triangle> triangles) {
    NORVE_TRY(check_triangles(triangles, positions_.size()));
    const FaceRange run{face, triangles_.size(), triangles_.size() + triangles.size()};
    triangles_.insert(triangles_.end(), triangles.begin(), triangles.end());
    faces_.push_back(run);
    return run;
}

std::expected<EdgeRange, MeshError> TriMesh::push_edge(topo::EdgeId edge, std::span<const std::uint32_t> indices) {
    NORVE_TRY(check_indices(indices, positions_.size()));
    const EdgeRange run{edge, edge_indices_.size(), edge_indices_.size() + indices.size()};
    edge_indices_.insert(edge_indices_.end(), indices.begin(), indices.end());
    edges_.push_back(run);
    return run;
}

double TriMesh::area() const {
    double sum = -0.0;
    for (const Triangle& t : triangles_) {
        const Vec3 c = corner_cross(positions_[t[0]], positions_[t[1]], positions_[t[2]]);
        sum += 0.5 * std::sqrt((c.x * c.x + c.y * c.y) + c.z * c.z);
    }
    return sum;
}

std::optional<math::Aabb> TriMesh::aabb() const {
    if (positions_.empty()) return std::nullopt;
    math::Aabb box{positions_[0], positions_[0]};
    for (const Vec3& p : positions_) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
    return box;
}

bool TriMesh::is_closed() const {
    if (triangles_.empty()) return false;
    // Directed edges (from, to) as one sorted list of keys: the same counts an ordered map gives,
    // with one allocation.
    std::vector<std::uint64_t> keys;
    keys.reserve(3 * triangles_.size());
    const auto key = [](std::uint32_t from, std::uint32_t to) { return (std::uint64_t{from} << 32) | to; };
    for (const Triangle& t : triangles_) {
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) return false;
        keys.push_back(key(t[0], t[1]));
        keys.push_back(key(t[1], t[2]));
        keys.push_back(key(t[2], t[0]));
    }
    std::sort(keys.begin(), keys.end());
    // Once every directed edge is known to occur exactly once, each needs its reverse present.
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
    for (const std::uint64_t k : keys) {
        const std::uint64_t reverse = (k << 32) | (k >> 32);
        if (!std::binary_search(keys.begin(), keys.end(), reverse)) return false;
    }
    return true;
}

std::optional<double> TriMesh::signed_volume() const {
    if (!is_closed()) return std::nullopt;
    const auto box = aabb();
    Vec3 c{};
    if (box) {
        c = {(box->max.x + box->min.x) * 0.5, (box->max.y + box->min.y) * 0.5, (box->max.z + box->min.z) * 0.5};
    }
    double sum = -0.0;
    for (const Triangle& t : triangles_) {
        const Vec3 r0 = positions_[t[0]] - c, r1 = positions_[t[1]] - c, r2 = positions_[t[2]] - c;
        const Vec3 w{r1.y * r2.z - r1.z * r2.y, r1.z * r2.x - r1.x * r2.z, r1.x * r2.y - r1.y * r2.x};
        sum += r0.z * w.z + (r0.y * w.y + r0.x * w.x);
    }
    return sum / 6.0;
}

}  // namespace norve::mesh
