// tests/ops/boolean/section_test.cpp
#include "ops/boolean/section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geom/surface.h"
#include "ops/boolean/boolean.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/plane_cut.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::box_face;
using ops::testing::cutting_plane;
using ops::testing::ModelState;
using ops::testing::made_box;
using ops::testing::made_cylinder;
using ops::testing::ok;
using ops::testing::reason_of;
using platform::Vec3;


// Both lookups are dereferenced unchecked, so `face` must be live in `model`. A face with a plain
// boundary gives 1, and each hole adds one more.
std::size_t loop_count(const topo::Model& model, topo::FaceId face) { return (*model.face(face))->loops.size(); }

using Solid = std::function<topo::Body(topo::Model&)>;

// The cylinder has radius 1 and runs from z = -1 to z = 3, past both ends of the 2 high block, so
// the hole goes right through and no end disc of the tool lies on a face of the block.
topo::Body holed_block(topo::Model& m) {
    math::Meter meter;
    return ok(cut(m, made_box(m, {0, 0, 0}, {4, 4, 2}).body, made_cylinder(m, {2, 2, -1}, 1, 4).body, meter)).body;
}

// The boxes are 2 apart along x, so the fuse gives one body of two separate solids. A plane across
// both must then give a sheet of two faces, with areas 1 and 2 at z = 0.5.
topo::Body two_lumps(topo::Model& m) {
    math::Meter meter;
    return ok(fuse(m, made_box(m, {0, 0, 0}, {1, 1, 1}).body, made_box(m, {3, 0, 0}, {5, 1, 1}).body, meter)).body;
}

// An L: a slab 4 wide and 2 high with a column 2 wide reaching to 4, so that z = 2 holds the
// slab's top face beside the column.
topo::Body stepped(topo::Model& m) {
    math::Meter meter;
    // The two boxes overlap and share the walls x = 0, y = 0 and y = 4 and the floor. Only the
    // part of the slab's top with x from 2 to 4 stays exposed at z = 2.
    return ok(fuse(m, made_box(m, {0, 0, 0}, {4, 4, 2}).body, made_box(m, {0, 0, 0}, {2, 4, 4}).body, meter)).body;
}

