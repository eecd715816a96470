// Whether two faces meet away from what they share, with the candidate pairs that spare the
// pairwise searches the pairs whose boxes are apart.
#include "check/classify/faces_meet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "check/classify/body_faces.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "support/check/checked.h"
#include "support/check/rectangle_sheets.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::add_rectangle;
using testing::NativeModel;
using testing::with_floor;

TEST(FacesMeet, BoxFacesMeetOnlyAlongTheirEdges) {
    topo::Model m;
    math::Meter meter;
    const topo::Body box = ops::primitive_box(m, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    BodyFaces c = BodyFaces::make(m, box).value();
    c.discretise_faces();
    const FaceBoxes boxes = c.face_boxes();
    const std::vector<topo::FaceId>& faces = c.closure().faces;
    ASSERT_EQ(faces.size(), 6u);
    // Opposite faces have boxes apart: 15 pairs less 3.
    const std::vector<math::BoxPair> candidates = meeting_candidates(faces, boxes);
    EXPECT_EQ(candidates.size(), 12u);
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            EXPECT_EQ(c.faces_meet(faces[i], faces[j], boxes), Meeting::decided(false)) << i << " " << j;
            const bool adjacent = !c.shared_edges(faces[i], faces[j]).empty();
            EXPECT_EQ(adjacent, std::ranges::find(candidates, math::BoxPair{i, j}) != candidates.end()) << i << " " << j;
            EXPECT_EQ(c.shared_edges(faces[i], faces[j]).size(), adjacent ? 1u : 0u);
            EXPECT_EQ(c.shared_vertices(faces[i], faces[j]).size(), adjacent ? 2u : 0u);
        }
    EXPECT_EQ(c.faces_meet(faces[0], faces[1], {}), Meeting::decided(false));
}

// Without one face's box the region is the other face's box; without both there is no meeting.
TEST(FacesMeet, TheRegionIsTheOneBoxThereIs) {
    const NativeModel crossing =
        with_floor([](NativeModel& m) { add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2); });
    const topo::Model m = crossing.load().value();
    BodyFaces c = BodyFaces::make(m, testing::kBody0).value();
    c.discretise_faces();
    const FaceBoxes boxes = c.face_boxes();
    ASSERT_EQ(c.closure().faces.size(), 2u);
    const topo::FaceId floor = c.closure().faces[0], wall = c.closure().faces[1];
    EXPECT_EQ(c.faces_meet(floor, wall, boxes), Meeting::decided(true));
    for (const topo::FaceId unboxed : {floor, wall}) {
        FaceBoxes one = boxes;
        one[unboxed] = std::nullopt;
        EXPECT_EQ(c.faces_meet(floor, wall, one), Meeting::decided(true)) << unboxed.index;
        EXPECT_EQ(c.faces_meet(wall, floor, one), Meeting::decided(true)) << unboxed.index;
        one.erase(unboxed);
        EXPECT_EQ(c.faces_meet(floor, wall, one), Meeting::decided(true)) << unboxed.index;
    }
    const FaceBoxes none = {{floor, std::nullopt}, {wall, std::nullopt}};
    EXPECT_EQ(c.faces_meet(floor, wall, none), Meeting::decided(false));
}

// A projection distance that is not a number can neither prove a meeting nor be passed over
// when everything else holds.
TEST(FacesMeet, WitnessVerdictOfOnePoint) {
    using W = WitnessVerdict;
    constexpr double kNaN = NAN;
    struct Case {
        const char* name;
        double distance_a, distance_b;
        bool inside_a, inside_b;
        WitnessVerdict verdict;
    };
    const Case cases[] = {
        {"on both surfaces, inside both", 0.0, 1e-3, true, true, W::Witness},
        {"off face b's surface", 0.0, 0.5, true, true, W::Nothing},
        {"outside face a", 0.0, 0.0, false, true, W::Nothing},
        {"outside face b", 0.0, 0.0, true, false, W::Nothing},
        {"a NaN distance, inside both", kNaN, 0.0, true, true, W::Undecided},
        {"both NaN, inside both", kNaN, kNaN, true, true, W::Undecided},
        {"a NaN distance, outside face a", kNaN, 0.0, false, true, W::Nothing},
        {"a NaN distance, outside face b", 0.0, kNaN, true, false, W::Nothing},
        {"a NaN distance and the other off its surface", kNaN, 0.5, true, true, W::Nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(witness_verdict(c.distance_a, c.distance_b, 1e-3, c.inside_a, c.inside_b), c.verdict) << c.name;
    }
}

TEST(FacesMeet, CandidatesKeepPairsWithOneFaceUnboxed) {
    const topo::FaceId f0{0, 0}, f1{1, 0}, f2{2, 0}, f3{3, 0};
    const math::Aabb near{{0, 0, 0}, {1, 1, 1}}, far{{5, 5, 5}, {6, 6, 6}};
    const FaceBoxes boxes = {{f0, near}, {f1, std::nullopt}, {f2, far}, {f3, near}};
    const std::vector<topo::FaceId> faces = {f0, f1, f2, f3}, others = {f1, f2};
    // f1 has no box: it pairs with every boxed face; f0 and f3 meet; f2 is apart from both.
    EXPECT_EQ(meeting_candidates(faces, boxes), (std::vector<math::BoxPair>{{0, 1}, {0, 3}, {1, 2}, {1, 3}}));
    // Across two lists; two faces without a box never pair.
    EXPECT_EQ(meeting_candidates(others, faces, boxes),
              (std::vector<math::BoxPair>{{0, 0}, {0, 2}, {0, 3}, {1, 1}, {1, 2}}));
    EXPECT_TRUE(meeting_candidates(faces, FaceBoxes{}).empty());
}

// The search across shells gives, shell pair by shell pair, what the search of each pair does:
// boxes that meet within a pair and across several, touching boxes, faces without a box.
TEST(FacesMeet, CandidatesAcrossShellsAreThoseOfEachPairOfShellsInOrder) {
    const auto face = [](std::uint32_t k) { return topo::FaceId{k, 0}; };
    const math::Aabb unit{{0, 0, 0}, {1, 1, 1}}, touching{{1, 0, 0}, {2, 1, 1}}, far{{5, 5, 5}, {6, 6, 6}};
    const FaceBoxes boxes = {{face(0), unit},     {face(1), far},          {face(2), touching}, {face(3), std::nullopt},
                             {face(4), unit},     {face(5), std::nullopt}, {face(6), far},      {face(7), touching},
                             {face(8), unit}};
    const std::vector<std::vector<topo::FaceId>> shells = {
        {face(0), face(1)}, {face(2), face(3), face(4)}, {face(5), face(6)}, {}, {face(7), face(8)}};
    std::vector<ShellFacePair> expected;
    for (std::size_t a = 0; a < shells.size(); ++a)
        for (std::size_t b = a + 1; b < shells.size(); ++b)
            for (const auto& [p, q] : meeting_candidates(shells[a], shells[b], boxes)) expected.push_back({a, b, p, q});
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(meeting_candidates_across(shells, boxes), expected);
    EXPECT_TRUE(meeting_candidates_across(shells, FaceBoxes{}).empty());
}

}  // namespace
}  // namespace norve::check
