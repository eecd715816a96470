// tests/io/step/read/geometry/topology/seams_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "io/step/read/geometry/topology/bands.h"
#include "io/step/read/geometry/topology/seams.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/io/step_faces.h"
#include "support/io/step_repair.h"
#include "support/numbers.h"

namespace norve::io::step::reader::topology {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::kTurn;
using testing::line2;
using testing::ReadFace;
using testing::use_of;

using norve::testing::numbers::kPi;

// One circle bounding a face on `surface`, run the way `band` takes to the singular point `at`;
// then the seam to a new vertex there is added, walked and met as the build does.
struct Apex {
    // The face owns the model, points, loops and rebuilt edges that the later steps read and
    // change, so one `Apex` serves one seam.
    ReadFace face;
    // Index of the apex in `face.points`; it is valid only once the constructor has pushed the
    // point.
    std::size_t apex_vertex = 0;
    Vec3 apex;

    Apex(std::uint64_t surface, std::uint64_t circle, std::uint64_t vertex, bool along)
        : face(std::string(testing::kSphere) + testing::kCylinder + testing::kCone, surface, {vertex}) {
        // The circle is closed: its edge starts and ends at vertex 0, so the one-use loop is
        // closed too, and `along` alone decides which way the face's boundary runs.
        face.edge(circle, 0, 0);
        face.loop({{0, along}});
        const Band answer = band(face.junctions(), face.edges, face.model, face.loops,
                                 face.precision.default_tolerance, face.precision.angular_tolerance, face.rebuilt,
                                 face.precision.check_samples, face.meter);
        // `std::get` throws if the band is not of the apex kind, so a wrong fixture row ends the
        // test here instead of going on with an unset point.
        apex = std::get<Band::Apex>(answer.value).singular.point;
        // The apex has to be in the list before its index is taken, because the seam refers to its
        // ends by vertex index.
        face.points.push_back(apex);
        apex_vertex = face.points.size() - 1;
    }

