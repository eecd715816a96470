// tests/ops/blend/joins/junction_test.cpp
#include "ops/blend/joins/junction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/blend/rings/ring.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;

// Checks how two blend runs that meet at a vertex are joined: the section curve between them, its
// pcurves on both blend surfaces, the parameters where the contacts stop and the edge cut where
// one crosses the section's end. The runs are built from a real body in a blend context, then
// handed to `junction` with the body's view, the tolerances, the vertex and a meter. `SplitEdge`
// gives two stripes along one line, which tests use as built, in swapped order or with one
// property spoiled; other tests join a stripe to a ring and a ring to a ring. The choice of sides
// and cut edges is checked apart from this, through `junction_sides` on hand-made views that hold
// ids and no geometry.
constexpr double kValue = 0.2;

// A substring test, because a message can carry more than the wanted text, such as the "kernel
// bug: " prefix that the last test spells out.
bool has_text(const OpError& e, std::string_view text) { return e.message().find(text) != std::string::npos; }

// The unit box's top front edge split at its middle: two runs along one line that share both
// faces, at a vertex with no other edge.
struct SplitEdge {
    // Declared before `on`, which is built from it, so that the reverse order of destruction takes
    // `on` down first.
    topo::Model model;
    testing::Split split;
    // Held by pointer because it needs `split.body`, which exists only once the constructor's body
    // has split the edge.
    std::unique_ptr<BlendOn> on;
    // Left open to change, so that a test can spoil one property of a stripe between building and
    // joining.
    Stripe low, high;

    // `high_kind` differs from `kind` only for the mixed pair; every other caller wants both
    // halves blended alike.
    explicit SplitEdge(BlendKind kind = BlendKind::Fillet, BlendKind high_kind = BlendKind::Fillet) {
        const topo::Body box = testing::unit_box(model);
        const topo::EdgeId edge = edge_between(model, box, Vec3{0, 0, 1}, Vec3{1, 0, 1});
        const math::Interval range = (*model.edge(edge))->geometry.range();
        // Halving each end before adding gives the midpoint without forming the sum of the ends.
        // It puts the new vertex at (0.5, 0, 1), which the expected contacts at x = 1/2 rely on.
        split = testing::split_edge(model, box, edge, range.lo() / 2 + range.hi() / 2);
        on = std::make_unique<BlendOn>(model, split.body, kValue, kind);
        low = ok(stripe(on->ctx, split.low));
        // A second context that lives only in this constructor and gives `high` its own kind. The
        // view, tolerances and meter that `run` passes come from `on`, whatever kind `high` has.
        const BlendOn other(model, split.body, kValue, high_kind);
        high = ok(stripe(other.ctx, split.high));
    }
    // The order of the arguments sets the run index: `a` fills slot 0 of the result's edges,
    // params, sides, pcurves and senses, `b` slot 1. The error is handed back unopened, so that
    // fault tests can read it.
    std::expected<Miter, OpError> run(const Stripe& a, const Stripe& b) const {
        return junction(model, *on->view, a, b, on->ctx.default_tolerance, on->ctx.angular_tolerance, split.middle,
                        *on->meter);
    }
    std::expected<Miter, OpError> run() const { return run(low, high); }
};

