// io/obj.cpp
#include "io/obj.h"

#include <charconv>
#include <limits>

#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::obj {

namespace {

// Compared with totals over all meshes, not with one mesh's count, since the indices run on across
// the export.
constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

void append_index(std::string& out, std::uint64_t n) {
    // 24 bytes exceed the 20 digits a 64-bit value can need, so the conversion cannot fail and
    // `res.ec` is left unread.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

// Appends piece by piece to `out`, so neither the head nor the number of values has a fixed limit.
// `head` must be null-terminated.
void append_reals(std::string& out, const char* head, std::initializer_list<double> values) {
    out += head;
    for (const double v : values) {
        out += ' ';
        platform::append_real(out, v);
    }
    out += '\n';
}

}  // namespace

std::expected<void, MeshWriteError> check_index_counts(std::uint64_t positions, std::uint64_t face_local_vertices) {
    // OBJ numbers from 1, so the last index written equals the count.
    if (positions > kMaxIndex) return std::unexpected(MeshWriteError::TooManyIndices{"positions", positions});
    if (face_local_vertices > kMaxIndex)
        return std::unexpected(MeshWriteError::TooManyIndices{"face-local vertices", face_local_vertices});
    return {};
}

std::expected<std::string, MeshWriteError> write(std::span<const mesh::TriMesh> meshes) {
    std::uint64_t positions = 0, face_local = 0, triangles = 0;
    for (const mesh::TriMesh& m : meshes) {
        positions += m.positions().size();
        triangles += m.triangles().size();
        if (m.corners()) face_local += m.corners()->size();
    }
    // Returns the refusal before any text is built or memory reserved for it.
    NORVE_TRY(check_index_counts(positions, face_local));
    std::string out;
    // A guess at the text size, not a bound. For 8 positions, 24 corners and 12 triangles it
    // reserves 512 + 2304 + 480 = 3296 bytes.
    out.reserve(static_cast<std::size_t>(positions * 64 + face_local * 96 + triangles * 40));
    // Offsets of the current mesh: positions and corners written by the meshes before it. They
    // differ as soon as a mesh has corners in another number than positions.
    std::uint64_t pk = 0, ck = 0;
    for (const mesh::TriMesh& m : meshes) {
        for (const platform::Vec3& p : m.positions()) append_reals(out, "v", {p.x, p.y, p.z});
        const mesh::Corners* corners = m.corners() ? &*m.corners() : nullptr;
        if (corners) {
            for (const platform::Vec2& uv : corners->uvs()) append_reals(out, "vt", {uv.x, uv.y});
            for (const platform::Vec3& n : corners->normals()) append_reals(out, "vn", {n.x, n.y, n.z});
        }
        for (const mesh::FaceRange& run : m.faces()) {
            out += "g ";
            out += run.face.text();
            out += '\n';
            // `end` is exclusive, and an empty run still leaves its "g" line.
            for (std::size_t j = run.start; j < run.end; ++j) {
                const mesh::Triangle& t = m.triangles()[j];
                out += 'f';
                for (std::size_t c = 0; c < 3; ++c) {
                    out += ' ';
                    append_index(out, t[c] + 1 + pk);
                    if (corners) {
                        // With 24 corners already written, corner 0 becomes 0 + 1 + 24 = 25 and is
                        // written twice, as in "9/25/25", because a corner's uv and normal share
                        // one index.
                        const std::uint64_t w = corners->triangles()[j][c] + 1 + ck;
                        out += '/';
                        append_index(out, w);
                        out += '/';
                        append_index(out, w);
                    }
                }
                out += '\n';
            }
        }
        // Must follow the face loop: moving the offsets earlier would shift this mesh's own
        // indices.
        pk += m.positions().size();
        // A mesh without corners wrote no "vt" or "vn" lines, so the corner offset stays.
        if (corners) ck += corners->size();
    }
    return out;
}

}  // namespace norve::io::obj
