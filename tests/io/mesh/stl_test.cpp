// tests/io/mesh/stl_test.cpp
#include "io/mesh/stl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/io/mesh_export_fixture.h"

namespace norve::io {
namespace NORVE_TEST_NAMESPACE {

using mesh::TriMesh;
using platform::Vec3;

// On a refused write this records the failure and returns no bytes. Callers that read at fixed
// offsets assert the size first, because the readers below do not check bounds.
std::vector<std::uint8_t> binary(const std::vector<TriMesh>& meshes, std::string_view name) {
    auto r = stl::write_binary(fixture::listed(meshes), name);
    EXPECT_TRUE(r.has_value());
    return r.value_or(std::vector<std::uint8_t>{});
}

// Builds the value from the lowest byte up, so the result does not depend on the byte order of the
// host. Bytes 00 00 80 3f give 0x3f800000. Each byte is widened before its shift, which keeps the
// top one out of a signed int's sign bit. The four bytes from `at` must exist.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

float f32_at(const std::vector<std::uint8_t>& b, std::size_t at) { return std::bit_cast<float>(u32_at(b, at)); }

// The coordinates are passed as finished text, so the expected string does not go through the
// number formatting under test.
std::string facet(const char* normal, const char* p0, const char* p1, const char* p2) {
    return std::string("  facet normal ") + normal + "\n    outer loop\n      vertex " + p0 + "\n      vertex " + p1 +
           "\n      vertex " + p2 + "\n    endloop\n  endfacet\n";
}

TEST(Stl, FacetNormals) {
    struct Case {
        Vec3 p0, p1, p2, normal;
    };
    // Close to the top of the double range: the side from -big to big is 2e308, which overflows to
    // infinity before a cross product is even taken.
    const double big = 1e308;
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 5}, {0, 3, 0}, {-1, 0, 0}},
        // A repeated corner, and three points on a line: exactly zero.
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        // Sides whose cross product overflows still give the unit normal, never NaN.
        {{-big, 0, 0}, {big, 0, 0}, {0, big, 0}, {0, 0, 1}},
        {{0, 0, 0}, {big, 0, 0}, {0, 0, big}, {0, -1, 0}},
        // Sides so short that the cross product or its square underflows still give the unit
        // normal, not (0, 0, 0) or a vector of the wrong length.
        {{0, 0, 0}, {1e-170, 0, 0}, {0, 1e-170, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 1e-80}, {0, 1e-80, 0}, {-1, 0, 0}},
        {{1, 1, 1}, {2, 1, 1}, {1, 1, 1 + 1e-15}, {0, -1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1e-160, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1e-200, 0}, {0, 0, -1e-200}, {-1, 0, 0}},
        // Collinear or repeated tiny corners stay exactly degenerate.
        {{0, 0, 0}, {1e-200, 1e-200, 0}, {2e-200, 2e-200, 0}, {0, 0, 0}},
        {{1e-300, 0, 0}, {1e-300, 0, 0}, {1e-300, 0, 0}, {0, 0, 0}},
    };
    // The comparison is exact, with no tolerance, so axis-aligned normals must come out as exactly
    // 1 or -1.
    for (const Case& c : cases) EXPECT_EQ(stl::facet_normal(c.p0, c.p1, c.p2), c.normal);
    // An oblique triangle, where scaling matters: the sides (-1, 1, 0) and (-1, 0, 1) have the
    // cross product (1, 1, 1), and each part divided by the square root of 3 gives 0.577...
    const Vec3 n = stl::facet_normal({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(n, (Vec3{0.5773502691896258, 0.5773502691896258, 0.5773502691896258}));
}

TEST(Stl, AsciiByteForByte) {
    struct Case {
        const char* what;
        std::vector<TriMesh> meshes;
        std::string name;
        std::string text;
    };
    const TriMesh degenerate = *TriMesh::from_parts({{0, 0, 0}, {-0.0, 2.5, 0.1}}, {{0, 1, 1}}, {}, {}, {});
    // In the name cases each control character or line separator becomes one space, so "\r\t"
    // leaves two, and the two-byte U+0085 and three-byte U+2028 leave one each. A byte that is not
    // UTF-8 becomes U+FFFD, written ef bf bd. Literals are split after an escape such as "\x7f"
    // because a following d, e or f would be read as another hex digit.
    const Case cases[] = {
        {"no meshes", {}, "norve", "solid norve\nendsolid norve\n"},
        {"one triangle", {fixture::one_triangle()}, "tri",
         "solid tri\n" + facet("0. 0. 1.", "0. 0. 0.", "1. 0. 0.", "0. 1. 0.") + "endsolid tri\n"},
        {"tetrahedron", {fixture::tetrahedron()}, "tet",
         "solid tet\n" + facet("0. 0. -1.", "0. 0. 0.", "0. 1. 0.", "1. 0. 0.") +
             facet("0. -1. 0.", "0. 0. 0.", "1. 0. 0.", "0. 0. 1.") +
             facet("-1. 0. 0.", "0. 0. 0.", "0. 0. 1.", "0. 1. 0.") +
             facet("0.5773502691896258 0.5773502691896258 0.5773502691896258", "1. 0. 0.", "0. 1. 0.", "0. 0. 1.") +
             "endsolid tet\n"},
        // Every triangle is written, whatever the face runs; minus zero reads as zero.
        {"degenerate, no face run", {degenerate}, "d",
         "solid d\n" + facet("0. 0. 0.", "0. 0. 0.", "0. 2.5 0.1", "0. 2.5 0.1") + "endsolid d\n"},
        {"line breaks and controls in the name", {}, "a\nb\r\tc\x7f" "d\xc2\x85" "e\xe2\x80\xa8" "f",
         "solid a b  c d e f\nendsolid a b  c d e f\n"},
        {"bytes that are not UTF-8", {}, "x\xff" "y\xc3", "solid x\xef\xbf\xbdy\xef\xbf\xbd\nendsolid x\xef\xbf\xbdy\xef\xbf\xbd\n"},
        {"a long name whole", {}, std::string(100, 'n'),
         "solid " + std::string(100, 'n') + "\nendsolid " + std::string(100, 'n') + "\n"},
        {"unicode kept", {}, "p\xc3\xa9k", "solid p\xc3\xa9k\nendsolid p\xc3\xa9k\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(stl::write_ascii(fixture::listed(c.meshes), c.name), c.text) << c.what;
}

TEST(Stl, AsciiCubeHasTwelveAxisNormals) {
    const std::string text = stl::write_ascii(fixture::listed({mesh::fixture::box_mesh()}), "cube");
    std::size_t count = 0;
    // Each search resumes one past the last hit, so the loop counts every facet once: six sides of
    // two triangles make 12.
    for (std::size_t at = text.find("facet normal"); at != std::string::npos; at = text.find("facet normal", at + 1))
        ++count;
    EXPECT_EQ(count, 12u);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("solid cube\n", 0), 0u);
    // The newline after the normal makes the match cover the whole vector. This shows that each
    // direction occurs, not how often.
    for (const char* n : {"0. 0. -1.", "0. 0. 1.", "0. -1. 0.", "0. 1. 0.", "-1. 0. 0.", "1. 0. 0."})
        EXPECT_NE(text.find(std::string("facet normal ") + n + "\n"), std::string::npos) << n;
}

TEST(Stl, BinaryByteForByte) {
    const std::vector<std::uint8_t> b = binary({fixture::one_triangle()}, "tri");
    // Binary STL is an 80-byte header, a four-byte count and 50 bytes per triangle: twelve floats
    // and two attribute bytes. Starting from zeros, only the non-zero bytes need filling in.
    std::vector<std::uint8_t> expected(84 + 50, 0);
    std::memcpy(expected.data(), "tri", 3);
    expected[80] = 1;
    // Normal (0, 0, 1), then (0, 0, 0), (1, 0, 0), (0, 1, 0), as little-endian floats.
    const std::size_t ones[] = {84 + 8, 84 + 24, 84 + 40};
    for (const std::size_t at : ones) {
        // 1.0f is 0x3f800000, so with the low byte first only the last two of its four bytes are
        // non-zero.
        expected[at + 2] = 0x80;
        expected[at + 3] = 0x3f;
    }
    EXPECT_EQ(b, expected);
}

TEST(Stl, BinaryCubeAndEmpty) {
    const std::vector<std::uint8_t> empty = binary({}, "norve");
    ASSERT_EQ(empty.size(), 84u);
    EXPECT_EQ(std::string(empty.begin(), empty.begin() + 5), "norve");
    // After the five name bytes come 75 of header padding and the four bytes of a zero count, 79
    // in all.
    EXPECT_EQ(std::count(empty.begin() + 5, empty.end(), 0), 79);

    const std::vector<std::uint8_t> cube = binary({mesh::fixture::box_mesh(), TriMesh()}, "cube");
    // 84 + 12 * 50 = 684: the empty mesh listed after the box adds neither bytes nor triangles.
    ASSERT_EQ(cube.size(), 684u);
    EXPECT_EQ(u32_at(cube, 80), 12u);
    const TriMesh box = mesh::fixture::box_mesh();
    for (std::size_t t = 0; t < 12; ++t) {
        const std::size_t at = 84 + 50 * t;
        // The expected normal is computed from the double positions and narrowed to float only for
        // the comparison. Computing it from coordinates already narrowed could differ in the last
        // bits.
        const Vec3 n = stl::facet_normal(box.positions()[box.triangles()[t][0]], box.positions()[box.triangles()[t][1]],
                                         box.positions()[box.triangles()[t][2]]);
        EXPECT_EQ(f32_at(cube, at), float(n.x));
        EXPECT_EQ(f32_at(cube, at + 4), float(n.y));
        EXPECT_EQ(f32_at(cube, at + 8), float(n.z));
        // Corners follow the 12-byte normal at 12, 24 and 36, keeping the order of the triangle's
        // indices.
        for (std::size_t c = 0; c < 3; ++c) {
            const Vec3 p = box.positions()[box.triangles()[t][c]];
            EXPECT_EQ(f32_at(cube, at + 12 + 12 * c), float(p.x));
            EXPECT_EQ(f32_at(cube, at + 16 + 12 * c), float(p.y));
            EXPECT_EQ(f32_at(cube, at + 20 + 12 * c), float(p.z));
        }
        EXPECT_EQ(cube[at + 48], 0);
        EXPECT_EQ(cube[at + 49], 0);
    }
}

TEST(Stl, BinaryKeepsMinusZeroAndRoundsToNearestFloat) {
    const TriMesh m = *TriMesh::from_parts({{-0.0, 0.1, 1.0 + 1e-9}, {1e300, 0, 0}}, {{0, 1, 1}}, {}, {}, {});
    const std::vector<std::uint8_t> b = binary({m}, "");
    ASSERT_EQ(b.size(), 134u);
    // The degenerate triangle's normal: three plain zeros.
    for (std::size_t i = 84; i < 96; ++i) EXPECT_EQ(b[i], 0) << i;
    // Compared as bits, since -0.0f == 0.0f holds and a float comparison would miss a lost sign.
    // The ASCII form, by contrast, prints minus zero as "0.".
    EXPECT_EQ(u32_at(b, 96), 0x80000000u);
    EXPECT_EQ(f32_at(b, 100), 0.1f);
    // Floats just above 1 are about 1.2e-7 apart, so 1 + 1e-9 rounds back to 1.
    EXPECT_EQ(f32_at(b, 104), 1.0f);
    // Past the float range: the nearest float is the largest finite one, never an infinity.
    EXPECT_EQ(f32_at(b, 108), std::numeric_limits<float>::max());
}

TEST(Stl, BinaryCoordinatesPastTheFloatRangeStayFinite) {
    // Halfway between the largest float and 2^128: a plain conversion rounds it to infinity.
    const double above = 3.4028235677973366e38;
    // The nine coordinates cover both signs of each case: far past the range, at the halfway value
    // or one double beyond it, and 1e-50, which is below the smallest float and becomes a zero
    // that keeps its sign.
    const TriMesh m = *TriMesh::from_parts(
        {{1e300, -1e300, std::nextafter(above, 1e300)}, {-1e39, 1e39, -0.0}, {1e-50, -1e-50, -above}}, {{0, 1, 2}}, {},
        {}, {});
    const std::vector<std::uint8_t> b = binary({m}, "");
    ASSERT_EQ(b.size(), 134u);
    const float max = std::numeric_limits<float>::max();
    const float expected[] = {max, -max, max, -max, max, -0.0f, 0.0f, -0.0f, -max};
    for (std::size_t i = 0; i < 9; ++i) {
        const float f = f32_at(b, 96 + 4 * i);
        // Bits are compared so that 0.0f and -0.0f count as different.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(expected[i])) << i;
    }
}

TEST(Stl, BinaryNameIsCutAtACharacterBoundary) {
    struct Case {
        std::string name;
        // How many bytes of the name survive in the 80-byte header. A character that would cross
        // the end is dropped whole: 79 + 2 = 81 keeps 79, while 78 + 2 = 80 keeps everything.
        std::size_t kept;
    };
    const Case cases[] = {
        {std::string(100, 'n'), 80},
        {std::string(80, 'n'), 80},
        {std::string(79, 'n') + "\xc3\xa9", 79},      // é would end at byte 81
        {std::string(78, 'n') + "\xc3\xa9", 80},      // é ends at byte 80
        {std::string(77, 'n') + "\xf0\x9f\x99\x82", 77},  // a four-byte character past the end
        {std::string(79, 'n') + "\xff" "abc", 80},    // a stray byte counts as one character
        {"", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> b = binary({}, c.name);
        ASSERT_EQ(b.size(), 84u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + c.kept), c.name.substr(0, c.kept)) << c.kept;
        // The rest of the header must be zeros, which also shows that no leading byte of a dropped
        // character was left behind.
        EXPECT_EQ(std::count(b.begin() + c.kept, b.begin() + 80, 0), 80 - std::ptrdiff_t(c.kept)) << c.kept;
    }
}

TEST(Stl, RefusesTriangleCountsPastU32) {
    EXPECT_TRUE(stl::check_triangle_count(4294967295u).has_value());
    // The limit is tested on a bare number, because a mesh list with 2^32 triangles would be far
    // too large to build.
    const auto r = stl::check_triangle_count(4294967296u);
    ASSERT_FALSE(r.has_value());
    // Must stop the test on null, since the next line dereferences the same pointer.
    ASSERT_NE(r.error().get_if<MeshWriteError::TooManyTriangles>(), nullptr);
    EXPECT_EQ(r.error().get_if<MeshWriteError::TooManyTriangles>()->triangles, 4294967296u);
    EXPECT_EQ(r.error().message(), "4294967296 triangles do not fit binary STL's u32 count");
}

}  // namespace
}  // namespace norve::io
