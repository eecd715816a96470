// tests/ops/boolean/pieces/split_faces_test.cpp: the pass splitting many faces, with its budget and poll.
#include "ops/boolean/pieces/split_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/discretise.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/construct/primitive_box.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "support/ops/expect_ok.h"
#include "support/ops/face_sketch.h"
#include "support/ops/split_face_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::kForward;
using ops::testing::kReversed;
using ops::testing::ok;
using ops::testing::Rectangle;
using ops::testing::SquareWithHole;
using ops::testing::strictly_inside;
using platform::Vec2;

// The result stage's edges over the rectangle's model, with two faces: the rectangle and a copy
// of it.
struct TwoFaces {
    Rectangle r;
    topo::FaceId copy;
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;
    std::set<topo::EdgeId> touched;
    std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;

    TwoFaces() : copy(r.sketch.face({{{r.e0, kForward}, {r.e1, kForward}, {r.e2, kReversed}, {r.e3, kReversed}}})) {
        sub_edges = r.sketch.sub_edges;
    }
    // What face splitting reads of these edges, at the model's precision, without the paving's
    // domains.
    SplitInput input() const {
        return {r.sketch.model, r.sketch.model.precision(), ResultEdges{sub_edges, touched, aliases}, nullptr};
    }
};

TEST(SplitFaces, SplitsEachFaceWithItsOwnEdgesOnFace) {
    TwoFaces t;
    t.r.sketch.split(t.r.e0, 1.0, VRef::paving(0));
    t.r.sketch.split(t.r.e2, 1.0, VRef::paving(1));
    t.sub_edges = t.r.sketch.sub_edges;
    const std::map<topo::FaceId, std::vector<EdgeOnFace>> on_faces = {
        {t.copy, {t.r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1})}}};
    // The orientation of a handle plays no part; a face absent from the map has nothing on it.
    const topo::Face faces[] = {{t.r.face, topo::Orientation::Reversed}, {t.copy, topo::Orientation::Forward}};
    math::Meter meter;
    const std::vector<SplitFace> split = ok(split_faces(t.input(), faces, on_faces, meter));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_TRUE(split[0].intact);
    EXPECT_EQ(split[0].pieces.size(), 1u);
    EXPECT_FALSE(split[1].intact);
    EXPECT_EQ(split[1].pieces.size(), 2u);
    EXPECT_EQ(meter.count(), 2u);
}

TEST(SplitFaces, EachFaceCostsOneStepOfTheBudget) {
    struct Case {
        const char* name;
        std::uint64_t budget, used;
        bool done;
    };
    const Case cases[] = {
        {"N − 1 of N used: the first face is split, the second stops", 5, 4, false},
        {"N − 2 of N used: both faces are split", 5, 3, true},
        {"all N used: the first face stops", 5, 5, false},
    };
    for (const Case& c : cases) {
        TwoFaces t;
        math::Meter meter(c.budget);
        for (std::uint64_t i = 0; i < c.used; ++i) ASSERT_TRUE(meter.tick());
        const topo::Face faces[] = {{t.r.face, topo::Orientation::Forward}, {t.copy, topo::Orientation::Forward}};
        const auto split = split_faces(t.input(), faces, {}, meter);
        EXPECT_EQ(meter.count(), c.budget) << c.name;
        if (c.done) {
            ASSERT_TRUE(split) << c.name;
            EXPECT_EQ(split->size(), 2u);
            continue;
        }
        ASSERT_FALSE(split) << c.name;
        const auto* stop = split.error().get_if<OpError::Interrupted>();
        ASSERT_NE(stop, nullptr) << c.name;
        EXPECT_EQ(stop->record, (math::Interrupted{c.budget, math::StopCause::Budget})) << c.name;
    }
}

