// tests/ops/blend/joins/corner_test.cpp
#include "ops/blend/joins/corner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "math/periodic.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/corner_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::box_corner;
using testing::CornerAt;
using testing::notch_corner;
using testing::ok;
using testing::prism_corner;

// Checks the patch that closes three blend stripes at a vertex: part of a sphere for fillets, a
// triangle for chamfers. A fixture builds the body and its three stripes, its run makes the
// corner, and a shared check then ties points, arcs and loop order back to the stripes before each
// test looks at the surface itself. The later tests damage a good corner, or choose a shape that
// is not covered, and compare the error. Stripes are changed before the run, since the corner is
// computed from them.
constexpr double kValue = testing::kCornerValue;
const double kRoot3 = std::sqrt(3.0);

// The regular tetrahedron's apex, where every two faces meet at about 70.5 degrees.
CornerAt tetrahedron_apex() {
    // The apex stands over the base's centroid at the height that makes its edges length 1: 1/4 +
    // 1/12 + 2/3 = 1.
    const Vec3 apex{0.5, kRoot3 / 6, std::sqrt(2.0 / 3.0)};
    // The builder holds its own copy of the apex, so it does not depend on this function's locals.
    const auto make = [apex](topo::Model& model) {
        return testing::polyhedron(model, {{0, 0, 0}, {1, 0, 0}, {0.5, kRoot3 / 2, 0}, apex},
                                   {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    };
    return CornerAt(make, {{{Vec3{0, 0, 0}, apex}, {Vec3{1, 0, 0}, apex}, {Vec3{0.5, kRoot3 / 2, 0}, apex}}}, apex,
                    BlendKind::Fillet);
}

// The range ascends even for an arc that the loop runs backwards, so the flag decides which bound
// is the start.
Vec3 start_of(const CornerArc& a) { return a.curve.point(a.range[a.forward ? 0 : 1]); }
Vec3 end_of(const CornerArc& a) { return a.curve.point(a.range[a.forward ? 1 : 0]); }

// What every corner holds to: each stripe's contacts stop at the corner points of their faces,
// each arc runs between the corner points of its own stripe's two faces with its curves on the
// blend surface (in the band, from the side it starts on) and on the corner surface, and the arcs
// taken in `order` close one loop.
void expect_closed(const CornerAt& at, const Corner& c, const std::string& name) {
    // Sorting a copy shows that the order is a permutation, with no arc missing or repeated; the
    // loop check at the end relies on this.
    std::array<std::uint8_t, 3> sorted = c.order;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, (std::array<std::uint8_t, 3>{0, 1, 2})) << name;
    EXPECT_GT(c.tolerance, 0.0) << name;
    for (std::size_t i = 0; i < 3; ++i) {
        const Stripe& s = at.s[i];
        // Edges, arcs and parameters keep the order in which the stripes were passed; only the
        // order array gives the sequence round the loop.
        EXPECT_EQ(c.edges[i], s.edge) << name;
        EXPECT_GE(c.tolerance, s.tolerance) << name;
        for (std::size_t j = 0; j < 2; ++j) {
            // The sides table turns a stripe's side j into an index shared by the corner's faces
            // and points, so two stripes on one face must arrive at the same point.
            EXPECT_EQ(c.faces[c.sides[i][j]], s.faces[j]) << name << i << j;
            EXPECT_LT((s.contact_lines[j].point(c.params[i][j]) - c.points[c.sides[i][j]]).norm(), 1e-9)
                << name << i << j;
        }
        const CornerArc& a = c.arcs[i];
        EXPECT_LT(a.range[0], a.range[1]) << name << i;
        // An arc's faces follow its range: the first belongs to range[0], the second to range[1].
        // If the flag is set, they match the stripe's sides in order; if not, they are swapped,
        // which the next two lines check for both cases.
        EXPECT_EQ(a.from_first, a.faces[0] == c.sides[i][0]) << name << i;
        EXPECT_EQ(a.faces[a.from_first ? 1 : 0], c.sides[i][1]) << name << i;
        EXPECT_EQ(a.faces[a.from_first ? 0 : 1], c.sides[i][0]) << name << i;
        EXPECT_LT((a.curve.point(a.range[0]) - c.points[a.faces[0]]).norm(), 1e-9) << name << i;
        EXPECT_LT((a.curve.point(a.range[1]) - c.points[a.faces[1]]).norm(), 1e-9) << name << i;
        for (double f : {0.0, 0.4, 1.0}) {
            // One parameter drives the space curve and both pcurves, so the three must agree at
            // the same t and not merely trace the same path.
            const double t = a.range[0] + f * (a.range[1] - a.range[0]);
            const platform::Vec2 band = a.on_blend.point(t), patch = a.on_corner.point(t);
            EXPECT_LT((s.surface.point(band.x, band.y) - a.curve.point(t)).norm(), 1e-7) << name << i << f;
            EXPECT_LT((c.surface.point(patch.x, patch.y) - a.curve.point(t)).norm(), 1e-7) << name << i << f;
            EXPECT_GT(band.x, -1e-9) << name << i;
            EXPECT_LT(band.x, s.span + 1e-9) << name << i;
        }
        // Across the band, u is 0 on the stripe's first contact and the full span on its second,
        // so the starting side fixes u at range[0].
        EXPECT_NEAR(a.on_blend.point(a.range[0]).x, a.from_first ? 0.0 : s.span, 1e-9) << name << i;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        // The index wraps, so the third arc is also checked against the first and the loop is
        // closed, not just connected.
        const CornerArc &a = c.arcs[c.order[k]], &next = c.arcs[c.order[(k + 1) % 3]];
        EXPECT_LT((end_of(a) - start_of(next)).norm(), 1e-9) << name << k;
    }
}

TEST(Corner, FilletCornerIsAPatchOfTheBallsSphere) {
    struct Case {
        const char* name;
        std::function<CornerAt()> make;
        // The angle the equator covers, equal to the angle between the outward normals of its
        // stripe's two faces: 90 degrees for square faces, 120 where the faces of a convex edge
        // meet at 60.
        double phi;
        std::uint8_t equator;  // the stripe whose faces the pole's face is perpendicular to
    };
    const Case cases[] = {
        {"box", [] { return box_corner(BlendKind::Fillet); }, math::kPi / 2, 0},
        {"prism", [] { return prism_corner(BlendKind::Fillet); }, 2 * math::kPi / 3, 1},
        {"notch", [] { return notch_corner(BlendKind::Fillet); }, math::kPi / 2, 0},
    };
    for (const Case& k : cases) {
        const CornerAt at = k.make();
        const Corner c = ok(at.run());
        expect_closed(at, c, k.name);
        const auto* sphere = geom::get_if<geom::Sphere>(&c.surface);
        ASSERT_TRUE(sphere) << k.name;
        EXPECT_NEAR(sphere->radius, kValue, 1e-12) << k.name;
        // The ball touches each corner face at its point, inside the material for a convex corner.
        const Vec3 centre = sphere->frame.origin();
        const bool convex = at.s[0].convex;
        for (std::size_t f = 0; f < 3; ++f) {
            // The sign tells the side the ball lies on: from the centre to the touching point is
            // along the outward normal when the ball is in the material, and against it in the
            // notch.
            EXPECT_NEAR((c.points[f] - centre).dot(at.outward(c, f)), convex ? kValue : -kValue, 1e-9) << k.name << f;
            EXPECT_NEAR((c.points[f] - centre).norm(), kValue, 1e-9) << k.name << f;
        }
        // A sphere's own normal points away from its centre. In the notch the ball lies outside
        // the material, so that normal would point into the body and the face has to be reversed.
        EXPECT_EQ(c.reversed, !convex) << k.name;
        // The pole lies on the face the equator's stripe does not touch.
        ASSERT_TRUE(c.pole) << k.name;
        const CornerPole& pole = *c.pole;
        // The loop starts with the equator, which the rectangle check below depends on.
        EXPECT_EQ(c.order[0], k.equator) << k.name;
        EXPECT_TRUE(std::ranges::find(at.s[k.equator].faces, c.faces[pole.face]) == at.s[k.equator].faces.end())
            << k.name;
        EXPECT_NEAR(pole.range[1], k.phi, 1e-9) << k.name;
        EXPECT_EQ(pole.range[0], 0.0) << k.name;
        // The pole fills the gap after the arc at loop position 1, where that arc stops at u = φ
        // and the next one starts at u = 0.
        EXPECT_EQ(pole.position, 1) << k.name;
        // The sphere's frame has its z axis through the corner point on the pole's face, which is
        // what makes one arc an equator and the other two meridians.
        EXPECT_LT((sphere->frame.to_world({0, 0, kValue}) - c.points[pole.face]).norm(), 1e-9) << k.name;
        const auto* line = pole.pcurve.get_if<geom::Line2>();
        ASSERT_TRUE(line) << k.name;
        // All of v = π/2 is a single point in space, so the pole has no length there but still
        // needs a pcurve across u from 0 to φ to close the loop in the parameter plane.
        EXPECT_EQ(line->origin, (platform::Vec2{0, math::kPi / 2})) << k.name;
        EXPECT_EQ(line->direction, (platform::Vec2{1, 0})) << k.name;
        // The equator and the meridians of the sphere, each a circle about the ball's centre; the
        // equator closes the chosen stripe, the meridians the other two.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& circle = geom::get<geom::Circle>(c.arcs[i].curve);
            EXPECT_LT((circle.frame.origin() - centre).norm(), 1e-12) << k.name << i;
            EXPECT_NEAR(circle.radius, kValue, 1e-12) << k.name << i;
            // The circle's axis is parallel to the sphere's for the equator, giving 1, and square
            // to it for a meridian, giving 0.
            const double along_pole = std::abs(circle.frame.z().dot(sphere->frame.z()));
            EXPECT_NEAR(along_pole, i == k.equator ? 1.0 : 0.0, 1e-12) << k.name << i;
        }
        // The loop runs counter-clockwise round the rectangle 0 ≤ u ≤ φ, 0 ≤ v ≤ π/2.
        const double phi = pole.range[1], top = math::kPi / 2;
        // Three sides of the rectangle, for the three arcs; the top side from (φ, π/2) back to (0,
        // π/2) is missing because the pole covers it.
        const std::array<std::array<platform::Vec2, 2>, 3> corners{{{{{0, 0}, {phi, 0}}},
                                                                    {{{phi, 0}, {phi, top}}},
                                                                    {{{0, top}, {0, 0}}}}};
        for (std::size_t n = 0; n < 3; ++n) {
            const CornerArc& a = c.arcs[c.order[n]];
            const platform::Vec2 from = a.on_corner.point(a.range[a.forward ? 0 : 1]);
            const platform::Vec2 to = a.on_corner.point(a.range[a.forward ? 1 : 0]);
            EXPECT_LT((from - corners[n][0]).norm(), 1e-9) << k.name << n;
            EXPECT_LT((to - corners[n][1]).norm(), 1e-9) << k.name << n;
        }
    }
}

