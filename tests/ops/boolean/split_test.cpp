// tests/ops/boolean/split_test.cpp
#include "ops/boolean/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "ops/boolean/boolean.h"
#include "ops/measure/mass_properties.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/plane_cut.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using platform::kInf;
using ops::testing::box_face;
using ops::testing::cutting_plane;
using ops::testing::ModelState;
using ops::testing::made_box;
using ops::testing::made_cylinder;
using ops::testing::ok;
using ops::testing::reason_of;
using platform::Vec3;
using topo::PlaneSide;

// Exercises the cutting of a solid body by a plane, from finished cuts down to the helpers behind
// them. The tests of whole cuts build a body in a fresh model, call split with a meter that counts
// work, and then look at the two new bodies, the provenance record or the error. Refusal tests
// snapshot the model first and compare it afterwards, and the meter count tells whether a refusal
// came before or after the boolean started. The remaining tests call record, empty_result and
// half_space directly, so that a failure there can be told apart from one in the whole operation.
constexpr const char* kNoCrossing = "the plane does not cross the body, so one side would be empty";

// Measures with a meter of its own, so the caller's step count is not affected by checking the
// result.
double volume(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(measure::mass_properties(model, body, meter)).volume;
}

// Builds the key under which the record files what the cut creates on one side. Cap faces and
// edges have no source entity in the body, so the tests look them up by this role instead of by an
// id.
topo::Role cap(PlaneSide side) { return topo::Role::split(topo::SplitPart{side}); }


