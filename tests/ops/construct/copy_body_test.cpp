// tests/ops/construct/copy_body_test.cpp: mirror and transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "geom/curve2.h"
#include "geom/surface.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/edit/body_view.h"
#include "support/ops/box_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "support/ops/staged_cylinder.h"
#include "topo/walk.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Orientation;

using testing::ok;

// Builds an input box on a meter of its own, so the ticks spent here never show up in the counts a
// test reads from its own meter.
topo::Body box(topo::Model& model, Vec3 min, Vec3 max) {
    math::Meter meter;
    return ok(primitive_box(model, min, max, meter)).body;
}

// The direction need not be a unit vector: (0, 1, 1) is passed below and the height is still
// measured as a length along the axis. The axis is dereferenced unchecked, so origin and direction
// must be ones `Axis::make` accepts.
topo::Body cylinder(topo::Model& model, Vec3 origin, Vec3 direction, double radius, double height) {
    math::Meter meter;
    return ok(primitive_cylinder(model, *math::Axis::make(origin, direction), radius, height, meter)).body;
}

// The normal may have any length `Reflection::make` accepts, such as (1, 2, -0.5) below; the
// result is dereferenced without a check.
math::Reflection plane(Vec3 origin, Vec3 normal) { return *math::Reflection::make(origin, normal); }

// The outward direction of a planar face as its shell uses it, from its loop's points.
Vec3 effective_newell(const topo::Model& model, const topo::Face& use) {
    // Takes the first loop alone. The Newell vector points along the normal the loop runs
    // counter-clockwise about, and its length is twice the enclosed area.
    const Vec3 n = testing::newell(testing::loop_points(model, (*model.face(use.id))->loops.at(0)));
    // A stored loop keeps its own sense whichever way a shell uses the face, so a reversed use has
    // to negate the vector to give the outward side.
    return use.orientation == Orientation::Forward ? n : -n;
}

// Every planar face of a closed body: its plane's normal, turned by the face's orientation, and
// its loop agree, and both point away from the body's centroid.
void expect_planar_faces_outward(const topo::Model& model, topo::Body body) {
    // Used below as a point inside the body. That holds for the boxes tested here; a body that is
    // not convex could have its centroid on the outer side of one of its faces.
    const Vec3 centroid = testing::measure(model, body).centroid;
    const std::vector<topo::Face> uses = *topo::faces(model, body);
    for (const topo::Face& use : uses) {
        const auto* face = *model.face(use.id);
        // `std::get` throws on any other surface, so this helper must not be given a body with a
        // curved face.
        const Vec3 normal = std::get<geom::Plane>(**model.surface(face->surface)).frame.z();
        const Vec3 outward = use.orientation == Orientation::Forward ? normal : -normal;
        const Vec3 n = effective_newell(model, use);
        // `outward` has unit length, so the dot product reaches |n| only when the two vectors are
        // parallel and point the same way. Scaling the tolerance by |n| makes the check
        // independent of the face's size.
        EXPECT_NEAR(n.dot(outward), n.norm(), 1e-12 * n.norm()) << use.id.text();
        const auto points = testing::loop_points(model, face->loops.at(0));
        Vec3 middle{0, 0, 0};
        for (Vec3 p : points) middle = middle + (1.0 / points.size()) * p;
        // The check above compares loop with plane and would also pass if both pointed inward.
        // This one ties them to the body: going from the centroid to the middle of the face must
        // lead outward.
        EXPECT_GT((middle - centroid).dot(outward), 0.0) << use.id.text();
    }
}