// What every junction holds to: a section from M0 to M1 rising, each run's contacts at the vertex
// through its ends by the sides, pcurves on both blend surfaces in their bands starting on the
// M0 side, and both contact lines of a run stopping at its edge's parameter at the vertex.
void expect_joined(const SplitEdge& c, const Stripe& a, const Stripe& b, const Miter& m, const char* name) {
    EXPECT_TRUE(m.forward) << name;
    // Both runs end in the same two points, so neither needs a second arc to make up a difference
    // in width.
    EXPECT_FALSE(m.trim) << name;
    EXPECT_LT(m.range[0], m.range[1]) << name;
    EXPECT_LT((m.curve.point(m.range[0]) - m.start).norm(), 1e-9) << name;
    EXPECT_LT((m.curve.point(m.range[1]) - m.end).norm(), 1e-9) << name;
    EXPECT_EQ(m.edges, (std::array<topo::EdgeId, 2>{a.edge, b.edge})) << name;
    const Vec3 at = (*c.model.vertex(c.split.middle))->point;
    const std::array<const Stripe*, 2> runs{&a, &b};
    for (std::size_t r = 0; r < 2; ++r) {
        const Stripe& s = *runs[r];
        const topo::record::Edge* edge = *c.model.edge(s.edge);
        // The middle vertex is an end of both halves: where the edge starts there its parameter is
        // the low end of the range, otherwise the high end.
        const double param = edge->start == c.split.middle ? edge->geometry.range().lo() : edge->geometry.range().hi();
        // Compared exactly, since the parameter should be the range's own end and not a computed
        // neighbour of it. Both entries agree because the section runs straight across the edge.
        EXPECT_EQ(m.params[r][0], param) << name << r;
        EXPECT_EQ(m.params[r][1], param) << name << r;
        // The index, 0 or 1, of the run's face that M0 lies on; `side ^ 1` swaps 0 and 1 and so
        // names the face of M1.
        const std::uint8_t side = m.sides[r];
        // A contact line shares its edge's parameter, so the edge's value at the vertex gives the
        // contact point straight across from it.
        EXPECT_LT((s.contact_lines[side].point(param) - m.start).norm(), 1e-9) << name << r;
        EXPECT_LT((s.contact_lines[side ^ 1].point(param) - m.end).norm(), 1e-9) << name << r;
        // The section lies in the plane through the vertex across the edges.
        EXPECT_NEAR((m.curve.point(m.range[0] / 2 + m.range[1] / 2) - at).dot(s.direction), 0.0, 1e-12) << name;
        // Both ends and one point off the middle, so that a pcurve with the right ends but a wrong
        // path or pace between them fails too.
        for (double f : {0.0, 0.4, 1.0}) {
            const double t = m.range[0] + f * (m.range[1] - m.range[0]);
            const platform::Vec2 uv = m.pcurves[r].point(t);
            // One `t` goes into both the pcurve and the space curve: they have to agree parameter
            // by parameter, not just trace the same set of points.
            EXPECT_LT((s.surface.point(uv.x, uv.y) - m.curve.point(t)).norm(), 1e-7) << name << r << f;
            // Across the stripe, u runs from 0 on side 0's contact to `span` on side 1's; the
            // slack only absorbs rounding at the band's edges.
            EXPECT_GT(uv.x, -1e-9) << name << r;
            EXPECT_LT(uv.x, s.span + 1e-9) << name << r;
        }
        EXPECT_NEAR(m.pcurves[r].point(m.range[0]).x, side == 0 ? 0.0 : s.span, 1e-9) << name << r;
        // The sense is true when the section, taken rising, leaves from side 0, which is where u =
        // 0. A section leaving from side 1 runs from u = `span` down and has a false sense.
        EXPECT_EQ(m.senses[r], side == 0) << name << r;
    }
}

