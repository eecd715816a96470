// tests/ops/boolean/result/driver_test.cpp
#include "ops/boolean/result/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/build.h"
#include "ops/measure/mass_properties.h"
#include "platform/serial/binary.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/query_fixture.h"
#include "topo/serial/model_serial.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using ops::testing::made_box;
using ops::testing::made_cylinder;
using ops::testing::ok;
using platform::Vec3;

// Measures with a meter of its own, so the steps spent here are not charged to the boolean under
// test.
double volume(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(measure::mass_properties(model, body, meter)).volume;
}

// The lookup is dereferenced unchecked, so the body must still be in the model.
std::size_t shell_count(const topo::Model& model, topo::Body body) { return (*model.body(body.id))->shells.size(); }

using Operation = std::function<std::expected<Made, OpError>(topo::Model&, math::Meter&)>;

// Each case makes its operands in an empty model and runs one operation. The result must pass the
// fast checker, match a volume worked out by hand, and have the expected number of shells. The
// shell count catches what volume alone cannot, such as a body whose parts were wrongly joined.
TEST(BooleanResult, BodiesPassTheFastCheckerWithTheirClosedFormVolumes) {
    struct Case {
        const char* name;
        Operation run;
        double volume;
        std::size_t shells;
    };
    const std::vector<Case> cases = {
        {"fuse of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             // Each box holds 8 and they share the unit cube from (1,1,1) to (2,2,2), so the fuse
             // holds 8 + 8 - 1 = 15. C++ leaves open which of the two made_box arguments runs
             // first, so no expectation here may depend on the ids the operands get.
             return fuse(m, made_box(m, {0, 0, 0}, {2, 2, 2}).body, made_box(m, {1, 1, 1}, {3, 3, 3}).body, meter);
         },
         15.0, 1},
        {"common of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             return common(m, made_box(m, {0, 0, 0}, {2, 2, 2}).body, made_box(m, {1, 1, 1}, {3, 3, 3}).body, meter);
         },
         1.0, 1},
        {"cut of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             // The target loses only the shared unit cube: 8 - 1 = 7.
             return cut(m, made_box(m, {0, 0, 0}, {2, 2, 2}).body, made_box(m, {1, 1, 1}, {3, 3, 3}).body, meter);
         },
         7.0, 1},
        {"cylinder cut through a box",
         [](topo::Model& m, math::Meter& meter) {
             // The tool runs from z = -1 to z = 3 and so sticks out of both sides of the box,
             // which avoids coincident caps. It removes a disc of radius 1 over the box's height
             // of 2, that is 2 * pi out of 4 * 4 * 2 = 32.
             return cut(m, made_box(m, {0, 0, 0}, {4, 4, 2}).body, made_cylinder(m, {2, 2, -1}, 1, 4).body, meter);
         },
         32.0 - 2 * kPi, 1},
        // Each cap of the target is a disc with a hole: the hole lies in a region bounded by a circle.
        {"cylinder cut through a cylinder's caps",
         [](topo::Model& m, math::Meter& meter) {
             // The tool's axis lies about 0.76 from the target's, and 0.76 + 0.5 is below the
             // target's radius of 2, so the hole stays clear of the rim. The height of 2 times pi
             // times (4 - 0.25) is what remains.
             return cut(m, made_cylinder(m, {0, 0, 0}, 2, 2).body, made_cylinder(m, {0.7, 0.3, -1}, 0.5, 4).body,
                        meter);
         },
         2 * kPi * (4.0 - 0.25), 1},
        {"box inside a box leaves a cavity",
         [](topo::Model& m, math::Meter& meter) {
             // 64 - 1 = 63. The inner box touches no face of the outer one, so its boundary
             // becomes a second shell.
             return cut(m, made_box(m, {0, 0, 0}, {4, 4, 4}).body, made_box(m, {1, 1, 1}, {2, 2, 2}).body, meter);
         },
         63.0, 2},
        {"fuse of disjoint boxes",
         [](topo::Model& m, math::Meter& meter) {
             // The volumes simply add, 1 + 2 = 3, and the result is one body with a shell for each
             // separate lump.
             return fuse(m, made_box(m, {0, 0, 0}, {1, 1, 1}).body, made_box(m, {3, 0, 0}, {5, 1, 1}).body, meter);
         },
         3.0, 2},
    };
    for (const Case& c : cases) {
        topo::Model model;
        math::Meter meter;
        const auto made = c.run(model, meter);
        // Fatal, because the lines below read the body out of the result; a failing case therefore
        // also ends the cases after it.
        ASSERT_TRUE(made) << c.name << ": " << made.error().message();
        EXPECT_EQ(check::check(model, made->body, check::Level::Fast).text(), "") << c.name;
        // The tolerance is relative to the expected volume: for 63 it allows an error of 6.3e-8.
        EXPECT_NEAR(volume(model, made->body), c.volume, 1e-9 * c.volume) << c.name;
        EXPECT_EQ(shell_count(model, made->body), c.shells) << c.name;
    }
}

