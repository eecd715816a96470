// tests/ops/edit/body_view_test.cpp
#include "ops/edit/body_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/surface.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/expect_ok.h"
#include "support/ops/sheet_fixture.h"
#include "topo/walk.h"

namespace norve::ops::edit {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using topo::CylinderPart;
using topo::Orientation;

using testing::ok;

// The three extents differ and one corner sits at the origin, so a mixed-up axis would change the
// shape. The meter only has to live for the call, since the returned record refers to the model.
Made box(topo::Model& model) {
    math::Meter meter;
    return ok(primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter));
}

// The middle of an edge's range.
double middle(const topo::Model& model, topo::EdgeId edge) {
    const auto& range = (*model.edge(edge))->geometry.range();
    // Each bound is halved before the sum, so two very large bounds cannot overflow; a range from
    // 0 to 3 gives 1.5 + 0 = 1.5.
    return range.hi() / 2 + range.lo() / 2;
}

TEST(BodyView, IndexesABox) {
    topo::Model model;
    const Made made = box(model);
    const BodyView view = ok(BodyView::of(model, made.body));
    // The topology walk is the reference for order: the view has to list the faces exactly as the
    // walk meets them, and the check on first and second uses below relies on that.
    const auto walk = *topo::walk(model, made.body);
    ASSERT_EQ(view.faces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(view.faces[i], walk.faces[i].id);
        EXPECT_EQ(view.orientation.at(view.faces[i]), Orientation::Forward);
        EXPECT_EQ(view.shell_of.at(view.faces[i]), 0u);
    }
    // Six faces of four sides each give 24 uses, and two faces meet at each edge, so 24 / 2 = 12
    // edges.
    ASSERT_EQ(view.uses.size(), 12u);
    for (const auto& [edge, uses] : view.uses) {
        // This has to stop the test when it fails, because the lines below index both uses.
        ASSERT_EQ(uses.size(), 2u) << edge.text();
        EXPECT_NE(uses[0].face, uses[1].face);
        // Neighbouring faces of a closed solid run along their common edge in opposite directions.
        EXPECT_NE(uses[0].orientation, uses[1].orientation);
        // Each use names the coedge it came from; the first is met first in walk order.
        for (const UseAt& u : uses) {
            // Checked access with at() makes a wrong loop or coedge position throw instead of
            // reading past the end of the record.
            const auto& c = (*model.face(u.face))->loops.at(u.loop_position).coedges.at(u.coedge_position);
            EXPECT_EQ(c.edge, edge);
            EXPECT_EQ(c.pcurve, u.pcurve);
            EXPECT_EQ(c.orientation, u.orientation);
        }
        const auto first = std::find(view.faces.begin(), view.faces.end(), uses[0].face);
        const auto second = std::find(view.faces.begin(), view.faces.end(), uses[1].face);
        EXPECT_LT(first, second);
    }
    // A box has 8 corners, each the end of three edges: 8 · 3 = 24 edge ends, two for each of the
    // 12 edges.
    ASSERT_EQ(view.edges_at.size(), 8u);
    for (const auto& [vertex, edges] : view.edges_at) {
        EXPECT_EQ(edges.size(), 3u) << vertex.text();
        for (topo::EdgeId e : edges) {
            const auto* record = *model.edge(e);
            EXPECT_TRUE(record->start == vertex || record->end == vertex);
        }
    }
}

