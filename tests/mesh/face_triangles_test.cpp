// tests/mesh/face_triangles_test.cpp
#include "mesh/face_triangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "mesh/cdt/cdt.h"
#include "mesh/tessellate.h"
#include "support/expect_near.h"
#include "support/mesh/tessellate_fixture.h"
#include "topo/walk.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using geom::ParamBox;
using geom::region::Polygon2;
using platform::Vec2;
using platform::Vec3;
using norve::testing::expect_near;

// Tests how planar triangulations of faces become mesh triangles, and how the per-face corner data
// beside them is gathered. A FaceWork carries loops and interior points together with the mesh
// position of each; triangulate_faces triangulates every work on one shared meter and translates
// the corners, while CornerBlock lays out face-local vertices with normals. The expected triangles
// come from running the triangulation directly on the same input, so the tests do not depend on
// which diagonals it picks. The rest pins error texts, step counts and the points at which an
// interruption is noticed.
const topo::FaceId kFace{3, 0};

// A counter-clockwise unit square. The default positions 10..13 differ from the loop ordinals
// 0..3, so a corner left untranslated shows up in a comparison.
FaceWork square_work(std::vector<std::uint32_t> ring = {10, 11, 12, 13}) {
    FaceWork w;
    w.polygons.push_back(Polygon2::from_points(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    w.rings.push_back(std::move(ring));
    w.face = kFace;
    return w;
}

// The triangulation's own triangles, for comparing with what the faces make of them.
std::vector<std::array<std::size_t, 3>> triangulation_of(const FaceWork& w) {
    math::Meter meter;
    return cdt::triangulate_metered(w.polygons, w.interior, meter)->triangles;
}

TEST(TriangulateFaces, MapsPointsToPositionsAndSwapsReversedFaces) {
    FaceWork forward = square_work();
    forward.interior = {{0.5, 0.25}};
    forward.interior_indices = {20};
    FaceWork backward = forward;
    backward.reversed = true;
    const auto made = triangulation_of(forward);
    // The triangulation numbers the loop points first and the interior points after them, so point
    // 4 is the interior one and maps to 20.
    const std::uint32_t index_of[] = {10, 11, 12, 13, 20};
    math::Meter meter;
    const std::vector<FaceWork> works{forward, backward};
    const auto faces = triangulate_faces(works, meter);
    ASSERT_TRUE(faces) << faces.error().message();
    ASSERT_EQ(faces->size(), 2u);
    ASSERT_EQ((*faces)[0].triangles.size(), made.size());
    // Five points, four of them on the boundary, give 2·5 - 2 - 4 = 4 triangles.
    ASSERT_EQ(made.size(), 4u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto [a, b, c] = made[i];
        EXPECT_EQ((*faces)[0].triangles[i], (Triangle{index_of[a], index_of[b], index_of[c]}));
        // Swapping the last two corners turns the winding round while the first corner stays in
        // place.
        EXPECT_EQ((*faces)[1].triangles[i], (Triangle{index_of[a], index_of[c], index_of[b]}));
    }
    EXPECT_TRUE((*faces)[0].corner_triangles.empty());
    // Two faces of 5 points and 4 segments each.
    EXPECT_EQ(meter.count(), 18u);
}

TEST(TriangulateFaces, DropsTrianglesThatCollapseOntoOnePosition) {
    // A pole row: the last three points of the loop stand on position 2.
    FaceWork w;
    w.polygons.push_back(Polygon2::from_points(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}}));
    // The sides between the last three points have both ends on position 2, so the triangle on
    // each side has no area in the mesh. Those two of the five triangles go and three remain.
    w.rings.push_back({0, 1, 2, 2, 2});
    w.interior = {{0.5, 0.5}};
    w.interior_indices = {3};
    w.face = kFace;
    const auto made = triangulation_of(w);
    const std::uint32_t index_of[] = {0, 1, 2, 2, 2, 3};
    std::vector<Triangle> kept;
    for (const auto& [a, b, c] : made) {
        const Triangle t{index_of[a], index_of[b], index_of[c]};
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) kept.push_back(t);
    }
    // Makes sure the input really produces collapsed triangles; otherwise the comparison below
    // would pass without testing the drop.
    ASSERT_LT(kept.size(), made.size());
    math::Meter meter;
    const auto faces = triangulate_faces(std::span(&w, 1), meter);
    ASSERT_TRUE(faces);
    EXPECT_EQ((*faces)[0].triangles, kept);
}