TEST(Split, SidesHaveTheirVolumesPassTheCheckerAndTheBoxIsFreed) {
    struct Case {
        const char* name;
        // A builder rather than a body, because each case runs in its own model and a body is only
        // meaningful in the model that holds it.
        std::function<topo::Body(topo::Model&)> body;
        math::Frame plane;
        // The positive side is the one the plane's normal points into. For the 10-cube cut at z =
        // 4 with the normal up, that is the upper part, 10 · 10 · 6 = 600; turning the normal down
        // swaps the two numbers.
        double positive, negative;
        // Lumps are counted as shells below, which works because none of these bodies has an inner
        // void.
        std::size_t positive_lumps = 1, negative_lumps = 1;
        bool capped = true;  // whether the plane runs through material, so that each side has a cap
    };
    // The boxes are 2 apart in x, so the fused body has two separate lumps with volumes 1 and 2. A
    // plane at x = 4 halves the second one, leaving 1 on the positive side and 1 + 1 = 2 in two
    // lumps on the negative. A plane at x = 2 passes through the gap and cuts no face, hence no
    // caps.
    const auto two_boxes = [](topo::Model& m) {
        math::Meter meter;
        return ok(fuse(m, made_box(m, {0, 0, 0}, {1, 1, 1}).body, made_box(m, {3, 0, 0}, {5, 1, 1}).body, meter)).body;
    };
    // A chord 0.5 from the axis of a unit circle cuts off a segment of area π/3 − √3/4.
    const double segment = 4 * (kPi / 3 - std::sqrt(3.0) / 4);
    // The tilted plane leaves a prism below x + z = 7 whose section is a right triangle with legs
    // of 7, so its volume is 7 · 7 / 2 · 10 = 245 and the rest is 755. The cylinder has radius 1
    // and height 4, so cutting it at z = 1 gives 3π and π.
    const std::vector<Case> cases = {
        {"a box across z = 4", [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; },
         cutting_plane({0, 0, 4}, {0, 0, 1}), 600, 400},
        {"a box by a plane facing down", [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; },
         cutting_plane({0, 0, 4}, {0, 0, -1}), 400, 600},
        {"a box by a tilted plane x + z = 7",
         [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; }, cutting_plane({2, 5, 5}, {1, 0, 1}),
         755, 245},
        {"a box through its centre along (1, 1, 1)",
         [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; }, cutting_plane({5, 5, 5}, {1, 1, 1}),
         500, 500},
        {"a cylinder across its axis", [](topo::Model& m) { return made_cylinder(m, {0, 0, 0}, 1, 4).body; },
         cutting_plane({0, 0, 1}, {0, 0, 1}), 3 * kPi, kPi},
        {"a cylinder along its axis", [](topo::Model& m) { return made_cylinder(m, {0, 0, 0}, 1, 4).body; },
         cutting_plane({0, 0.5, 0}, {0, 1, 0}), segment, 4 * kPi - segment},
        {"a cylinder through its axis and seam", [](topo::Model& m) { return made_cylinder(m, {0, 0, 0}, 1, 4).body; },
         cutting_plane({0, 0, 0}, {0, 1, 0}), 2 * kPi, 2 * kPi},
        {"two lumps, one of them cut", two_boxes, cutting_plane({4, 0, 0}, {1, 0, 0}), 1, 2, 1, 2},
        {"two lumps, the plane between them", two_boxes, cutting_plane({2, 0, 0}, {1, 0, 0}), 2, 1, 1, 1, false},
        // Two tolerances inside the top face: a slab of 2e-7 comes off.
        {"a box just below its top face", [](topo::Model& m) { return made_box(m, {0, 0, 0}, {10, 10, 10}).body; },
         cutting_plane({0, 0, 10 - 2e-7}, {0, 0, 1}), 100 * 2e-7, 1000 - 100 * 2e-7},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        // Counted after the body is built, so that anything its builder leaves in the model
        // cancels out of the comparison below.
        const std::size_t bodies_before = topo::bodies(model).size();
        math::Meter meter;
        const auto made = split(model, body, c.plane, meter);
        ASSERT_TRUE(made) << c.name << ": " << made.error().message();
        // An empty report means the checker found nothing to complain about. Volume alone would
        // not show broken topology, so both sides go through the checker before they are measured.
        EXPECT_EQ(check::check(model, made->positive, check::Level::Fast).text(), "") << c.name;
        EXPECT_EQ(check::check(model, made->negative, check::Level::Fast).text(), "") << c.name;
        const double positive = volume(model, made->positive), negative = volume(model, made->negative);
        // The tolerance must stay well below the thinnest expected volume, the 2e-5 of the slab
        // under the top face; otherwise an empty side could pass for that case.
        EXPECT_NEAR(positive, c.positive, 1e-9) << c.name;
        EXPECT_NEAR(negative, c.negative, 1e-9) << c.name;
        // The body stays; the box is gone; the two sides are new.
        EXPECT_EQ(topo::bodies(model).size(), bodies_before + 2) << c.name;
        EXPECT_TRUE(model.body(body.id)) << c.name;
        EXPECT_EQ((*model.body(made->positive.id))->shells.size(), c.positive_lumps) << c.name;
        EXPECT_EQ((*model.body(made->negative.id))->shells.size(), c.negative_lumps) << c.name;
        // Compares two booleans, so the case without a cut through material also fails if a cap is
        // recorded where there should be none.
        EXPECT_EQ(!made->record.generated_from(cap(PlaneSide::Positive)).empty(), c.capped) << c.name;
        EXPECT_EQ(!made->record.generated_from(cap(PlaneSide::Negative)).empty(), c.capped) << c.name;
    }
}