TEST(Corner, ChamferCornerIsTheTriangleOfTheCrossings) {
    struct Case {
        const char* name;
        std::function<CornerAt()> make;
    };
    const Case cases[] = {
        {"box", [] { return box_corner(BlendKind::Chamfer); }},
        {"prism", [] { return prism_corner(BlendKind::Chamfer); }},
        {"notch", [] { return notch_corner(BlendKind::Chamfer); }},
    };
    for (const Case& k : cases) {
        const CornerAt at = k.make();
        const Corner c = ok(at.run());
        expect_closed(at, c, k.name);
        EXPECT_FALSE(c.pole) << k.name;
        // This holds for the notch too: a plane's frame can be built with its normal outwards from
        // the start, while a sphere's normal is fixed by its centre.
        EXPECT_FALSE(c.reversed) << k.name;
        const auto* plane = geom::get_if<geom::Plane>(&c.surface);
        ASSERT_TRUE(plane) << k.name;
        Vec3 outward{0, 0, 0};
        for (std::size_t f = 0; f < 3; ++f) {
            // The sum of the three face normals serves as the outward direction that the plane's
            // normal is compared with.
            outward = outward + at.outward(c, f);
            // The triangle runs through the corner points, where the contact lines cross.
            EXPECT_LT(std::abs(plane->frame.to_local(c.points[f]).z), 1e-12) << k.name << f;
        }
        // Counter-clockwise seen from outside: about the plane's normal, which points outwards.
        const Vec3 p0 = start_of(c.arcs[c.order[0]]), p1 = start_of(c.arcs[c.order[1]]),
                   p2 = start_of(c.arcs[c.order[2]]);
        EXPECT_GT((p1 - p0).cross(p2 - p0).dot(plane->frame.z()), 0.0) << k.name;
        EXPECT_GT(plane->frame.z().dot(outward), 0.0) << k.name;
        for (const CornerArc& a : c.arcs) {
            EXPECT_TRUE(geom::holds<geom::Line>(a.curve)) << k.name;
            // The lines already run in the loop's sense, so none is traversed backwards, and the
            // upper bound of the range equals the side's length.
            EXPECT_TRUE(a.forward) << k.name;
            EXPECT_NEAR(a.range[1], (c.points[a.faces[1]] - c.points[a.faces[0]]).norm(), 1e-12) << k.name;
        }
    }
}