TEST(TriangulateFaces, NamesCornersThatMapToNothing) {
    // Each work lacks one table that a corner is looked up in: the fourth entry of the ring, the
    // whole ring, the interior positions, or the per-loop starts in the corner part. The
    // triangulation itself succeeds, so the failure comes from the mapping and is reported as an
    // internal error.
    struct Case { FaceWork work; const char* text; };
    FaceWork short_ring = square_work({10, 11, 12});
    FaceWork no_ring = square_work();
    no_ring.rings.clear();
    FaceWork no_interior = square_work();
    no_interior.interior = {{0.5, 0.5}};
    FaceWork no_loop_ring = square_work();
    no_loop_ring.corner = CornerPart{{}, 0, 4};
    const Case cases[] = {
        {short_ring, "kernel bug: a triangle corner names no loop point"},
        {no_ring, "kernel bug: a triangle corner names no loop point"},
        {no_interior, "kernel bug: a triangle corner names no interior point"},
        {no_loop_ring, "kernel bug: a triangle corner names no loop ring"},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto faces = triangulate_faces(std::span(&c.work, 1), meter);
        ASSERT_FALSE(faces) << c.text;
        EXPECT_NE(faces.error().get_if<MeshError::Internal>(), nullptr);
        EXPECT_EQ(faces.error().message(), c.text);
    }
}

TEST(TriangulateFaces, NumbersCornersFaceLocally) {
    FaceWork w = square_work();
    w.interior = {{0.5, 0.25}};
    w.interior_indices = {20};
    // The part holds each loop's start among the face's loop points, the face's first vertex in
    // the block, and the number of loop points, after which the interior begins. A first vertex of
    // 7 instead of 0 exposes a mapping that forgets to add it.
    w.corner = CornerPart{{0}, 7, 4};
    const auto made = triangulation_of(w);
    math::Meter meter;
    const auto faces = triangulate_faces(std::span(&w, 1), meter);
    ASSERT_TRUE(faces);
    ASSERT_EQ((*faces)[0].corner_triangles.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto [a, b, c] = made[i];
        // Loop point j is 7 + j, the interior point 7 + 4 + 0.
        const auto local = [](std::size_t p) { return static_cast<std::uint32_t>(7 + p); };
        EXPECT_EQ((*faces)[0].corner_triangles[i], (Triangle{local(a), local(b), local(c)}));
    }
}

TEST(TriangulateFaces, WrapsTriangulationErrorsWithTheFace) {
    FaceWork w;
    // Two points cannot form a polygon, so the triangulation refuses; the wrapper has to add which
    // face it was.
    w.polygons.push_back(Polygon2::from_points(std::vector<Vec2>{{0, 0}, {1, 0}}));
    w.rings.push_back({0, 1});
    w.face = kFace;
    math::Meter meter;
    const auto faces = triangulate_faces(std::span(&w, 1), meter);
    ASSERT_FALSE(faces);
    const auto* face = faces.error().get_if<MeshError::Face>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->face, kFace);
    EXPECT_EQ(faces.error().message(), "f3: polygon 0 has 2 distinct points, fewer than three");
}

TEST(TriangulateFaces, InterruptionCarriesTheOperationsCount) {
    const std::vector<FaceWork> works{square_work(), square_work()};
    // 5 steps taken before; the first face's meter holds the 2 left, the face needs 8.
    math::Meter meter(7);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(meter.tick());
    const auto stopped = triangulate_faces(works, meter);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().get_if<MeshError::Interrupted>()->record, (math::Interrupted{7, math::StopCause::Budget}));
    // Stopped in the second face: 5 + 8 + 3.
    math::Meter second(16);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(second.tick());
    EXPECT_EQ(triangulate_faces(works, second).error().get_if<MeshError::Interrupted>()->record,
              (math::Interrupted{16, math::StopCause::Budget}));
    // 5 + 8 + 8 = 21: a budget equal to the work is enough, since only a step beyond it is
    // refused.
    math::Meter enough(21);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(enough.tick());
    EXPECT_TRUE(triangulate_faces(works, enough));
    EXPECT_EQ(enough.count(), 21u);

    int calls = 0;
    // Answers true from the eleventh call on. Ten steps were granted before that, and the refused
    // one is not counted, so the record says 10.
    auto poll = [&calls] { return ++calls > 10; };
    math::Meter polled(std::nullopt, math::Poll(poll));
    EXPECT_EQ(triangulate_faces(works, polled).error().get_if<MeshError::Interrupted>()->record,
              (math::Interrupted{10, math::StopCause::Poll}));
}

