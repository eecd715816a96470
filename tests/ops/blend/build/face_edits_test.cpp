// tests/ops/blend/build/face_edits_test.cpp
#include "ops/blend/build/face_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using edit::StoredLoop;
using edit::StoredUse;
using platform::Vec3;
using testing::edge_between;
using testing::ok;
using topo::EdgeKey;
using topo::Orientation;

using EdgeKeys = std::map<topo::EdgeId, topo::EdgeKey>;
using PcurveKeys = std::map<std::pair<topo::EdgeId, topo::Curve2Id>, topo::Curve2Id>;

constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// The unit box with a context whose view may list hand-made faces after the body's own.
struct BoxPlan {
    topo::Model model;
    topo::Body body;
    edit::BodyView view;
    math::Meter meter;
    Plan plan;

    BoxPlan() : body(testing::unit_box(model)), view(ok(edit::BodyView::of(model, body))) {}

    BlendCtx ctx() { return BlendCtx::make(model, view, BlendKind::Fillet, 0.2, meter); }
    std::expected<void, OpError> run(const EdgeKeys& keys = {}, const PcurveKeys& pcurves = {}) {
        return rewrite_faces(ctx(), plan, keys, pcurves);
    }
    topo::EdgeId edge(Vec3 a, Vec3 b) const { return edge_between(model, body, a, b); }
    topo::VertexId vertex(Vec3 at) const { return testing::vertex_at(model, view, at); }
    // A pcurve id no coedge of the box holds.
    topo::Curve2Id fresh_pcurve() {
        const topo::Curve2Id any = (*model.face(view.faces[0]))->loops[0].coedges[0].pcurve;
        return model.add_curve2(**model.curve2(any));
    }
    // The stored form of a face's loops as the model holds them.
    std::vector<StoredLoop> stored(topo::FaceId face) const {
        std::vector<StoredLoop> out;
        for (const auto& loop : (*model.face(face))->loops) {
            StoredLoop& uses = out.emplace_back();
            for (const auto& c : loop.coedges) uses.push_back({EdgeKey::Kept{c.edge}, c.pcurve, c.orientation});
        }
        return out;
    }
    // A face of its own over the box's edges, listed in the view after the box's faces; the
    // rewrite reads only its coedges.
    topo::FaceId hand_made(const std::vector<std::pair<topo::EdgeId, Orientation>>& coedges) {
        topo::record::Loop loop;
        for (const auto& [edge, orientation] : coedges) loop.coedges.push_back({edge, orientation, fresh_pcurve()});
        const topo::record::Face& top = **model.face(view.faces[0]);
        const topo::FaceId face = model.push_face(topo::record::Face{top.surface, {loop}, top.tolerance});
        view.faces.push_back(face);
        return face;
    }
    // The key and orientation of each use of a stored loop.
    static std::vector<std::pair<EdgeKey, Orientation>> shape(const StoredLoop& loop) {
        std::vector<std::pair<EdgeKey, Orientation>> out;
        for (const StoredUse& use : loop) out.emplace_back(use.edge, use.orientation);
        return out;
    }
};

std::vector<topo::FaceId> faces_of(const BoxPlan& box, topo::EdgeId edge) {
    std::vector<topo::FaceId> out;
    for (const edit::UseAt& use : box.view.uses.at(edge)) out.push_back(use.face);
    return out;
}

TEST(RewriteFaces, CarriesShortenedEdgesIntoTheFacesThatUseThemOnly) {
    BoxPlan box;
    const topo::EdgeId cut = box.edge({0, 0, 0}, {1, 0, 0});
    const std::vector<topo::FaceId> users = faces_of(box, cut);
    ASSERT_EQ(users.size(), 2u);
    const edit::UseAt grown = box.view.uses.at(cut)[1];
    const topo::Curve2Id new_pcurve = box.fresh_pcurve();
    // An entry already there for a touched face is replaced.
    box.plan.rewrite.loops[users[0]] = {};
    ASSERT_TRUE(box.run({{cut, EdgeKey::Spec{3}}}, {{{cut, grown.pcurve}, new_pcurve}}).has_value());

    ASSERT_EQ(box.plan.rewrite.loops.size(), 2u);
    for (const edit::UseAt& use : box.view.uses.at(cut)) {
        std::vector<StoredLoop> expected = box.stored(use.face);
        StoredUse& changed = expected.at(use.loop_position).at(use.coedge_position);
        changed.edge = EdgeKey::Spec{3};
        if (use.face == grown.face) changed.pcurve = new_pcurve;
        EXPECT_EQ(box.plan.rewrite.loops.at(use.face), expected) << use.face.text();
    }
}

