// tests/ops/blend/joins/miter_test.cpp
#include "ops/blend/joins/miter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;

// Checks how two stripes that share one face are mitred at a vertex with a third edge.
// `MiterCorner` builds a body in its own model, makes both stripes, finds the third edge and calls
// `miter`; `box_corner` gives blends of equal width and `prism_corner` blends of two widths.
// `expect_joined` holds the checks common to both, and the tests add the exact points, the trim
// arc, refusals, faults and a stopped meter. The last test covers `cross_lines`, which finds where
// two lines meet, on plain points and directions.
constexpr double kValue = 0.2;

// Two stripes running into one vertex of a body, with the vertex's third edge.
struct MiterCorner {
    topo::Model model;
    topo::Body body;
    std::unique_ptr<BlendOn> on;
    Stripe a, b;
    topo::VertexId vertex;
    topo::EdgeId third;

    // Takes a function and not a finished body, because the body has to be made inside this
    // corner's own model.
    MiterCorner(const std::function<topo::Body(topo::Model&)>& make, std::array<Vec3, 2> edge_a,
                std::array<Vec3, 2> edge_b, Vec3 at, BlendKind kind = BlendKind::Fillet) {
        body = make(model);
        on = std::make_unique<BlendOn>(model, body, kValue, kind);
        a = ok(stripe(on->ctx, edge_between(model, body, edge_a[0], edge_a[1])));
        b = ok(stripe(on->ctx, edge_between(model, body, edge_b[0], edge_b[1])));
        vertex = testing::vertex_at(model, *on->view, at);
        // With three edges at the vertex this leaves exactly one. At the pyramid's apex two are
        // left and the last one visited stays, which does no harm, as that case looks only at the
        // vertex.
        for (topo::EdgeId e : on->view->edges_at.at(vertex))
            if (e != a.edge && e != b.edge) third = e;
    }
    std::expected<Miter, OpError> run() const { return miter(on->ctx, *on->meter, a, b, vertex); }
    Vec3 on_third(double t) const {
        return (*model.curve(*(*model.edge(third))->geometry.curve()))->point(t);
    }
};

// The unit box's corner (1, 0, 1): blend 0 along x, blend 1 along y, both on the top face.
MiterCorner box_corner(BlendKind kind = BlendKind::Fillet) {
    // The corner is built straight into the caller's object, so `model` does not move after `on`
    // was made from it.
    return MiterCorner(testing::unit_box, {Vec3{0, 0, 1}, Vec3{1, 0, 1}}, {Vec3{1, 0, 1}, Vec3{1, 1, 1}}, {1, 0, 1},
                       kind);
}