// Covers both kinds and both argument orders. Swapping the runs exchanges the per-run slots, but
// the section must still join the same two contacts.
TEST(Junction, RunsSharingBothFacesMeetAcrossTheBallWithNothingCut) {
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        const SplitEdge c(kind, kind);
        for (bool swapped : {false, true}) {
            const Stripe& a = swapped ? c.high : c.low;
            const Stripe& b = swapped ? c.low : c.high;
            const Miter m = ok(c.run(a, b));
            expect_joined(c, a, b, m, name);
            EXPECT_FALSE(m.start_trim) << name;
            EXPECT_FALSE(m.end_trim) << name;
            // The section takes the looser of the two runs' tolerances. No edge is cut at either
            // end, so nothing raises the end tolerances above it.
            EXPECT_EQ(m.tolerance, std::max(a.tolerance, b.tolerance)) << name;
            EXPECT_EQ(m.start_tolerance, m.tolerance) << name;
            EXPECT_EQ(m.end_tolerance, m.tolerance) << name;
            // Both contacts sit set back by the value on the top and on the front, at x = 1/2.
            const std::array<Vec3, 2> contacts{Vec3{0.5, kValue, 1}, Vec3{0.5, 0, 1 - kValue}};
            // Which face is a stripe's face 0 is not assumed here, so M0 may be on the top or on
            // the front. Its height decides: z is 1 for the top contact and 0.8 for the front one.
            const bool top_first = std::abs(m.start.z - 1) < 1e-9;
            EXPECT_LT((m.start - contacts[top_first ? 0 : 1]).norm(), 1e-9) << name;
            EXPECT_LT((m.end - contacts[top_first ? 1 : 0]).norm(), 1e-9) << name;
            if (kind == BlendKind::Chamfer) {
                ASSERT_TRUE(geom::holds<geom::Line>(m.curve)) << name;
                EXPECT_EQ(m.range[0], 0.0) << name;
                // A chamfer's line is measured by length: from (0.5, 0.2, 1) to (0.5, 0, 0.8) both
                // y and z change by 0.2, which gives 0.2 * sqrt(2), about 0.283.
                EXPECT_NEAR(m.range[1], kValue * std::sqrt(2.0), 1e-12) << name;
                continue;
            }
            // A quarter of the ball's circle about the ball centre.
            ASSERT_TRUE(geom::holds<geom::Circle>(m.curve)) << name;
            const auto& circle = geom::get<geom::Circle>(m.curve);
            EXPECT_NEAR(circle.radius, kValue, 1e-12) << name;
            EXPECT_LT((circle.frame.origin() - Vec3{0.5, kValue, 1 - kValue}).norm(), 1e-9) << name;
            EXPECT_EQ(m.range[0], 0.0) << name;
            // From the centre (0.5, 0.2, 0.8) one contact is 0.2 straight up and the other 0.2
            // towards the front. These directions are at right angles, hence a quarter turn.
            EXPECT_NEAR(m.range[1], M_PI / 2, 1e-12) << name;
        }
    }
}

// Each case starts from a pair that would join and spoils one property, so that the message tells
// which check caught it.
TEST(Junction, FaultsWhereTheRunsDoNotMeetUnderOneBall) {
    // Moves only the line's origin, so the direction stays parallel to the edge and the shifted
    // contact misses its partner by the same amount all along. The curve must hold a line.
    const auto shift = [](geom::Curve& curve, Vec3 by) {
        auto& line = std::get<geom::Line>(curve);
        line.origin = line.origin + by;
    };
    // Run 1's side on run 0's face 0, whose contact makes M0.
    const auto first = [](const SplitEdge& c) -> std::size_t { return c.high.faces[0] == c.low.faces[0] ? 0 : 1; };
    struct Case {
        const char* name;
        BlendKind high_kind;
        // Runs on a pair built afresh for the case. It is empty for the mixed kinds, where
        // `high_kind` alone makes the fault.
        std::function<void(SplitEdge&)> change;
        std::string text;
    };
    const Case cases[] = {
        {"a convex and a concave run", BlendKind::Fillet, [](SplitEdge& c) { c.high.convex = !c.low.convex; },
         "both runs of a junction convex or both concave was not found"},
        {"a contact line that is no line", BlendKind::Fillet,
         [](SplitEdge& c) { c.high.contact_lines[1] = geom::Curve(geom::Circle{}); }, "a contact line was not found"},
        {"the first contacts apart", BlendKind::Fillet,
         [&](SplitEdge& c) { shift(c.high.contact_lines[first(c)], {0, 0.01, 0.01}); },
         "the contacts on the shared face or the first tangent edge through one point was not found"},
        {"the other contacts apart", BlendKind::Fillet,
         [&](SplitEdge& c) { shift(c.high.contact_lines[first(c) ^ 1], {0, 0.01, 0.01}); },
         "the other contacts through one point of the third edge was not found"},
        {"a fillet run and a chamfer run", BlendKind::Chamfer, [](SplitEdge&) {},
         "one kind of blend in one call was not found"},
        {"two balls", BlendKind::Fillet,
         [](SplitEdge& c) {
             // Only the ball of `high` moves; its contact lines stay where they were, so the
             // contact checks still pass and the comparison of the balls is reached.
             auto& arc = std::get<StripeSection::Arc>(c.high.section.value);
             arc.centre = arc.centre + Vec3{0, 0.01, 0};
         },
         "the runs' balls one ball was not found"},
        {"one ball off the middle between the contacts", BlendKind::Fillet,
         [](SplitEdge& c) {
             // Both centres move alike, so the two balls still agree with each other. But at y =
             // 0.21 the centre is 0.21 from the front contact and about 0.2002 from the top one,
             // so it no longer fits between them.
             for (Stripe* s : {&c.low, &c.high}) {
                 auto& arc = std::get<StripeSection::Arc>(s->section.value);
                 arc.centre = arc.centre + Vec3{0, 0.01, 0};
             }
         },
         "the ball touching both faces across was not found"},
    };
    for (const Case& k : cases) {
        // A new pair for each case keeps one case's change from leaking into the next.
        SplitEdge c(BlendKind::Fillet, k.high_kind);
        k.change(c);
        const auto m = c.run();
        ASSERT_FALSE(m) << k.name;
        EXPECT_TRUE(has_text(m.error(), k.text)) << k.name << ": " << m.error().message();
    }
}