TEST(BodyView, BoxEdgesAreConvexAndNotTangent) {
    topo::Model model;
    const Made made = box(model);
    const BodyView view = ok(BodyView::of(model, made.body));
    for (const auto& [edge, uses] : view.uses) {
        // The answer has three states: true, false, or absent when the question has no meaning for
        // the edge. Comparing with a full optional keeps false and absent apart.
        EXPECT_EQ(ok(view.convex(model, edge)), std::optional<bool>(true)) << edge.text();
        const double t = middle(model, edge);
        // With s = 1 the smallest reach still gives 1e-6 · 1 = 1e-6, above the tolerance of 1e-7,
        // and 1 is above the angular limit of 0.99, so neither way of being tangent applies.
        for (double reach : {1e-6, 1.0, 1e6}) EXPECT_EQ(ok(view.tangent_at(model, edge, t, reach, 1e-7, 0.99)), false);
        // Perpendicular faces: s = 1, so a reach within the faces' tolerance counts as tangent,
        // and so does an angular tolerance of 1.
        EXPECT_EQ(ok(view.tangent_at(model, edge, t, 1e-7, 1e-7, 0.0)), true);
        EXPECT_EQ(ok(view.tangent_at(model, edge, t, 1.0, 1e-7, 1.0)), true);
    }
    // Outward normals of the top and bottom faces.
    const auto top = made.provenance.generated_from(topo::Role::box(topo::BoxPart::Face{topo::Coord::Z, topo::Side::Max}));
    const auto bottom =
        made.provenance.generated_from(topo::Role::box(topo::BoxPart::Face{topo::Coord::Z, topo::Side::Min}));
    // The pair is a surface parameter, not a point in space. A plane has one normal everywhere, so
    // the values chosen do not matter here.
    EXPECT_EQ(ok(view.outward(model, *top[0].id.get_if<topo::FaceId>(), {0.5, 0.5})), (Vec3{0, 0, 1}));
    EXPECT_EQ(ok(view.outward(model, *bottom[0].id.get_if<topo::FaceId>(), {0.5, 0.5})), (Vec3{0, 0, -1}));
}

TEST(BodyView, ReversedShellOrBodyTurnsEveryFaceInward) {
    topo::Model model;
    const Made made = box(model);
    // The record is cloned so that only the copy gets a reversed shell. The original body keeps
    // its shell as it was, which the reversed handle below depends on; both bodies share the same
    // shell and face records.
    topo::record::Body turned = (*model.body(made.body.id))->clone();
    turned.shells.at(0).orientation = Orientation::Reversed;
    const topo::Body reversed_shell{model.push_body(std::move(turned))};
    // Here no record changes: the same body id is used, and the reversal is carried by the handle
    // alone.
    const topo::Body reversed_handle{made.body.id, Orientation::Reversed};
    const auto top = made.provenance.generated_from(topo::Role::box(topo::BoxPart::Face{topo::Coord::Z, topo::Side::Max}));
    for (topo::Body body : {reversed_shell, reversed_handle}) {
        const BodyView view = ok(BodyView::of(model, body));
        for (topo::FaceId f : view.faces) EXPECT_EQ(view.orientation.at(f), Orientation::Reversed);
        // This is the same face and parameter that gave +z for the body as built, so the sign
        // comes from the reversal alone.
        EXPECT_EQ(ok(view.outward(model, *top[0].id.get_if<topo::FaceId>(), {0.5, 0.5})), (Vec3{0, 0, -1}));
        // Convexity is judged against the outward side, so turning every normal inward makes each
        // convex edge answer false. It is not absent, because the edge still has two uses.
        for (const auto& [edge, uses] : view.uses) EXPECT_EQ(ok(view.convex(model, edge)), std::optional<bool>(false));
    }
}