// A prism over a footprint whose corner (1, 0) is obtuse: blend 0 along the top front edge,
// blend 1 up the vertical edge at that corner, both on the front face; the third edge runs along
// the top to (1.3, 1, 1), and blend 0 reaches it farther from the vertex.
topo::Body obtuse_prism(topo::Model& model) {
    // Each face lists its corners counterclockwise as seen from outside. The corner is point 5;
    // the face {0, 1, 5, 4} is the front shared by both blends, and 5 to 6 is the third edge.
    return testing::polyhedron(model,
                               {{0, 0, 0}, {1, 0, 0}, {1.3, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1.3, 1, 1}, {0, 1, 1}},
                               {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}
MiterCorner prism_corner(BlendKind kind) {
    // The faces along the vertical edge meet at about 106.7 degrees, so a ball of radius 0.2
    // touches them only about 0.149 from the edge. Blend 0, between faces at a right angle, meets
    // the third edge at (1.06, 0.2, 1), about 0.209 from the vertex, and so is the wider one.
    return MiterCorner(obtuse_prism, {Vec3{0, 0, 1}, Vec3{1, 0, 1}}, {Vec3{1, 0, 0}, Vec3{1, 0, 1}}, {1, 0, 1},
                       kind);
}

Vec3 on_line(const geom::Curve& curve, double t) { return curve.point(t); }

// What every miter holds to: the curve runs between its ends in the direction `forward` says, each
// contact stops at its end point, the pcurves lie on the blend surfaces in their bands, and the
// third edge is cut at the trim point.
void expect_joined(const MiterCorner& c, const Miter& m, const char* name) {
    const Vec3 lo = m.curve.point(m.range[0]), hi = m.curve.point(m.range[1]);
    // The range rises even when the curve runs from end to start; `forward` carries the direction
    // instead.
    EXPECT_LT(m.range[0], m.range[1]) << name;
    EXPECT_LT(((m.forward ? lo : hi) - m.start).norm(), 1e-9) << name;
    EXPECT_LT(((m.forward ? hi : lo) - m.end).norm(), 1e-9) << name;
    const std::array<const Stripe*, 2> stripes{&c.a, &c.b};
    for (std::size_t i = 0; i < 2; ++i) {
        const Stripe& s = *stripes[i];
        const std::uint8_t shared = m.sides[i];
        // `params[i]` is indexed by the stripe's side, not by start and end, so the shared side's
        // entry is the one that gives the start point.
        EXPECT_LT((on_line(s.contact_lines[shared], m.params[i][shared]) - m.start).norm(), 1e-9) << name << i;
        const Vec3 far = on_line(s.contact_lines[shared ^ 1], m.params[i][shared ^ 1]);
        // The far contacts part when there is a trim arc: the wider blend's goes on to the arc's
        // end, while the other blend's stops at the end of the miter curve.
        EXPECT_LT((far - (m.trim && m.trim->slot == i ? m.trim->end : m.end)).norm(), 1e-9) << name << i;
        for (double f : {0.0, 0.3, 1.0}) {
            const double t = m.range[0] + f * (m.range[1] - m.range[0]);
            const platform::Vec2 uv = m.pcurves[i].point(t);
            EXPECT_LT((s.surface.point(uv.x, uv.y) - m.curve.point(t)).norm(), 1e-7) << name << i << f;
            EXPECT_GT(uv.x, -1e-9) << name << i;
            EXPECT_LT(uv.x, s.span + 1e-9) << name << i;
        }
        // X0 lies on the shared side's edge of the band; the sense says which side the curve,
        // taken rising, leaves from.
        const double u_start = m.pcurves[i].point(m.range[m.forward ? 0 : 1]).x;
        EXPECT_NEAR(u_start, shared == 0 ? 0.0 : s.span, 1e-9) << name << i;
        // True when the rising curve leaves from side 0. With the shared face on side 0 but
        // `forward` false, the rising curve starts at the far side, so the sense is false.
        EXPECT_EQ(m.senses[i], (shared == 0) == m.forward) << name << i;
    }
    // The third edge is cut in either case: at the trim arc's end if there is one, otherwise at
    // the miter's own end.
    ASSERT_TRUE(m.end_trim) << name;
    EXPECT_EQ(m.end_trim->edge, c.third) << name;
    EXPECT_LT((c.on_third(m.end_trim->t) - (m.trim ? m.trim->end : m.end)).norm(), 1e-9) << name;
    // The start lies within the shared face, where no edge is there to be cut.
    EXPECT_FALSE(m.start_trim) << name;
}

TEST(Miter, BoxCornerOfOneWidthMeetsOnTheThirdEdge) {
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const MiterCorner c = box_corner(kind);
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        const Miter m = ok(c.run());
        EXPECT_FALSE(m.trim) << name;
        EXPECT_EQ(m.edges, (std::array<topo::EdgeId, 2>{c.a.edge, c.b.edge})) << name;
        // X0 where the two contacts cross on the top; the end set back down the vertical edge.
        EXPECT_LT((m.start - Vec3{1 - kValue, kValue, 1}).norm(), 1e-9) << name;
        EXPECT_LT((m.end - Vec3{1, 0, 1 - kValue}).norm(), 1e-9) << name;
        expect_joined(c, m, name);
        // The end also sits on the third edge, so its tolerance may grow beyond the curve's but
        // not shrink below it.
        EXPECT_GE(m.end_tolerance, m.tolerance) << name;
        for (std::size_t slot : {0, 1}) {
            const std::vector<MiterArc> arcs = m.arcs(slot);
            ASSERT_EQ(arcs.size(), 1u) << name;
            // The addresses are compared because an arc refers to the miter's own pcurve and does
            // not copy it; the miter has to outlive the arcs taken from it.
            EXPECT_EQ(&arcs[0].curve.get(), &m.pcurves[slot]) << name;
            EXPECT_EQ(arcs[0].sense, m.senses[slot]) << name;
        }
        // Slots are 0 and 1, one for each blend; any larger index throws.
        EXPECT_THROW((void)m.arcs(2), std::out_of_range) << name;
        if (kind == BlendKind::Chamfer) {
            EXPECT_TRUE(geom::holds<geom::Line>(m.curve));
            EXPECT_NEAR(m.range[1], (m.end - m.start).norm(), 1e-12);
            continue;
        }
        // The bisecting plane x + y = 1 cuts both blend cylinders in one ellipse.
        const auto& ellipse = geom::get<geom::Ellipse>(m.curve);
        EXPECT_NEAR(ellipse.minor_radius, kValue, 1e-12);
        // The plane cuts each cylinder at 45 degrees to its axis, which stretches the radius by
        // sqrt(2) in one direction, from 0.2 to about 0.283, and leaves it at 0.2 in the other.
        EXPECT_NEAR(ellipse.major_radius, kValue * std::sqrt(2.0), 1e-12);
        const Vec3 mid = m.curve.point((m.range[0] + m.range[1]) / 2);
        EXPECT_NEAR(mid.x + mid.y, 1.0, 1e-12);
        EXPECT_LT(mid.z, 1.0);
        // The ellipse is centred at (0.8, 0.2, 0.8). The short arc has its middle beyond x = 0.8,
        // while the long way round between the same ends would have it on the other side.
        EXPECT_GT(mid.x, 1 - kValue);
    }
}

TEST(Miter, BlendsOfTwoWidthsGetATrimArc) {
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const MiterCorner c = prism_corner(kind);
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        const Miter m = ok(c.run());
        ASSERT_TRUE(m.trim) << name;
        const TrimArc& trim = *m.trim;
        // Slot 0 is the wider blend, whose surface the extra arc closes; the arc itself lies in
        // the narrower blend's face that is not shared.
        EXPECT_EQ(trim.slot, 0) << name;
        EXPECT_EQ(trim.face, c.b.faces[m.sides[1] ^ 1]) << name;
        EXPECT_EQ(trim.beside, c.b.edge) << name;
        EXPECT_EQ(trim.vertex, c.vertex) << name;
        expect_joined(c, m, name);
        // The narrower blend stops short of the third edge, on the face the arc cuts.
        EXPECT_GT((trim.end - m.end).norm(), 1e-3) << name;
        // The third edge runs along the top at z = 1, so an end below that has not reached it.
        EXPECT_LT(m.end.z, 1.0 - 1e-3) << name;
        // The arc leads from the miter's end to the third edge, and `sense` tells whether its
        // rising parameter goes that way. Index 0 is therefore the near end only when it is true.
        EXPECT_LT((trim.curve.point(trim.range[trim.sense ? 0 : 1]) - m.end).norm(), 1e-7) << name;
        EXPECT_LT((trim.curve.point(trim.range[trim.sense ? 1 : 0]) - trim.end).norm(), 1e-7) << name;
        // The miter's end no longer touches the third edge, so it keeps the curve's tolerance; it
        // is the trim arc's end that lies on the cut edge.
        EXPECT_EQ(m.end_tolerance, m.tolerance) << name;
        EXPECT_GE(trim.end_tolerance, m.tolerance) << name;
        // The wider blend closes its face with both arcs, the trim arc first from side 1.
        const std::vector<MiterArc> wide = m.arcs(0);
        ASSERT_EQ(wide.size(), 2u) << name;
        // The trim arc touches the far side of blend 0. If the shared face is side 0, the miter
        // curve comes first and the trim arc is at 1; if it is side 1, the trim arc is at 0.
        const std::size_t at = m.sides[0] != 0 ? 0 : 1;
        EXPECT_EQ(&wide[at].curve.get(), &trim.pcurves[1]) << name;
        EXPECT_EQ(wide[at].sense, (m.sides[0] != 0) != trim.sense) << name;
        EXPECT_EQ(&wide[1 - at].curve.get(), &m.pcurves[0]) << name;
        EXPECT_EQ(m.arcs(1).size(), 1u) << name;
    }
}