TEST(Split, TheRecordNamesOnlyTheBodyAndTheCapRoles) {
    topo::Model model;
    const Made box = made_box(model, {0, 0, 0}, {10, 10, 10});
    // The ids of the body's own entities. An origin outside this set would be one leaked from the
    // cutting box, which the caller never sees.
    const EntitySet own = ok(entity_set(model, box.body));
    math::Meter meter;
    const Split made = ok(split(model, box.body, cutting_plane({0, 0, 4}, {0, 0, 1}), meter));
    const EntitySet positive = ok(entity_set(model, made.positive));
    const EntitySet negative = ok(entity_set(model, made.negative));
    for (const topo::Origin& origin : made.record.origins_recorded()) {
        // An origin is either an entity or a role. A null entity therefore means the role is
        // present and can be dereferenced in the other branch.
        if (const topo::Shape* entity = origin.entity())
            EXPECT_TRUE(own.contains(entity->id)) << origin.text();
        else
            EXPECT_EQ(origin.role()->kind(), topo::Role::Kind::Split) << origin.text();
    }
    // Every cap entity lies on its own side.
    for (const auto& [side, entities] : {std::pair{PlaneSide::Positive, &positive},
                                         std::pair{PlaneSide::Negative, &negative}})
        for (const topo::Shape& shape : made.record.generated_from(cap(side)))
            EXPECT_TRUE(entities->contains(shape.id)) << shape.text();

    // The top face lies wholly on the positive side and keeps its id there; the bottom face on
    // the negative side. A side face is cut, the positive piece listed first.
    const topo::Face top = box_face(box, topo::Coord::Z, topo::Side::Max);
    const topo::Face bottom = box_face(box, topo::Coord::Z, topo::Side::Min);
    EXPECT_TRUE(positive.contains(top.id));
    EXPECT_FALSE(negative.contains(top.id));
    EXPECT_TRUE(negative.contains(bottom.id));
    // The face at x = 0 spans z from 0 to 10, so the plane at z = 4 must divide it in two. The
    // size is asserted, not just expected, because the lines after it index both pieces.
    const auto pieces = made.record.modified_from(box_face(box, topo::Coord::X, topo::Side::Min));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(positive.contains(pieces[0].id));
    EXPECT_TRUE(negative.contains(pieces[1].id));
    // Every body entity has an image on one side at least.
    EXPECT_TRUE(made.record.deleted().empty()) << made.record.text();
}

// Feeds record hand-made provenance for the two sides, with no model behind it, so the ids here
// are only compared and never resolved. This reaches combinations that a real cut may not produce
// on demand, such as one piece reported by both sides.
TEST(Split, RecordRewritesScratchOriginsAsCapsAndKeepsTheBodysOwn) {
    const topo::FaceId body_face{1, 0}, box_face_id{7, 0};
    const topo::EdgeId box_edge{8, 0}, body_edge{2, 0};
    const topo::ShellId box_shell{3, 0};
    const topo::BodyId box_body{4, 0};
    // This set is how record tells the cutting box's entities from the body's. An origin found in
    // it is rewritten or dropped; one outside it is kept.
    const EntitySet scratch{box_face_id, box_edge, box_shell, box_body};
    auto face = [](std::uint32_t i) { return topo::Shape(topo::Face{topo::FaceId{i, 0}}); };
    auto edge = [](std::uint32_t i) { return topo::Shape(topo::Edge{topo::EdgeId{i, 0}}); };

    topo::Provenance positive, negative;
    positive.add_modified(topo::Face{body_face}, face(20));  // a body face cut: the positive piece
    positive.add_modified(topo::Face{box_face_id}, face(21));  // the cap piece of the box's plane face
    positive.add_generated(topo::Edge{box_edge}, edge(30));    // a box edge's image
    // The images of the box's shell and body are not cap geometry, so neither shell 9 nor body 10
    // appears in the expected result.
    positive.add_generated(topo::Shell{box_shell}, topo::Shape(topo::Shell{topo::ShellId{9, 0}}));
    positive.add_generated(topo::Body{box_body}, topo::Shape(topo::Body{topo::BodyId{10, 0}}));
    positive.add_deleted(topo::Edge{body_edge});
    // A deleted box edge says nothing about the body, so it must be left out of the merged
    // deletions even though both sides report it.
    positive.add_deleted(topo::Edge{box_edge});
    negative.add_modified(topo::Face{body_face}, face(22));
    negative.add_modified(topo::Face{body_face}, face(20));  // already listed by the positive side
    negative.add_modified(topo::Face{box_face_id}, face(23));
    negative.add_deleted(topo::Edge{body_edge});
    negative.add_deleted(topo::Edge{box_edge});
    // Something deleted on one side may live on in the other, so face 5 must not end up deleted.
    // Body edge 2, reported by both sides, must.
    negative.add_deleted(topo::Face{topo::FaceId{5, 0}});  // deleted on one side only

    // The positive side comes first, and the order shows in the result: the pieces of the cut body
    // face are expected as 20, then 22.
    const std::pair<topo::Provenance, PlaneSide> sides[] = {{positive, PlaneSide::Positive},
                                                             {negative, PlaneSide::Negative}};
    const topo::Provenance made = record(sides, scratch);
    // Both kinds of scratch origin fold into the cap role of their side: face 21, recorded as
    // modified from the box's face, and edge 30, recorded as generated from its edge.
    topo::Provenance::Map generated{{cap(PlaneSide::Positive), {edge(30), face(21)}},
                                    {cap(PlaneSide::Negative), {face(23)}}};
    // Face 20 is reported by both sides but expected once, so the merge has to drop repeats.
    topo::Provenance::Map modified{{topo::Origin(topo::Face{body_face}), {face(20), face(22)}}};
    EXPECT_EQ(made, topo::Provenance::from_parts(generated, modified, {topo::Shape(topo::Edge{body_edge})}))
        << made.text();
}

