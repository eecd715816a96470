// tests/ops/blend/build/shorten_test.cpp
#include "ops/blend/build/shorten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// The edge's curve, range and record.
struct Along {
    // Members are initialised in declaration order, and the initialisers of curve, lo and hi read
    // this record, so it has to stay first.
    topo::record::Edge record;
    geom::Curve curve;
    double lo, hi;

    // Both lookups are dereferenced without a check, so the edge must resolve in the model and
    // must have a curve.
    Along(const topo::Model& model, EdgeId edge)
        : record(**model.edge(edge)), curve(**model.curve(*record.geometry.curve())),
          lo(record.geometry.range().lo()), hi(record.geometry.range().hi()) {}
    // Linear in f and not clamped: -0.5 gives a point half a range length before lo, 1.25 one a
    // quarter past hi, and a NaN fraction stays NaN.
    double at(double f) const { return lo + f * (hi - lo); }
};

// Cuts of `edge` at the fractions of its range given (below 0 or above 1 the range grows), each
// with a new vertex of the plan at its point; the plan already holds one edge of its own.
Plan cut_plan(const topo::Model& model, EdgeId edge, std::optional<double> start, std::optional<double> end) {
    const Along c(model, edge);
    // The edge added next takes spec index 0, so a shortened edge must land at index 1 and an
    // index wrongly counted from zero shows up.
    Plan plan;
    (void)ok(add_edge(plan, *c.record.geometry.curve(), {c.lo, c.hi}, 0, 0, 1e-7));
    // Indexing creates the entry even when both fractions are missing, so the "neither" case still
    // lists the edge, with two empty cuts.
    Cuts& cuts = plan.cuts[edge];
    // Each fraction is paired with the address of the cut it fills. The start comes first, so with
    // both given its vertex is added to the plan before the end's.
    for (const auto& [f, part] : {std::pair{start, &cuts.start}, std::pair{end, &cuts.end}})
        if (f) *part = blend::Cut{add_vertex(plan, c.curve.point(c.at(*f)), 1e-7), c.at(*f)};
    return plan;
}