// Each case builds its body in a fresh model and sections it once, then checks the measures, the
// sheet's faces and finally what the model gained. The snapshots have to be taken between building
// and sectioning, or the growth would include the body itself.
TEST(Section, SheetsHaveTheSectionsAreaCentroidAndFaces) {
    struct Case {
        const char* name;
        Solid body;
        math::Frame plane;
        double area;
        Vec3 centroid;
        std::size_t faces;
        std::size_t loops;  // of the first face
    };
    // The plane x + y + z = 15 meets six edges of the cube at their midpoints, such as (10, 5, 0)
    // and (10, 0, 5), which are 5√2 apart. The area is 3√3/2 times the side squared, 50, which
    // gives 75√3.
    const double hexagon = 75 * std::sqrt(3.0);  // the regular hexagon of side 5√2
    // The expected values are worked out by hand. At x = 0.5 the unit cylinder's half chord is √(1
    // - 0.25), so the strip is 2√0.75 wide and 4 high. The two lumps weigh their centres by area:
    // (1 · 0.5 + 2 · 4) / 3. For the step only the column's 2 by 4 rectangle counts, area 8
    // centred at x = 1; counting the slab's exposed top as well would give 16 and x = 2, whichever
    // way the plane faces.
    const std::vector<Case> cases = {
        {"a box at z = 1.5", [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 6, 4}).body; },
         cutting_plane({0, 0, 1.5}, {0, 0, 1}), 60, {5, 3, 1.5}, 1, 1},
        {"a box by a plane facing down", [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 6, 4}).body; },
         cutting_plane({0, 0, 1.5}, {0, 0, -1}), 60, {5, 3, 1.5}, 1, 1},
        {"a cube through its centre along (1, 1, 1)",
         [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; }, cutting_plane({5, 5, 5}, {1, 1, 1}),
         hexagon, {5, 5, 5}, 1, 1},
        {"a cylinder across its axis", [](topo::Model& m) { return made_cylinder(m, {1, 2, 0}, 1, 4).body; },
         cutting_plane({0, 0, 3}, {0, 0, 1}), kPi, {1, 2, 3}, 1, 1},
        {"a cylinder along its axis", [](topo::Model& m) { return made_cylinder(m, {0, 0, 0}, 1, 4).body; },
         cutting_plane({0.5, 0, 0}, {1, 0, 0}), 2 * std::sqrt(0.75) * 4, {0.5, 0, 2}, 1, 1},
        {"a block with a hole, across the hole", holed_block, cutting_plane({0, 0, 1}, {0, 0, 1}), 16 - kPi,
         {2, 2, 1}, 1, 2},
        {"two lumps", two_lumps, cutting_plane({0, 0, 0.5}, {0, 0, 1}), 3, {(0.5 + 2 * 4) / 3, 0.5, 0.5}, 2, 1},
        {"a step whose top face lies in the plane", stepped, cutting_plane({0, 0, 2}, {0, 0, 1}), 8, {1, 2, 2}, 1, 1},
        {"a step whose top face lies in a plane facing down", stepped, cutting_plane({0, 0, 2}, {0, 0, -1}), 8,
         {1, 2, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        // Taken after the body is built, so any other bodies its builder leaves in the model
        // belong to the baseline and not to the growth.
        const std::vector<topo::Body> bodies_before = topo::bodies(model);
        const topo::Lengths lengths_before = model.lengths();
        math::Meter meter;
        const auto made = section(model, body, c.plane, meter);
        // The result has two layers: the outer one tells whether the call failed, the inner one
        // whether the plane cut anything. They are asserted apart so that a wrongly empty section
        // is not reported as an error.
        ASSERT_TRUE(made) << c.name << ": " << made.error().message();
        ASSERT_TRUE(*made) << c.name << ": no section";
        const Section& s = **made;
        EXPECT_NEAR(s.area, c.area, 1e-9) << c.name;
        EXPECT_NEAR(s.centroid.x, c.centroid.x, 1e-9) << c.name;
        EXPECT_NEAR(s.centroid.y, c.centroid.y, 1e-9) << c.name;
        EXPECT_NEAR(s.centroid.z, c.centroid.z, 1e-9) << c.name;
        EXPECT_EQ((*model.body(s.sheet.id))->kind, topo::record::BodyKind::Sheet) << c.name;
        const auto faces = ok(topo::faces(model, s.sheet));
        ASSERT_EQ(faces.size(), c.faces) << c.name;
        EXPECT_EQ(loop_count(model, faces[0].id), c.loops) << c.name;
        for (const topo::Face& face : faces) {
            // On the plane, carrying its frame, and facing its normal.
            const auto surface = std::get<geom::Plane>(**model.surface((*model.face(face.id))->surface));
            // The dot product must be 1 and not just 1 in size, so a plane given facing down needs
            // a surface facing down too. Together with the Forward orientation below, this fixes
            // the side the face points to.
            EXPECT_NEAR(surface.frame.z().dot(c.plane.z()), 1.0, 1e-12) << c.name;
            // The local z of the surface's origin is its signed distance from the cutting plane.
            // With the normals parallel, one point at distance 0 puts the whole surface on the
            // plane.
            EXPECT_NEAR(c.plane.to_local(surface.frame.origin()).z, 0.0, 1e-9) << c.name;
            EXPECT_EQ(face.orientation, topo::Orientation::Forward) << c.name;
        }
        // The body is unchanged and the sheet is the one body added: every arena grows by exactly
        // the sheet's own entities.
        EXPECT_TRUE(model.body(body.id)) << c.name;
        // The lists are compared in order, so this also expects `topo::bodies` to give the new
        // sheet last.
        std::vector<topo::Body> bodies_after = bodies_before;
        bodies_after.push_back(s.sheet);
        EXPECT_EQ(topo::bodies(model), bodies_after) << c.name;
        const topo::Closure closure = ok(topo::closure(model, s.sheet));
        const topo::Lengths lengths_after = model.lengths();
        // Live entries are an arena's slots less its free ones, so a slot taken and released again
        // during the call does not count as growth. Anything left behind beyond the sheet's
        // closure would.
        const auto added = [&](topo::IdKind kind) {
            const auto live = [kind](const topo::Lengths& l) { return l[kind].len - l[kind].free_count; };
            return live(lengths_after) - live(lengths_before);
        };
        EXPECT_EQ(added(topo::IdKind::Body), 1u) << c.name;
        EXPECT_EQ(added(topo::IdKind::Shell), closure.shells.size()) << c.name;
        EXPECT_EQ(added(topo::IdKind::Face), closure.faces.size()) << c.name;
        EXPECT_EQ(added(topo::IdKind::Edge), closure.edges.size()) << c.name;
        EXPECT_EQ(added(topo::IdKind::Vertex), closure.vertices.size()) << c.name;
    }
}