TEST(Split, PlanesThatDoNotCrossTheBodysBoxAreRefusedBeforeAnyWork) {
    struct Case {
        const char* name;
        math::Frame plane;
    };
    // The last plane is a near miss. With the box grown by 2e-7 on each axis, as in the half-space
    // test below, its top corner reaches a coordinate sum of 30 + 6e-7, still short of the plane's
    // 30 + 1e-6. The tilted plane clears the box too: at the corner (10, 10, 10) its equation
    // gives −10 + 2 + 1 = −7.
    const std::vector<Case> cases = {
        {"above the box", cutting_plane({0, 0, 12}, {0, 0, 1})},
        {"beside the box, tilted", cutting_plane({20, 0, 0}, {1, 0.2, 0.1})},
        {"past the top corner along the diagonal", cutting_plane({10 + 1e-6, 10, 10}, {1, 1, 1})},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = made_box(model, {0, 0, 0}, {10, 10, 10}).body;
        const ModelState before(model);
        math::Meter meter;
        const auto made = split(model, body, c.plane, meter);
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(reason_of(made.error()), kNoCrossing) << c.name;
        EXPECT_EQ(made.error().get_if<OpError::Degenerate>()->entities, (std::vector<topo::Shape>{body})) << c.name;
        // A count of zero shows that the refusal came from the box comparison, before any metered
        // work began.
        EXPECT_EQ(meter.count(), 0u) << c.name;
        EXPECT_TRUE(ModelState(model) == before) << c.name;
    }
}

TEST(Split, APlaneThatCrossesTheBoxButNotTheSolidIsTheSplitRefusalWithTheModelUnchanged) {
    struct Case {
        const char* name;
        bool box;
        math::Frame plane;
    };
    // The point (h, h) lies on the unit circle, since h² + h² = 1, so the plane through it with
    // normal (1, 1, 0) touches the wall along a line and leaves nothing beyond it.
    const double h = std::sqrt(0.5);
    // These planes pass the box comparison and are refused later. The last one lies 5e-8 inside
    // the top face, within the 1e-7 tolerance, while the cut 2e-7 inside that face in the volume
    // test succeeds; together they bracket the thinnest slab that can be taken off.
    const std::vector<Case> cases = {
        // 1.27 from the axis: inside the corner of the cylinder's box, clear of the cylinder.
        {"through the corner of the box", false, cutting_plane({0.9, 0.9, 0}, {1, 1, 0})},
        {"tangent to the wall", false, cutting_plane({h, h, 0}, {1, 1, 0})},
        // The face boxes are grown by their tolerances: a plane that touches a face, or lies
        // within its tolerance, crosses the box and leaves one side without thickness.
        {"touching the top face", true, cutting_plane({0, 0, 10}, {0, 0, 1})},
        {"touching the bottom face from below", true, cutting_plane({0, 0, 0}, {0, 0, -1})},
        {"through the top corner along the diagonal", true, cutting_plane({10, 10, 10}, {1, 1, 1})},
        {"within the tolerance of the top face", true, cutting_plane({0, 0, 10 - 5e-8}, {0, 0, 1})},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.box ? made_box(model, {0, 0, 0}, {10, 10, 10}).body
                                      : made_cylinder(model, {0, 0, 0}, 1, 2).body;
        const ModelState before(model);
        math::Meter meter;
        const auto made = split(model, body, c.plane, meter);
        ASSERT_FALSE(made) << c.name;
        // The boolean ran and found one side empty.
        EXPECT_GT(meter.count(), 0u) << c.name;
        // The same wording and the same entity as in the early refusal, so a caller cannot tell
        // from the error which stage refused, nor see the cutting box named in it.
        EXPECT_EQ(reason_of(made.error()), kNoCrossing) << c.name;
        EXPECT_EQ(made.error().get_if<OpError::Degenerate>()->entities, (std::vector<topo::Shape>{body})) << c.name;
        EXPECT_TRUE(ModelState(model) == before) << c.name;
    }
}