// Runs one box edge through each mix of cut and uncut ends, then compares the new spec with the
// old record field by field.
TEST(ShortenEdges, GivesEveryCutEdgeOneSpecOverItsNewRange) {
    struct Case {
        const char* name;
        std::optional<double> start, end;
        bool grows;
    };
    // Only a fraction outside 0 to 1 grows the range. The last row mixes both: the start moves in
    // to 0.5 while the end moves out to 1.25, and that alone makes it count as grown.
    const Case cases[] = {
        {"start only", 0.25, std::nullopt, false}, {"end only", std::nullopt, 0.75, false},
        {"both ends", 0.25, 0.75, false},          {"neither", std::nullopt, std::nullopt, false},
        {"grows at start", -0.5, std::nullopt, true}, {"grows at end", 0.5, 1.25, true},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body box = testing::unit_box(model);
        const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
        const BlendOn on(model, box, 0.2);
        Plan plan = cut_plan(model, edge, c.start, c.end);
        // Copied before the call, so the comparison afterwards can tell whether the call changed
        // the recorded cuts.
        const Cuts cuts = plan.cuts.at(edge);
        const Shortened made = ok(shorten_edges(model, on.ctx, plan));
        // One new spec, appended after the plan's own edge; the cuts stay.
        ASSERT_EQ(plan.rewrite.edges.size(), 2u) << c.name;
        EXPECT_EQ(made.edge_keys, (std::map<EdgeId, topo::EdgeKey>{{edge, topo::EdgeKey::Spec{1}}})) << c.name;
        EXPECT_EQ(plan.cuts.at(edge), cuts) << c.name;
        const Along old(model, edge);
        const auto& [spec, replaced] = plan.rewrite.edges[1];
        EXPECT_EQ(replaced, edge) << c.name;
        // std::get throws if the spec holds another alternative, so anything but a newly described
        // edge fails the test here.
        const auto& made_edge = std::get<topo::EdgeSpec::New>(spec.value);
        // The curve is compared by its handle: the new edge refers to the same stored curve and
        // differs only in range.
        EXPECT_EQ(*made_edge.geometry.curve(), *old.record.geometry.curve()) << c.name;
        // Exact equality is intended: a cut's parameter is passed on unrounded, and an uncut end
        // keeps the old bound.
        EXPECT_EQ(made_edge.geometry.range().lo(), cuts.start ? cuts.start->t : old.lo) << c.name;
        EXPECT_EQ(made_edge.geometry.range().hi(), cuts.end ? cuts.end->t : old.hi) << c.name;
        // A cut end names a vertex of the plan by index, an uncut end the model's own vertex by
        // id.
        EXPECT_EQ(made_edge.start, cuts.start ? topo::VertexKey(topo::VertexKey::Spec{cuts.start->vertex})
                                              : topo::VertexKey(topo::VertexKey::Kept{old.record.start}))
            << c.name;
        EXPECT_EQ(made_edge.end, cuts.end ? topo::VertexKey(topo::VertexKey::Spec{cuts.end->vertex})
                                          : topo::VertexKey(topo::VertexKey::Kept{old.record.end}))
            << c.name;
        EXPECT_EQ(made_edge.tolerance, old.record.tolerance) << c.name;
        // A range inside the old one keeps the faces' pcurves; a grown one gets one per use,
        // along the edge over the whole new range and meeting the old pcurve where it ended.
        const auto& uses = on.view->uses.at(edge);
        EXPECT_EQ(made.pcurves.size(), c.grows ? uses.size() : 0u) << c.name;
        if (!c.grows) continue;
        const double lo = made_edge.geometry.range().lo(), hi = made_edge.geometry.range().hi();
        // The old bound that the range grew past. With the start at -0.5 this is old.lo; with the
        // range running from 0.5 to 1.25 it is old.hi. Either way it lies inside both the old and
        // the new range.
        const double t0 = lo < old.lo ? old.lo : old.hi;
        for (const edit::UseAt& use : uses) {
            // Keyed by edge and old pcurve, not by face, so that two uses in one face stay apart.
            const geom::Curve2 pcurve = **model.curve2(made.pcurves.at({edge, use.pcurve}));
            const geom::Surface surface = **model.surface((*model.face(use.face))->surface);
            // Pcurve and edge curve share one parameter: the surface point at pcurve(t) must be
            // the curve's point at the same t, even where t lies outside the old range.
            for (const double t : {lo, hi}) {
                const platform::Vec2 uv = pcurve.point(t);
                EXPECT_LT((surface.point(uv.x, uv.y) - old.curve.point(t)).norm(), 1e-12) << c.name;
            }
            EXPECT_LT((pcurve.point(t0) - (*model.curve2(use.pcurve))->point(t0)).norm(), 1e-12) << c.name;
        }
    }
}

// Grows a seam at its start by a quarter of its range and compares the pcurves in the surface's
// own parameters.
TEST(ShortenEdges, PlacesAGrownSeamOnBothItsSides) {
    // The cylinder's seam bounds its side face twice, at u = 0 and at u = 2π: each use gets the
    // new pcurve on its own side.
    topo::Model model;
    const topo::Body cylinder = testing::cylinder(model);
    const EdgeId seam = edge_between(model, cylinder, {1, 0, 0}, Vec3{1, 0, 2});
    const BlendOn on(model, cylinder, 0.2);
    const auto& uses = on.view->uses.at(seam);
    ASSERT_EQ(uses.size(), 2u);
    // With both uses in one face, the 3D point is the same at either side of the seam. Only the uv
    // values can show a pcurve placed on the wrong side.
    ASSERT_EQ(uses[0].face, uses[1].face);
    Plan plan = cut_plan(model, seam, -0.25, std::nullopt);
    const Shortened made = ok(shorten_edges(model, on.ctx, plan));
    const Along old(model, seam);
    ASSERT_EQ(made.pcurves.size(), 2u);
    for (const edit::UseAt& use : uses) {
        // old.lo is where the old pcurve ended and the grown one runs on, so both are defined
        // there and must agree.
        const platform::Vec2 own = (*model.curve2(use.pcurve))->point(old.lo);
        const platform::Vec2 placed = (*model.curve2(made.pcurves.at({seam, use.pcurve})))->point(old.lo);
        EXPECT_LT((placed - own).norm(), 1e-12) << own.x;
    }
    // Makes sure the two sides really differ in u; otherwise swapped pcurves would pass the loop
    // above.
    EXPECT_NE((*model.curve2(uses[0].pcurve))->point(old.lo).x, (*model.curve2(uses[1].pcurve))->point(old.lo).x);
}