TEST(Section, TheRecordTracesTheSheetToTheBodysEntities) {
    topo::Model model;
    // The plane z = 1 runs midway between floor and top and touches neither, so the sheet is a 4
    // by 3 rectangle whose edges cross side faces and whose corners cross upright edges.
    const Made box = made_box(model, {0, 0, 0}, {4, 3, 2});
    math::Meter meter;
    const std::optional<Section> made = ok(section(model, box.body, cutting_plane({0, 0, 1}, {0, 0, 1}), meter));
    ASSERT_TRUE(made);
    EXPECT_NEAR(made->area, 12, 1e-9);
    const topo::Provenance& record = made->provenance;
    const topo::Closure sheet = ok(topo::closure(model, made->sheet));
    // The body generated the sheet, its shell and its face, in that order.
    const std::vector<topo::Shape> from_body(record.generated_from(box.body).begin(),
                                             record.generated_from(box.body).end());
    ASSERT_EQ(from_body.size(), 3u);
    EXPECT_EQ(from_body[0], topo::Shape(made->sheet));
    EXPECT_EQ(from_body[1], topo::Shape(topo::Shell{sheet.shells.at(0)}));
    EXPECT_EQ(from_body[2], topo::Shape(topo::Face{sheet.faces.at(0)}));
    // Each of the four edges comes from the one side face it cuts; each corner from the upright
    // edge of the box it lies on.
    ASSERT_EQ(sheet.edges.size(), 4u);
    // An origin of another kind gives a null `face`, which stops the test before the surface is
    // looked up. A side face is known by its normal having no z part; for the floor or top that
    // part would be 1 in size.
    for (const topo::EdgeId edge : sheet.edges) {
        const auto origins = record.origins(topo::Edge{edge});
        ASSERT_EQ(origins.size(), 1u) << edge.text();
        const topo::FaceId* face = origins[0].second.entity()->id.get_if<topo::FaceId>();
        ASSERT_NE(face, nullptr) << edge.text();
        const auto side = std::get<geom::Plane>(**model.surface((*model.face(*face))->surface));
        EXPECT_NEAR(std::abs(side.frame.z().z), 0.0, 1e-12) << edge.text();
    }
    ASSERT_EQ(sheet.vertices.size(), 4u);
    for (const topo::VertexId vertex : sheet.vertices) {
        const auto origins = record.origins(topo::Vertex{vertex});
        ASSERT_EQ(origins.size(), 1u) << vertex.text();
        const topo::EdgeId* edge = origins[0].second.entity()->id.get_if<topo::EdgeId>();
        ASSERT_NE(edge, nullptr) << vertex.text();
        const auto [start, end] = ok(topo::vertices_of(model, topo::Edge{*edge}));
        // In an axis-aligned box the ends of a horizontal edge share their z, so ends at different
        // heights mean an upright edge.
        EXPECT_NE((*model.vertex(start.id))->point.z, (*model.vertex(end.id))->point.z) << vertex.text();
    }
    // Only the body's own entities are origins.
    const EntitySet own = ok(entity_set(model, box.body));
    // An origin outside this set would be an entity that the caller's body does not hold, such as
    // one belonging to a helper body used for the cut.
    for (const topo::Origin& origin : record.origins_recorded()) EXPECT_TRUE(own.contains(origin.entity()->id));
}