// The order of shells is checked through face ids: the first shell must hold the very faces of the
// target.
TEST(BooleanResult, ACavityCutListsTheOuterShellFirst) {
    topo::Model model;
    const topo::Body outer = made_box(model, {0, 0, 0}, {4, 4, 4}).body;
    const topo::Body inner = made_box(model, {1, 1, 1}, {2, 2, 2}).body;
    math::Meter meter;
    const Made made = ok(cut(model, outer, inner, meter));
    const auto& shells = (*model.body(made.body.id))->shells;
    ASSERT_EQ(shells.size(), 2u);
    const auto& first = (*model.shell(shells[0].id))->faces;
    // The outer shell keeps the target's faces as they were.
    const auto target = topo::faces(model, outer).value();
    // Equal counts together with the search below make the two sets of faces match. The count
    // alone proves little, since the shell of the cavity has six faces too. Only ids are compared,
    // so orientation plays no part.
    ASSERT_EQ(first.size(), target.size());
    for (const topo::Face& f : first)
        EXPECT_NE(std::find_if(target.begin(), target.end(), [&](const topo::Face& t) { return t.id == f.id; }),
                  target.end());
}

// The inner box is the whole common, so none of it is left over, while the outer box has material
// outside the other. Both the witnessed boolean and the probe must report this.
TEST(BooleanResult, ACommonOfABodyInsideAnotherWitnessesOnlyTheOuterOne) {
    topo::Model model;
    const topo::Body inner = made_box(model, {1, 1, 1}, {2, 2, 2}).body;
    const topo::Body outer = made_box(model, {0, 0, 0}, {4, 4, 4}).body;
    // The inner box comes first, and the flags checked below follow this order.
    const topo::Body bodies[] = {inner, outer};
    math::Meter meter;
    const Interferences paving = ok(pave::build(model, bodies, meter));
    const Selection common[] = {Selection::Common};
    const auto made = boolean_each_witnessed(model, paving, common, meter);
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_EQ(made->size(), 1u);
    // One flag per operand: false for the inner box, which has nothing outside the outer one, and
    // true for the outer box.
    EXPECT_EQ(made->back().outside, (std::vector<bool>{false, true}));
    EXPECT_NEAR(volume(model, made->back().body), 1.0, 1e-12);

    // Asks the same question of the probe, which reports containment instead: a lies in b, but b
    // does not lie in a.
    const Probe probe = ok(common_probe(model, inner, outer, meter));
    const auto* body = std::get_if<ProbeBody>(&probe.outcome);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->a_in_b);
    EXPECT_FALSE(body->b_in_a);
}

// An empty common is not a failure of the probe call itself. The call succeeds and carries the
// refusal inside its outcome.
TEST(BooleanResult, AProbeOfDisjointBodiesReturnsTheDegenerateOutcomeAndAddsNoBody) {
    topo::Model model;
    const topo::Body a = made_box(model, {0, 0, 0}, {1, 1, 1}).body;
    const topo::Body b = made_box(model, {3, 0, 0}, {4, 1, 1}).body;
    // Taken once both operands exist, so the comparison at the end sees only what the probe left
    // behind.
    const topo::Lengths before = model.lengths();
    math::Meter meter;
    const Probe probe = ok(common_probe(model, a, b, meter));
    const auto* refused = std::get_if<OpError>(&probe.outcome);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(ops::testing::reason_of(*refused), "the result has no material");
    // The refusal names both operands, in the order they were passed.
    EXPECT_EQ(refused->get_if<OpError::Degenerate>()->entities, (std::vector<topo::Shape>{a, b}));
    EXPECT_EQ(probe.interferences.operands, (std::vector<topo::Body>{a, b}));
    EXPECT_EQ(model.lengths(), before);
}