TEST(Mirror, ReflectsTheBoxWithFacesOutward) {
    topo::Model model;
    const topo::Body input = box(model, {0, 0, 0}, {1, 2, 3});
    math::Meter meter;
    const Made copy = ok(mirror(model, input, plane({0, 0, 0}, {1, 0, 0}), meter));
    // One tick for each of the six faces. The count is read before the slanted mirror below spends
    // more ticks on the same meter.
    EXPECT_EQ(meter.count(), 6u);
    EXPECT_EQ((*model.body(copy.body.id))->kind, topo::record::BodyKind::Solid);
    const auto m = testing::measure(model, copy.body);
    // The mirror x = 0 takes the box to x in [-1, 0] with y and z unchanged: the volume stays
    // 1·2·3 = 6, the area 2·(2 + 3 + 6) = 22, and the centroid goes from (0.5, 1, 1.5) to (-0.5,
    // 1, 1.5).
    EXPECT_DOUBLE_EQ(m.volume, 6.0);
    EXPECT_DOUBLE_EQ(m.area, 22.0);
    EXPECT_DOUBLE_EQ(m.centroid.x, -0.5);
    EXPECT_DOUBLE_EQ(m.centroid.y, 1.0);
    EXPECT_DOUBLE_EQ(m.centroid.z, 1.5);
    expect_planar_faces_outward(model, copy.body);
    // A slanted mirror plane too.
    const math::Reflection slant = plane({1, -1, 2}, {1, 2, -0.5});
    const Made tilted = ok(mirror(model, input, slant, meter));
    const auto t = testing::measure(model, tilted.body);
    EXPECT_NEAR(t.volume, 6.0, 1e-12);
    // A reflection carries centroid to centroid, so the image of the input's centre (0.5, 1, 1.5)
    // is what the copy must show. The oblique plane brings in rounding, hence a tolerance instead
    // of the near-exact comparison above.
    const Vec3 image = slant.apply({0.5, 1, 1.5});
    EXPECT_NEAR((t.centroid - image).norm(), 0.0, 1e-12);
    expect_planar_faces_outward(model, tilted.body);
    for (topo::Body body : {copy.body, tilted.body}) {
        const edit::BodyView view = *edit::BodyView::of(model, body);
        // A reflected convex body is still convex, so each edge of both copies must answer true.
        // The first dereference unwraps the call's result; what remains is an optional, which must
        // hold true and not be empty.
        for (const auto& [edge, uses] : view.uses) EXPECT_EQ(*view.convex(model, edge), std::optional<bool>(true));
    }
}

TEST(Transform, MovesTheBoxAndLeavesTheInput) {
    topo::Model model;
    const topo::Body input = box(model, {0, 0, 0}, {1, 2, 3});
    // The closure names the input's entities by id, which would not reveal a moved vertex; the
    // points are therefore saved beside it and compared on their own at the end.
    const auto closure_before = *topo::closure(model, input);
    std::vector<Vec3> points_before;
    for (topo::VertexId v : closure_before.vertices) points_before.push_back((*model.vertex(v))->point);
    // sin 45° = cos 45° = √0.5, the half-angle terms of a quarter turn. The quaternion is written
    // with its vector part first, so (0, 0, h, h) turns about z.
    const double h = std::sqrt(0.5);
    struct Case {
        math::Isometry motion;
        Vec3 centroid;
    };
    // The input's centroid is (0.5, 1, 1.5). The translation adds 10 to x; the turn gives (-1,
    // 0.5, 1.5) and the lift then makes it (-1, 0.5, 2.5).
    const Case cases[] = {
        {math::Isometry::from_translation({10, 0, 0}), {10.5, 1, 1.5}},
        // A quarter turn about z, then up by 1: (x, y, z) ↦ (-y, x, z + 1).
        {math::Isometry({0, 0, h, h}, {0, 0, 1}), {-1, 0.5, 2.5}},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const Made copy = ok(transform(model, input, c.motion, meter));
        const auto m = testing::measure(model, copy.body);
        EXPECT_NEAR(m.volume, 6.0, 1e-12);
        EXPECT_NEAR((m.centroid - c.centroid).norm(), 0.0, 1e-12);
        expect_planar_faces_outward(model, copy.body);
    }
    // Checked after both copies have been made in the input's own model, so it covers whatever
    // either of them might have changed.
    EXPECT_EQ(*topo::closure(model, input), closure_before);
    for (std::size_t i = 0; i < points_before.size(); ++i)
        EXPECT_EQ((*model.vertex(closure_before.vertices[i]))->point, points_before[i]);
}