TEST(CornerNormal, SurfaceNormalOrItsLimitAtAPole) {
    const geom::Surface plane(geom::Plane{math::Frame::world()});
    const ParamBox box{{0, 1}, {0, 1}};
    expect_near(*corner_normal(plane, {0.3, 0.4}, box, false), {0, 0, 1}, 1e-12);
    expect_near(*corner_normal(plane, {0.3, 0.4}, box, true), {0, 0, -1}, 1e-12);
    // The north pole, from the lower half of the face's box: outward is +z.
    const geom::Surface sphere(geom::Sphere{math::Frame::world(), 2});
    const double half_pi = std::numbers::pi / 2;
    // Confirms that the surface gives no normal here, so the calls below exercise the limit and
    // not the ordinary path.
    ASSERT_FALSE(sphere.normal(1.0, half_pi));
    expect_near(*corner_normal(sphere, {1.0, half_pi}, ParamBox{{0, 2 * std::numbers::pi}, {0, half_pi}}, false),
                {0, 0, 1}, 1e-12);
    // At the south pole outward is -z, and the reversed face turns it to +z.
    expect_near(*corner_normal(sphere, {1.0, -half_pi}, ParamBox{{0, 2 * std::numbers::pi}, {-half_pi, 0}}, true),
                {0, 0, 1}, 1e-12);
}

TEST(CornerBlock, GathersFaceLocalVerticesWithNormals) {
    const geom::Surface plane(geom::Plane{math::Frame::world()});
    const FaceWork w = square_work();
    const std::vector<Vec2> interior{{0.5, 0.5}};
    const std::vector<std::uint32_t> inner{20};
    CornerBlock block;
    // Four loop vertices and one interior vertex take places 0..4, which is why the next face's
    // part starts at 5.
    const auto first = block.push_face(kFace, plane, ParamBox{{0, 1}, {0, 1}}, false, w.polygons, w.rings, interior, inner);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (CornerPart{{0}, 0, 4}));
    // The same positions enter the block again, because a vertex belongs to one face: here they
    // need the opposite normal, as the face is reversed.
    const auto second = block.push_face(topo::FaceId{4, 0}, plane, ParamBox{{0, 1}, {0, 1}}, true, w.polygons, w.rings,
                                        {}, {});
    EXPECT_EQ(*second, (CornerPart{{0}, 5, 4}));
    // These indices count through the whole block, not within a face; 4 is the first face's
    // interior vertex.
    block.push_triangles(std::vector<Triangle>{{0, 1, 4}});
    const auto corners = std::move(block).finish();
    ASSERT_TRUE(corners) << corners.error().message();
    EXPECT_EQ(corners->shared(), (std::vector<std::uint32_t>{10, 11, 12, 13, 20, 10, 11, 12, 13}));
    EXPECT_EQ(corners->normals()[4], (Vec3{0, 0, 1}));
    EXPECT_EQ(corners->normals()[5], (Vec3{0, 0, -1}));
    EXPECT_EQ(corners->uvs()[4], (Vec2{0.5, 0.5}));
    ASSERT_EQ(corners->faces().size(), 2u);
    EXPECT_EQ(corners->faces()[0], (CornerFace{kFace, 0, 5, UvBox{0, 1, 0, 1}}));
    EXPECT_EQ(corners->faces()[1], (CornerFace{topo::FaceId{4, 0}, 5, 9, UvBox{0, 1, 0, 1}}));
}

TEST(CornerBlock, RefusesAFaceWithoutAnyNormal) {
    // A sphere of radius 0 has neither a normal nor a derivative candidate anywhere.
    const geom::Surface point(geom::Sphere{math::Frame::world(), 0});
    const FaceWork w = square_work();
    CornerBlock block;
    const auto part = block.push_face(kFace, point, ParamBox{{0, 1}, {0, 1}}, false, w.polygons, w.rings, {}, {});
    ASSERT_FALSE(part);
    EXPECT_EQ(part.error().message(), "corner block: f3: no face-local vertex of the face has a surface normal");
    const geom::Surface plane(geom::Plane{math::Frame::world()});
    // Without loops or interior points there is no vertex at all. The refusal names the (u, v) and
    // not the normal, although a plane has one everywhere.
    const auto empty = block.push_face(kFace, plane, ParamBox{{0, 1}, {0, 1}}, false, {}, {}, {}, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message(), "corner block: f3: a face-local vertex has a non-finite (u, v)");
}

