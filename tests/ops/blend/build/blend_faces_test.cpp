// tests/ops/blend/build/blend_faces_test.cpp
#include "ops/blend/build/blend_faces.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ops/blend/joins/miter.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"
#include "support/ops/plain_blend.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using edit::StoredUse;
using platform::Vec2;
using platform::Vec3;
using topo::EdgeKey;
using topo::Orientation;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using testing::plain_blend;

// The tests check how add_blend_faces turns blends into faces of a rewrite plan, with one loop per
// face made of the two ends and the two contacts. BoxBlends gathers the model, plan, blends, joins
// and made records that the call needs; add fills blends and records side by side, and run makes
// the call. The made records hold invented slot numbers, so an edge in a finished loop can be
// traced to the blend and side it came from. Some tests replace a blend's ends after add and must
// then rebuild its record.
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// Made records whose slots name nothing in a rewrite but tell the uses apart: blend k's end
// edges from 10k (end 0) and 10k + 5 (end 1), its contacts 10k + 8 and 10k + 9.
StripeMade made_for(const Blend& blend, std::size_t k) {
    StripeMade made;
    for (std::size_t e = 0; e < 2; ++e) {
        const auto* face = std::get_if<EndKind::Face>(&blend.ends[e].value);
        // An end on a face has one edge per piece; any other end, such as a miter, has one.
        const std::size_t arcs = face ? (*face)->pieces.size() : 1;
        // The numbers stay apart for up to three arcs an end: blend 1 uses 10 to 12 at end 0 and
        // 15 to 17 at end 1, below its contacts 18 and 19.
        for (std::size_t i = 0; i < arcs; ++i) made.end_edges[e].push_back(10 * k + 5 * e + i);
    }
    made.contacts = {10 * k + 8, 10 * k + 9};
    // A placeholder that no test expects to survive: the call has to replace it with the index of
    // the added face.
    made.face = 77;
    return made;
}

// The order of the members matters: body is built from model, and on from both, so they have to be
// declared in this order.
struct BoxBlends {
    topo::Model model;
    topo::Body body = testing::unit_box(model);
    BlendOn on{model, body, 0.2};
    Plan plan;
    std::vector<Blend> blends;
    std::vector<StripeMade> made;
    Joins joins;

    // blends and made must stay equally long and in the same order, since the call pairs them by
    // position. The record's number is the index of the blend just added.
    void add(Vec3 a, Vec3 b) {
        blends.push_back(plain_blend(on.ctx, edge_between(model, body, a, b)));
        made.push_back(made_for(blends.back(), blends.size() - 1));
    }
    std::expected<void, OpError> run() { return add_blend_faces(model, on.ctx, plan, blends, joins, made); }
    // The (u, v) points where a use of the loop starts and ends on the blend surface.
    std::array<Vec2, 2> ends_of(const StoredUse& use, std::array<double, 2> range) const {
        const geom::Curve2& pcurve = **model.curve2(use.pcurve);
        const Vec2 lo = pcurve.point(range[0]), hi = pcurve.point(range[1]);
        // The range runs along the curve, so a reversed use starts at its upper end.
        return use.orientation == kF ? std::array<Vec2, 2>{lo, hi} : std::array<Vec2, 2>{hi, lo};
    }
};

TEST(AddBlendFaces, ClosesEachBlendFaceAlongItsEndsAndContacts) {
    // Two fillets of the box: their faces are the rewrite's first added faces, in blend order.
    BoxBlends box;
    box.add({0, 0, 1}, {1, 0, 1});
    // The two edges share no box corner, so neither blend meets the other and joins can stay
    // empty.
    box.add({0, 1, 0}, {0, 1, 1});
    ASSERT_TRUE(box.run().has_value());
    ASSERT_EQ(box.plan.rewrite.added.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const Blend& blend = box.blends[k];
        EXPECT_EQ(box.made[k].face, k);
        const edit::AddedFace& face = box.plan.rewrite.added[k];
        EXPECT_EQ(**box.model.surface(face.surface), blend.stripe.surface);
        EXPECT_EQ(face.shell, box.on.view->shell_of.at(blend.contacts[0].face));
        EXPECT_EQ(face.tolerance, blend.stripe.tolerance);
        EXPECT_EQ(face.orientation, kF);  // a box edge is convex
        ASSERT_EQ(face.loops.size(), 1u);
        const edit::StoredLoop& loop = face.loops[0];
        ASSERT_EQ(loop.size(), 4u);
        // End 0's arc, contact 1 forward, end 1's arc, contact 0 reversed.
        const std::array<std::size_t, 4> slots{10 * k, 10 * k + 9, 10 * k + 5, 10 * k + 8};
        // For the second blend the slots are 10, 19, 15 and 18.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(loop[i].edge, EdgeKey(EdgeKey::Spec{slots[i]})) << k << " " << i;
        EXPECT_EQ(loop[1].orientation, kF);
        EXPECT_EQ(loop[3].orientation, kR);
        const Piece& first = (*std::get<EndKind::Face>(blend.ends[0].value)).pieces[0];
        const Piece& last = (*std::get<EndKind::Face>(blend.ends[1].value)).pieces[0];
        EXPECT_EQ(**box.model.curve2(loop[0].pcurve), first.on_blend);
        EXPECT_EQ(**box.model.curve2(loop[1].pcurve), blend.contacts[1].on_blend);
        EXPECT_EQ(**box.model.curve2(loop[2].pcurve), last.on_blend);
        EXPECT_EQ(**box.model.curve2(loop[3].pcurve), blend.contacts[0].on_blend);
        // Each use starts on the blend surface where the one before it ends.
        const std::array<std::array<Vec2, 2>, 4> ends{
            box.ends_of(loop[0], first.range), box.ends_of(loop[1], blend.contacts[1].range),
            box.ends_of(loop[2], last.range), box.ends_of(loop[3], blend.contacts[0].range)};
        // The modulo compares the last use with the first, so the test covers the closing of the
        // loop as well. The points come from separate curves, hence the small tolerance.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_LT((ends[i][1] - ends[(i + 1) % 4][0]).norm(), 1e-9) << k << " after use " << i;
    }
}