// The pcurves of one face's coedges.
std::set<topo::Curve2Id> pcurves_of(const topo::Model& model, topo::FaceId face) {
    // A set, so that two faces compare equal when they use the same pcurves, whatever order their
    // loops visit the coedges in.
    std::set<topo::Curve2Id> out;
    for (const auto& loop : (*model.face(face))->loops)
        for (const auto& c : loop.coedges) out.insert(c.pcurve);
    return out;
}

TEST(CopyBody, CylinderCopiesShareOrReflectPcurves) {
    for (bool mirrored : {true, false}) {
        topo::Model model;
        const Vec3 origin{1, 2, 3}, direction{0, 1, 1};
        const topo::Body input = cylinder(model, origin, direction, 2, 5);
        math::Meter meter;
        const math::Reflection mirror_plane = plane({0, 0, 0}, {1, 0, 0});
        const math::Isometry motion = math::Isometry::from_translation({0, 0, 10});
        const Made copy = mirrored ? ok(mirror(model, input, mirror_plane, meter))
                                   : ok(transform(model, input, motion, meter));
        // Three faces give three ticks: the wall and the two caps.
        EXPECT_EQ(meter.count(), 3u);
        const double volume = M_PI * 4 * 5;
        // The wall is curved, so the volume comes from the flux helper and is compared relative to
        // π·2²·5 ≈ 62.83.
        EXPECT_NEAR(testing::flux_volume(model, copy.body), volume, 1e-9 * volume);
        // Half of the height 5 along the axis is the cylinder's centroid, which the motion or the
        // reflection must carry to the copy's.
        const Vec3 centre = (*math::Axis::make(origin, direction)).at(2.5);
        const Vec3 image = mirrored ? mirror_plane.apply(centre) : motion.apply(centre);
        // The first moment is volume times centroid. Dividing the difference by the volume turns
        // it into a distance between centroids, so 1e-9 is a length here.
        EXPECT_NEAR((testing::flux_moment(model, copy.body) - volume * image).norm() / volume, 0.0, 1e-9);
        const edit::BodyView view = *edit::BodyView::of(model, copy.body);
        for (const auto& [edge, uses] : view.uses) {
            // The seam is the edge where the wall meets itself, so both of its uses name one face.
            // The surface runs smoothly across it and it must report not convex, while the two
            // rims between wall and cap must report convex.
            const bool seam = uses[0].face == uses[1].face;
            EXPECT_EQ(*view.convex(model, edge), std::optional<bool>(!seam)) << edge.text();
        }

        const auto input_closure = *topo::closure(model, input);
        for (topo::FaceId face : input_closure.faces) {
            // The provenance pairs each input face with its copy, so the comparison does not
            // depend on the order in which the copy's faces were made.
            const auto pieces = copy.provenance.modified_from(topo::Shape(topo::Face{face}));
            ASSERT_EQ(pieces.size(), 1u);
            const topo::FaceId made = *pieces[0].id.get_if<topo::FaceId>();
            const auto before = pcurves_of(model, face), after = pcurves_of(model, made);
            const bool wall = geom::holds<geom::Cylinder>(**model.surface((*model.face(face))->surface));
            // A reflection reverses the sense in which the angle u runs about the axis, so the
            // mirrored wall needs other pcurves. A plane can take the reflected x and y axes for
            // its frame and keep every (u, v), and a rigid motion carries any frame whole, so
            // those faces go on using the input's pcurves.
            if (mirrored && wall) {
                // New pcurves, each the reflection in u of one of the input's.
                EXPECT_EQ(after.size(), before.size());
                for (topo::Curve2Id p : after) {
                    EXPECT_FALSE(before.contains(p)) << p.text();
                    // Reflecting the copy's pcurve once more must give back one of the input's
                    // exactly, which is why it is compared with == and no tolerance.
                    const geom::Curve2 back = (*model.curve2(p))->reflected();
                    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                            [&](topo::Curve2Id q) { return **model.curve2(q) == back; }));
                }
            } else {
                EXPECT_EQ(after, before) << (mirrored ? "mirror " : "transform ") << face.text();
            }
        }
    }
}