TEST(Junction, AStoppedMeterEndsItFirst) {
    SplitEdge c;
    c.high.convex = !c.low.convex;  // would be a fault, but the stop comes first
    // With a budget of zero the call has to stop before it compares the two runs, or the convexity
    // set above would be reported instead.
    math::Meter spent(0);
    // Called directly and not through `run`, which would pass the meter of `on`.
    const auto m = junction(c.model, *c.on->view, c.low, c.high, 1e-7, 1e-12, c.split.middle, spent);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().get_if<OpError::Interrupted>()) << m.error().message();
}

// `pcurve` lies on the run's blend surface along `m`'s section and starts on side `side`'s contact
// at the run parameter: a stripe's band edge, or a ring contact's own point on its surface.
void expect_placed(RunSource source, const Miter& m, std::size_t r, double param, const char* name) {
    const geom::Curve2& pcurve = m.pcurves[r];
    // A run source holds either a ring or a stripe, and the accessor of the kind it holds must be
    // used. Both kinds bring a surface to evaluate the pcurve on.
    const geom::Surface& surface = source.is_ring() ? source.ring()->surface : source.stripe()->surface;
    for (double f : {0.0, 0.4, 1.0}) {
        const double t = m.range[0] + f * (m.range[1] - m.range[0]);
        const platform::Vec2 uv = pcurve.point(t);
        EXPECT_LT((surface.point(uv.x, uv.y) - m.curve.point(t)).norm(), 1e-7) << name << r << f;
    }
    const platform::Vec2 at = pcurve.point(m.range[0]);
    const std::uint8_t side = m.sides[r];
    // For a stripe only u is checked, as it alone tells the band's edge. The return leaves just
    // rings for the code below.
    if (const Stripe* s = source.stripe()) {
        EXPECT_NEAR(at.x, side == 0 ? 0.0 : s->span, 1e-9) << name << r;
        return;
    }
    const Ring& ring = *source.ring();
    // The section crosses a ring at one u, so contact 0's u at `param` serves whichever side M0 is
    // on; the v of contact `side` then tells which contact the section starts from.
    EXPECT_NEAR(at.x, ring.contacts[0].on_blend.point(param).x, 1e-9) << name << r;
    EXPECT_NEAR(at.y, ring.contacts[side].on_blend.point(param).y, 1e-9) << name << r;
}