TEST(BodyView, CylinderSeamIsTangentAndNotConvex) {
    topo::Model model;
    math::Meter meter;
    const Made made = ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 2, 5, meter));
    const BodyView view = ok(BodyView::of(model, made.body));
    // The part passed in must be one that was made as an edge; for a face or vertex part get_if
    // gives null and the dereference is invalid.
    auto edge = [&](CylinderPart part) {
        return *made.provenance.generated_from(topo::Role::cylinder(part))[0].id.get_if<topo::EdgeId>();
    };
    const topo::EdgeId seam = edge(CylinderPart::Seam);
    const auto& seam_uses = view.uses.at(seam);
    ASSERT_EQ(seam_uses.size(), 2u);
    // The wall closes on itself, so one face uses the seam twice, once on each side of its
    // parameter rectangle. Only the pcurve tells the two uses apart, which is why a use cannot be
    // identified by its face.
    EXPECT_EQ(seam_uses[0].face, seam_uses[1].face);
    EXPECT_NE(seam_uses[0].pcurve, seam_uses[1].pcurve);
    // The parameter 2.5 is halfway up the height of 5. Both sides have the same normal there, and
    // a rounding difference near 2e-16 times the reach of 1e6 is about 2e-10, still below 1e-7, so
    // the edge counts as tangent even with an angular tolerance of 0.
    EXPECT_EQ(ok(view.tangent_at(model, seam, 2.5, 1e6, 1e-7, 0.0)), true);
    // A smooth edge between two uses answers false, not absent.
    EXPECT_EQ(ok(view.convex(model, seam)), std::optional<bool>(false));
    for (CylinderPart rim : {CylinderPart::BottomRim, CylinderPart::TopRim}) {
        EXPECT_EQ(ok(view.convex(model, edge(rim))), std::optional<bool>(true)) << topo::text(rim);
        // The caps stand perpendicular to the wall, so s = 1: a reach of 1 gives 1, above 1e-7,
        // and 1 is above the angular limit of 0.5.
        EXPECT_EQ(ok(view.tangent_at(model, edge(rim), 1.0, 1.0, 1e-7, 0.5)), false) << topo::text(rim);
    }
    // The bottom cap faces down although its plane's normal is the axis.
    const auto bottom =
        *made.provenance.generated_from(topo::Role::cylinder(CylinderPart::BottomCap))[0].id.get_if<topo::FaceId>();
    EXPECT_EQ(ok(view.outward(model, bottom, {0.5, 0.5})), (Vec3{0, 0, -1}));
    ASSERT_EQ(view.edges_at.size(), 2u);
    for (const auto& [vertex, edges] : view.edges_at) EXPECT_EQ(edges.size(), 2u);  // a rim once, and the seam
}

