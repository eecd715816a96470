// tests/mesh/trimesh_test.cpp
#include "mesh/trimesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/mesh/mesh_fixture.h"
#include "support/numbers.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;

using norve::platform::kInf;
using norve::testing::numbers::kNaN;

// These tests pin down the bookkeeping and the measures of TriMesh. Meshes are built point by
// point through the push calls, all at once through from_parts, or from the box fixture, and then
// area, bounds, closedness and signed volume are compared exactly, without a tolerance. Refused
// input is checked twice: for its error text and for leaving the mesh's lists as they were. The
// box helpers further down separate triangles from positions, so one set of indices can be put on
// boxes of many sizes, including ones near the limits of double.
TriMesh with_positions(std::size_t n) {
    TriMesh m;
    // EXPECT is used because ASSERT expands to a bare return, which does not compile in a function
    // that returns a value.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(*m.push_position({double(i), 0, 0}), i);
    return m;
}

TEST(TriMesh, EmptyMeshMeasures) {
    const TriMesh m;
    EXPECT_EQ(m.area(), 0.0);
    // The sum over no triangles is negative zero. EXPECT_EQ cannot show this because -0.0 == 0.0,
    // so the sign bit is tested on its own.
    EXPECT_TRUE(std::signbit(m.area()));
    EXPECT_FALSE(m.aabb().has_value());
    // Having no unmatched side is not enough to count as closed: a mesh without triangles is open
    // and so has no volume.
    EXPECT_FALSE(m.is_closed());
    EXPECT_FALSE(m.signed_volume().has_value());
    EXPECT_FALSE(m.corners().has_value());
}

TEST(TriMesh, PushPositionRefusesNonFiniteCoordinates) {
    // Each point puts its bad value on a different axis, so a check that skips a coordinate or one
    // of the two infinities fails here.
    const Vec3 points[] = {{0, kInf, 0}, {kNaN, 0, 0}, {0, 0, -kInf}};
    for (const Vec3& p : points) {
        TriMesh m = with_positions(5);
        const auto r = m.push_position(p);
        ASSERT_FALSE(r.has_value());
        ASSERT_NE(r.error().get_if<MeshError::NonFinitePosition>(), nullptr);
        // The error names the index the refused point would have taken, which equals the current
        // count of 5.
        EXPECT_EQ(r.error().get_if<MeshError::NonFinitePosition>()->index, 5u);
        EXPECT_EQ(r.error().message(), "position 5 is not finite");
        EXPECT_EQ(m.positions().size(), 5u);
    }
}

TEST(TriMesh, PushFaceChecksEveryIndexAndRecordsTheRun) {
    TriMesh m = with_positions(8);
    // With 8 positions the valid indices are 0 to 7, so 8 is the first bad one. It sits in the
    // second triangle, after a good one that must not be kept either.
    const auto bad = m.push_face(FaceId{1, 0}, {{0, 1, 2}, {0, 8, 3}});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "index 8 is out of range for 8 positions");
    EXPECT_TRUE(m.faces().empty());

    const auto first = m.push_face(FaceId{1, 0}, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_TRUE(first.has_value());
    // Ranges are half-open. A start of 0 also shows that the refused call above left no triangle
    // behind.
    EXPECT_EQ(*first, (FaceRange{FaceId{1, 0}, 0, 2}));
    // A face without triangles is accepted and recorded as the empty run 2..2, so the face count
    // grows while the triangle count stays at 2.
    const auto empty = m.push_face(FaceId{2, 0}, {});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (FaceRange{FaceId{2, 0}, 2, 2}));
    EXPECT_EQ(m.faces().size(), 2u);
    EXPECT_EQ(m.triangles().size(), 2u);
}