TEST(ShortenEdges, WalksTheCutsInEdgeOrder) {
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    const BlendOn on(model, box, 0.2);
    const EdgeId a = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const EdgeId b = edge_between(model, box, {0, 0, 0}, Vec3{0, 0, 1});
    Plan plan;
    // Recorded in the other order than the ids run.
    plan.cuts[std::max(a, b)].end = blend::Cut{add_vertex(plan, {0, 0, 0.5}, 1e-7), Along(model, std::max(a, b)).at(0.5)};
    // An entry without cuts still receives a spec, which is enough to observe the order.
    plan.cuts[std::min(a, b)];
    const Shortened made = ok(shorten_edges(model, on.ctx, plan));
    // This plan has no edge of its own, so the indices start at 0 and the smaller id gets it.
    EXPECT_EQ(made.edge_keys, (std::map<EdgeId, topo::EdgeKey>{{std::min(a, b), topo::EdgeKey::Spec{0}},
                                                                {std::max(a, b), topo::EdgeKey::Spec{1}}}));
    EXPECT_EQ(plan.rewrite.edges.at(0).second, std::min(a, b));
    EXPECT_EQ(plan.rewrite.edges.at(1).second, std::max(a, b));
}

// Each row leaves a new range whose low end is not below its high end, and the call must answer
// with an error instead of a spec.
TEST(ShortenEdges, RefusesARangeCutToNothingOrReversed) {
    struct Case {
        const char* name;
        std::optional<double> start, end;
    };
    // With one cut the other bound stays: a start at 1.5 leaves 1.5 to 1, an end at -0.5 leaves 0
    // to -0.5. NaN compares false with everything, so a test for lo >= hi alone would let the last
    // row through.
    const Case cases[] = {
        {"reversed", 0.75, 0.25},
        {"cut to zero length", 0.5, 0.5},
        {"start beyond the edge's end", 1.5, std::nullopt},
        {"end before the edge's start", std::nullopt, -0.5},
        {"not a number", std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body box = testing::unit_box(model);
        const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
        const BlendOn on(model, box, 0.2);
        Plan plan = cut_plan(model, edge, c.start, c.end);
        // Kept as a result and not unwrapped with ok, because the refusal is what is examined.
        const auto refused = shorten_edges(model, on.ctx, plan);
        ASSERT_FALSE(refused.has_value()) << c.name;
        EXPECT_EQ(refused.error().message(),
                  "degenerate result: the blend leaves its face through an edge that is not the corner's own (" +
                      forward(edge).text() + ")")
            << c.name;
    }
}

TEST(ShortenEdges, AnEdgeNotInTheModelDoesNotResolve) {
    topo::Model model;
    const topo::Body box = testing::unit_box(model);
    const BlendOn on(model, box, 0.2);
    Plan plan;
    // A box has twelve edges, so this id matches none of them.
    const EdgeId stale{999, 0};
    // The cuts are left empty, so the error can come only from looking up the edge and not from a
    // bad range.
    plan.cuts[stale];
    const auto refused = shorten_edges(model, on.ctx, plan);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(std::holds_alternative<OpError::Unresolved>(refused.error().variant()));
    // A failed lookup must leave no half-made spec behind in the plan.
    EXPECT_TRUE(plan.rewrite.edges.empty());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