TEST(CopyBody, RecordsEveryInputEntityModifiedIntoItsCopy) {
    topo::Model model;
    const topo::Body input = box(model, {0, 0, 0}, {1, 2, 3});
    const math::Reflection mirror_plane = plane({0, 0, 0}, {0, 1, 0});
    math::Meter meter;
    const Made copy = ok(mirror(model, input, mirror_plane, meter));
    const auto& p = copy.provenance;
    EXPECT_TRUE(p.generated().empty());
    EXPECT_TRUE(p.deleted().empty());
    // Vertices, edges, faces, shell and body, 28 records in all.
    EXPECT_EQ(p.modified().size(), 8u + 12u + 6u + 1u + 1u);
    const auto from = *topo::closure(model, input);
    const auto to = *topo::closure(model, copy.body);
    // Collects the copies seen so far. A failed insertion below means two input entities were
    // recorded as becoming the same one.
    std::set<topo::Shape> pieces;
    for (const auto& [origin, list] : p.modified()) {
        ASSERT_EQ(list.size(), 1u);
        // Origins and copies are both recorded forward, whatever orientation their parents use
        // them with. The lookups below rely on this, since they build their keys from a bare id.
        EXPECT_EQ(origin.entity()->orientation, Orientation::Forward);
        EXPECT_EQ(list[0].orientation, Orientation::Forward);
        EXPECT_TRUE(pieces.insert(list[0]).second) << list[0].text();
    }
    for (topo::VertexId v : from.vertices) {
        const auto list = p.modified_from(topo::Shape(topo::Vertex{v}));
        ASSERT_EQ(list.size(), 1u);
        const topo::VertexId made = *list[0].id.get_if<topo::VertexId>();
        // The binary search depends on the closure listing its ids in ascending order; the search
        // over faces below does too.
        EXPECT_TRUE(std::binary_search(to.vertices.begin(), to.vertices.end(), made));
        // Exact equality: the copied point must be the very doubles that `apply` gives for the
        // input's point.
        EXPECT_EQ((*model.vertex(made))->point, mirror_plane.apply((*model.vertex(v))->point));
    }
    for (topo::EdgeId e : from.edges) {
        const auto list = p.modified_from(topo::Shape(topo::Edge{e}));
        ASSERT_EQ(list.size(), 1u);
        const auto* a = *model.edge(e);
        const auto* b = *model.edge(*list[0].id.get_if<topo::EdgeId>());
        // Start goes to start and end to end, so a mirror does not swap an edge's ends even though
        // it changes handedness.
        EXPECT_EQ((*model.vertex(b->start))->point, mirror_plane.apply((*model.vertex(a->start))->point));
        EXPECT_EQ((*model.vertex(b->end))->point, mirror_plane.apply((*model.vertex(a->end))->point));
    }
    for (topo::FaceId f : from.faces) {
        const auto list = p.modified_from(topo::Shape(topo::Face{f}));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(std::binary_search(to.faces.begin(), to.faces.end(), *list[0].id.get_if<topo::FaceId>()));
    }
    // A box has a single shell, so the first entry of each closure is the whole list.
    const auto shell = p.modified_from(topo::Shape(topo::Shell{from.shells.at(0)}));
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(*shell[0].id.get_if<topo::ShellId>(), to.shells.at(0));
    EXPECT_EQ(p.modified_from(topo::Shape(input)).size(), 1u);
    EXPECT_EQ(p.modified_from(topo::Shape(input))[0], topo::Shape(copy.body));
}

TEST(CopyBody, BudgetStopsAtTheFirstFaceTickPastIt) {
    for (bool mirrored : {true, false}) {
        topo::Model model;
        const topo::Body input = box(model, {0, 0, 0}, {1, 2, 3});
        const auto before = model.lengths();
        // The meter comes in by reference so that its count can still be read after the call has
        // failed.
        auto run = [&](math::Meter& meter) {
            return mirrored ? mirror(model, input, plane({0, 0, 0}, {1, 0, 0}), meter)
                            : transform(model, input, math::Isometry::from_translation({1, 0, 0}), meter);
        };
        // A budget of 3 allows three of the six face ticks. The fourth is refused and not counted,
        // so the count stays at 3, and the model must be back at its earlier lengths.
        math::Meter three(3);
        const auto stopped = run(three);
        ASSERT_FALSE(stopped);
        ASSERT_NE(stopped.error().get_if<OpError::Interrupted>(), nullptr);
        EXPECT_EQ(stopped.error().message(), "interrupted: the budget of 3 steps is spent");
        EXPECT_EQ(three.count(), 3u);
        EXPECT_EQ(model.lengths(), before);
        // A budget equal to the number of faces is enough. This runs on the model the stopped call
        // left behind, which shows that it can still be copied from.
        math::Meter six(6);
        EXPECT_TRUE(run(six));
        EXPECT_EQ(six.count(), 6u);
    }
}