TEST(SplitFaces, AFaceWithinTheBudgetIsSplitBeforeTheStop) {
    // The first face cannot be split: its failure shows it was reached; with the whole budget
    // used it is never reached, and the pass stops by budget.
    struct Case {
        const char* name;
        std::uint64_t used;
        bool reached;
    };
    const Case cases[] = {{"N − 1 of N used", 4, true}, {"all N used", 5, false}};
    for (const Case& c : cases) {
        TwoFaces t;
        t.sub_edges.erase(t.r.e1.edge);
        math::Meter meter(5);
        for (std::uint64_t i = 0; i < c.used; ++i) ASSERT_TRUE(meter.tick());
        const topo::Face faces[] = {{t.r.face, topo::Orientation::Forward}, {t.copy, topo::Orientation::Forward}};
        const auto split = split_faces(t.input(), faces, {}, meter);
        ASSERT_FALSE(split) << c.name;
        EXPECT_EQ(meter.count(), 5u) << c.name;
        const auto* stop = split.error().get_if<OpError::Interrupted>();
        if (c.reached) {
            EXPECT_EQ(stop, nullptr) << c.name;
            EXPECT_EQ(split.error().message(), "kernel bug: an edge's sub-edges was not found") << c.name;
        } else {
            ASSERT_NE(stop, nullptr) << c.name << ": " << split.error().message();
            EXPECT_EQ(stop->record, (math::Interrupted{5, math::StopCause::Budget})) << c.name;
        }
    }
}

TEST(SplitFaces, OnlyTheFacesFlaggedUnseenAreSplitWithoutPoints) {
    TwoFaces t;
    const topo::Face faces[] = {{t.r.face, topo::Orientation::Forward}, {t.copy, topo::Orientation::Forward}};
    const std::uint8_t unseen[] = {0, 1};
    math::Meter meter;
    const std::vector<SplitFace> split = ok(split_faces(t.input(), faces, {}, meter, unseen));
    ASSERT_EQ(split.size(), 2u);
    ASSERT_EQ(split[0].pieces.size(), 1u);
    ASSERT_EQ(split[1].pieces.size(), 1u);
    EXPECT_TRUE(strictly_inside(split[0].pieces[0].uv, {0, 0}, {2, 1}));
    EXPECT_EQ(split[1].pieces[0].uv, Vec2{});
    EXPECT_EQ(split[1].pieces[0].loops, split[0].pieces[0].loops);
    EXPECT_EQ(meter.count(), 2u);
    // Flags for only some of the faces are a caller's fault.
    const std::uint8_t short_list[] = {1};
    EXPECT_THROW((void)split_faces(t.input(), faces, {}, meter, short_list), InternalFault);
}

TEST(SplitFaces, AFailingFaceEndsThePass) {
    TwoFaces t;
    t.sub_edges.erase(t.r.e1.edge);
    const topo::Face faces[] = {{t.r.face, topo::Orientation::Forward}, {t.copy, topo::Orientation::Forward}};
    math::Meter meter;
    const auto split = split_faces(t.input(), faces, {}, meter);
    ASSERT_FALSE(split);
    EXPECT_EQ(split.error().message(), "kernel bug: an edge's sub-edges was not found");
    EXPECT_EQ(meter.count(), 1u);
}

TEST(SplitFaces, AFaceIsSplitAskingThePollBetweenItsCyclesHolesAndRegions) {
    // The pass's tick asks the poll once for the face; the splitting asks it again, uncharged,
    // before each of its two cycles, its hole and its region. A poll that stops from its k-th
    // answer on stops the face after its tick, with the tick's one step charged.
    const SquareWithHole s;
    const SplitInput input{s.sketch.model, s.sketch.model.precision(), s.sketch.edges(), nullptr};
    const topo::Face faces[] = {{s.face, topo::Orientation::Forward}};
    std::uint64_t asked = 0, stop_from = 0;
    auto poll = [&] { return ++asked == stop_from || (stop_from != 0 && asked > stop_from); };
    math::Meter counting(std::nullopt, math::Poll(poll));
    ASSERT_TRUE(split_faces(input, faces, {}, counting));
    const std::uint64_t all = asked;
    EXPECT_GE(all, 5u);
    EXPECT_EQ(counting.count(), 1u);
    for (std::uint64_t k = 2; k <= all; ++k) {
        asked = 0;
        stop_from = k;
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto split = split_faces(input, faces, {}, meter);
        ASSERT_FALSE(split) << "stopped at poll " << k;
        const auto* stop = split.error().get_if<OpError::Interrupted>();
        ASSERT_NE(stop, nullptr) << "stopped at poll " << k << ": " << split.error().message();
        EXPECT_EQ(stop->record, (math::Interrupted{1, math::StopCause::Poll})) << "stopped at poll " << k;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
