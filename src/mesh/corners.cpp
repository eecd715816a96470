// mesh/corners.cpp
#include "mesh/corners.h"

#include <cmath>
#include <string>

#include "mesh/trimesh.h"
#include "platform/number_text.h"

namespace norve::mesh {

namespace {

using platform::plain;
using std::to_string;

// Wraps the text as an error that converts to either return type used below, so a failed check is
// a single return.
std::unexpected<MeshError> refuse(std::string detail) { return std::unexpected(MeshError::corners(std::move(detail))); }

}  // namespace

// Checks the arrays against each other and takes them over only when all checks pass; the first
// failure is the one reported. The order matters, since the later loops index `normals` and `uvs`
// by the size of `shared`. Whether `shared` names real positions needs a mesh and is left to
// `with_corners`.
std::expected<Corners, MeshError> Corners::from_parts(std::vector<std::uint32_t> shared,
                                                      std::vector<platform::Vec3> normals,
                                                      std::vector<platform::Vec2> uvs, std::vector<Triangle> triangles,
                                                      std::vector<CornerFace> faces) {
    const std::size_t n = shared.size();
    if (normals.size() != n || uvs.size() != n)
        return refuse(to_string(n) + " shared-position indices, " + to_string(normals.size()) + " normals and " +
                      to_string(uvs.size()) + " (u, v)s are not parallel arrays");
    for (std::size_t i = 0; i < n; ++i) {
        const platform::Vec3& v = normals[i];
        const double length = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
        // An overflowing or NaN length is refused by the first test. A length of 1 + 1e-13 passes,
        // while 1 + 1e-11 does not.
        if (!std::isfinite(length) || !(std::fabs(length - 1.0) <= 1e-12))
            return refuse("the normal of face-local vertex " + to_string(i) + " has length " + plain(length) +
                          ", not 1");
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!uvs[i].is_finite()) return refuse("face-local vertex " + to_string(i) + " has a non-finite (u, v)");
    // Only the range is tested here; that a triangle stays within its own face is tested in
    // `with_corners`.
    for (const Triangle& t : triangles)
        for (const std::uint32_t w : t)
            if (w >= n)
                return refuse("corner triangle index " + to_string(w) + " is out of range for " + to_string(n) +
                              " face-local vertices");
    // Holds the end of the face before, so the faces must tile 0..n in order without gap or
    // overlap. Faces 0..4 and 4..9 pass for n = 9; 0..4 and 5..9 fail at the second. An empty
    // face, with start equal to end, is allowed.
    std::size_t expected = 0;
    for (const CornerFace& f : faces) {
        const std::string face = f.face.text();
        if (f.start != expected || f.end < f.start)
            return refuse(face + "'s vertices " + to_string(f.start) + ".." + to_string(f.end) +
                          " do not continue the face before it at " + to_string(expected));
        // Must precede the loop below, which reads `uvs` up to f.end.
        if (f.end > n)
            return refuse(face + "'s vertices end at " + to_string(f.end) + ", past the " + to_string(n) +
                          " face-local vertices");
        const UvBox& box = f.uv_box;
        for (std::size_t i = f.start; i < f.end; ++i) {
            const platform::Vec2 uv = uvs[i];
            // The bounds are inclusive and have no tolerance. Written as a negation, the test also
            // refuses a box with a NaN bound.
            if (!(box.u_low <= uv.x && uv.x <= box.u_high && box.v_low <= uv.y && uv.y <= box.v_high))
                return refuse(face + ": (" + plain(uv.x) + ", " + plain(uv.y) + ") is outside the face's uv_box");
        }
        expected = f.end;
    }
    // No face can have passed n by now, so a difference means vertices left over at the end, such
    // as 7 covered of 9. With no faces, n must be 0.
    if (expected != n)
        return refuse("the faces cover " + to_string(expected) + " of the " + to_string(n) + " face-local vertices");
    Corners c;
    c.shared_ = std::move(shared);
    c.normals_ = std::move(normals);
    c.uvs_ = std::move(uvs);
    c.triangles_ = std::move(triangles);
    c.faces_ = std::move(faces);
    return c;
}

// Attaches the corners once they match the mesh triangle by triangle and face by face. The equal
// counts checked first let the loops below use one index for both sides.
std::expected<TriMesh, MeshError> TriMesh::with_corners(TriMesh mesh, Corners corners) {
    const std::size_t triangle_count = mesh.triangles_.size();
    if (corners.triangles().size() != triangle_count)
        return refuse(to_string(corners.triangles().size()) + " corner triangles for " + to_string(triangle_count) +
                      " mesh triangles");
    if (corners.faces().size() != mesh.faces_.size())
        return refuse(to_string(corners.faces().size()) + " corner faces for " + to_string(mesh.faces_.size()) +
                      " mesh faces");
    const std::vector<std::uint32_t>& shared = corners.shared();
    // Covers vertices that no triangle uses as well, which the triangle loop would miss.
    for (std::size_t i = 0; i < shared.size(); ++i)
        if (shared[i] >= mesh.positions_.size())
            return refuse("face-local vertex " + to_string(i) + " names position " + to_string(shared[i]) + " of " +
                          to_string(mesh.positions_.size()));
    for (std::size_t k = 0; k < mesh.faces_.size(); ++k) {
        const CornerFace& cf = corners.faces()[k];
        const FaceRange& run = mesh.faces_[k];
        // Faces are paired by position in the list, so the same faces in another order are
        // refused.
        if (cf.face != run.face)
            return refuse("corner face " + cf.face.text() + " where the mesh has " + run.face.text());
        for (std::size_t j = run.start; j < run.end; ++j) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint32_t w = corners.triangles()[j][c];
                // The range is half open. `from_parts` keeps cf.end within the vertex count, so a
                // w that passes can index `shared`.
                if (w < cf.start || w >= cf.end)
                    return refuse(cf.face.text() + ": triangle " + to_string(j) + "'s face-local vertex " +
                                  to_string(w) + " is not one of its own");
                const std::uint32_t position = mesh.triangles_[j][c];
                // Corners must match one by one, not just as a set. For mesh triangle (4, 9, 2),
                // corner triangle (10, 11, 12) needs `shared` to hold 4, 9 and 2 at those places;
                // a rotated order is refused.
                if (shared[w] != position)
                    return refuse(cf.face.text() + ": triangle " + to_string(j) + "'s face-local vertex " +
                                  to_string(w) + " stands on position " + to_string(shared[w]) + ", not the " +
                                  to_string(position) + " the mesh triangle names");
            }
        }
    }
    mesh.corners_ = std::move(corners);
    return mesh;
}

}  // namespace norve::mesh
