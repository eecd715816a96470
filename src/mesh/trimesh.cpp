// mesh/trimesh.cpp
#include "mesh/trimesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// A double with an exponent of its own, m·2^e (m = 0 or 0.5 ≤ |m| < 1), for the few products
// whose doubles would overflow or underflow.
struct Wide {
    double m = 0.0;
    long e = 0;
};

Wide wide(double v) {
    int e = 0;
    const double m = std::frexp(v, &e);
    return {m, e};
}

Wide times(Wide a, Wide b) {
    Wide r = wide(a.m * b.m);
    r.e += a.e + b.e;
    return r;
}

Wide plus(Wide a, Wide b) {
    if (a.m == 0.0) return b;
    if (b.m == 0.0) return a;
    const long e = std::max(a.e, b.e);
    const auto shift = [e](Wide w) { return std::ldexp(w.m, static_cast<int>(std::max(w.e - e, -2000L))); };
    Wide r = wide(shift(a) + shift(b));
    r.e += e;
    return r;
}

Wide minus(Wide a, Wide b) { return plus(a, {-b.m, b.e}); }

double to_double(Wide w) {
    if (w.m == 0.0) return w.m;
    return std::ldexp(w.m, static_cast<int>(std::clamp(w.e, -2200L, 2200L)));
}

// The square root of a non-negative value.
Wide root(Wide w) {
    if (w.m == 0.0) return w;
    if (w.e % 2 != 0) w = {w.m * 2.0, w.e - 1};
    Wide r = wide(std::sqrt(w.m));
    r.e += w.e / 2;
    return r;
}

// A triangle's area where the direct form overflows or meets ∞ − ∞: the same formula with
// exponents of their own, so it is infinite only where the true area overflows. A side is taken
// as twice the difference of halves, which cannot overflow.
double wide_triangle_area(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const auto side = [&p0](double Vec3::*axis, const Vec3& p) {
        Wide w = wide(p.*axis * 0.5 - p0.*axis * 0.5);
        w.e += 1;
        return w;
    };
    const Wide ax = side(&Vec3::x, p1), ay = side(&Vec3::y, p1), az = side(&Vec3::z, p1);
    const Wide bx = side(&Vec3::x, p2), by = side(&Vec3::y, p2), bz = side(&Vec3::z, p2);
    const Wide cx = minus(times(ay, bz), times(az, by));
    const Wide cy = minus(times(az, bx), times(ax, bz));
    const Wide cz = minus(times(ax, by), times(ay, bx));
    const Wide squared = plus(plus(times(cx, cx), times(cy, cy)), times(cz, cz));
    Wide half = root(squared);
    half.e -= 1;
    return to_double(half);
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
        const Vec3 &p0 = positions_[t[0]], &p1 = positions_[t[1]], &p2 = positions_[t[2]];
        const Vec3 c = corner_cross(p0, p1, p2);
        const double term = 0.5 * std::sqrt((c.x * c.x + c.y * c.y) + c.z * c.z);
        sum += std::isfinite(term) ? term : wide_triangle_area(p0, p1, p2);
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
    if (std::isfinite(sum) || !box) return sum / 6.0;
    return scaled_volume(*box);
}

// The volume where the direct sum overflows (or meets ∞ − ∞, as when the box's centre or a
// corner's offset from it overflows): offsets from the centre taken in halves, which cannot
// overflow, and each axis scaled by its own power of two. Every term is a product of one x,
// one y and one z offset, so the sum scales back exactly; it is infinite only where the true
// volume overflows.
double TriMesh::scaled_volume(const math::Aabb& box) const {
    const Vec3 half_centre = box.min * 0.25 + box.max * 0.25;
    const Vec3 extent = box.max * 0.5 - box.min * 0.5;
    int ex = 0, ey = 0, ez = 0;
    for (const auto& [m, e] : {std::pair{extent.x, &ex}, std::pair{extent.y, &ey}, std::pair{extent.z, &ez}}) {
        if (m == 0.0) return 0.0;  // flat along an axis: every term has a factor of zero
        *e = std::ilogb(m);
    }
    const auto offset = [&](const Vec3& p) {
        const Vec3 r = p * 0.5 - half_centre;
        return Vec3{std::ldexp(r.x, -ex), std::ldexp(r.y, -ey), std::ldexp(r.z, -ez)};
    };
    double sum = -0.0;
    for (const Triangle& t : triangles_) {
        const Vec3 r0 = offset(positions_[t[0]]), r1 = offset(positions_[t[1]]), r2 = offset(positions_[t[2]]);
        const Vec3 w{r1.y * r2.z - r1.z * r2.y, r1.z * r2.x - r1.x * r2.z, r1.x * r2.y - r1.y * r2.x};
        sum += r0.z * w.z + (r0.y * w.y + r0.x * w.x);
    }
    return std::ldexp(sum / 6.0, ex + ey + ez + 3);
}

}  // namespace norve::mesh