TEST(CornerBlock, DriverAttachesOutwardCornerNormals) {
    topo::Model model;
    const topo::Body body = fixture::make_cylinder(model, 2, 5);
    std::vector<topo::FaceId> faces;
    const std::vector<topo::Face> walked = *topo::faces(model, body);
    for (const topo::Face& f : walked) faces.push_back(f.id);
    math::Meter meter;
    const TriMesh mesh = fixture::ok(tessellate_faces(model, body, faces, MeshOptions{1e-2, true}, meter));
    ASSERT_TRUE(mesh.corners());
    const Corners& corners = *mesh.corners();
    EXPECT_EQ(corners.triangles().size(), mesh.triangles().size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // Several vertices may share a position, so the point is reached through shared and not by
        // i.
        const Vec3 p = mesh.positions()[corners.shared()[i]];
        const Vec3 n = corners.normals()[i];
        // Radial on the wall, ±z on the caps, by the face the vertex belongs to.
        if (std::abs(n.z) > 0.5) {
            // Half of the height 5 tells the caps apart: the one at z = 5 faces up, the one at z =
            // 0 down.
            EXPECT_NEAR(n.z, p.z > 2.5 ? 1.0 : -1.0, 1e-12) << i;
        } else {
            // Dividing by the radius 2 makes the radial direction a unit vector.
            expect_near(n, Vec3{p.x / 2, p.y / 2, 0}, 1e-12);
        }
    }
    // Asking for corner data must not change the triangles themselves.
    EXPECT_EQ(mesh.triangles(), fixture::ok(tessellate_faces(model, body, faces, MeshOptions{1e-2, false}, meter)).triangles());
}

// A square of 99 x 99 points inside, some 20,000 triangles: walking their windings and mapping them
// back to positions ask the poll every few thousand triangles, beyond the triangulation's ticks
// (a step asks it too), and a stop at any of those asks ends the face as that interruption,
// no step charged for it.
TEST(TriangulateFaces, WalkingAndMappingManyTrianglesAskThePoll) {
    FaceWork w = square_work();
    w.polygons[0] = Polygon2::from_points(std::vector<Vec2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    for (int x = 1; x < 100; ++x)
        for (int y = 1; y < 100; ++y) {
            w.interior.push_back({double(x), double(y)});
            // The size is read before the push, giving 100, 101 and so on. These stay clear of the
            // ring's 10..13, so no triangle collapses and the count remains 2·9805 - 2 - 4 =
            // 19604.
            w.interior_indices.push_back(std::uint32_t(100 + w.interior_indices.size()));
        }
    std::uint64_t asked = 0, stop_from = 0;
    // While stop_from is 0 the && stops early and nothing is counted. The largest value counts
    // every ask without stopping, and any k stops at the k-th ask.
    auto poll = [&] { return stop_from != 0 && ++asked >= stop_from; };
    stop_from = std::numeric_limits<std::uint64_t>::max();
    math::Meter whole(std::nullopt, math::Poll(poll));
    const auto made = triangulate_faces(std::span(&w, 1), whole);
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_GT((*made)[0].triangles.size(), 19000u);
    // Each step asks once, so what is left after subtracting the steps are the asks made without
    // charging one. At 19604 triangles the bound below is 2·4 = 8.
    const std::uint64_t all = asked, steps = whole.count();
    // The walk and the mapping each ask at least once per 4,096 triangles.
    ASSERT_GE(all - steps, 2 * ((*made)[0].triangles.size() / 4096));
    // Repeats the run once for each ask beyond the number of steps, up to the last one of the
    // uninterrupted run.
    for (std::uint64_t k = steps + 1; k <= all; ++k) {
        asked = 0;
        stop_from = k;
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto stopped = triangulate_faces(std::span(&w, 1), meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        const auto* stop = stopped.error().get_if<MeshError::Interrupted>();
        ASSERT_NE(stop, nullptr) << stopped.error().message();
        EXPECT_EQ(stop->record.cause, math::StopCause::Poll) << "stopped at ask " << k;
        EXPECT_LE(stop->record.steps, steps) << "stopped at ask " << k;
        // A further ask after the stop would also answer true and leave the result unchanged; only
        // the counter reveals it.
        EXPECT_EQ(asked, k) << "asked again after the stop at ask " << k;
    }
}

}  // namespace
}  // namespace norve::mesh
