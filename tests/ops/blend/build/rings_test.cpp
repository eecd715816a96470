// tests/ops/blend/build/rings_test.cpp
#include "ops/blend/build/rings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "math/axis.h"
#include "math/periodic.h"
#include "ops/blend/rings/ring.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using math::kPi;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeKey;
using topo::Orientation;

// The rim of a cylinder of radius 2 and height 3, a closed edge.
struct CapRim {
    topo::Model model;
    topo::Body body;
    topo::EdgeId edge;

    CapRim() {
        math::Meter meter;
        body = ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 2, 3, meter)).body;
        // The rim starts and ends at (2, 0, 3), so one point is enough to find it.
        edge = edge_between(model, body, {2, 0, 3});
    }
};

// The foot of a boss of radius 1 on a plate, turned half a turn about the y axis: an arc whose
// two ends run out across the caps of the turn.
struct HalfBoss {
    topo::Model model;
    topo::Body body;
    topo::EdgeId edge;

    HalfBoss() {
        math::Meter meter;
        // An L-shaped half section: the plate reaches radius 3 and height 1, the boss radius 1 and
        // height 3. The inner corner (1, 1) sweeps the foot, which after half a turn runs from (1,
        // 1, 0) to (-1, 1, 0).
        const auto loop = norve::testing::polygon({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}});
        body = ok(sweep::revolve(model, norve::testing::profile(loop), *math::Axis::make({0, 0, 0}, {0, 1, 0}), kPi,
                                 meter))
                   .body;
        edge = edge_between(model, body, {1, 1, 0}, Vec3{-1, 1, 0});
    }
};

// Throws when the key names a kept edge, so it also checks that the use refers to an edge entry of
// the plan.
std::uint64_t spec_index(const EdgeKey& key) { return std::get<EdgeKey::Spec>(key.value).index; }