// The diagonal plane runs along existing edges and vertices instead of crossing faces, so an
// entity of the sheet can have two faces, or a vertex, to come from.
TEST(Section, SheetEdgesOnBodyEdgesComeFromBothFacesAndCornersFromTheBodysVertices) {
    topo::Model model;
    const Made box = made_box(model, {0, 0, 0}, {10, 10, 10});
    math::Meter meter;
    // The plane x = y holds the upright edges at (0, 0) and (10, 10).
    const std::optional<Section> made = ok(section(model, box.body, cutting_plane({0, 0, 0}, {1, -1, 0}), meter));
    ASSERT_TRUE(made);
    const topo::Provenance& record = made->provenance;
    const topo::Closure sheet = ok(topo::closure(model, made->sheet));
    const auto face = [&](topo::Coord coord, topo::Side side) { return box_face(box, coord, side).id; };
    const auto point = [&](topo::VertexId v) { return (*model.vertex(v))->point; };
    ASSERT_EQ(sheet.edges.size(), 4u);
    for (const topo::EdgeId edge : sheet.edges) {
        const auto [start, end] = ok(topo::vertices_of(model, topo::Edge{edge}));
        const Vec3 mid = 0.5 * (point(start.id) + point(end.id));
        std::set<topo::FaceId> expected;
        // The midpoint tells which edge this is. For example (5, 5, 0) is on the floor and has the
        // one origin Z Min, while (0, 0, 5) is an upright edge shared by X Min and Y Min, and (10,
        // 10, 5) one shared by X Max and Y Max.
        if (std::abs(mid.z - 5) > 1e-6) expected = {face(topo::Coord::Z, mid.z < 5 ? topo::Side::Min : topo::Side::Max)};
        else if (mid.x < 5) expected = {face(topo::Coord::X, topo::Side::Min), face(topo::Coord::Y, topo::Side::Min)};
        else expected = {face(topo::Coord::X, topo::Side::Max), face(topo::Coord::Y, topo::Side::Max)};
        std::vector<topo::FaceId> got;
        for (const auto& found : record.origins(topo::Edge{edge})) {
            const topo::Origin& origin = found.second;
            const topo::FaceId* f = origin.entity()->id.get_if<topo::FaceId>();
            ASSERT_NE(f, nullptr) << edge.text() << ": " << origin.text();
            got.push_back(*f);
        }
        // The list's length is compared as well as the set, since the set alone would hide a face
        // recorded twice.
        EXPECT_EQ(got.size(), expected.size()) << edge.text();
        EXPECT_EQ(std::set<topo::FaceId>(got.begin(), got.end()), expected) << edge.text();
    }
    // Each corner of the sheet is a corner of the cube, and comes from that vertex alone.
    const topo::Closure body = ok(topo::closure(model, box.body));
    ASSERT_EQ(sheet.vertices.size(), 4u);
    for (const topo::VertexId vertex : sheet.vertices) {
        std::vector<topo::VertexId> expected;
        // Corners are matched by position. The cube's vertices are at least 10 apart, so a
        // tolerance of 1e-6 can match one at most, and the assertion below rules out none.
        for (const topo::VertexId corner : body.vertices)
            if ((point(corner) - point(vertex)).norm() < 1e-6) expected.push_back(corner);
        ASSERT_EQ(expected.size(), 1u) << vertex.text();
        const auto origins = record.origins(topo::Vertex{vertex});
        ASSERT_EQ(origins.size(), 1u) << vertex.text();
        EXPECT_EQ(origins[0].second.entity()->id, topo::EntityId(expected[0])) << vertex.text();
    }
}