// The box corner's points and trim parameters follow from the setback: each contact line lies
// kValue from the edge, so the corner point on a face is the vertex moved kValue along both of its
// stripes' directions away from it.
TEST(Corner, BoxCornerPointsAreSetBackAlongBothStripes) {
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const CornerAt at = box_corner(kind);
        const Corner c = ok(at.run());
        const Vec3 vertex{1, 0, 1};
        for (std::size_t f = 0; f < 3; ++f) {
            const Vec3 n = at.outward(c, f);
            // The three outward normals add up to (1, −1, 1), so taking away the face's own leaves
            // the two directions to step back from. On the top, n = (0, 0, 1) gives (1 − kValue,
            // kValue, 1), which is still on the face.
            const Vec3 expected = vertex - kValue * (Vec3{1, -1, 1} - n);
            EXPECT_LT((c.points[f] - expected).norm(), 1e-12) << f;
        }
    }
}

// A substring is enough because a refusal's message goes on to list its entities.
bool has_text(const OpError& e, std::string_view text) { return e.message().find(text) != std::string::npos; }

// Several cases carry two defects at once, and the expected text shows which check comes first.
// Reordering the checks in the corner code would change the reported error and fail here.
TEST(Corner, RefusesAndFaultsInTheOrderOfItsChecks) {
    const std::string refusal = "the corner at the edge's end is one the blend's closed forms do not cover";
    // The curve must still hold a line, or std::get throws; the offset has to leave the line's own
    // direction, since sliding along it would change nothing.
    const auto shift = [](geom::Curve& curve, Vec3 by) {
        auto& line = std::get<geom::Line>(curve);
        line.origin = line.origin + by;
    };
    // This needs a section that is still an arc, so a case that also sets a chord puts it on a
    // different stripe.
    const auto move_centre = [](Stripe& s, Vec3 by) {
        auto& arc = std::get<StripeSection::Arc>(s.section.value);
        arc.centre = arc.centre + by;
    };
    struct Case {
        const char* name;
        std::function<void(CornerAt&)> change;
        std::string text;
        // The entries below all leave this at its default.
        BlendKind kind = BlendKind::Fillet;
    };
    const Case cases[] = {
        {"a vertex the view does not list, with a stripe on a cylinder",
         [](CornerAt& c) {
             // The new vertex is at the same place but belongs to a second box in the same model,
             // so the view of the first body does not know it. The cylinder flag alone would give
             // a refusal; the fault shows that the vertex is looked up first.
             c.s[1].on_cylinder = true;
             c.vertex = testing::vertex_at(c.model, ok(edit::BodyView::of(c.model, testing::unit_box(c.model))),
                                           {1, 0, 1});
         },
         "kernel bug: the corner vertex's edges was not found"},
        {"a stripe on a cylinder", [](CornerAt& c) { c.s[2].on_cylinder = true; }, refusal},
        {"mixed convexity", [](CornerAt& c) { c.s[2].convex = !c.s[0].convex; }, refusal},
        {"four corner faces",
         [](CornerAt& c) {
             // Stripes 0 and 1 already cover the corner's three faces, so giving stripe 2 a face
             // that no stripe touches makes four.
             for (topo::FaceId f : ok(topo::closure(c.model, c.body)).faces)
                 if (std::ranges::none_of(c.s, [f](const Stripe& s) { return std::ranges::count(s.faces, f) > 0; }))
                     c.s[2].faces[0] = f;
         },
         refusal},
        {"a face under three sides", [](CornerAt& c) { c.s[2].faces = c.s[0].faces; }, refusal},
        {"a contact that is no line, with contacts apart",
         [&](CornerAt& c) {
             // Both on the face of stripe 0's side 0: the lines are read before they are crossed.
             shift(c.s[0].contact_lines[0], {0, 0.01, 0.01});
             // The other stripe's contact on the shared face becomes a circle while stripe 0's is
             // also shifted; the fault about the line shows that the crossing was not tried first.
             for (std::size_t i : {1, 2})
                 for (std::size_t j : {0, 1})
                     if (c.s[i].faces[j] == c.s[0].faces[0]) c.s[i].contact_lines[j] = geom::Curve(geom::Circle{});
         },
         "kernel bug: a contact line was not found"},
        {"contacts apart on a corner face", [&](CornerAt& c) { shift(c.s[0].contact_lines[0], {0, 0.01, 0.01}); },
         "kernel bug: the contacts on a corner face through one point was not found"},
        {"parallel contacts on a corner face", [](CornerAt& c) { c.s[1].direction = c.s[0].direction; }, refusal},
        {"a chamfer beside a fillet",
         [](CornerAt& c) { c.s[1].section = {StripeSection::Chord{}}; },
         "kernel bug: one kind of blend in one call was not found"},
        {"a chamfer third, with axes apart",
         [&](CornerAt& c) {
             // With both defects present the axes are reported, so that check comes before the
             // third stripe's kind is looked at; the next case has the chord alone.
             c.s[2].section = {StripeSection::Chord{}};
             move_centre(c.s[1], {0, 0, 0.01});
         },
         "kernel bug: the three axes through the ball's centre was not found"},
        {"a chamfer third", [](CornerAt& c) { c.s[2].section = {StripeSection::Chord{}}; },
         "kernel bug: one kind of blend in one call was not found"},
        {"the third axis off the centre", [&](CornerAt& c) { move_centre(c.s[2], {0, 0.01, 0}); },
         "kernel bug: the three axes through the ball's centre was not found"},
        {"a ball of another radius",
         [](CornerAt& c) { std::get<StripeSection::Arc>(c.s[0].section.value).radius = 1.5 * kValue; },
         "kernel bug: the ball touching each corner face at its point was not found"},
    };
    for (const Case& k : cases) {
        // Each change alters the corner in place, so each case starts from a new one.
        CornerAt c = box_corner(k.kind);
        k.change(c);
        const auto made = c.run();
        ASSERT_FALSE(made) << k.name;
        EXPECT_TRUE(has_text(made.error(), k.text)) << k.name << ": " << made.error().message();
    }
}