// The stadium slab's top front edge (a stripe) and the top of its round end (a ring) at (2, 0, 1):
// they share the top, and the smooth vertical edge there runs between their other faces.
TEST(Junction, AStripeMeetsARingOnTheSharedFaceAndCutsTheThirdEdge) {
    const Vec3 at{2, 0, 1};
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        topo::Model model;
        const topo::Body body = testing::stadium_slab(model);
        const BlendOn on(model, body, kValue, kind);
        const topo::EdgeId straight = edge_between(model, body, Vec3{0, 0, 1}, at);
        const topo::EdgeId round = edge_between(model, body, at, Vec3{2, 2, 1});
        // Vertical, from (2, 0, 0) up to the junction vertex. The top is the shared face, so this
        // edge separates the two faces that are not shared, and the section's far end has to land
        // on it.
        const topo::EdgeId third = edge_between(model, body, Vec3{2, 0, 0}, at);
        const topo::VertexId vertex = testing::vertex_at(model, *on.view, at);
        const topo::VertexId other = testing::vertex_at(model, *on.view, {2, 2, 1});
        const Stripe s = ok(stripe(on.ctx, straight));
        // The ring is given the vertices at both ends of its arc, though only the one at (2, 0, 1)
        // is joined here.
        const Ring ring_run = ok(ring(on.ctx, *on.meter, round, {vertex, other}));
        // The swap must move only the per-run slots: M0, M1 and the cut edge are expected to be
        // the same in both orders.
        for (bool swapped : {false, true}) {
            const RunSource a = swapped ? RunSource(ring_run) : RunSource(s);
            const RunSource b = swapped ? RunSource(s) : RunSource(ring_run);
            const Miter m = ok(junction(model, *on.view, a, b, on.ctx.default_tolerance, on.ctx.angular_tolerance,
                                        vertex, *on.meter));
            EXPECT_EQ(m.edges, (swapped ? std::array<topo::EdgeId, 2>{round, straight}
                                        : std::array<topo::EdgeId, 2>{straight, round}))
                << name;
            // M0 on the top, M1 set back down the vertical edge, which is cut there.
            EXPECT_LT((m.start - Vec3{2, kValue, 1}).norm(), 1e-9) << name;
            EXPECT_LT((m.end - Vec3{2, 0, 1 - kValue}).norm(), 1e-9) << name;
            EXPECT_LT((m.curve.point(m.range[0]) - m.start).norm(), 1e-9) << name;
            EXPECT_LT((m.curve.point(m.range[1]) - m.end).norm(), 1e-9) << name;
            // M0 lies inside the shared top face, where there is no edge to cut; only M1 falls on
            // one.
            EXPECT_FALSE(m.start_trim) << name;
            ASSERT_TRUE(m.end_trim) << name;
            EXPECT_EQ(m.end_trim->edge, third) << name;
            const topo::record::Edge* cut = *model.edge(third);
            // Tells which end of the cut edge is at the junction vertex, whichever way the body
            // happens to direct that edge.
            EXPECT_EQ(m.end_trim->at_start, cut->start == vertex) << name;
            // The trim parameter belongs to the cut edge's own curve, so evaluating it there must
            // give M1, at (2, 0, 0.8).
            EXPECT_LT(((*model.curve(*cut->geometry.curve()))->point(m.end_trim->t) - m.end).norm(), 1e-9) << name;
            // M1 now also lies on an existing edge, so its tolerance may not be tighter than that
            // edge's.
            EXPECT_GE(m.end_tolerance, cut->tolerance) << name;
            const topo::record::Edge* ring_edge = *model.edge(round);
            // A ring's parameter comes from the ring's own range and not from the edge's; index 0
            // goes with the edge's start, index 1 with its end.
            const double ring_param = ring_edge->start == vertex ? ring_run.range[0] : ring_run.range[1];
            // Takes the high end without looking at the edge's start, so it counts on the straight
            // edge running towards (2, 0, 1).
            const double stripe_param = (*model.edge(straight))->geometry.range().hi();
            const std::array<double, 2> params = swapped ? std::array<double, 2>{ring_param, stripe_param}
                                                         : std::array<double, 2>{stripe_param, ring_param};
            for (std::size_t r = 0; r < 2; ++r) {
                EXPECT_EQ(m.params[r][0], params[r]) << name << r;
                EXPECT_EQ(m.params[r][1], params[r]) << name << r;
                expect_placed(r == 0 ? a : b, m, r, params[r], name);
            }
            if (kind == BlendKind::Chamfer) {
                EXPECT_TRUE(geom::holds<geom::Line>(m.curve)) << name;
                continue;
            }
            const auto& circle = geom::get<geom::Circle>(m.curve);
            EXPECT_NEAR(circle.radius, kValue, 1e-12) << name;
            EXPECT_LT((circle.frame.origin() - Vec3{2, kValue, 1 - kValue}).norm(), 1e-9) << name;
            EXPECT_NEAR(m.range[1], M_PI / 2, 1e-12) << name;
        }
    }
}