bool has_text(const OpError& e, std::string_view text) { return e.message().find(text) != std::string::npos; }

// Each case spoils one property of a good box corner. A shape the closed forms do not cover gives
// the refusal, while stripes that contradict each other give a "was not found" fault.
TEST(Miter, RefusesAndFaultsInTheOrderOfItsChecks) {
    const std::string refusal = "the corner at the edge's end is one the blend's closed forms do not cover";
    const auto shift_line = [](geom::Curve& curve, Vec3 by) {
        auto& line = std::get<geom::Line>(curve);
        line.origin = line.origin + by;
    };
    struct Case {
        const char* name;
        std::function<void(MiterCorner&)> change;
        std::string text;
    };
    const Case cases[] = {
        {"a stripe on a cylinder", [](MiterCorner& c) { c.b.on_cylinder = true; }, refusal},
        {"two shared faces", [](MiterCorner& c) { c.b.faces = {c.a.faces[0], c.a.faces[1]}; }, refusal},
        {"mixed convexity", [](MiterCorner& c) { c.b.convex = !c.a.convex; }, refusal},
        {"a contact that is no line",
         [](MiterCorner& c) { c.a.contact_lines = {geom::Curve(geom::Circle{}), geom::Curve(geom::Circle{})}; },
         "a contact line was not found"},
        {"contacts apart on the shared face",
         [&](MiterCorner& c) { shift_line(c.b.contact_lines[c.b.faces[0] == c.a.faces[0] || c.b.faces[0] == c.a.faces[1] ? 0 : 1], {0, 0, 0.01}); },
         "the contacts on the shared face through one point was not found"},
        {"equal angles, two crossings",
         [&](MiterCorner& c) {
             // The far contact of blend 1 is on the face x = 1. Raising it by 0.05 makes it meet
             // the third edge at z = 0.85 while blend 0's still meets it at 0.8. The blends have
             // equal angles, so the gap is a fault and not a second width.
             const std::size_t far = c.b.faces[0] == c.a.faces[0] || c.b.faces[0] == c.a.faces[1] ? 1 : 0;
             shift_line(c.b.contact_lines[far], {0, 0, 0.05});
         },
         "the two contacts through one point of the third edge was not found"},
        {"a fillet and a chamfer",
         [](MiterCorner& c) { c.b.section = {StripeSection::Chord{}}; }, "one kind of blend in one call was not found"},
    };
    for (const Case& k : cases) {
        MiterCorner c = box_corner();
        k.change(c);
        const auto m = c.run();
        ASSERT_FALSE(m) << k.name;
        EXPECT_TRUE(has_text(m.error(), k.text)) << k.name << ": " << m.error().message();
    }
}