TEST(Corner, RefusalsNameTheThreeEdgesAndTheVertex) {
    struct Case {
        const char* name;
        std::function<CornerAt()> make;
    };
    const Case cases[] = {
        {"a fourth edge at the vertex",
         [] {
             // Only three of the four edges at the pyramid's top are passed, so the stripes look
             // complete and the refusal has to come from the edges found at the vertex. The
             // tetrahedron has just three, but no face there is square to the other two, so none
             // can carry the pole.
             return CornerAt(testing::pyramid,
                             {{{Vec3{0, 0, 1}, Vec3{1, -1, 0}}, {Vec3{0, 0, 1}, Vec3{1, 1, 0}},
                               {Vec3{0, 0, 1}, Vec3{-1, 1, 0}}}},
                             {0, 0, 1}, BlendKind::Fillet);
         }},
        {"pairwise oblique faces", tetrahedron_apex},
    };
    for (const Case& k : cases) {
        const CornerAt c = k.make();
        const auto made = c.run();
        ASSERT_FALSE(made) << k.name;
        const auto* d = made.error().get_if<OpError::Degenerate>();
        ASSERT_TRUE(d) << k.name << ": " << made.error().message();
        EXPECT_EQ(d->reason.text(), "the corner at the edge's end is one the blend's closed forms do not cover")
            << k.name;
        // The order is part of the expectation: the edges as they were passed, then the vertex.
        const std::vector<topo::Shape> expected{forward(c.s[0].edge), forward(c.s[1].edge), forward(c.s[2].edge),
                                                forward(c.vertex)};
        EXPECT_EQ(d->entities, expected) << k.name;
    }
}

TEST(Corner, AStoppedMeterEndsItFirst) {
    CornerAt c = box_corner(BlendKind::Fillet);
    c.s[1].on_cylinder = true;  // would be refused, but the stop comes first
    // A meter with no budget stops at once. The corner is called directly here so that this meter
    // is the one used.
    math::Meter spent(0);
    const auto made = corner(c.on->ctx, spent, c.s[0], c.s[1], c.s[2], c.vertex);
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.error().get_if<OpError::Interrupted>()) << made.error().message();
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