TEST(CopyBody, SheetCopiesAsASheet) {
    topo::Model model;
    const topo::Body input = testing::square_sheet(model, 1.0);
    const math::Reflection mirror_plane = plane({0, 0, 0}, {0, 0, 1});
    math::Meter meter;
    // Both copies are made, in the order written, before the loop body first runs. The mirrored
    // one therefore takes body slot 1 and the moved one slot 2, after the input in slot 0.
    for (const Made& copy : {ok(mirror(model, input, mirror_plane, meter)),
                             ok(transform(model, input, math::Isometry::from_translation({0, 0, 2}), meter))}) {
        EXPECT_EQ((*model.body(copy.body.id))->kind, topo::record::BodyKind::Sheet);
        const auto faces = *topo::faces(model, copy.body);
        ASSERT_EQ(faces.size(), 1u);
        // The copy's side is the image of the input's: +z moved, -z through the mirror z = 0.
        const Vec3 n = effective_newell(model, faces[0]);
        const auto* face = *model.face(faces[0].id);
        const Vec3 normal = std::get<geom::Plane>(**model.surface(face->surface)).frame.z();
        // The plane's normal alone does not tell the sheet's side; the sign of the face's use has
        // to be multiplied in.
        const double side = faces[0].orientation == Orientation::Forward ? 1 : -1;
        // Tells the two rounds apart by body id, so it depends on the order of the list above and
        // on the input being the model's only earlier body.
        const bool mirrored = copy.body == (topo::Body{topo::BodyId{1, 0}});
        EXPECT_EQ(side * normal.z, mirrored ? -1.0 : 1.0);
        // The square has area 1, so its Newell vector has length 2 and must point to the same side
        // as the face.
        EXPECT_NEAR(n.z, side * normal.z * 2.0, 1e-12);
        // The input lies at z = 1: the mirror z = 0 takes it to -1 and the translation by 2 to 3.
        const auto copied = *topo::closure(model, copy.body);
        for (const auto& v : copied.vertices)
            EXPECT_EQ((*model.vertex(v))->point.z, mirrored ? -1.0 : 3.0);
    }
}

TEST(CopyBody, RefusesWireAndGeneralBodiesAndUnresolvedIds) {
    topo::Model model;
    const topo::Body solid = box(model, {0, 0, 0}, {1, 1, 1});
    const auto* record = *model.body(solid.id);
    // Pushed straight into the model, as bodies of these kinds are needed only for their kind. The
    // wire has no shells at all, while the general body borrows the box's, so a closed shell is
    // not enough to be accepted.
    topo::record::Body wire{topo::record::BodyKind::Wire, {}, {}, {}};
    // The box's record is read for the last time here, before either push, so nothing relies on
    // the pointer outliving a change to the model.
    topo::record::Body general{topo::record::BodyKind::General, record->shells, {}, {}};
    const topo::Body w{model.push_body(wire)};
    const topo::Body g{model.push_body(general)};
    struct Case {
        topo::Body body;
        const char* message;
    };
    // The pushed bodies take slots 1 and 2, the names in the first two messages. The last two ids
    // fail in different ways: slot 9 was never filled, and slot 0 is filled but at generation 0,
    // not 1.
    const Case cases[] = {
        {w, "degenerate result: the body is not a solid (+b1)"},
        {g, "degenerate result: the body is not a solid (+b2)"},
        {topo::Body{topo::BodyId{9, 0}}, "b9 does not resolve in this model"},
        {topo::Body{topo::BodyId{0, 1}}, "b0g1 does not resolve in this model"},
    };
    for (const Case& c : cases) {
        const auto before = model.lengths();
        math::Meter m1, m2;
        // Both operations must refuse with the same words, even for the identity motion, which
        // would change nothing.
        const auto mirrored = mirror(model, c.body, plane({0, 0, 0}, {1, 0, 0}), m1);
        const auto moved = transform(model, c.body, math::Isometry::identity(), m2);
        ASSERT_FALSE(mirrored);
        ASSERT_FALSE(moved);
        EXPECT_EQ(mirrored.error().message(), c.message);
        EXPECT_EQ(moved.error().message(), c.message);
        // No tick was spent, so the body is refused before work on its faces begins.
        EXPECT_EQ(m1.count(), 0u);
        EXPECT_EQ(model.lengths(), before);
    }
}