TEST(BodyView, SheetEdgesAnswerByTheirUses) {
    // Two unit squares side by side in one plane: the middle edge has two coplanar faces, the
    // rest one use each.
    topo::Model model;
    // The number lists index the points. The first square runs from point 1 to point 4 and the
    // second from 4 to 1, so they share that edge in opposite directions.
    const topo::Body sheet = testing::quads_sheet(
        model, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    const BodyView view = ok(BodyView::of(model, sheet));
    // Two squares of four sides have 8 uses, and the middle edge takes two of them, which leaves 7
    // edges.
    ASSERT_EQ(view.uses.size(), 7u);
    int shared = 0;
    for (const auto& [edge, uses] : view.uses) {
        const double t = middle(model, edge);
        if (uses.size() == 2) {
            ++shared;
            // Coplanar faces have s = 0, so reach times s stays 0 however long the reach is.
            for (double reach : {1.0, 1e12}) EXPECT_EQ(ok(view.tangent_at(model, edge, t, reach, 1e-7, 0.0)), true);
            EXPECT_EQ(ok(view.convex(model, edge)), std::optional<bool>(false));
        } else {
            EXPECT_EQ(uses.size(), 1u);
            EXPECT_EQ(ok(view.tangent_at(model, edge, t, 1.0, 1e-7, 0.5)), std::nullopt);
            EXPECT_EQ(ok(view.convex(model, edge)), std::nullopt);
        }
    }
    // Without this count the loop would also pass if no edge had two uses, and the coplanar case
    // would go unchecked.
    EXPECT_EQ(shared, 1);
    // An edge not in the view.
    EXPECT_EQ(ok(view.convex(model, topo::EdgeId{0, 0})), std::nullopt);
}

TEST(BodyView, SmallFoldIsTangentOnlyWithinTheFacesTolerance) {
    // Two squares meeting at the edge x = 1 at an angle α with sin α = 1e-3.
    const double s = 1e-3, c = std::sqrt(1 - s * s);
    topo::Model model;
    // The outer points lie at (1 + c, s) in x and z. As c² + s² = 1, the second square keeps its
    // unit side and is only tilted by α about the shared edge.
    const topo::Body sheet = testing::quads_sheet(
        model, {{0, 0, 0}, {1, 0, 0}, {1 + c, 0, s}, {0, 1, 0}, {1, 1, 0}, {1 + c, 1, s}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    const BodyView view = ok(BodyView::of(model, sheet));
    // The fold is the one edge used by both squares, so its use count finds it without relying on
    // how edges are numbered.
    const auto fold = std::find_if(view.uses.begin(), view.uses.end(), [](const auto& e) { return e.second.size() == 2; });
    ASSERT_NE(fold, view.uses.end());
    // Both squares are flat, so the angle is the same all along the fold and any parameter in its
    // range would serve.
    const double t = middle(model, fold->first);
    struct Case {
        double reach, angular;
        bool tangent;
    };
    // The faces' tolerance is 1e-7: tangent when reach · 1e-3 ≤ 1e-7, or when 1e-3 ≤ angular.
    const Case cases[] = {
        {5e-5, 0.0, true}, {9e-5, 1e-6, true}, {2e-4, 1e-6, false}, {1.0, 1e-6, false}, {1.0, 2e-3, true},
        {NAN, 1e-6, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ok(view.tangent_at(model, fold->first, t, k.reach, 1e-7, k.angular)), k.tangent)
            << k.reach << " " << k.angular;
}

// A body written record by record: one shell holding the listed faces, each face one loop of the
// listed uses of edge e0 (from v0 to v1), on one plane.
struct Hand {
    topo::Model model;
    topo::EdgeId edge;
    topo::SurfaceId surface;
    topo::Curve2Id pcurve;

    // Each orientation becomes one coedge on the same edge and pcurve, in the order given. Nothing
    // here requires the loop to close, and an empty list gives one loop without coedges, enough
    // for tests that read only the tolerance.
    topo::FaceId face(std::vector<Orientation> uses, double tolerance = 1e-7) {
        topo::record::Loop loop;
        for (Orientation o : uses) loop.coedges.push_back({edge, o, pcurve});
        return model.push_face({surface, {loop}, tolerance});
    }
    // Each inner list becomes one shell, in order. The faces must already be in this model if they
    // are to resolve; ids that do not resolve can be passed on purpose.
    topo::Body body(std::vector<std::vector<topo::Face>> shells, topo::record::BodyKind kind) {
        topo::record::Body b{kind, {}, {}, {}};
        for (auto& faces : shells) b.shells.push_back(topo::Shell{model.push_shell({std::move(faces)})});
        return topo::Body{model.push_body(std::move(b))};
    }
};

// Vertices and curve come first because the edge record stores their ids.
Hand hand() {
    Hand h;
    const topo::VertexId a = h.model.push_vertex({{0, 0, 0}, 1e-7}), b = h.model.push_vertex({{1, 0, 0}, 1e-7});
    const topo::CurveId line = h.model.add_curve(geom::Curve(geom::Line{{0, 0, 0}, {1, 0, 0}}));
    // The range 0 to 1 matches the line, which is at the first vertex for t = 0 and at the second
    // for t = 1.
    h.edge = h.model.push_edge({topo::record::EdgeGeometry::Curve{line, *math::Interval::make(0, 1)}, a, b, 1e-7});
    h.surface = h.model.add_surface(geom::Surface(geom::Plane{}));
    // At t the pcurve gives (t, 0), so it shares the edge's parameter.
    h.pcurve = h.model.add_curve2(geom::Curve2(geom::Line2{{0, 0}, {1, 0}}));
    return h;
}

TEST(BodyView, EdgeOfThreeUsesAnswersAbsent) {
    Hand h = hand();
    const topo::FaceId f0 = h.face({Orientation::Forward}), f1 = h.face({Orientation::Reversed}),
                       f2 = h.face({Orientation::Forward});
    // Three faces on one edge do not form a manifold, so the body is declared General.
    const topo::Body body = h.body({{{f0, Orientation::Forward}, {f1, Orientation::Forward}, {f2, Orientation::Forward}}},
                                   topo::record::BodyKind::General);
    const BodyView view = ok(BodyView::of(h.model, body));
    ASSERT_EQ(view.uses.at(h.edge).size(), 3u);
    // Tangency and convexity compare a pair of faces. With three uses no pair is singled out, so
    // both answers are absent instead of an error.
    EXPECT_EQ(ok(view.tangent_at(h.model, h.edge, 0.5, 1.0, 1e-7, 0.5)), std::nullopt);
    EXPECT_EQ(ok(view.convex(h.model, h.edge)), std::nullopt);
    EXPECT_EQ(view.edges_at.size(), 2u);
}

TEST(BodyView, DegenerateEdgeIsNeitherConvexNorNot) {
    Hand h = hand();
    const topo::VertexId apex = h.model.push_vertex({{0, 0, 1}, 1e-7});
    // The edge has a parameter range but no curve, and starts and ends at the same vertex.
    const topo::EdgeId degenerate =
        h.model.push_edge({topo::record::EdgeGeometry::Degenerate{*math::Interval::make(0, 1)}, apex, apex, 1e-7});
    // Using the edge once in each direction gives it two uses, so the absent answer below comes
    // from the degenerate geometry and not from the use count.
    topo::record::Loop loop{{{degenerate, Orientation::Forward, h.pcurve}, {degenerate, Orientation::Reversed, h.pcurve}}};
    const topo::FaceId f = h.model.push_face({h.surface, {loop}, 1e-7});
    const topo::Body body = h.body({{{f, Orientation::Forward}}}, topo::record::BodyKind::General);
    const BodyView view = ok(BodyView::of(h.model, body));
    ASSERT_EQ(view.uses.at(degenerate).size(), 2u);
    EXPECT_EQ(view.edges_at.at(apex), (std::set<topo::EdgeId>{degenerate}));  // a closed edge once
    EXPECT_EQ(ok(view.convex(h.model, degenerate)), std::nullopt);
}

TEST(BodyView, RefusesRepeatedFacesAndUnresolvedIds) {
    Hand h = hand();
    const topo::FaceId f0 = h.face({Orientation::Forward}), f1 = h.face({Orientation::Reversed});
    // The repeated face has opposite orientations here, which does not excuse it: a view keyed by
    // face can hold one orientation for each.
    const topo::Body twice = h.body({{{f0, Orientation::Forward}, {f1, Orientation::Forward}, {f0, Orientation::Reversed}}},
                                    topo::record::BodyKind::General);
    // The same face in two shells is refused too, since a face maps to a single shell index.
    const topo::Body across = h.body({{{f0, Orientation::Forward}}, {{f0, Orientation::Forward}}},
                                     topo::record::BodyKind::General);
    const topo::Body dead_face = h.body({{{topo::FaceId{40, 0}, Orientation::Forward}}}, topo::record::BodyKind::General);
    // The record is written directly because the helper pushes a real shell for every list, and
    // this case needs a shell id that does not resolve.
    topo::record::Body dead_shell_record{topo::record::BodyKind::General, {topo::Shell{topo::ShellId{30, 0}}}, {}, {}};
    const topo::Body dead_shell{h.model.push_body(dead_shell_record)};
    // The face itself resolves and only its coedge points to a missing edge, so this failure is
    // met one level deeper than the missing face.
    topo::record::Loop dead{{{topo::EdgeId{50, 0}, Orientation::Forward, h.pcurve}}};
    const topo::FaceId f2 = h.model.push_face({h.surface, {dead}, 1e-7});
    const topo::Body dead_edge = h.body({{{f2, Orientation::Forward}}}, topo::record::BodyKind::General);
    struct Case {
        topo::Body body;
        const char* message;
    };
    // The missing entities are tried at each level, body, shell, face and edge, and each message
    // names the id that failed.
    const Case cases[] = {
        {twice, "kernel bug: a face used once was not found"},
        {across, "kernel bug: a face used once was not found"},
        {dead_face, "f40 does not resolve in this model"},
        {dead_shell, "s30 does not resolve in this model"},
        {dead_edge, "e50 does not resolve in this model"},
        {topo::Body{topo::BodyId{60, 0}}, "b60 does not resolve in this model"},
    };
    for (const Case& c : cases) {
        const auto view = BodyView::of(h.model, c.body);
        ASSERT_FALSE(view) << c.message;
        EXPECT_EQ(view.error().message(), c.message);
    }
    // The message alone does not fix the kind of error, so the stored fault is checked as well.
    const auto refused = BodyView::of(h.model, twice);
    const auto* internal = refused.error().get_if<OpError::Internal>();
    ASSERT_NE(internal, nullptr);
    EXPECT_TRUE(std::holds_alternative<Fault::NotFound>(internal->fault.value));
}

TEST(BodyView, OutwardWithoutANormalNamesTheFace) {
    Hand h = hand();
    const topo::SurfaceId sphere = h.model.add_surface(geom::Surface(geom::Sphere{math::Frame::world(), 1.0}));
    // The face has no loops, so the view has no edges to index; asking for a normal needs only the
    // surface and the face's orientation.
    const topo::FaceId f = h.model.push_face({sphere, {}, 1e-7});
    const BodyView view = ok(BodyView::of(h.model, h.body({{{f, Orientation::Forward}}}, topo::record::BodyKind::General)));
    // At latitude π/2 the whole circle of longitude shrinks to one point, so the surface
    // derivatives there give no normal direction.
    const auto pole = view.outward(h.model, f, {0.0, M_PI / 2});
    ASSERT_FALSE(pole);
    EXPECT_EQ(pole.error().message(), "kernel bug: " + f.text() + " has no normal there");
    // The same face answers on the equator, which shows that the refusal depends on the parameter
    // and not on the face.
    const Vec3 equator = ok(view.outward(h.model, f, {0.0, 0.0}));
    EXPECT_NEAR((equator - Vec3{1, 0, 0}).norm(), 0.0, 1e-15);
}

TEST(FacesTolerance, TakesTheLargestIgnoringNaN) {
    struct Case {
        double a, b, expected;
    };
    // The result is the larger of the two tolerances, but at least 1e-7: 1e-9 and 1e-8 give 1e-7,
    // while 2e-3 and 1e-5 give 2e-3. A NaN is skipped on either side, and two of them leave the
    // floor.
    const Case cases[] = {
        {NAN, 1e-5, 1e-5}, {1e-5, NAN, 1e-5}, {NAN, NAN, 1e-7}, {1e-9, 1e-8, 1e-7}, {2e-3, 1e-5, 2e-3},
    };
    for (const Case& c : cases) {
        Hand h = hand();
        const topo::FaceId a = h.face({}, c.a), b = h.face({}, c.b);
        EXPECT_EQ(ok(faces_tolerance(h.model, a, b)), c.expected) << c.a << " " << c.b;
    }
    Hand h = hand();
    const topo::FaceId a = h.face({});
    // The model holds a single face, so index 7 cannot resolve, and the lookup error is passed
    // back instead of falling to the floor value.
    EXPECT_EQ(faces_tolerance(h.model, a, topo::FaceId{7, 0}).error().message(), "f7 does not resolve in this model");
}

}  // namespace
}  // namespace norve::ops::edit