TEST(Section, PlanesThatCutNothingGiveNoneAndLeaveTheModel) {
    struct Case {
        const char* name;
        Solid body;
        math::Frame plane;
        // Whether the plane crosses the box of the body's faces (grown by their tolerances, so a
        // plane touching a face does), so that the common runs.
        bool paved;
    };
    const Solid box = [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 6, 4}).body; };
    const Solid cylinder = [](topo::Model& m) { return made_cylinder(m, {0, 0, 0}, 1, 2).body; };
    // The plane through (0.9, 0.9) lies 0.9√2, about 1.27, from the cylinder's axis: beyond the
    // radius 1, but short of the corner of its bounding box at √2, about 1.41. It therefore
    // crosses the box and misses the solid. The tangent plane lies at exactly √0.5 · √2 = 1.
    const std::vector<Case> cases = {
        {"above the box", box, cutting_plane({0, 0, 9}, {0, 0, 1}), false},
        {"touching the top face", box, cutting_plane({0, 0, 4}, {0, 0, 1}), true},
        {"touching the bottom face from below", box, cutting_plane({0, 0, 0}, {0, 0, -1}), true},
        {"within the tolerance of the top face", box, cutting_plane({0, 0, 4 - 5e-8}, {0, 0, 1}), true},
        {"through the corner of a cylinder's box", cylinder, cutting_plane({0.9, 0.9, 0}, {1, 1, 0}), true},
        {"tangent to a cylinder's wall", cylinder, cutting_plane({std::sqrt(0.5), std::sqrt(0.5), 0}, {1, 1, 0}),
         true},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const ModelState before(model);
        math::Meter meter;
        const auto made = section(model, body, c.plane, meter);
        ASSERT_TRUE(made) << c.name << ": " << made.error().message();
        // Cutting nothing is a success that holds no section, not an error, and mere contact with
        // a face or a wall counts as cutting nothing.
        EXPECT_FALSE(*made) << c.name;
        // The step count shows which path was taken: a plane that misses the box must return
        // before any metered work, and the others must have done some.
        EXPECT_EQ(meter.count() > 0, c.paved) << c.name;
        // This matters most for the paved cases, where the work has run and must still leave no
        // trace in the model.
        EXPECT_TRUE(ModelState(model) == before) << c.name;
    }
}

TEST(Section, ABodyThatIsNotASolidIsRefusedBeforeAnythingIsCopied) {
    topo::Model model;
    const topo::Body sheet = ops::testing::square_sheet(model, 0.5);
    const ModelState before(model);
    math::Meter meter;
    // The plane x = 0.5 is an ordinary one, so the refusal rests on the kind of body. The zero
    // step count below shows that it comes before any metered work.
    const auto made = section(model, sheet, cutting_plane({0.5, 0, 0}, {1, 0, 0}), meter);
    ASSERT_FALSE(made);
    EXPECT_EQ(reason_of(made.error()), "the body is not a solid");
    EXPECT_EQ(made.error().get_if<OpError::Degenerate>()->entities, (std::vector<topo::Shape>{sheet}));
    EXPECT_EQ(meter.count(), 0u);
    EXPECT_TRUE(ModelState(model) == before);

    // An index 50 past the sheet's names no body in this small model. The failed lookup must come
    // back as its own NotFound message, not as the refusal of a body that is not a solid.
    const topo::Body stale{topo::BodyId{sheet.id.index + 50, 0}, topo::Orientation::Forward};
    const auto unresolved = section(model, stale, cutting_plane({0.5, 0, 0}, {1, 0, 0}), meter);
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error().message(), topo::NotFound{stale.id}.message());
}