// A cylinder's top rim split into two half arcs: both rings share the top and the side, and
// meet at the new vertex with no other edge and at the seam vertex over the side's seam.
TEST(Junction, TwoRingsMeetOverTheSeamOrOverNothing) {
    for (BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
        const char* name = kind == BlendKind::Fillet ? "fillet" : "chamfer";
        topo::Model model;
        math::Meter meter;
        const topo::Body cylinder =
            ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 1.0, meter)).body;
        // One point is enough to name the rim, a closed edge that starts and ends at (1, 0, 1).
        const topo::EdgeId rim = edge_between(model, cylinder, Vec3{1, 0, 1});
        // Half a turn from the rim's start puts the new vertex at (-1, 0, 1), opposite the seam.
        const testing::Split split = testing::split_edge(model, cylinder, rim, M_PI);
        // The low half keeps the rim's old start, which is the vertex on the seam.
        const topo::VertexId seam_vertex = (*model.edge(split.low))->start;
        const BlendOn on(model, split.body, kValue, kind);
        // The two halves join the same two vertices, so both rings are given the same pair of
        // ends.
        const Ring low = ok(ring(on.ctx, *on.meter, split.low, {seam_vertex, split.middle}));
        const Ring high = ok(ring(on.ctx, *on.meter, split.high, {seam_vertex, split.middle}));
        topo::EdgeId seam;
        // At the seam vertex the two half rims are set aside and the edge left over is the side's
        // seam.
        for (topo::EdgeId e : on.view->edges_at.at(seam_vertex))
            if (e != split.low && e != split.high) seam = e;
        struct At {
            topo::VertexId vertex;
            Vec3 point;
            bool cut;
        };
        for (const At& v : {At{split.middle, {-1, 0, 1}, false}, At{seam_vertex, {1, 0, 1}, true}}) {
            const Miter m = ok(junction(model, *on.view, low, high, on.ctx.default_tolerance,
                                        on.ctx.angular_tolerance, v.vertex, *on.meter));
            // The section runs in the meridian plane from the top's contact to the side's, or back.
            const Vec3 top = v.point * (1 - kValue) + Vec3{0, 0, kValue};
            // For the vertex (-1, 0, 1), `side` is (-1, 0, 0.8) and `top` is (-0.8, 0, 1): scaling
            // by 0.8 draws x in but also lowers z to 0.8, and the added 0.2 lifts it back.
            const Vec3 side = v.point - Vec3{0, 0, kValue};
            EXPECT_LT(std::min((m.start - top).norm(), (m.start - side).norm()), 1e-9) << name;
            EXPECT_LT(std::min((m.end - top).norm(), (m.end - side).norm()), 1e-9) << name;
            // The two checks above would also accept both ends on one contact. The contacts are
            // about 0.283 apart, so a distance over 0.2 rules that out.
            EXPECT_GT((m.end - m.start).norm(), kValue) << name;
            EXPECT_LT((m.curve.point(m.range[0]) - m.start).norm(), 1e-9) << name;
            EXPECT_LT((m.curve.point(m.range[1]) - m.end).norm(), 1e-9) << name;
            // Holds at the seam vertex as well: the section starts on the top, which has no seam,
            // so that the cut falls at its end.
            EXPECT_FALSE(m.start_trim) << name;
            ASSERT_EQ(m.end_trim.has_value(), v.cut) << name;
            const std::array<const Ring*, 2> runs{&low, &high};
            for (std::size_t r = 0; r < 2; ++r) {
                const topo::record::Edge* e = *model.edge(runs[r]->edge);
                const double param = runs[r]->range[e->start == v.vertex ? 0 : 1];
                EXPECT_EQ(m.params[r][0], param) << name << r;
                expect_placed(*runs[r], m, r, param, name);
            }
            if (!v.cut) continue;
            // The seam is cut where the section reaches the side.
            EXPECT_EQ(m.end_trim->edge, seam) << name;
            EXPECT_LT((m.end - side).norm(), 1e-9) << name;
            const topo::record::Edge* cut = *model.edge(seam);
            EXPECT_LT(((*model.curve(*cut->geometry.curve()))->point(m.end_trim->t) - side).norm(), 1e-9) << name;
        }
    }
}