TEST(RewriteFaces, ReplacesTheBlendedEdgeAndInsertsAfterTheUseArrivingAtTheRemovedVertex) {
    // The edge (0,0,1)-(1,0,1) blended; the face x = 0 lies across its start vertex (0,0,1).
    struct Case {
        bool arriving_is_the_arriving_use;
        bool reversed_when;
        Orientation inserted;
    };
    const Case cases[] = {{true, false, kR}, {true, true, kF}, {false, false, kF}, {false, true, kR}};
    for (const Case& c : cases) {
        BoxPlan box;
        const topo::EdgeId blended = box.edge({0, 0, 1}, {1, 0, 1});
        const topo::VertexId vertex = box.vertex({0, 0, 1});
        const topo::EdgeId side = box.edge({0, 0, 1}, {0, 1, 1});
        const topo::EdgeId down = box.edge({0, 0, 1}, {0, 0, 0});
        std::optional<topo::FaceId> across;
        for (topo::FaceId f : faces_of(box, side))
            if (std::ranges::count(faces_of(box, down), f)) across = f;
        ASSERT_TRUE(across);
        const std::vector<topo::FaceId> beside = faces_of(box, blended);
        const std::array<topo::Curve2Id, 3> pcurves{box.fresh_pcurve(), box.fresh_pcurve(), box.fresh_pcurve()};
        box.plan.edits[beside[0]].replaced.insert_or_assign(blended, Replacement{EdgeKey::Spec{0}, pcurves[0]});
        box.plan.edits[beside[1]].replaced.insert_or_assign(blended, Replacement{EdgeKey::Spec{1}, pcurves[1]});

        // Of the two edges of the face across at the vertex, the loop arrives there along one.
        const std::vector<StoredLoop> old = box.stored(*across);
        ASSERT_EQ(old.size(), 1u);
        std::optional<std::size_t> arriving_at;
        for (std::size_t k = 0; k < old[0].size(); ++k) {
            const topo::EdgeId e = std::get<EdgeKey::Kept>(old[0][k].edge.value).id;
            const auto* record = *box.model.edge(e);
            if ((old[0][k].orientation == kF ? record->end : record->start) == vertex) arriving_at = k;
        }
        ASSERT_TRUE(arriving_at);
        const topo::EdgeId arrives = std::get<EdgeKey::Kept>(old[0][*arriving_at].edge.value).id;
        const topo::EdgeId leaves = arrives == side ? down : side;
        box.plan.edits[*across].insertions.insert_or_assign(vertex,
                                                            Insertion{EdgeKey::Spec{2},
                                                                      pcurves[2],
                                                                      c.arriving_is_the_arriving_use ? arrives : leaves,
                                                                      c.reversed_when,
                                                                      false,
                                                                      {}});
        ASSERT_TRUE(box.run().has_value());

        ASSERT_EQ(box.plan.rewrite.loops.size(), 3u);
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<StoredLoop> expected = box.stored(beside[k]);
            const edit::UseAt& use = box.view.uses.at(blended)[k];
            expected.at(use.loop_position).at(use.coedge_position) = {EdgeKey::Spec{k}, pcurves[k], use.orientation};
            EXPECT_EQ(box.plan.rewrite.loops.at(beside[k]), expected);
        }
        std::vector<StoredLoop> expected = old;
        expected[0].insert(expected[0].begin() + static_cast<std::ptrdiff_t>(*arriving_at + 1),
                           StoredUse{EdgeKey::Spec{2}, pcurves[2], c.inserted});
        EXPECT_EQ(box.plan.rewrite.loops.at(*across), expected)
            << c.arriving_is_the_arriving_use << " " << c.reversed_when;
    }
}