TEST(CopyBody, RefusesACopyCarriedPastTheFiniteDoublesAndRollsBack) {
    const auto moved_by = [](double x) { return math::Isometry::from_translation({x, 0, 0}); };
    topo::Model model;
    // Wide enough to stay a solid out there (a unit body at 1e308 rounds flat). Both are staged:
    // the primitive refuses cylinders so wide that their rims' ends stand apart past any tolerance.
    const topo::Body far_wide =
        testing::staged_cylinder(model, *math::Axis::make({1e308, 0, 0}, {0, 0, 1}), 1e307, 1e307);
    // Vertices at -0.5e308 stay finite; only the wall's and the rims' axis at -1e308 overflows.
    const topo::Body far_axis =
        testing::staged_cylinder(model, *math::Axis::make({-1e308, 0, 0}, {0, 0, 1}), 1.5e308, 1);
    struct Case {
        topo::Body body;
        std::optional<math::Isometry> motion;  // else the mirror in x = -1e308
        const char* message;
    };
    const Case cases[] = {
        {far_wide, moved_by(1e308), "degenerate result: the copy is not finite (+b0)"},
        {far_wide, std::nullopt, "degenerate result: the copy is not finite (+b0)"},
        {far_axis, moved_by(-1e308), "degenerate result: the copy is not finite (+b1)"},
    };
    for (const Case& c : cases) {
        const auto before = model.lengths();
        math::Meter meter;
        const auto copy = c.motion ? transform(model, c.body, *c.motion, meter)
                                   : mirror(model, c.body, plane({-1e308, 0, 0}, {1, 0, 0}), meter);
        ASSERT_FALSE(copy) << c.message;
        EXPECT_EQ(copy.error().message(), c.message);
        EXPECT_EQ(model.lengths(), before);
    }
    math::Meter meter;
    // The same body moved back to the origin is accepted, so the refusals came from where the
    // copies would have landed, not from the body.
    EXPECT_TRUE(transform(model, far_wide, moved_by(-1e308), meter));
}