TEST(BooleanResult, TwoSelectionsAddTheirOwnSectionGeometryAndAFailureInTheSecondRemovesTheFirst) {
    topo::Model model;
    const topo::Body a = made_box(model, {0, 0, 0}, {2, 2, 2}).body;
    const topo::Body b = made_box(model, {1, 1, 1}, {3, 3, 3}).body;
    const topo::Body bodies[] = {a, b};
    math::Meter meter;
    const Interferences paving = ok(pave::build(model, bodies, meter));
    // Results come back in this order: the common at index 0, the cut at index 1.
    const Selection two[] = {Selection::Common, Selection::Cut};
    const auto made = boolean_each(model, paving, two, meter);
    ASSERT_TRUE(made) << made.error().message();
    ASSERT_EQ(made->size(), 2u);
    // Curves of the results that are no operand's: the section geometry each selection added.
    auto added = [&](topo::Body body) {
        // The closure is a copy, so erasing the operands' curves from it leaves the model alone.
        topo::Closure c = topo::closure(model, body).value();
        for (const topo::Body operand : bodies) {
            const topo::Closure o = topo::closure(model, operand).value();
            std::erase_if(c.curves, [&](topo::CurveId id) { return std::ranges::count(o.curves, id) > 0; });
            std::erase_if(c.curve2s, [&](topo::Curve2Id id) { return std::ranges::count(o.curve2s, id) > 0; });
        }
        return c;
    };
    const topo::Closure first = added((*made)[0].body), second = added((*made)[1].body);
    ASSERT_FALSE(first.curves.empty());
    ASSERT_FALSE(second.curves.empty());
    // Both results are bounded along the same section between the boxes, yet they must not share
    // curve ids: each selection adds its own geometry.
    for (topo::CurveId c : first.curves) EXPECT_EQ(std::ranges::count(second.curves, c), 0) << c.text();
    for (topo::Curve2Id c : first.curve2s) EXPECT_EQ(std::ranges::count(second.curve2s, c), 0) << c.text();

    // The second selection runs out of steps: the meter has room for the first one only.
    const topo::Lengths before = model.lengths();
    // Counts the steps of the first selection on a clone, so that the model stays as it was and
    // the ids held by the paving still apply.
    const std::uint64_t one = [&] {
        math::Meter count;
        const Selection single[] = {Selection::Common};
        topo::Model scratch = model.clone();
        ok(boolean_each(scratch, paving, single, count));
        return count.count();
    }();
    // One step more than the first selection needs, so the interruption falls in the second.
    math::Meter short_meter(one + 1);
    const auto failed = boolean_each(model, paving, two, short_meter);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().get_if<OpError::Interrupted>()) << failed.error().message();
    // By now the first selection had been built, so equal lengths show that it was taken out again
    // along with the unfinished second. The results of the earlier successful call are part of
    // both counts.
    EXPECT_EQ(model.lengths(), before);
}

// The paving's face domains handed over: the first selection's classifiers take those they
// use, and every selection builds what it builds without them, model bytes and all.
TEST(BooleanResult, ThePavingsDomainsStandForTheClassifiersOwn) {
    // Every run starts from a clone of this model, which gives the operands the same ids each time
    // and makes the bytes comparable.
    topo::Model base;
    const topo::Body box = made_box(base, {0, 0, 0}, {4, 4, 2}).body;
    const topo::Body tool = made_cylinder(base, {2, 2, -1}, 1, 4).body;
    const topo::Body bodies[] = {box, tool};
    const Selection selections[] = {Selection::Cut, Selection::Fuse, Selection::Common};
    // Paves and builds all three selections, then returns the serialised model. A null pointer
    // runs it without handing any domains over.
    const auto bytes_after = [&](PavedDomains* domains) {
        topo::Model model = base.clone();
        math::Meter meter;
        const Interferences paving = ok(pave::build(model, bodies, meter, domains));
        if (domains != nullptr) {
            // Six faces of the box plus three of the cylinder, its side and two caps.
            EXPECT_EQ(domains->size(), 9u);  // every face of the box and the cylinder
        }
        const auto made = boolean_each(model, paving, selections, meter, domains);
        EXPECT_TRUE(made) << made.error().message();
        std::vector<std::uint8_t> bytes;
        platform::BinaryWriter w(bytes);
        topo::write_binary(w, model);
        return bytes;
    };
    PavedDomains domains;
    const std::vector<std::uint8_t> shared = bytes_after(&domains);
    // Fewer than nine are left because the classifiers took some out. Without this check the byte
    // comparison would also pass if the domains were ignored.
    EXPECT_LT(domains.size(), 9u);
    EXPECT_EQ(shared, bytes_after(nullptr));
}

// The paving is built while both operands are live and one is discarded afterwards, so the paving
// refers to a body that no longer exists.
TEST(BooleanResult, AStaleOperandFailsBeforeAnythingIsAdded) {
    topo::Model model;
    const topo::Body a = made_box(model, {0, 0, 0}, {2, 2, 2}).body;
    const topo::Body b = made_box(model, {1, 1, 1}, {3, 3, 3}).body;
    const topo::Body bodies[] = {a, b};
    math::Meter meter;
    const Interferences paving = ok(pave::build(model, bodies, meter));
    ASSERT_TRUE(model.discard_unshared(b));
    // Taken after the discard, so that only additions by the boolean could make a difference.
    const topo::Lengths before = model.lengths();
    const auto made = boolean(model, paving, Selection::Fuse, meter);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), topo::NotFound{b.id}.message());
    EXPECT_EQ(model.lengths(), before);
}