TEST(RewriteFaces, InsertsAtEachPassThroughTheVertex) {
    BoxPlan box;
    const topo::EdgeId ab = box.edge({0, 0, 0}, {1, 0, 0}), bc = box.edge({1, 0, 0}, {1, 1, 0});
    const bool ab_forward = (*box.model.edge(ab))->start == box.vertex({0, 0, 0});
    const bool bc_forward = (*box.model.edge(bc))->start == box.vertex({1, 0, 0});
    const auto along = [](bool forward) { return forward ? kF : kR; };
    // a → b → c → b → a: the loop reaches b after ab and again after bc's way back.
    const topo::FaceId face = box.hand_made(
        {{ab, along(ab_forward)}, {bc, along(bc_forward)}, {bc, along(!bc_forward)}, {ab, along(!ab_forward)}});
    box.plan.edits[face].insertions.insert_or_assign(
        box.vertex({1, 0, 0}), Insertion{EdgeKey::Spec{0}, box.fresh_pcurve(), ab, false, false, {}});
    ASSERT_TRUE(box.run().has_value());

    const std::vector<std::pair<EdgeKey, Orientation>> expected{
        {EdgeKey::Kept{ab}, along(ab_forward)},  {EdgeKey::Spec{0}, kR}, {EdgeKey::Kept{bc}, along(bc_forward)},
        {EdgeKey::Kept{bc}, along(!bc_forward)}, {EdgeKey::Spec{0}, kF}, {EdgeKey::Kept{ab}, along(!ab_forward)}};
    ASSERT_EQ(box.plan.rewrite.loops.at(face).size(), 1u);
    EXPECT_EQ(BoxPlan::shape(box.plan.rewrite.loops.at(face)[0]), expected);
}

// A loop over the bottom square that passes (0,0,0) twice, going up its vertical edge and back
// between: b → a → a' → a → d → c → b, started at `first`.
struct Pinched {
    topo::EdgeId ab, ad, up, dc, cb;
    topo::VertexId a;
    topo::FaceId face;
    std::vector<std::pair<EdgeKey, Orientation>> uses;  // as carried, from the loop's start

    Pinched(BoxPlan& box, std::size_t first) {
        ab = box.edge({0, 0, 0}, {1, 0, 0});
        ad = box.edge({0, 0, 0}, {0, 1, 0});
        up = box.edge({0, 0, 0}, {0, 0, 1});
        dc = box.edge({0, 1, 0}, {1, 1, 0});
        cb = box.edge({1, 1, 0}, {1, 0, 0});
        a = box.vertex({0, 0, 0});
        const auto from = [&](topo::EdgeId e, Vec3 p) {
            return (*box.model.edge(e))->start == box.vertex(p) ? kF : kR;
        };
        std::vector<std::pair<topo::EdgeId, Orientation>> loop{{ab, from(ab, {1, 0, 0})}, {up, from(up, {0, 0, 0})},
                                                               {up, from(up, {0, 0, 1})}, {ad, from(ad, {0, 0, 0})},
                                                               {dc, from(dc, {0, 1, 0})}, {cb, from(cb, {1, 1, 0})}};
        std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(first), loop.end());
        face = box.hand_made(loop);
        for (const auto& [e, o] : loop) uses.emplace_back(EdgeKey::Kept{e}, o);
    }
    std::pair<EdgeKey, Orientation> use(topo::EdgeId e, std::size_t nth = 0) const {
        for (const auto& u : uses)
            if (u.first == EdgeKey(EdgeKey::Kept{e}) && nth-- == 0) return u;
        throw std::runtime_error("no such use");
    }
};