TEST(TriMesh, PushEdgeAppendsNothingOnFailure) {
    TriMesh m = with_positions(3);
    const std::uint32_t good[] = {0, 1, 2};
    // The first index is good and the second is not, so appending before checking the whole run
    // would leave a stray 0.
    const std::uint32_t bad[] = {0, 3};
    ASSERT_EQ(*m.push_edge(EdgeId{4, 0}, good), (EdgeRange{EdgeId{4, 0}, 0, 3}));
    const auto r = m.push_edge(EdgeId{5, 0}, bad);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "index 3 is out of range for 3 positions");
    EXPECT_EQ(m.edge_indices().size(), 3u);
    EXPECT_EQ(m.edges().size(), 1u);
    // The retry gets 3..6, directly after the first run, so the failed call moved nothing, and the
    // same edge id can be used again.
    ASSERT_EQ(*m.push_edge(EdgeId{5, 0}, good), (EdgeRange{EdgeId{5, 0}, 3, 6}));
}

TEST(TriMesh, FromPartsChecksInOrder) {
    // A row holds the five lists handed to from_parts and the outcome expected of them.
    struct Case {
        std::vector<Vec3> positions;
        std::vector<Triangle> triangles;
        std::vector<FaceRange> faces;
        std::vector<std::uint32_t> edge_indices;
        std::vector<EdgeRange> edges;
        const char* text;  // null: accepted
    };
    const std::vector<Vec3> three{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Rows with two faults fix the order of checks: the NaN wins over triangle index 9, and
    // triangle index 3 wins over edge index 7. The range rows cover a start after its end and an
    // end past the list. The accepted rows show that an empty run may sit at the very end, such as
    // 1..1 in a list of one, and even 0..0 in an empty list.
    const Case cases[] = {
        // Positions come before a bad triangle index.
        {{{0, 0, 0}, {kNaN, 0, 0}}, {{0, 1, 9}}, {}, {}, {}, "position 1 is not finite"},
        {three, {{0, 1, 2}, {2, 1, 3}}, {}, {7}, {}, "index 3 is out of range for 3 positions"},
        {three, {{0, 1, 2}}, {}, {0, 5}, {}, "index 5 is out of range for 3 positions"},
        {three, {{0, 1, 2}}, {{FaceId{0, 0}, 2, 1}}, {}, {}, "range 2..1 is out of bounds for a list of 1"},
        {three, {{0, 1, 2}}, {{FaceId{0, 0}, 0, 2}}, {}, {}, "range 0..2 is out of bounds for a list of 1"},
        {three, {{0, 1, 2}}, {{FaceId{0, 0}, 0, 1}, {FaceId{1, 0}, 1, 1}}, {0, 1}, {{EdgeId{0, 0}, 1, 3}}, 
         "range 1..3 is out of bounds for a list of 2"},
        {three, {{0, 1, 2}}, {{FaceId{0, 0}, 0, 1}, {FaceId{1, 0}, 1, 1}}, {0, 1}, {{EdgeId{0, 0}, 0, 2}}, nullptr},
        {{}, {}, {{FaceId{0, 0}, 0, 0}}, {}, {{EdgeId{0, 0}, 0, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = TriMesh::from_parts(c.positions, c.triangles, c.faces, c.edge_indices, c.edges);
        if (c.text == nullptr) {
            ASSERT_TRUE(r.has_value()) << r.error().message();
            EXPECT_EQ(r->positions(), c.positions);
            EXPECT_EQ(r->triangles(), c.triangles);
            EXPECT_EQ(r->faces(), c.faces);
            EXPECT_EQ(r->edge_indices(), c.edge_indices);
            EXPECT_EQ(r->edges(), c.edges);
            // Parts carry no corner block, so a mesh built from them has none.
            EXPECT_FALSE(r->corners().has_value());
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error().message(), c.text);
        }
    }
}

TEST(TriMesh, AreaSumsHalfCrossLengths) {
    struct Case {
        TriMesh mesh;
        double area;
    };
    // The 3 by 4 right triangle has area 6 and is listed with both windings, giving 12: area
    // ignores orientation and does not cancel. The 1 x 2 x 3 box gives 2 * (2 + 3 + 6) = 22.
    const Case cases[] = {
        {*TriMesh::from_parts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {}, {}, {}), 0.5},
        {*TriMesh::from_parts({{0, 0, 0}, {3, 0, 0}, {0, 0, 4}}, {{0, 1, 2}, {0, 2, 1}}, {}, {}, {}), 12.0},
        {fixture::box_mesh(), 6.0},
        {fixture::box_mesh({1, 2, 3}), 22.0},
        // A degenerate triangle adds zero.
        {*TriMesh::from_parts({{0, 0, 0}, {1, 1, 1}}, {{0, 1, 1}}, {}, {}, {}), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mesh.area(), c.area);
    // Adding the degenerate triangle's +0.0 to a negative zero gives +0.0, so this zero differs in
    // sign from the empty mesh's.
    EXPECT_FALSE(std::signbit(cases[4].mesh.area()));
}

TEST(TriMesh, AabbGrowsFromTheFirstPosition) {
    // Each point supplies at least one extreme, for example min x from the second and min z from
    // the third. There are no triangles, so the box comes from the positions alone.
    const auto m = *TriMesh::from_parts({{1, -2, 3}, {-4, 5, 0.5}, {2, 0, -6}}, {}, {}, {}, {});
    const auto box = m.aabb();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min, (Vec3{-4, -2, -6}));
    EXPECT_EQ(box->max, (Vec3{2, 5, 3}));
    const auto one = *TriMesh::from_parts({{7, 8, 9}}, {}, {}, {}, {});
    EXPECT_EQ(one.aabb()->min, one.aabb()->max);
}

std::vector<Triangle> box_triangles() { return fixture::box_mesh().triangles(); }

// Combined with box_triangles, this relies on the fixture numbering the corners alike for every
// size.
std::vector<Vec3> box_positions(Vec3 size) { return fixture::box_mesh(size).positions(); }

TEST(TriMesh, ClosednessAndSignedVolume) {
    std::vector<Triangle> clockwise = box_triangles();
    // Swapping two corners reverses a triangle. Done to all of them, neighbours still run along
    // shared sides in opposite directions, so the box stays closed and only the volume's sign
    // changes.
    for (Triangle& t : clockwise) std::swap(t[1], t[2]);
    std::vector<Triangle> missing_one = box_triangles();
    missing_one.pop_back();
    std::vector<Triangle> doubled = box_triangles();
    // The copy is needed because a vector's insert must not be given iterators into the same
    // vector.
    const auto copy = doubled;
    doubled.insert(doubled.end(), copy.begin(), copy.end());
    std::vector<Triangle> repeated_corner = box_triangles();
    // The sides 3 to 4 and 4 to 3 of this triangle cancel each other, so counting opposite sides
    // alone would not notice it. The repeated corner has to be refused for itself.
    repeated_corner.push_back({3, 3, 4});
    std::vector<Triangle> flipped_one = box_triangles();
    // One reversed triangle runs along its three sides in the same direction as its neighbours, so
    // those sides no longer pair up.
    std::swap(flipped_one[0][1], flipped_one[0][2]);

    // An empty volume stands for an open mesh, so this one field gives the expected result of both
    // is_closed and signed_volume.
    struct Case {
        const char* name;
        Vec3 size;
        std::vector<Triangle> triangles;
        std::optional<double> volume;
    };
    const Case cases[] = {
        {"unit cube", {1, 1, 1}, box_triangles(), 1.0},
        {"box 1 x 2 x 3", {1, 2, 3}, box_triangles(), 6.0},
        {"box wound clockwise", {1, 2, 3}, clockwise, -6.0},
        {"one triangle removed", {1, 2, 3}, missing_one, std::nullopt},
        {"two copies", {1, 1, 1}, doubled, std::nullopt},
        {"a triangle (3, 3, 4)", {1, 1, 1}, repeated_corner, std::nullopt},
        {"one triangle flipped", {1, 1, 1}, flipped_one, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = *TriMesh::from_parts(box_positions(c.size), c.triangles, {}, {}, {});
        EXPECT_EQ(m.is_closed(), c.volume.has_value()) << c.name;
        EXPECT_EQ(m.signed_volume(), c.volume) << c.name;
    }
}

TEST(TriMesh, ClosedTetrahedronAwayFromTheOrigin) {
    // The centre is the box midpoint, so a far-off tetrahedron keeps its volume exactly.
    const Vec3 o{1000, 2000, 3000};
    // All faces are wound outwards, and three unit legs meet at o, so the volume is 1/6. The
    // midpoint (1000.5, 2000.5, 3000.5) and the offsets of 0.5 from it are exact in double.
    const auto m = *TriMesh::from_parts({o, o + Vec3{1, 0, 0}, o + Vec3{0, 1, 0}, o + Vec3{0, 0, 1}},
                                        {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, {}, {}, {});
    EXPECT_TRUE(m.is_closed());
    EXPECT_EQ(m.signed_volume(), 1.0 / 6.0);
}

// The box's twelve triangles on corners taken from `lo` and `hi` by the fixture's corner bits.
TriMesh box_between(Vec3 lo, Vec3 hi) {
    std::vector<Vec3> corners;
    // Bit 0 picks x, bit 1 picks y and bit 2 picks z: corner 5, binary 101, is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    return *TriMesh::from_parts(corners, box_triangles(), {}, {}, {});
}

TEST(TriMesh, MeasuresOfHugeFiniteMeshesAreNotNaN) {
    // Sides, cross products, the box centre or offsets from it overflow in the direct forms;
    // the measures are exact where powers of two make them so and infinite only where the true
    // value overflows.
    const double p300 = std::ldexp(1.0, 300), p600 = std::ldexp(1.0, 600), p1023 = std::ldexp(1.0, 1023);
    struct Case {
        const char* name;
        Vec3 lo, hi;
        double area, volume;
    };
    // In the slab, a large face has area 2^1200, beyond double, while the volume 2^1200 * 2^-300 =
    // 2^900 fits. At 1e308 adding 1 changes nothing, so the moved cube loses its width: along x
    // only, two unit squares remain and the area is 2; along all axes nothing remains. The last
    // box has sides of 3e308, already above the largest double.
    const Case cases[] = {
        {"cube of side 2^300", {0, 0, 0}, {p300, p300, p300}, 6 * std::ldexp(1.0, 600), std::ldexp(1.0, 900)},
        {"slab 2^600 x 2^600 x 2^-300", {0, 0, 0}, {p600, p600, 1 / p300}, kInf, std::ldexp(1.0, 900)},
        {"unit cube moved by 1e308 in x", {1e308, 0, 0}, {1e308 + 1, 1, 1}, 2.0, 0.0},
        {"unit cube moved by 1e308", {1e308, 1e308, 1e308}, {1e308 + 1, 1e308 + 1, 1e308 + 1}, 0.0, 0.0},
        {"box across the whole range", {-1.5e308, -1.5e308, -1.5e308}, {1.5e308, 1.5e308, 1.5e308}, kInf, kInf},
    };
    for (const Case& c : cases) {
        const TriMesh m = box_between(c.lo, c.hi);
        // Closedness depends on the indices, not on the points, so boxes collapsed by rounding
        // still count as closed and have a volume of 0.
        ASSERT_TRUE(m.is_closed()) << c.name;
        EXPECT_EQ(m.area(), c.area) << c.name;
        EXPECT_EQ(m.signed_volume(), c.volume) << c.name;
    }
    // A needle 2^1024 long and 2^-600 thick: sides overflow while their products with the
    // thickness do not.
    EXPECT_EQ(box_between({-p1023, 0, 0}, {p1023, 1 / p600, 1 / p600}).area(), std::ldexp(1.0, 426));
    // Wound the other way the volume keeps its magnitude and changes sign.
    std::vector<Triangle> clockwise = box_triangles();
    for (Triangle& t : clockwise) std::swap(t[1], t[2]);
    const auto slab = *TriMesh::from_parts(box_between({0, 0, 0}, {p600, p600, 1 / p300}).positions(), clockwise,
                                           {}, {}, {});
    EXPECT_EQ(slab.signed_volume(), -std::ldexp(1.0, 900));
}

TEST(TriMesh, CopiesAreDeep) {
    TriMesh a = fixture::box_face_mesh(0, true);
    const TriMesh b = a;
    (void)a.push_position({5, 5, 5});
    // The push into a must not show up in b, which keeps the four points of one box face.
    EXPECT_EQ(b.positions().size(), 4u);
    ASSERT_TRUE(b.corners().has_value());
    EXPECT_EQ(b.corners(), a.corners());
}

}  // namespace
}  // namespace norve::mesh
