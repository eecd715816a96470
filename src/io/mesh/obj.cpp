// io/mesh/obj.cpp
#include "io/mesh/obj.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <limits>

#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::obj {

namespace {

// The largest index the writer will emit, 4294967295. It bounds totals over the whole export,
// because numbering runs on from mesh to mesh.
constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint32_t>::max();

// Needs 24 writable bytes at `o`. A 64-bit value has at most 20 digits, so to_chars cannot run out
// of room and its error code is not looked at.
char* put_index(char* o, std::uint64_t n) { return std::to_chars(o, o + 24, n).ptr; }

// A line of reals after `head`, formatted in a stack buffer and appended at once.
void append_reals(std::string& out, std::string_view head, std::initializer_list<double> values) {
    // Holds three values with a space before each, plus 8 bytes shared by `head` and the newline.
    // A head longer than 7 characters or a fourth value could overrun it.
    char buf[3 * (platform::kRealMaxLength + 1) + 8];
    std::memcpy(buf, head.data(), head.size());
    char* o = buf + head.size();
    for (const double v : values) {
        *o++ = ' ';
        o = platform::write_real(o, v);
    }
    *o++ = '\n';
    out.append(buf, static_cast<std::size_t>(o - buf));
}

}  // namespace

std::expected<void, MeshWriteError> check_index_counts(std::uint64_t positions, std::uint64_t face_local_vertices) {
    // OBJ numbers from 1, so the last index written equals the count.
    if (positions > kMaxIndex) return std::unexpected(MeshWriteError::TooManyIndices{"positions", positions});
    if (face_local_vertices > kMaxIndex)
        return std::unexpected(MeshWriteError::TooManyIndices{"face-local vertices", face_local_vertices});
    return {};
}

std::expected<std::string, MeshWriteError> write(std::span<const mesh::TriMesh* const> meshes) {
    // Totals are gathered over all meshes first, so a refusal comes before any text is built.
    std::uint64_t positions = 0, face_local = 0, triangles = 0;
    for (const mesh::TriMesh* each : meshes) {
        const mesh::TriMesh& m = *each;
        positions += m.positions().size();
        triangles += m.triangles().size();
        if (m.corners()) face_local += m.corners()->size();
    }
    NORVE_TRY(check_index_counts(positions, face_local));
    std::string out;
    // Only an estimate of the bytes per line; the string still grows if the numbers run longer.
    out.reserve(static_cast<std::size_t>(positions * 80 + face_local * 100 + triangles * 48));
    // Positions and corners of the meshes already written. After a mesh of 8 positions, vertex 0
    // of the next is written as 0 + 1 + 8 = 9.
    std::uint64_t pk = 0, ck = 0;
    for (const mesh::TriMesh* each : meshes) {
        const mesh::TriMesh& m = *each;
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
            for (std::size_t j = run.start; j < run.end; ++j) {
                const mesh::Triangle& t = m.triangles()[j];
                // Room for nine indices of up to 20 digits with their separators, the 'f' and the
                // newline: at most 191 of the 224 bytes.
                char buf[3 * 3 * 24 + 8];
                char* o = buf;
                *o++ = 'f';
                for (std::size_t c = 0; c < 3; ++c) {
                    *o++ = ' ';
                    o = put_index(o, t[c] + 1 + pk);
                    if (corners) {
                        // Corner triangle `j` must describe the same triangle as `t`. One number
                        // serves both "vt" and "vn", so the two lists have to run in step.
                        const std::uint64_t w = corners->triangles()[j][c] + 1 + ck;
                        *o++ = '/';
                        o = put_index(o, w);
                        *o++ = '/';
                        o = put_index(o, w);
                    }
                }
                *o++ = '\n';
                out.append(buf, static_cast<std::size_t>(o - buf));
            }
        }
        // Advanced only after the faces, which still need the offsets of the earlier meshes.
        pk += m.positions().size();
        if (corners) ck += corners->size();
    }
    return out;
}

}  // namespace norve::io::obj