TEST(RewriteFaces, SplitsOffTheRunBetweenABridgesEdges) {
    // The bridge at a between ab and ad: the run from ad (leaving a) round to ab (arriving)
    // becomes a loop closed by the bridge's use; the trip up and back stays. Starting the loop
    // at ab puts the arriving use first (b < a), at ad the leaving one (a ≤ b).
    for (const std::size_t first : {0u, 3u, 4u}) {
        BoxPlan box;
        const Pinched p(box, first);
        box.plan.edits[p.face].insertions.insert_or_assign(
            p.a, Insertion{EdgeKey::Spec{0}, box.fresh_pcurve(), p.ab, false, true, {p.ab, p.ad}});
        ASSERT_TRUE(box.run().has_value());

        const auto& loops = box.plan.rewrite.loops.at(p.face);
        ASSERT_EQ(loops.size(), 2u) << first;
        const std::vector<std::pair<EdgeKey, Orientation>> rest{p.use(p.up, 0), p.use(p.up, 1)};
        const std::vector<std::pair<EdgeKey, Orientation>> run{
            p.use(p.ad), p.use(p.dc), p.use(p.cb), p.use(p.ab), {EdgeKey::Spec{0}, kR}};
        EXPECT_EQ(BoxPlan::shape(loops[0]), rest) << first;
        EXPECT_EQ(BoxPlan::shape(loops[1]), run) << first;
    }
}

TEST(RewriteFaces, LeavesALoopWhereTheBridgeDoesNotMeetBothItsEdges) {
    // ab arrives at a, but cb does not leave it: the loop stays whole; so do the box's faces.
    BoxPlan box;
    const Pinched p(box, 0);
    box.plan.edits[p.face].insertions.insert_or_assign(
        p.a, Insertion{EdgeKey::Spec{0}, box.fresh_pcurve(), p.ab, false, true, {p.ab, p.cb}});
    const topo::FaceId bottom = faces_of(box, p.ab)[0];
    box.plan.edits[bottom].insertions.insert_or_assign(
        p.a, Insertion{EdgeKey::Spec{0}, box.fresh_pcurve(), p.ab, false, true, {p.ab, p.dc}});
    ASSERT_TRUE(box.run().has_value());
    ASSERT_EQ(box.plan.rewrite.loops.at(p.face).size(), 1u);
    EXPECT_EQ(BoxPlan::shape(box.plan.rewrite.loops.at(p.face)[0]), p.uses);
    EXPECT_EQ(box.plan.rewrite.loops.at(bottom), box.stored(bottom));
}

TEST(RewriteFaces, RefusesASecondBridgeInOneLoopAndUnresolvedFaces) {
    struct Case {
        std::string name, message;
    };
    const Case cases[] = {
        {"second bridge", "kernel bug: one bridge per loop of a face was not found"},
        {"stale face", ""},
    };
    for (const Case& c : cases) {
        BoxPlan box;
        const Pinched p(box, 0);
        std::string message = c.message;
        if (c.name == "second bridge") {
            // Both bridges meet their edges in the loop: at a (ab, ad) and at c (dc, cb).
            const topo::VertexId at_c = box.vertex({1, 1, 0});
            box.plan.edits[p.face].insertions.insert_or_assign(
                p.a, Insertion{EdgeKey::Spec{0}, box.fresh_pcurve(), p.ab, false, true, {p.ab, p.ad}});
            box.plan.edits[p.face].insertions.insert_or_assign(
                at_c, Insertion{EdgeKey::Spec{1}, box.fresh_pcurve(), p.dc, false, true, {p.dc, p.cb}});
        } else {
            const topo::FaceId stale{p.face.index + 1, 0};
            box.view.faces.push_back(stale);
            message = stale.text() + " does not resolve in this model";
        }
        // A face written before the failure keeps its entry; the failing one gets none.
        const auto result = box.run({{p.ab, EdgeKey::Spec{5}}});
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), message) << c.name;
        EXPECT_EQ(box.plan.rewrite.loops.size(), c.name == "stale face" ? 3u : 2u) << c.name;
        EXPECT_EQ(box.plan.rewrite.loops.contains(p.face), c.name == "stale face") << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