// Ids for a view made by hand: faces 0-3, the run edges 0 and 1, other edges 2 and 3, vertex 0.
topo::FaceId face(std::uint32_t i) { return topo::FaceId{i, 0}; }
// Other edges are numbered from 2, so entry i of a case's list becomes edge 2 + i.
topo::EdgeId edge(std::uint32_t i) { return topo::EdgeId{i, 0}; }

// Works on ids alone. `sides[r]` is the index of the face of run r that M0 lies on, and `at_start`
// and `at_end` are the edges cut at M0 and M1.
TEST(JunctionSides, ReadsEveryConfigurationOfFacesAndOtherEdges) {
    const std::string refusal = "the corner at the edge's end is one the blend's closed forms do not cover";
    struct Case {
        const char* name;
        std::array<topo::FaceId, 2> run1;  // run 0's faces are 0 and 1
        // A face listed twice gives the edge two uses in that face, which is how a seam looks.
        std::vector<std::vector<std::uint32_t>> others;  // the faces of each other edge's uses
        std::optional<std::array<std::uint8_t, 2>> sides;  // none: refused
        std::optional<std::uint32_t> at_start, at_end;
    };
    // In "none shared, across by face 1", edge 2 joins faces 1 and 2 and edge 3 joins faces 0 and
    // 3. M0 starts on run 0's face 0, so it is on edge 3, whose other face is run 1's second:
    // sides {0, 1}, start 3, end 2. In "one shared, the third edge", M0 goes on the shared face 1,
    // which is run 0's second and run 1's first: sides {1, 0}, with edge 2 cut at the end. A lone
    // seam likewise puts M0 on the other face.
    const Case cases[] = {
        {"none shared, across by face 0", {face(2), face(3)}, {{0, 2}, {1, 3}}, {{0, 0}}, 2, 3},
        {"none shared, across by face 1", {face(2), face(3)}, {{1, 2}, {0, 3}}, {{0, 1}}, 3, 2},
        {"none shared, both touching face 0", {face(2), face(3)}, {{0, 2}, {0, 3}}, std::nullopt, {}, {}},
        {"none shared, one edge", {face(2), face(3)}, {{0, 2}}, std::nullopt, {}, {}},
        {"none shared, one edge twice", {face(2), face(3)}, {{0, 2}, {0, 2}}, std::nullopt, {}, {}},
        {"both shared, no other edge", {face(0), face(1)}, {}, {{0, 0}}, {}, {}},
        {"both shared crosswise, no other edge", {face(1), face(0)}, {}, {{0, 1}}, {}, {}},
        {"both shared, a seam of each", {face(0), face(1)}, {{1, 1}, {0, 0}}, {{0, 0}}, 3, 2},
        {"both shared, a seam of face 1", {face(1), face(0)}, {{1, 1}}, {{0, 1}}, {}, 2},
        {"both shared, a seam of face 0", {face(1), face(0)}, {{0, 0}}, {{1, 0}}, {}, 2},
        {"both shared, an edge that is no seam", {face(0), face(1)}, {{0, 2}}, std::nullopt, {}, {}},
        {"both shared, a seam used three times", {face(0), face(1)}, {{0, 0, 0}}, std::nullopt, {}, {}},
        {"both shared, two seams of face 0", {face(0), face(1)}, {{0, 0}, {0, 0}}, std::nullopt, {}, {}},
        {"one shared, the third edge", {face(1), face(2)}, {{0, 2}}, {{1, 0}}, {}, 2},
        {"one shared by face 1 of run 1, the third edge", {face(2), face(0)}, {{1, 2}}, {{0, 1}}, {}, 2},
        {"one shared, the third edge between others", {face(1), face(2)}, {{1, 2}}, std::nullopt, {}, {}},
        {"one shared, two other edges", {face(1), face(2)}, {{0, 2}, {0, 3}}, std::nullopt, {}, {}},
        {"one shared, no other edge", {face(1), face(2)}, {}, std::nullopt, {}, {}},
    };
    const topo::VertexId vertex{0, 0};
    for (const Case& c : cases) {
        edit::BodyView view;
        auto& at = view.edges_at[vertex];
        // The run edges are listed at the vertex as in a real body, so they have to be told apart
        // from the others by id.
        at = {edge(0), edge(1)};
        for (std::uint32_t e = 0; e < c.others.size(); ++e) {
            at.insert(edge(2 + e));
            for (std::uint32_t f : c.others[e]) {
                edit::UseAt use;
                use.face = face(f);
                view.uses[edge(2 + e)].push_back(use);
            }
        }
        const auto sides = junction_sides(view, {{{face(0), face(1)}, c.run1}}, {edge(0), edge(1)}, vertex);
        if (!c.sides) {
            ASSERT_FALSE(sides) << c.name;
            const auto* d = sides.error().get_if<OpError::Degenerate>();
            ASSERT_TRUE(d) << c.name << ": " << sides.error().message();
            EXPECT_EQ(d->reason.text(), refusal) << c.name;
            // A refusal names the entities in a fixed order: run 0's edge, run 1's edge, then the
            // vertex.
            ASSERT_EQ(d->entities.size(), 3u) << c.name;
            EXPECT_EQ(d->entities[0].id, topo::EntityId(edge(0))) << c.name;
            EXPECT_EQ(d->entities[1].id, topo::EntityId(edge(1))) << c.name;
            EXPECT_EQ(d->entities[2].id, topo::EntityId(vertex)) << c.name;
            continue;
        }
        ASSERT_TRUE(sides) << c.name << ": " << sides.error().message();
        EXPECT_EQ(sides->sides, *c.sides) << c.name;
        // Turns a case's bare number into an edge id and keeps "none" as none, so that an
        // unexpected cut fails as well as a missing one.
        const auto named = [](std::optional<std::uint32_t> i) {
            return i ? std::optional<topo::EdgeId>(edge(*i)) : std::nullopt;
        };
        EXPECT_EQ(sides->at_start, named(c.at_start)) << c.name;
        EXPECT_EQ(sides->at_end, named(c.at_end)) << c.name;
    }
}