TEST(Miter, RefusalsNameTheCornersEntities) {
    // A height of 0.15 is less than the setback of 0.2: the contacts would meet the third edge's
    // line at z = -0.05, past its lower end at 0.
    const auto short_box = [](topo::Model& model) { return testing::box(model, {1, 1, 0.15}); };
    struct Case {
        const char* name;
        // These corners differ in their body, so each case builds one and does not alter a
        // finished box corner.
        std::function<MiterCorner()> make;
        std::string text;
        bool names_third;  // else the vertex
    };
    const Case cases[] = {
        {"four edges at the vertex",
         [] {
             return MiterCorner(testing::pyramid, {Vec3{0, 0, 1}, Vec3{1, -1, 0}}, {Vec3{0, 0, 1}, Vec3{1, 1, 0}},
                                {0, 0, 1});
         },
         "the corner at the edge's end is one the blend's closed forms do not cover", false},
        {"a third edge shorter than the setback",
         [&] {
             return MiterCorner(short_box, {Vec3{0, 0, 0.15}, Vec3{1, 0, 0.15}}, {Vec3{1, 0, 0.15}, Vec3{1, 1, 0.15}},
                                {1, 0, 0.15});
         },
         "the blend leaves its face through an edge that is not the corner's own", true},
    };
    for (const Case& k : cases) {
        const MiterCorner c = k.make();
        const auto m = c.run();
        ASSERT_FALSE(m) << k.name;
        const auto* d = m.error().get_if<OpError::Degenerate>();
        ASSERT_TRUE(d) << k.name << ": " << m.error().message();
        EXPECT_EQ(d->reason.text(), k.text) << k.name;
        ASSERT_EQ(d->entities.size(), 3u) << k.name;
        EXPECT_EQ(d->entities[0].id, topo::EntityId(c.a.edge)) << k.name;
        EXPECT_EQ(d->entities[1].id, topo::EntityId(c.b.edge)) << k.name;
        // The third entity depends on the reason: the vertex when the corner itself is not
        // covered, the third edge when the blend runs off its end.
        EXPECT_EQ(d->entities[2].id, k.names_third ? topo::EntityId(c.third) : topo::EntityId(c.vertex)) << k.name;
    }
}