TEST(Split, OnlyAnEmptyOrFlatResultBecomesTheSplitRefusal) {
    struct Case {
        const char* name;
        OpError error;
        bool empty;
    };
    // Just the first two errors mean that one side has nothing in it. The others must keep their
    // own meaning, since reporting a meter stop or an internal fault as a plane that misses the
    // body would mislead the caller.
    const std::vector<Case> cases = {
        {"no material", Reason(BooleanReason::NoMaterial), true},
        {"no thickness", InputReason{InputReason::NoThickness{}}, true},
        {"a touch along a curve", Reason(BooleanReason::TouchAlongCurve), false},
        {"not a solid", InputReason{InputReason::NotSolid{}}, false},
        {"an internal fault", OpError::not_found("two results for two selections"), false},
        {"a meter stop", math::Interrupted{3, math::StopCause::Budget}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(empty_result(c.error), c.empty) << c.name;
}

TEST(Split, AStaleBodyIsUnresolved) {
    topo::Model model;
    const topo::Body body = made_box(model, {0, 0, 0}, {1, 1, 1}).body;
    // After this the id no longer resolves. The plane would have cut the box in half, so the
    // refusal can only be about the body.
    ASSERT_TRUE(model.discard_unshared(body));
    math::Meter meter;
    const auto made = split(model, body, cutting_plane({0, 0, 0.5}, {0, 0, 1}), meter);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), topo::NotFound{body.id}.message());
}

TEST(Split, ABodyThatIsNotASolidIsRefusedBeforeAnyWork) {
    topo::Model model;
    const topo::Body sheet = ops::testing::square_sheet(model, 0.5);
    const ModelState before(model);
    math::Meter meter;
    const auto made = split(model, sheet, cutting_plane({0.5, 0, 0}, {1, 0, 0}), meter);
    ASSERT_FALSE(made);
    EXPECT_EQ(reason_of(made.error()), "the body is not a solid");
    // Besides the text, the error has to carry the offending sheet, so that a caller can point to
    // it.
    const auto* degenerate = made.error().get_if<OpError::Degenerate>();
    ASSERT_NE(degenerate, nullptr) << made.error().message();
    EXPECT_EQ(degenerate->entities, (std::vector<topo::Shape>{sheet}));
    EXPECT_EQ(meter.count(), 0u);
    EXPECT_TRUE(ModelState(model) == before);
}