// Far from the origin a copy's coordinates round in steps wider than the body: refused, where the
// rounded extent falls to the tolerance or below, as a box placed there is.
TEST(CopyBody, RefusesACopyThatRoundsFlatAndRollsBack) {
    const auto moved_by = [](Vec3 t) { return math::Isometry::from_translation(t); };
    const double h = std::sqrt(0.5);
    topo::Model model;
    const topo::Body unit_box = box(model, {0, 0, 0}, {1, 1, 1});
    const topo::Body unit_cylinder = cylinder(model, {0, 0, 0}, {0, 0, 1}, 1, 1);
    const topo::Body long_box = box(model, {0, 0, 0}, {8, 8, 8});
    struct Case {
        topo::Body body;
        std::optional<math::Isometry> motion;  // else the mirror in x = 1e16
        bool refused;
    };
    // Doubles near 1e16 lie 2 apart, so 1e16 + 1 rounds back to 1e16 and a unit side vanishes;
    // near 1e17 the step is 16. The mirror sends x to 2e16 - x, where the step is 4. At 1e15 the
    // step is 0.125 and a unit side survives.
    const Case cases[] = {
        {unit_box, moved_by({1e16, 0, 0}), true},
        {unit_box, moved_by({0, 0, -1e17}), true},
        {unit_box, std::nullopt, true},
        {unit_cylinder, moved_by({1e16, 0, 0}), true},  // flat in x only: y keeps 2
        {unit_cylinder, moved_by({0, 0, 1e16}), true},  // the height rounds away
        // A quarter turn about z keeps the far coordinate on x.
        {unit_cylinder, math::Isometry({0, 0, h, h}, {1e16, 0, 0}), true},
        // Rounded in steps of 2 but 8 wide: coarse, not flat, as primitive_box takes it there.
        {long_box, moved_by({1e16, 1e16, 1e16}), false},
        {unit_box, moved_by({1e15, 0, 0}), false},
        {unit_cylinder, moved_by({1e15, -1e15, 1e15}), false},
    };
    for (const Case& c : cases) {
        const auto before = model.lengths();
        math::Meter meter;
        const auto copy = c.motion ? transform(model, c.body, *c.motion, meter)
                                   : mirror(model, c.body, plane({1e16, 0, 0}, {1, 0, 0}), meter);
        const std::string what = c.body.id.text() + (c.motion ? " moved" : " mirrored");
        // An accepted case is asked only to succeed; the message and the rollback checked below
        // belong to refusals.
        if (!c.refused) {
            EXPECT_TRUE(copy) << what;
            continue;
        }
        ASSERT_FALSE(copy) << what;
        // The message names the input body, since the copy it speaks of no longer exists once the
        // model is rolled back.
        EXPECT_EQ(copy.error().message(), "degenerate result: the result has no thickness (+" + c.body.id.text() + ")");
        EXPECT_EQ(model.lengths(), before) << what;
    }
}

// Volume and area of a body of planar faces, taken about `pivot`: far out, differences of
// nearby points are exact where the points themselves are not.
testing::Measure measure_about(const topo::Model& model, topo::Body body, Vec3 pivot) {
    // Fills in volume and area and leaves the centroid as constructed. Each loop's area is added
    // without a sign, so the function suits faces bounded by a single loop.
    testing::Measure m;
    const std::vector<topo::Face> uses = *topo::faces(model, body);
    for (const topo::Face& use : uses) {
        for (const auto& loop : (*model.face(use.id))->loops) {
            std::vector<Vec3> points = testing::loop_points(model, loop);
            // Moves the pivot to the origin first. Done after the products, the subtraction would
            // cancel huge numbers and lose the body's own size.
            for (Vec3& p : points) p = p - pivot;
            // The loop must run counter-clockwise seen from outside, or the face's share of the
            // volume would enter with the wrong sign.
            if (use.orientation == Orientation::Reversed) std::ranges::reverse(points);
            m.area += testing::newell(points).norm() / 2;
            // Fans the loop into triangles from its first point and adds the signed tetrahedron
            // each spans with the pivot. For a unit cube with the pivot at a corner, the three
            // faces through it add 0 and the other three 2/6 each, giving 1.
            for (std::size_t i = 1; i + 1 < points.size(); ++i)
                m.volume += points[0].dot(points[i].cross(points[i + 1])) / 6;
        }
    }
    return m;
}