TEST(AddRings, AClosedRingMakesTwoVerticesThreeEdgesAndAFaceUsingItsSeamBothWays) {
    CapRim rim;
    BlendOn on(rim.model, rim.body, 0.5);
    const std::vector<Ring> rings{ok(ring(on.ctx, *on.meter, rim.edge, {}))};
    // The rim is closed, so its ring holds a seam instead of two ends. The first star follows
    // get_if's pointer, the second the wrapper around the seam.
    const RingSeam& seam = **std::get_if<RingEnds::Seam>(&rings[0].ends.value);
    Plan plan;
    std::vector<Made> made = ok(add_rings(rim.model, plan, rings, Joins{}, {}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(plan.rewrite.vertices.size(), 2u);
    EXPECT_EQ(plan.rewrite.edges.size(), 3u);
    // The slots are laid out as 2 * end + contact. A closed ring has the same two vertices at both
    // ends, so 0 and 1 repeat, just as seam edge 2 fills both entries of end_edges.
    EXPECT_EQ(made[0].vertices, (std::array<std::size_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(made[0].contacts, (std::array<std::size_t, 2>{0, 1}));
    EXPECT_EQ(made[0].end_edges, (std::array<std::size_t, 2>{2, 2}));
    // Each contact circle closes on its own vertex and takes the blended edge's place in its face.
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& spec = std::get<topo::EdgeSpec::New>(plan.rewrite.edges[k].first.value);
        EXPECT_EQ(spec.start, topo::VertexKey{topo::VertexKey::Spec{k}});
        EXPECT_EQ(spec.end, topo::VertexKey{topo::VertexKey::Spec{k}});
        EXPECT_FALSE(plan.rewrite.edges[k].second);
        const Replacement& replaced = plan.edits.at(rings[0].contacts[k].face).replaced.at(rim.edge);
        EXPECT_EQ(spec_index(replaced.key), k);
        EXPECT_EQ(**rim.model.curve2(replaced.pcurve), rings[0].contacts[k].on_face);
    }
    const auto& seam_spec = std::get<topo::EdgeSpec::New>(plan.rewrite.edges[2].first.value);
    EXPECT_EQ(seam_spec.start, topo::VertexKey{topo::VertexKey::Spec{0}});
    EXPECT_EQ(seam_spec.end, topo::VertexKey{topo::VertexKey::Spec{1}});
    // The cylinder's seam edge is cut where its contact starts, at its end beside the rim.
    ASSERT_EQ(plan.cuts.size(), 1u);
    const SeamCut& cut = seam.cuts.at(0);
    const Cuts& cuts = plan.cuts.at(cut.edge);
    // The cut's contact number can stand for a vertex slot here because the plan was empty before:
    // contact k's vertex has slot k.
    EXPECT_EQ(cut.at_start ? cuts.start : cuts.end, (std::optional<Cut>(Cut{cut.contact, cut.t})));
    EXPECT_FALSE(cut.at_start ? cuts.end : cuts.start);

    // The faces come second, since their loops use the edge slots that add_rings returned in made.
    // The call also writes the slot of the added face back into made.
    ASSERT_TRUE(add_ring_faces(rim.model, on.ctx, plan, rings, Joins{}, made));
    ASSERT_EQ(plan.rewrite.added.size(), 1u);
    EXPECT_EQ(made[0].face, 0u);
    const edit::AddedFace& face = plan.rewrite.added[0];
    EXPECT_EQ(face.orientation, Orientation::Forward);
    EXPECT_EQ(face.shell, on.view->shell_of.at(rings[0].contacts[0].face));
    EXPECT_EQ(**rim.model.surface(face.surface), rings[0].surface);
    ASSERT_EQ(face.loops.size(), 1u);
    const edit::StoredLoop& loop = face.loops[0];
    ASSERT_EQ(loop.size(), 4u);
    // The loop goes round contact 0, along the seam to contact 1, round that and back along the
    // seam, which is why edge 2 appears twice.
    const std::array<std::uint64_t, 4> edges{0, 2, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(spec_index(loop[i].edge), edges[i]) << i;
    EXPECT_EQ(loop[1].orientation, Orientation::Forward);
    EXPECT_EQ(loop[3].orientation, Orientation::Reversed);
    // The two uses of the seam share one edge but have a pcurve each on the blend surface: the
    // forward use takes the second, the reversed use the first.
    EXPECT_EQ(**rim.model.curve2(loop[1].pcurve), seam.on_blend[1]);
    EXPECT_EQ(**rim.model.curve2(loop[3].pcurve), seam.on_blend[0]);
    for (std::size_t k = 0; k < 2; ++k) {
        const RingContact& contact = rings[0].contacts[k];
        // The two contacts are walked in opposite senses. If both are forward, contact 0 is used
        // Forward and contact 1 Reversed; a contact that is not forward flips its own use.
        EXPECT_EQ(loop[2 * k].orientation, (k == 0) != contact.forward ? Orientation::Reversed : Orientation::Forward);
        EXPECT_EQ(**rim.model.curve2(loop[2 * k].pcurve), contact.on_blend);
    }
}

TEST(AddRings, AnArcRingWithTwoArcEndsMakesFourVerticesFourEdgesTwoInsertionsAndFourCuts) {
    HalfBoss boss;
    BlendOn on(boss.model, boss.body, 0.25);
    const std::vector<Ring> rings{ok(ring(on.ctx, *on.meter, boss.edge, {}))};
    const std::array<RingEnd, 2>& ends = **std::get_if<RingEnds::Ends>(&rings[0].ends.value);
    Plan plan;
    std::vector<Made> made = ok(add_rings(boss.model, plan, rings, Joins{}, {}));
    EXPECT_EQ(plan.rewrite.vertices.size(), 4u);
    EXPECT_EQ(plan.rewrite.edges.size(), 4u);
    EXPECT_EQ(made[0].vertices, (std::array<std::size_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(made[0].end_edges, (std::array<std::size_t, 2>{2, 3}));
    // Two ends give one inserted arc each, and at each end both contacts cut a side edge, hence 2
    // insertions and 4 cuts. One entry of plan.cuts can count twice.
    std::size_t insertions = 0, cuts = 0;
    for (const auto& [face, edit] : plan.edits) insertions += edit.insertions.size();
    for (const auto& [edge, cut] : plan.cuts) cuts += (cut.start ? 1 : 0) + (cut.end ? 1 : 0);
    EXPECT_EQ(insertions, 2u);
    EXPECT_EQ(cuts, 4u);
    for (std::size_t e = 0; e < 2; ++e) {
        const ArcEnd& arc = *std::get<RingEnd::Face>(ends[e].value);
        const Insertion& inserted = plan.edits.at(arc.face).insertions.at(arc.vertex);
        // Slots 0 and 1 are the contact edges, so the arc at end e has slot 2 + e.
        EXPECT_EQ(spec_index(inserted.key), 2 + e);
        EXPECT_EQ(inserted.arriving, arc.trims[0].edge);
        EXPECT_EQ(inserted.reversed_when, arc.forward);
        EXPECT_FALSE(inserted.bridge);
        EXPECT_EQ(**boss.model.curve2(inserted.pcurve), arc.on_face);
        for (std::size_t k = 0; k < 2; ++k) {
            const Cuts& cut = plan.cuts.at(arc.trims[k].edge);
            EXPECT_EQ(arc.trims[k].at_start ? cut.start : cut.end,
                      (std::optional<Cut>(Cut{2 * e + k, arc.trims[k].t})));
            const auto& vertex = std::get<topo::VertexSpec::New>(plan.rewrite.vertices[2 * e + k].value);
            EXPECT_EQ(vertex.point, rings[0].contacts[k].points[e]);
            EXPECT_EQ(vertex.tolerance, arc.tolerances[k]);
        }
        const auto& spec = std::get<topo::EdgeSpec::New>(plan.rewrite.edges[2 + e].first.value);
        // A forward arc runs from contact 0's vertex to contact 1's. At end 1 it therefore starts
        // at slot 2, or at slot 3 when it is not forward.
        EXPECT_EQ(spec.start, topo::VertexKey{topo::VertexKey::Spec{arc.forward ? 2 * e : 2 * e + 1}});
    }
    ASSERT_TRUE(add_ring_faces(boss.model, on.ctx, plan, rings, Joins{}, made));
    const edit::AddedFace& face = plan.rewrite.added.at(0);
    EXPECT_EQ(face.orientation, rings[0].reversed ? Orientation::Reversed : Orientation::Forward);
    const edit::StoredLoop& loop = face.loops.at(0);
    ASSERT_EQ(loop.size(), 4u);
    // h is the end at which the loop leaves contact 0. For a forward contact that is end 1, giving
    // the edges 0, 3, 1, 2; otherwise the loop leaves at end 0 and the edges are 0, 2, 1, 3.
    const std::size_t h = rings[0].contacts[0].forward ? 1 : 0;
    const std::array<std::uint64_t, 4> edges{0, 2 + h, 1, 3 - h};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(spec_index(loop[i].edge), edges[i]) << i;
}

TEST(AddRings, AJunctionEndTakesItsVerticesAndEdgeFromTheJunction) {
    CapRim rim;
    const testing::Split split = testing::split_edge(rim.model, rim.body, rim.edge, kPi);
    const topo::VertexId seam_vertex = (*rim.model.edge(split.low))->start;
    BlendOn on(rim.model, split.body, 0.5);
    // Just the lower half of the split rim is blended as a ring. The two vertices passed in mark
    // both of its ends as junctions, so it gets neither a seam nor end arcs.
    const std::vector<Ring> rings{ok(ring(on.ctx, *on.meter, split.low, {seam_vertex, split.middle}))};
    // The ring is the first edge of the junction at its start, on side 1 there, and the second
    // edge of the junction at its end, on side 0 there.
    Joins joins;
    for (const std::array<topo::EdgeId, 2> edges : {std::array{split.low, split.high}, std::array{split.high, split.low}}) {
        Miter junction;
        junction.edges = edges;
        junction.sides = {1, 0};
        joins.miters.push_back(junction);
    }
    // Maps a vertex to its place in joins.miters, and the same place in miters holds the record of
    // what was made there.
    joins.miter_at = {{seam_vertex, 0}, {split.middle, 1}};
    const std::vector<MiterMade> miters{MiterMade{std::nullopt, 10, 11, 20}, MiterMade{std::nullopt, 12, 13, 21}};
    Plan plan;
    const std::vector<Made> made = ok(add_rings(rim.model, plan, rings, joins, miters));
    // Side 0 is a junction's start vertex and side 1 its end vertex. At the ring's start contact 0
    // lies on side 1, so it takes 11 and contact 1 takes 10; at its end contact 0 lies on side 0,
    // giving 12 and 13.
    EXPECT_EQ(made[0].vertices, (std::array<std::size_t, 4>{11, 10, 12, 13}));
    EXPECT_EQ(made[0].end_edges, (std::array<std::size_t, 2>{20, 21}));
    // The junction's slots are passed on by number, though this plan holds no such entries. What
    // the ring adds itself is its two contact edges; cuts and insertions at these ends are not its
    // work.
    EXPECT_TRUE(plan.rewrite.vertices.empty());
    EXPECT_EQ(plan.rewrite.edges.size(), 2u);
    EXPECT_TRUE(plan.cuts.empty());
    for (const auto& [face, edit] : plan.edits) EXPECT_TRUE(edit.insertions.empty());
}

TEST(AddRings, FaultsOfTheInsertion) {
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"a junction end without a junction", "kernel bug: a junction at the ring's end was not found"},
        {"two arc ends cutting one end of a side edge", "kernel bug: one cut per end of a corner edge was not found"},
        {"fewer made rings than rings", "kernel bug: a made ring per ring was not found"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        // Starts out as a success, so a case that meets no fault fails at the assertion after the
        // branches.
        std::expected<void, OpError> done;
        if (name == "a junction end without a junction") {
            CapRim rim;
            const testing::Split split = testing::split_edge(rim.model, rim.body, rim.edge, kPi);
            BlendOn on(rim.model, split.body, 0.5);
            const std::vector<Ring> rings{
                ok(ring(on.ctx, *on.meter, split.low, {(*rim.model.edge(split.low))->start, split.middle}))};
            Plan plan;
            const auto made = add_rings(rim.model, plan, rings, Joins{}, {});
            if (!made) done = std::unexpected(made.error());
        } else {
            HalfBoss boss;
            BlendOn on(boss.model, boss.body, 0.25);
            const Ring one = ok(ring(on.ctx, *on.meter, boss.edge, {}));
            Plan plan;
            if (name == "fewer made rings than rings") {
                // One ring is built, then two are handed to add_ring_faces with the single made
                // record, so the counts differ.
                std::vector<Made> made = ok(add_rings(boss.model, plan, std::vector<Ring>{one}, Joins{}, {}));
                done = add_ring_faces(boss.model, on.ctx, plan, std::vector<Ring>{one, one}, Joins{}, made);
            } else {
                // The second copy of the ring has the same end arcs and so cuts the same ends of
                // the same side edges, which the plan refuses.
                const auto made = add_rings(boss.model, plan, std::vector<Ring>{one, one}, Joins{}, {});
                if (!made) done = std::unexpected(made.error());
            }
        }
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error().message(), c.message) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