TEST(AddBlendFaces, ListsAnEndsArcsInOrderAtEnd0AndBackwardsAtEnd1) {
    BoxBlends box;
    box.add({0, 0, 1}, {1, 0, 1});
    Blend& blend = box.blends[0];
    // Three arcs at each end, rising from side 0 for the first only.
    for (std::size_t e = 0; e < 2; ++e) {
        End end = *std::get<EndKind::Face>(blend.ends[e].value);
        const Piece piece = end.pieces[0];
        // All three arcs are copies of one piece, so the loop does not close in space; only slots
        // and orientations are tested here.
        end.pieces = {piece, piece, piece};
        end.pieces[0].forward = true;
        end.pieces[1].forward = end.pieces[2].forward = false;
        blend.ends[e] = EndKind{EndKind::Face(std::move(end))};
    }
    // The record made by add has one edge per end. With three arcs it must be built again, giving
    // slots 0 to 2 and 5 to 7.
    box.made[0] = made_for(blend, 0);
    ASSERT_TRUE(box.run().has_value());
    const edit::StoredLoop& loop = box.plan.rewrite.added.at(0).loops.at(0);
    // End 0 is walked in order, and its arcs keep their direction: forward, reversed, reversed.
    // End 1 is walked from 7 down to 5, which flips each arc, so the two that are not forward
    // become forward and the first becomes reversed.
    const std::vector<std::pair<EdgeKey, Orientation>> expected{
        {EdgeKey::Spec{0}, kF}, {EdgeKey::Spec{1}, kR}, {EdgeKey::Spec{2}, kR}, {EdgeKey::Spec{9}, kF},
        {EdgeKey::Spec{7}, kF}, {EdgeKey::Spec{6}, kF}, {EdgeKey::Spec{5}, kR}, {EdgeKey::Spec{8}, kR}};
    std::vector<std::pair<EdgeKey, Orientation>> got;
    for (const StoredUse& use : loop) got.emplace_back(use.edge, use.orientation);
    EXPECT_EQ(got, expected);
}

TEST(AddBlendFaces, TakesAMiterEndsArcsFromTheJoins) {
    // The box corner (1, 0, 1) closed by a miter of the edges along x and along y: the x blend's
    // end there is the miter's slot 0.
    BoxBlends box;
    box.add({0, 0, 1}, {1, 0, 1});
    // The second stripe only serves to compute the miter; it is not added as a blend, so the plan
    // gets a single face.
    const Stripe other = ok(stripe(box.on.ctx, edge_between(box.model, box.body, {1, 0, 1}, Vec3{1, 1, 1})));
    const topo::VertexId vertex = testing::vertex_at(box.model, *box.on.view, {1, 0, 1});
    // Which end of the stripe lies at the corner is looked up, not assumed, and the checks below
    // are written for both values of e.
    const std::size_t e = box.blends[0].stripe.vertices[0] == vertex ? 0 : 1;
    box.joins.miters.push_back(ok(miter(box.on.ctx, *box.on.meter, box.blends[0].stripe, other, vertex)));
    box.joins.miter_at[vertex] = 0;
    box.blends[0].ends[e] = EndKind{EndKind::Miter{0, 0}};
    box.made[0] = made_for(box.blends[0], 0);
    ASSERT_TRUE(box.run().has_value());
    const Miter& m = box.joins.miters[0];
    const edit::StoredLoop& loop = box.plan.rewrite.added.at(0).loops.at(0);
    ASSERT_EQ(loop.size(), 4u);
    // End 0 comes first in the loop and end 1 third, with the contacts in between, so the index is
    // 0 or 2.
    const StoredUse& use = loop[2 * e];
    EXPECT_EQ(use.edge, EdgeKey(EdgeKey::Spec{5 * e}));
    EXPECT_EQ(**box.model.curve2(use.pcurve), m.pcurves[0]);
    // The rule is the same as for arcs on a face: the sense is kept at end 0 and flipped at end 1.
    // A true sense gives forward at end 0 and reversed at end 1.
    EXPECT_EQ(use.orientation, m.senses[0] == (e == 1) ? kR : kF);
}

TEST(AddBlendFaces, RefusesMadeRecordsThatDoNotMatchTheBlends) {
    // The name is also what selects the damage done below, so it has to match the string compared
    // there.
    struct Case {
        std::string name, message;
    };
    const Case cases[] = {
        {"one made record short", "kernel bug: a made stripe per blend was not found"},
        {"an edge too many at end 1", "kernel bug: an edge per arc of the blend's end was not found"},
    };
    for (const Case& c : cases) {
        BoxBlends box;
        box.add({0, 0, 1}, {1, 0, 1});
        box.add({0, 1, 0}, {0, 1, 1});
        if (c.name == "one made record short")
            box.made.pop_back();
        else
            box.made[1].end_edges[1].push_back(99);
        const auto result = box.run();
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
        // The number of records is checked before any face is added, so a short list leaves the
        // plan empty. The arc count is checked blend by blend: the face of blend 0 is already in
        // the plan when blend 1 fails, and it stays there.
        EXPECT_EQ(box.plan.rewrite.added.size(), c.name == "one made record short" ? 0u : 1u) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