TEST(Section, AMeterStopAnywhereLeavesTheModelAsItWas) {
    topo::Model model;
    const topo::Body body = holed_block(model);
    // The tilted plane z = 1 - 0.1x stays between 0.6 and 1 over the block, so it crosses all four
    // walls and the hole without touching the floor or the top.
    const math::Frame cut_at = cutting_plane({0, 0, 1}, {0.1, 0, 1});
    // A full run on a clone counts the steps, so the model under test stays untouched. The body's
    // id is used in both, as the clone keeps the ids.
    const std::uint64_t steps = [&] {
        topo::Model scratch = model.clone();
        math::Meter count;
        EXPECT_TRUE(ok(section(scratch, body, cut_at, count)));
        return count.count();
    }();
    // More than 8 steps keep the four budgets below distinct: with 9 they are 0, 3, 6 and 8.
    ASSERT_GT(steps, 8u);
    const ModelState before(model);
    for (const std::uint64_t budget : {std::uint64_t{0}, steps / 3, 2 * steps / 3, steps - 1}) {
        math::Meter meter(budget);
        const auto made = section(model, body, cut_at, meter);
        ASSERT_FALSE(made) << budget;
        EXPECT_TRUE(made.error().get_if<OpError::Interrupted>()) << budget << ": " << made.error().message();
        EXPECT_TRUE(ModelState(model) == before) << budget;
    }
    // A budget equal to the count must be enough, while one step less has just been refused, so
    // the limit is exact. It also shows that the stopped runs left the model fit for a complete
    // one.
    math::Meter enough(steps);
    EXPECT_TRUE(ok(section(model, body, cut_at, enough)));
}

TEST(Section, InteriorPointsLieStrictlyInsideTheirFaces) {
    topo::Model model;
    const Made box = made_box(model, {0, 0, 0}, {4, 3, 2});
    for (const topo::Face& face : ok(topo::faces(model, box.body))) {
        const Vec3 p = ok(interior(model, face));
        // On the box's boundary, and off every edge: exactly one coordinate at a bound.
        int at_bound = 0;
        const Vec3 hi{4, 3, 2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(p[i], 0.0);
            EXPECT_LE(p[i], hi[i]);
            // A point on an edge would count two bounds and a corner three, while a point inside
            // the box would count none. For the top face, (2, 1.5, 2) counts one.
            if (std::abs(p[i]) < 1e-12 || std::abs(p[i] - hi[i]) < 1e-12) ++at_bound;
        }
        EXPECT_EQ(at_bound, 1) << p.x << " " << p.y << " " << p.z;
    }
}

TEST(Section, CapsAreMeasuredFaceByFace) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        // Each quad lists four indices into `points` in order round its boundary. Neighbours run
        // their shared edge in opposite directions: in the L the first square goes from 1 to 4 and
        // the second from 4 to 1.
        std::vector<std::array<std::uint64_t, 4>> quads;
        double area;
        Vec3 centroid;
    };
    // The L's centroid is the mean of its three unit squares' centres, so x is 2.5 / 3. The tilted
    // rectangle is 3 long and √2 wide, because its short side rises by 1 over a run of 1;
    // measuring its shadow on z = 0 would give 3 instead of 3√2.
    const std::vector<Case> cases = {
        {"a unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, 1, {0.5, 0.5, 0}},
        {"an L of three squares",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}},
         {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}},
         3,
         {(0.5 + 1.5 + 0.5) / 3, (0.5 + 0.5 + 1.5) / 3, 0}},
        {"a tilted rectangle", {{0, 0, 0}, {3, 0, 0}, {3, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}}, 3 * std::sqrt(2.0),
         {1.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body sheet = ops::testing::quads_sheet(model, c.points, c.quads);
        math::Meter meter;
        const CapMeasure m = ok(measure_caps(model, sheet, meter));
        EXPECT_NEAR(m.area, c.area, 1e-12) << c.name;
        EXPECT_NEAR(m.centroid.x, c.centroid.x, 1e-12) << c.name;
        EXPECT_NEAR(m.centroid.y, c.centroid.y, 1e-12) << c.name;
        EXPECT_NEAR(m.centroid.z, c.centroid.z, 1e-12) << c.name;
        // The meter is charged one step for each face, so the L of three quads costs 3.
        EXPECT_EQ(meter.count(), c.quads.size()) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