// The rounding far out moves the corners of a copy off their places: where it moves an edge's
// ends against each other by more than the tolerance, though by less than a tenth of the edge,
// the copy is made with its vertices' and edges' tolerances raised to cover that bend, its volume
// off by no more than the bend over its area; where the bend passes the model's maximum
// tolerance it is refused as needing more.
TEST(CopyBody, CoversTheBendOfItsEdgesFarOutWithItsTolerances) {
    // The quaternion takes half the angle, so each vector component is sin(0.5)/√3 ≈ 0.277, which
    // makes 3s² + cos²(0.5) equal 1.
    const double s = std::sin(0.5) / std::sqrt(3.0);
    const platform::Quat turn{s, s, s, std::cos(0.5)};  // 1 radian about (1, 1, 1)
    struct Case {
        double thickness;
        double at;
        bool made;
    };
    // The spacing of doubles grows from about 0.00012 at 1e12 to 0.002 at 1e13, 0.016 at 1e14 and
    // 0.125 at 1e15, which is how far apart the copy's possible corner coordinates lie.
    const Case cases[] = {{1.0, 1e12, true}, {1.0, 1e13, true}, {0.1, 1e14, true}, {1.0, 1e15, false}};
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body input = box(model, {0, 0, 0}, {1, 1, c.thickness});
        const math::Isometry motion(turn, {c.at, c.at, c.at});
        const auto before = model.lengths();
        math::Meter meter;
        const auto copy = transform(model, input, motion, meter);
        const std::string what = "thickness " + std::to_string(c.thickness) + " at " + std::to_string(c.at);
        if (!c.made) {
            ASSERT_FALSE(copy) << what;
            const auto* refusal = copy.error().get_if<OpError::Tolerance>();
            ASSERT_NE(refusal, nullptr) << copy.error().message();
            // The refusal carries the tolerance the copy would have needed, which must lie above
            // the model's maximum, or the copy could have been made.
            EXPECT_GT(refusal->wanted, model.precision().max_tolerance) << what;
            EXPECT_EQ(model.lengths(), before) << what;
            continue;
        }
        ASSERT_TRUE(copy) << what << ": " << copy.error().message();
        // Each edge of the copy turned back is one of the box's, along an axis and as long.
        const math::Isometry back = math::Isometry::from_rotation(turn.conjugate());
        const std::vector<topo::Edge> edges = *topo::edges(model, copy->body);
        double bend = 0.0;
        for (const topo::Edge& e : edges) {
            const auto* edge = *model.edge(e.id);
            const Vec3 d = back.apply_vec((*model.vertex(edge->end))->point - (*model.vertex(edge->start))->point);
            // Snaps the edge to the side it should be: x and y to whole numbers, z to a multiple
            // of the thickness. With thickness 0.1, a z of 0.098 gives round(0.98)·0.1 = 0.1. This
            // works while the error stays under half a side.
            const Vec3 side{std::round(d.x), std::round(d.y), std::round(d.z / c.thickness) * c.thickness};
            bend = std::fmax(bend, (d - side).norm());
        }
        // Without a bend above the default tolerance, the checks below would pass on tolerances
        // that had never been raised.
        EXPECT_GT(bend, model.precision().default_tolerance) << what;
        for (const topo::Edge& e : edges) {
            const auto* edge = *model.edge(e.id);
            // Measured against the largest bend of the whole body, not the edge's own, so a less
            // bent edge must be raised as far as the worst one.
            EXPECT_GE(edge->tolerance, bend) << what;
            // Every corner of a box is the start of at least one edge, so reading the starts alone
            // still reaches all eight vertices.
            EXPECT_GE((*model.vertex(edge->start))->tolerance, bend) << what;
        }
        // The pivot is the copy's image of the corner at the origin, which keeps the differences
        // about as small as the box itself.
        const auto m = measure_about(model, copy->body, motion.apply({0, 0, 0}));
        EXPECT_NEAR(m.volume, c.thickness, bend * m.area) << what;
    }
}

TEST(CopyBody, AssemblyRefusalRollsBack) {
    topo::Model model;
    // A body that claims to be a solid but whose one shell is an open square.
    const topo::Body sheet = testing::square_sheet(model);
    // A clone is edited, so the sheet keeps its own record. Both bodies then refer to the same
    // open shell.
    topo::record::Body fake = (*model.body(sheet.id))->clone();
    fake.kind = topo::record::BodyKind::Solid;
    const topo::Body solid{model.push_body(std::move(fake))};
    const auto before = model.lengths();
    math::Meter meter;
    const auto copy = mirror(model, solid, plane({0, 0, 0}, {1, 0, 0}), meter);
    ASSERT_FALSE(copy);
    // The claimed kind gets the body past the check that turns away wires, so it fails only when
    // the copy is assembled. That is reported as an internal error holding the builder's own
    // refusal, not as a degenerate result.
    const auto* internal = copy.error().get_if<OpError::Internal>();
    ASSERT_NE(internal, nullptr);
    EXPECT_TRUE(std::holds_alternative<Fault::Build>(internal->fault.value));
    // Only the opening words are fixed here; what follows is the builder's own text.
    EXPECT_TRUE(copy.error().message().starts_with("kernel bug: the builder refused: ")) << copy.error().message();
    EXPECT_EQ(model.lengths(), before);
}

}  // namespace
}  // namespace norve::ops