TEST(Split, ACallInsideAnOpenTransactionThrowsBeforeAnyWork) {
    topo::Model model;
    const topo::Body body = made_box(model, {0, 0, 0}, {10, 10, 10}).body;
    const ModelState before(model);
    math::Meter meter;
    bool threw = false;
    const auto done = model.transaction([&](topo::Model& m) -> std::expected<void, OpError> {
        // The exception is caught inside the callback, so the transaction itself ends normally and
        // the check after it sees what split left behind, not the effect of a rollback caused by
        // the throw.
        try {
            (void)split(m, body, cutting_plane({0, 0, 4}, {0, 0, 1}), meter);
        } catch (const InternalFault&) {
            threw = true;
        }
        // Reports success, which is why done must hold below; the unchanged model then shows that
        // split had altered nothing before it threw.
        return {};
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(threw);
    EXPECT_EQ(meter.count(), 0u);
    EXPECT_TRUE(ModelState(model) == before);
}

TEST(Split, AMeterStopAnywhereLeavesTheModelAsItWas) {
    topo::Model model;
    const topo::Body body = made_cylinder(model, {0, 0, 0}, 1, 4).body;
    const math::Frame cut = cutting_plane({0, 0, 1}, {0.2, 0, 1});
    // Measures the full cost of the cut on a clone, leaving the model untouched for the attempts
    // that follow.
    const std::uint64_t steps = [&] {
        topo::Model scratch = model.clone();
        math::Meter count;
        ok(split(scratch, body, cut, count));
        return count.count();
    }();
    // With at least 9 steps the budgets below are all different: 9 gives 0, 1, 2, 4, 6 and 8.
    ASSERT_GT(steps, 8u);
    const ModelState before(model);
    // The budgets spread the stop over the whole operation, from before the first step to just
    // before the last. Each attempt reuses the same model, so one that left something behind would
    // also disturb the next.
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1}, steps / 4, steps / 2, 3 * steps / 4,
                                       steps - 1}) {
        math::Meter meter(budget);
        const auto made = split(model, body, cut, meter);
        ASSERT_FALSE(made) << budget;
        EXPECT_TRUE(made.error().get_if<OpError::Interrupted>()) << budget << ": " << made.error().message();
        EXPECT_TRUE(ModelState(model) == before) << budget;
    }
    // A budget equal to the measured cost is enough, which together with the failure at steps − 1
    // fixes the limit exactly. It also shows that the stopped attempts left the body fit to be
    // cut.
    math::Meter enough(steps);
    EXPECT_TRUE(split(model, body, cut, enough));
}

TEST(Split, TheHalfSpaceReachesPastTheBodyOnEverySideButThePlanes) {
    topo::Model model;
    const topo::Body body = made_box(model, {0, 0, 0}, {10, 10, 10}).body;
    const math::Frame plane = cutting_plane({0, 0, 4}, {0, 0, 1});
    // The block that the body is cut with, given by its low and high corners in the plane's
    // coordinates.
    const std::optional<HalfSpace> half = ok(half_space(model, body, plane));
    ASSERT_TRUE(half);
    // The box of the faces in the plane's coordinates: x and y as the plane frame puts them, z
    // from −4 to 6; d is its diagonal. The face boxes are grown by their tolerances (1e-7 each,
    // the face's and its edges'), so the box is 4e-7 wider on each axis.
    const double side = 10 + 4e-7, d = std::sqrt(3 * side * side);
    // Compared exactly, because this face of the block is the cut itself; any margin here would
    // shift the cap away from the plane.
    EXPECT_EQ(half->low.z, 0.0);
    EXPECT_NEAR(half->high.z, 6 + 2e-7 + d, 1e-9);
    EXPECT_NEAR(half->high.x - half->low.x, side + 3 * d, 1e-9);
    EXPECT_NEAR(half->high.y - half->low.y, side + 3 * d, 1e-9);
    // The margin is d on the low x and y sides and 2d on the high ones.
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    // The grown box in model coordinates: 1e-7 for the face and 1e-7 for its edges, on both ends
    // of each axis.
    const double a = -2e-7, b = 10 + 2e-7;
    // The three bits of corner pick the low or high end of x, y and z; corner 5, binary 101, is
    // (b, a, b). Taking all eight through the plane's frame gives the right bounds whichever way
    // its x and y axes point.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p = plane.to_local({corner & 1 ? b : a, corner & 2 ? b : a, corner & 4 ? b : a});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The widths checked above would also fit a block shifted sideways, so each end is checked
    // separately here.
    EXPECT_NEAR(half->low.x, lo.x - d, 1e-9);
    EXPECT_NEAR(half->low.y, lo.y - d, 1e-9);
    EXPECT_NEAR(half->high.x, hi.x + 2 * d, 1e-9);
    EXPECT_NEAR(half->high.y, hi.y + 2 * d, 1e-9);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