// The error of `selection` over the unit box and the box from `min` to `max`, both made in
// `model`, none when it builds a body; a refusal must leave the model's arenas as they were.
std::optional<OpError> refusal(topo::Model& model, Vec3 min, Vec3 max, Selection selection) {
    // The unit box is always the first operand, so it is the target when the selection is a cut.
    const topo::Body a = made_box(model, {0, 0, 0}, {1, 1, 1}).body;
    const topo::Body b = made_box(model, min, max).body;
    const topo::Lengths before = model.lengths();
    math::Meter meter;
    auto made = many(model, std::vector<topo::Body>{a, b}, selection, meter);
    if (made) return std::nullopt;
    // Not fatal, as gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(model.lengths(), before);
    return std::move(made.error());
}

// Two reasons are told apart: no material, when nothing is selected, and no thickness, when pieces
// were dropped as coincident.
TEST(BooleanResult, EmptyResultsAreTheirDegenerateReasons) {
    struct Case {
        const char* name;
        Vec3 min, max;
        Selection selection;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"common of disjoint boxes", {3, 0, 0}, {4, 1, 1}, Selection::Common, "the result has no material"},
        {"cut by a box around the target", {-1, -1, -1}, {2, 2, 2}, Selection::Cut, "the result has no material"},
        // All of each box lies on the coincident faces of the other and is dropped for them.
        {"cut by an equal box", {0, 0, 0}, {1, 1, 1}, Selection::Cut, "the result has no thickness"},
        // Nothing lies inside the other box, and nothing is dropped as coincident.
        {"common of boxes touching along an edge", {1, 1, 0}, {2, 2, 1}, Selection::Common,
         "the result has no material"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const std::optional<OpError> refused = refusal(model, c.min, c.max, c.selection);
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(ops::testing::reason_of(*refused), c.reason) << c.name;
    }
}

// Two boxes meeting along one edge or at one corner keep all their faces in a fuse; the shared
// edge then has four users, or the shared vertex lies in two shells, which no solid holds.
TEST(BooleanResult, AFuseOfBoxesMeetingAlongAnEdgeOrAtACornerIsRefusedNamingWhereTheyMeet) {
    struct Case {
        const char* name;
        Vec3 min, max;
        std::vector<Vec3> where;  // the points every named entity lies at: its vertex or edge ends
    };
    // With the unit box, the first box shares the edge x = 1, y = 1 from z = 0 to z = 1, hence two
    // points. The second shares only the corner (1,1,1).
    const std::vector<Case> cases = {
        {"along an edge", {1, 1, 0}, {2, 2, 1}, {{1, 1, 0}, {1, 1, 1}}},
        {"at a corner", {1, 1, 1}, {2, 2, 2}, {{1, 1, 1}}},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const std::optional<OpError> refused = refusal(model, c.min, c.max, Selection::Fuse);
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(ops::testing::reason_of(*refused),
                  "the result's shells would touch along an edge or at a vertex, which a solid does not hold")
            << c.name;
        const auto* degenerate = refused->get_if<OpError::Degenerate>();
        ASSERT_NE(degenerate, nullptr) << c.name;
        ASSERT_FALSE(degenerate->entities.empty()) << c.name;
        const auto at_one_of = [&](Vec3 p) {
            return std::ranges::any_of(c.where, [&](Vec3 q) { return (p - q).norm() < 1e-12; });
        };
        // The entities are looked up after the refusal has restored the model, so the ids must
        // still resolve there.
        for (const topo::Shape& named : degenerate->entities) {
            if (const auto* edge = named.id.get_if<topo::EdgeId>()) {
                const topo::record::Edge* record = ok(model.edge(*edge));
                // An edge is acceptable only in the case that lists two points; where a single
                // corner is shared, a vertex must be named.
                ASSERT_EQ(c.where.size(), 2u) << c.name << ": an edge is named where the boxes share a corner";
                EXPECT_TRUE(at_one_of(ok(model.vertex(record->start))->point)) << c.name << " " << edge->text();
                EXPECT_TRUE(at_one_of(ok(model.vertex(record->end))->point)) << c.name << " " << edge->text();
                // Each end is matched on its own, so this rules out an edge that starts and ends
                // at one vertex.
                EXPECT_NE(record->start, record->end) << c.name;
            } else if (const auto* vertex = named.id.get_if<topo::VertexId>()) {
                EXPECT_TRUE(at_one_of(ok(model.vertex(*vertex))->point)) << c.name << " " << vertex->text();
            } else {
                ADD_FAILURE() << c.name << ": names neither an edge nor a vertex";
            }
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