// A view that lacks an entry is a fault of the kernel and not a refused shape, so the error is a
// "kernel bug" message and not a `Degenerate` one.
TEST(JunctionSides, FaultsOnAVertexOrEdgeOutsideTheView) {
    struct Case {
        const char* name;
        std::array<topo::FaceId, 2> run1;
        std::optional<std::uint32_t> others;  // the other edges at the vertex; none: the vertex unlisted
        std::string text;
    };
    // The number of shared faces picks the lookup that fails: none shared reads the edges across,
    // one shared the third edge, both shared the seam.
    const Case cases[] = {
        {"the vertex", {face(0), face(1)}, std::nullopt, "the junction vertex's edges was not found"},
        {"an edge across", {face(2), face(3)}, 2, "the junction's corner edge's uses was not found"},
        {"a third edge", {face(1), face(2)}, 1, "the junction's corner edge's uses was not found"},
        {"a seam", {face(0), face(1)}, 1, "the junction's seam's uses was not found"},
    };
    const topo::VertexId vertex{0, 0};
    for (const Case& c : cases) {
        edit::BodyView view;
        // None leaves the vertex out of the view altogether; a count of 0 would instead list it
        // with just the run edges.
        if (c.others) {
            auto& at = view.edges_at[vertex];
            at = {edge(0), edge(1)};
            // The edges are listed at the vertex but `view.uses` stays empty, so the lookup of
            // their uses has nothing to find.
            for (std::uint32_t e = 0; e < *c.others; ++e) at.insert(edge(2 + e));
        }
        const auto sides = junction_sides(view, {{{face(0), face(1)}, c.run1}}, {edge(0), edge(1)}, vertex);
        ASSERT_FALSE(sides) << c.name;
        EXPECT_EQ(sides.error().message(), "kernel bug: " + c.text) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
