// io/mesh/stl.cpp
#include "io/mesh/stl.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/number_text.h"
#include "platform/try.h"
#include "platform/utf8.h"

namespace norve::io::stl {

namespace {

using platform::Vec3;

constexpr std::size_t kHeader = 80;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length_squared(const Vec3& n) { return (n.x * n.x + n.y * n.y) + n.z * n.z; }

bool is_finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double largest(const Vec3& a, const Vec3& b) {
    return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
}

// A character that would break the name's line or does not print.
bool control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// The name with every control character a space and every byte that is not UTF-8 U+FFFD.
std::string safe_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        const platform::Utf8Char c = platform::decode_utf8(name, pos);
        if (!c.valid) platform::append_utf8(out, 0xFFFD);
        else if (control(c.code)) out += ' ';
        else out.append(name.substr(pos, c.length));
        pos += c.length;
    }
    return out;
}

char* put_text(char* o, std::string_view text) {
    std::memcpy(o, text.data(), text.size());
    return o + text.size();
}

// A line of three reals after `head`.
char* put_line(char* o, std::string_view head, const Vec3& v) {
    o = put_text(o, head);
    o = platform::write_real(o, v.x);
    *o++ = ' ';
    o = platform::write_real(o, v.y);
    *o++ = ' ';
    o = platform::write_real(o, v.z);
    *o++ = '\n';
    return o;
}

// One facet, its seven lines formatted in a stack buffer and appended at once.
void append_facet(std::string& out, const Vec3& normal, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    char buf[12 * platform::kRealMaxLength + 160];
    char* o = put_line(buf, "  facet normal ", normal);
    o = put_text(o, "    outer loop\n");
    o = put_line(o, "      vertex ", p0);
    o = put_line(o, "      vertex ", p1);
    o = put_line(o, "      vertex ", p2);
    o = put_text(o, "    endloop\n  endfacet\n");
    out.append(buf, static_cast<std::size_t>(o - buf));
}

std::uint8_t* put_u32(std::uint8_t* o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *o++ = static_cast<std::uint8_t>(v >> (8 * i));
    return o;
}

// The nearest float: past the float range that is the largest finite float of the sign, never an
// infinity, which would leave a file no reader can use. Negative zero stays negative.
std::uint8_t* put_float(std::uint8_t* o, double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return put_u32(o, std::bit_cast<std::uint32_t>(static_cast<float>(std::clamp(v, -kMax, kMax))));
}

std::uint8_t* put_vector(std::uint8_t* o, const Vec3& v) {
    o = put_float(o, v.x);
    o = put_float(o, v.y);
    return put_float(o, v.z);
}

}  // namespace

Vec3 facet_normal(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    Vec3 a = p1 - p0, b = p2 - p0;
    Vec3 n = cross(a, b);
    double l2 = length_squared(n);
    if (!(l2 >= std::numeric_limits<double>::min()) || !std::isfinite(l2)) {
        // The sides or their cross product overflow, or the square underflows and loses digits (to
        // zero, for a tiny triangle that is not degenerate): the same direction from the sides,
        // then the cross product, brought near 1 by powers of two, which rescale exactly.
        if (!is_finite(a) || !is_finite(b)) {
            a = p1 * 0.5 - p0 * 0.5;
            b = p2 * 0.5 - p0 * 0.5;
        }
        const double side = largest(a, b);
        if (side == 0.0) return {0.0, 0.0, 0.0};
        const double s = std::ldexp(1.0, -std::ilogb(side));
        n = cross(a * s, b * s);
        const double m = largest(n, n);
        if (m == 0.0) return {0.0, 0.0, 0.0};
        n = n * std::ldexp(1.0, -std::ilogb(m));
        l2 = length_squared(n);
    }
    if (l2 == 0.0) return {0.0, 0.0, 0.0};
    const double l = std::sqrt(l2);
    return {n.x / l, n.y / l, n.z / l};
}

std::string write_ascii(std::span<const mesh::TriMesh* const> meshes, std::string_view name) {
    const std::string safe = safe_name(name);
    std::size_t triangles = 0;
    for (const mesh::TriMesh* m : meshes) triangles += m->triangles().size();
    std::string out;
    out.reserve(2 * safe.size() + 16 + triangles * 420);
    out += "solid ";
    out += safe;
    out += '\n';
    for (const mesh::TriMesh* m : meshes) {
        const auto& p = m->positions();
        for (const mesh::Triangle& t : m->triangles()) {
            const Vec3 &p0 = p[t[0]], &p1 = p[t[1]], &p2 = p[t[2]];
            append_facet(out, facet_normal(p0, p1, p2), p0, p1, p2);
        }
    }
    out += "endsolid ";
    out += safe;
    out += '\n';
    return out;
}

std::expected<void, MeshWriteError> check_triangle_count(std::uint64_t triangles) {
    if (triangles > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(MeshWriteError::TooManyTriangles{triangles});
    return {};
}

std::expected<std::vector<std::uint8_t>, MeshWriteError> write_binary(std::span<const mesh::TriMesh* const> meshes,
                                                                       std::string_view name) {
    std::uint64_t total = 0;
    for (const mesh::TriMesh* m : meshes) total += m->triangles().size();
    NORVE_TRY(check_triangle_count(total));
    std::vector<std::uint8_t> out(84 + 50 * static_cast<std::size_t>(total), 0);
    // The longest run of whole characters that fits the header.
    std::size_t cut = 0;
    while (cut < name.size()) {
        const std::size_t next = cut + platform::decode_utf8(name, cut).length;
        if (next > kHeader) break;
        cut = next;
    }
    for (std::size_t i = 0; i < cut; ++i) out[i] = static_cast<std::uint8_t>(name[i]);
    std::uint8_t* o = put_u32(out.data() + kHeader, static_cast<std::uint32_t>(total));
    for (const mesh::TriMesh* m : meshes) {
        const auto& p = m->positions();
        for (const mesh::Triangle& t : m->triangles()) {
            o = put_vector(o, facet_normal(p[t[0]], p[t[1]], p[t[2]]));
            for (const std::uint32_t i : t) o = put_vector(o, p[i]);
            o += 2;  // the attribute word, already zero
        }
    }
    return out;
}

}  // namespace norve::io::stl