    std::expected<Seam, std::string> seam() {
        return seam_to(face.model, face.surface, apex, apex_vertex, face.loops[0], face.precision.default_tolerance,
                       face.precision.angular_tolerance, face.points, face.meter);
    }
};

// The two sphere rows use one circle in opposite directions, so they reach opposite poles and
// their lengths add up to pi. The cone row goes from radius 1 down to the apex one unit below,
// which gives a slant of sqrt(1 + 1).
TEST(StepSeams, AnApexSeamRunsFromTheBoundToTheSingularPoint) {
    struct Case {
        const char* name;
        std::uint64_t surface, circle, vertex;
        bool along;
        Vec3 apex;
        // Expected upper end of the seam's range, which starts at 0. On the unit sphere the angle
        // along the meridian equals the arc length; on the cone it is the length of the straight
        // line.
        double length;
    };
    const Case cases[] = {
        {"a sphere cap", 30, 33, 37, true, {0, 0, 1}, kPi / 3},
        {"a sphere below a latitude", 30, 33, 37, false, {0, 0, -1}, 2 * kPi / 3},
        {"a cone below its circle", 40, 13, 20, false, {0, 0, -1}, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        Apex a(c.surface, c.circle, c.vertex, c.along);
        EXPECT_LE((a.apex - c.apex).norm(), 1e-12) << c.name;
        const auto seam = a.seam();
        // The streamed `error()` is evaluated only when the assertion fails, which is the only
        // time the result holds an error to read.
        ASSERT_TRUE(seam.has_value()) << c.name << ": " << seam.error();
        EXPECT_EQ(seam->from, 0u);
        EXPECT_EQ(seam->to, a.apex_vertex);
        EXPECT_EQ(seam->range.lo, 0);
        EXPECT_NEAR(seam->range.hi, c.length, 1e-12) << c.name;
        const auto curve = a.face.model.curve(seam->curve);
        ASSERT_TRUE(curve.has_value());
        // The 3D curve must end at the apex, while the next check takes the start through the
        // pcurve: its parameters at 0 are mapped by the surface and must land on the bound's
        // vertex.
        EXPECT_LE(((*curve)->point(seam->range.hi) - c.apex).norm(), 1e-12) << c.name;
        EXPECT_LE((a.face.surface.point(seam->pcurve.point(0).x, seam->pcurve.point(0).y) - a.face.points[0]).norm(),
                  1e-9);

        // The build joins it, walks the loop (a degenerate edge along the singular row) and
        // checks that the seam does not cross it.
        std::vector<Use> loop = a.face.loops[0];
        // `join` works on a copy of the loop and on the face's rebuilt edges; the index it returns
        // is what lets `seam_crosses` tell the seam from the other uses.
        const std::size_t index = seam->join(loop, a.face.rebuilt);
        const auto walked = a.face.junctions().walk(loop, a.face.rebuilt);
        ASSERT_TRUE(walked.has_value()) << c.name;
        // Four uses: the circle, the seam one way, the degenerate edge at the apex and the seam
        // back.
        EXPECT_EQ(walked->size(), 4u) << c.name;
        EXPECT_FALSE(seam_crosses(*walked, index, a.face.surface, a.face.precision.check_samples,
                                  a.face.precision.parametric_tolerance))
            << c.name;
    }
}

TEST(StepSeams, SeamsThatCannotBeMadeAreRefused) {
    const Vec3 nan{std::numeric_limits<double>::quiet_NaN(), 0, 0};
    struct Case {
        const char* text;
        geom::Surface surface;
        Vec3 apex;
        std::vector<Vec3> points;
        std::size_t first;  // the loop's first vertex
    };
    // Radius 1 at z = 0 with a 45 degree half-angle puts the apex at (0, 0, -1), one unit down.
    const geom::Surface cone = geom::Cone{math::Frame::world(), 1, std::numbers::pi / 4};
    const geom::Surface sphere = testing::unit_sphere();
    // Rows differ in what stops the seam: vertex 7 is outside a one-point list, the bound's vertex
    // already lies on the singular point, the surface offers no usable seam, or a NaN or infinite
    // coordinate leaves no finite length.
    const Case cases[] = {
        {"a VERTEX_LOOP beside a bound of no vertex", cone, {0, 0, -1}, {{1, 0, 0}}, 7},
        {"a VERTEX_LOOP whose face's bound reaches its apex", cone, {0, 0, -1}, {{0, 0, -1}}, 0},
        {"a VERTEX_LOOP whose face's bound reaches its pole", sphere, {0, 0, 1}, {{0, 0, 1}}, 0},
        {"a VERTEX_LOOP on a NURBS surface, whose seam has no exact curve",
         geom::testing::nurbs_sphere({0, 0, 0}, 1), {0, 0, 1}, {{1, 0, 0}}, 0},
        {"a VERTEX_LOOP on a surface with no singular point", testing::unit_cylinder(), {0, 0, 1}, {{1, 0, 0}}, 0},
        {"a VERTEX_LOOP on a surface with no singular point", geom::Plane{}, {0, 0, 1}, {{1, 0, 0}}, 0},
        {"a VERTEX_LOOP on a surface with no singular point", geom::Torus{math::Frame::world(), 2, 0.5}, {0, 0, 1},
         {{2.5, 0, 0}}, 0},
        {"a seam of no length", cone, {0, 0, -1}, {nan}, 0},
        {"a seam of no length", cone, {std::numeric_limits<double>::infinity(), 0, 0}, {{1, 0, 0}}, 0},
        // The point given is not the cone's apex: the line to it leaves the cone.
        {"a VERTEX_LOOP whose seam has no pcurve on its face", cone, {0, 0, 5}, {{1, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        // A new model for each row, so that the curve check at the end can only see what this call
        // added.
        topo::Model model;
        math::Meter meter;
        const std::vector<Use> loop{use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, c.first, c.first)};
        const auto seam = seam_to(model, c.surface, c.apex, 1, loop, 1e-7, 1e-12, c.points, meter);
        ASSERT_FALSE(seam.has_value()) << c.text;
        EXPECT_EQ(seam.error(), c.text);
        // A refusal must also leave the model without a curve, not just return its message.
        EXPECT_FALSE(model.curve(topo::CurveId{0, 0}).has_value()) << c.text;
    }
    // An empty bound has no vertex either.
    topo::Model model;
    math::Meter meter;
    EXPECT_EQ(seam_to(model, cone, {0, 0, -1}, 1, {}, 1e-7, 1e-12, std::vector<Vec3>{{1, 0, 0}}, meter).error(),
              "a VERTEX_LOOP beside a bound of no vertex");
}

// The distances to (0, 0, -1) are sqrt(2) for vertices 0 and 2 and sqrt(18) for vertex 1.
TEST(StepSeams, TheSeamStartsAtTheBoundsVertexNearestTheApex) {
    const geom::Surface cone = geom::Cone{math::Frame::world(), 1, std::numbers::pi / 4};
    // Vertices 0 and 2 are equally near the apex; 1 is farther and 3 is not a point.
    const std::vector<Vec3> points{{1, 0, 0}, {3, 0, 2}, {0, 1, 0}};
    // The uses start at vertices 3, 1, 2 and 0 in that order. Vertex 3 is passed over, 2 beats 1,
    // and 0 only ties with 2, so the first of equals in loop order wins, not the lowest index.
    const std::vector<Use> loop{use_of(0, line2({0, 0}, {1, 0}), 0, 1, 3, 1),
                                use_of(1, line2({0, 0}, {1, 0}), 0, 1, 1, 2),
                                use_of(2, line2({0, 0}, {1, 0}), 0, 1, 2, 0),
                                use_of(3, line2({0, 0}, {1, 0}), 0, 1, 0, 3)};
    topo::Model model;
    math::Meter meter;
    const auto seam = seam_to(model, cone, {0, 0, -1}, 9, loop, 1e-7, 1e-12, points, meter);
    ASSERT_TRUE(seam.has_value()) << seam.error();
    EXPECT_EQ(seam->from, 2u);
    EXPECT_EQ(seam->to, 9u);

    // A vertex whose distance is not a number never keeps a later one from being nearest.
    const std::vector<Vec3> odd{{std::numeric_limits<double>::quiet_NaN(), 0, 0}, {1, 0, 0}};
    // The NaN vertex comes first on purpose: a comparison with NaN is false, so if it were kept as
    // the best so far, no later distance could replace it.
    const std::vector<Use> two{use_of(0, line2({0, 0}, {1, 0}), 0, 1, 0, 1),
                               use_of(1, line2({0, 0}, {1, 0}), 0, 1, 1, 0)};
    const auto past_nan = seam_to(model, cone, {0, 0, -1}, 9, two, 1e-7, 1e-12, odd, meter);
    ASSERT_TRUE(past_nan.has_value()) << past_nan.error();
    EXPECT_EQ(past_nan->from, 1u);
}

TEST(StepSeams, ACrossingCountsOnlyAwayFromTheSeamsEnds) {
    // The seam runs up u = 0 from v = 0 to v = 1 on the unit cylinder.
    const geom::Surface cylinder = testing::unit_cylinder();
    const Use up{UseEdge::rebuilt(0), line2({0, 0}, {0, 1}), {0, 1}, 0, 1, false};
    // Only the flag changes: a reversed use keeps the range and end vertices of the forward one.
    Use down = up;
    down.reversed = true;
    struct Case {
        const char* name;
        Use piece;
        std::uint64_t samples;
        bool crosses;
    };
    // Each piece is origin + t * direction. The first is at u = -1 + t, so it meets the seam at t
    // = 1, v = 0.5, and the second meets it at u = one turn, the same line on the cylinder. The
    // tolerance rows reach u = 0 at v = 1e-8 and v = 1e-6, on either side of 1e-7. The last row
    // has the geometry of the first, but a piece on a rebuilt edge does not count.
    const Case cases[] = {
        {"across the middle", use_of(0, line2({-1, 0.5}, {1, 0}), 0, 2, 5, 6), 23, true},
        {"across one period on", use_of(0, line2({kTurn - 1, 0.5}, {1, 0}), 0, 2, 5, 6), 23, true},
        {"in one piece", use_of(0, line2({-1, 0.5}, {1, 0}), 0, 2, 5, 6), 0, true},
        {"touching its start", use_of(0, line2({0, 0}, {1, 0}), 0, 2, 0, 6), 23, false},
        {"touching its end", use_of(0, line2({-1, 1}, {1, 0}), 0, 1, 6, 1), 23, false},
        {"within the tolerance of its start", use_of(0, line2({-1, 2e-8}, {1, -1e-8}), 0, 2, 5, 6), 1, false},
        {"just past the tolerance of its start", use_of(0, line2({-1, 2e-6}, {1, -1e-6}), 0, 2, 5, 6), 1, true},
        {"beside it", use_of(0, line2({0.5, -1}, {0, 1}), 0, 3, 5, 6), 23, false},
        {"a rebuilt edge across it", Use{UseEdge::rebuilt(1), line2({-1, 0.5}, {1, 0}), {0, 2}, 5, 6, false}, 23,
         false},
    };
    for (const Case& c : cases) {
        const std::vector<Use> loop{c.piece, up, down};
        EXPECT_EQ(seam_crosses(loop, 0, cylinder, c.samples, 1e-7), c.crosses) << c.name;
    }
    // Without a forward use of the seam nothing crosses it.
    const std::vector<Use> no_seam{cases[0].piece, down};
    // The piece is the one that crosses in the first row, so the missing forward use alone changes
    // the answer.
    EXPECT_FALSE(seam_crosses(no_seam, 0, cylinder, 23, 1e-7));
}

}  // namespace
}  // namespace norve::io::step::reader::topology