TEST(Miter, AStoppedMeterEndsItFirst) {
    MiterCorner c = box_corner();
    c.b.on_cylinder = true;  // would be refused, but the stop comes first
    // A budget of zero has to stop the call before it looks at the stripes. It is passed to
    // `miter` directly, as `run` would use the meter of `on`.
    math::Meter spent(0);
    const auto m = miter(c.on->ctx, spent, c.a, c.b, c.vertex);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().get_if<OpError::Interrupted>()) << m.error().message();
}

// There are three outcomes to tell apart: a crossing, an empty result for parallel lines, and an
// error for lines that pass each other at a distance.
TEST(CrossLines, CrossesRefusesParallelAndFaultsOnSkew) {
    struct Case {
        const char* name;
        Vec3 p2, d2;
        bool crosses, skew;
    };
    const Vec3 p1{0, 0, 0}, d1{1, 0, 0};
    const Case cases[] = {
        {"crossing", {2, -1, 0}, {0, 1, 0}, true, false},
        {"within the distance", {2, -1, 1e-8}, {0, 1, 0}, true, false},
        {"parallel", {0, 1, 0}, {1, 0, 0}, false, false},
        {"skew", {2, -1, 0.1}, {0, 1, 0}, false, true},
    };
    for (const Case& c : cases) {
        // The last argument is the distance within which lines count as meeting: a gap of 1e-8
        // passes under 1e-7, a gap of 0.1 does not. The text given before it becomes part of the
        // fault's message.
        const auto crossed = cross_lines(p1, d1, c.p2, c.d2, "the test's crossing", 1e-12, 1e-7);
        if (c.skew) {
            ASSERT_FALSE(crossed) << c.name;
            EXPECT_EQ(crossed.error().message(), "kernel bug: the test's crossing was not found") << c.name;
            continue;
        }
        ASSERT_TRUE(crossed) << c.name;
        // Parallel lines are a normal answer, so the outer result holds a value and the inner one
        // is empty.
        ASSERT_EQ(crossed->has_value(), c.crosses) << c.name;
        if (!c.crosses) continue;
        const LineCrossing& x = **crossed;
        // Each parameter is measured along its own line from its own origin. The crossing at (2,
        // 0, 0) is 2 along the first line and 1 along the second.
        EXPECT_LT((x.point - (p1 + x.params[0] * d1)).norm(), 1e-7) << c.name;
        EXPECT_LT((x.point - (c.p2 + x.params[1] * c.d2)).norm(), 1e-7) << c.name;
        EXPECT_NEAR(x.point.x, 2.0, 1e-12) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
