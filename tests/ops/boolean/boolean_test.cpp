// tests/ops/boolean/boolean_test.cpp
#include "ops/boolean/boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/construct/primitive_box.h"
#include "ops/measure/mass_properties.h"
#include "topo/walk.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using topo::Body;

// Exercises the boolean entry points on small boxes, from the order in which bad operands are
// refused to the step at which an interrupted call stops. Each test builds its own Operands: one
// model with two overlapping boxes, a distant third, a handle that names no body, and two bodies
// that are not solids. The handles are ids into that one model, so they must be passed along with
// it. Refusals are compared as message text through `failure` or as structured errors through
// `degenerate`, while finished bodies are reduced by `measured` to numbers that can be compared
// across models.
struct Operands {
    topo::Model model;
    Body a, b, c, stale, sheet, wire;

    Operands() {
        math::Meter meter;
        a = ok(primitive_box(model, {0, 0, 0}, {2, 2, 2}, meter)).body;
        b = ok(primitive_box(model, {1, 1, 1}, {3, 3, 3}, meter)).body;
        c = ok(primitive_box(model, {5, 5, 5}, {6, 6, 6}, meter)).body;
        // The index lies 100 past that of `a`, far beyond the few bodies pushed here, so looking
        // it up gives NotFound.
        stale = Body{topo::BodyId{a.id.index + 100, 0}, topo::Orientation::Forward};
        // An empty record is enough, since the kind alone gets a sheet or a wire refused before
        // its contents matter.
        sheet = Body{model.push_body({topo::record::BodyKind::Sheet, {}, {}, {}}), topo::Orientation::Forward};
        wire = Body{model.push_body({topo::record::BodyKind::Wire, {}, {}, {}}), topo::Orientation::Forward};
    }
};

using Call = std::function<std::expected<Made, OpError>(Operands&, math::Meter&)>;

// Success becomes text too, so a call that wrongly makes a body shows up as a readable mismatch in
// the table instead of reading an error that is not there.
std::string failure(Operands& o, const Call& call) {
    math::Meter meter;
    const auto made = call(o, meter);
    return made ? std::string("made a body") : made.error().message();
}

// The pointer reaches into `r`, so callers keep the result in a named variable for as long as they
// use it. Null stands both for a success and for an error of another kind.
const OpError::Degenerate* degenerate(const std::expected<Made, OpError>& r) {
    return r ? nullptr : r.error().get_if<OpError::Degenerate>();
}

// The cases pin the precedence of the checks: repeated operands first, then too few, then ids that
// do not resolve, and last bodies that are not solids. Inputs with two faults show the order:
// [stale, stale] is reported as a repeat, not as a missing body.
TEST(BooleanEntry, RefusesItsOperandsInOrder) {
    Operands o;
    const auto body_text = [](Body b) { return topo::Shape(b).text(); };
    const std::string twice = "degenerate result: a body is an operand of the boolean twice (";
    const std::string few = "degenerate result: the boolean has no tool, or fewer than two bodies, to combine";
    const std::string stale = topo::NotFound{o.stale.id}.message();
    struct Case {
        const char* name;
        Call call;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"fuse(a, a)", [](Operands& o, math::Meter& m) { return fuse(o.model, o.a, o.a, m); }, twice + body_text(o.a) + ")"},
        {"cut(a, a)", [](Operands& o, math::Meter& m) { return cut(o.model, o.a, o.a, m); }, twice + body_text(o.a) + ")"},
        {"common(a, a)", [](Operands& o, math::Meter& m) { return common(o.model, o.a, o.a, m); },
         twice + body_text(o.a) + ")"},
        {"fuse_many([a, b, a reversed])",
         [](Operands& o, math::Meter& m) {
             // Repeats are found by body id, whatever the orientation, and the message shows the
             // later use as it was passed, here the reversed one.
             const Body list[] = {o.a, o.b, o.a.reversed()};
             return fuse_many(o.model, list, m);
         },
         twice + body_text(o.a.reversed()) + ")"},
        {"cut_many(t, [])", [](Operands& o, math::Meter& m) { return cut_many(o.model, o.a.reversed(), {}, m); },
         few + " (" + body_text(o.a.reversed()) + ")"},
        {"fuse_many([])", [](Operands& o, math::Meter& m) { return fuse_many(o.model, {}, m); }, few},
        {"fuse_many([a])",
         [](Operands& o, math::Meter& m) {
             const Body list[] = {o.a};
             return fuse_many(o.model, list, m);
         },
         few + " (" + body_text(o.a) + ")"},
        {"fuse_many([a, stale])",
         [](Operands& o, math::Meter& m) {
             const Body list[] = {o.a, o.stale};
             return fuse_many(o.model, list, m);
         },
         stale},
        {"fuse_many([stale, stale])",
         [](Operands& o, math::Meter& m) {
             const Body list[] = {o.stale, o.stale};
             return fuse_many(o.model, list, m);
         },
         twice + body_text(o.stale) + ")"},
        {"common(stale, sheet)", [](Operands& o, math::Meter& m) { return common(o.model, o.stale, o.sheet, m); },
         stale},
        {"cut(a, sheet)", [](Operands& o, math::Meter& m) { return cut(o.model, o.a, o.sheet, m); },
         "degenerate result: the body is not a solid (" + body_text(o.sheet) + ")"},
        {"fuse(wire, a)", [](Operands& o, math::Meter& m) { return fuse(o.model, o.wire, o.a, m); },
         "degenerate result: the body is not a solid (" + body_text(o.wire) + ")"},
        {"common(stale, stale)", [](Operands& o, math::Meter& m) { return common(o.model, o.stale, o.stale, m); },
         twice + body_text(o.stale) + ")"},
        {"cut_many(sheet, [a, stale])",
         [](Operands& o, math::Meter& m) {
             // The sheet comes first, yet the stale tool is reported: every operand is resolved
             // before the kind of any is judged.
             const Body tools[] = {o.a, o.stale};
             return cut_many(o.model, o.sheet, tools, m);
         },
         stale},
    };
    // All cases share one model, which works because each call is refused and the expected texts
    // were taken from it beforehand.
    for (const Case& c : cases) EXPECT_EQ(failure(o, c.call), c.want) << c.name;
}

TEST(BooleanEntry, RefusalsNameTheirEntitiesAsShapes) {
    Operands o;
    math::Meter meter;
    // `a` appears at positions 0 and 2 with opposite orientations, so the entity in the error
    // tells which of the two uses is blamed.
    const Body list[] = {o.a, o.b, o.a.reversed()};
    const auto repeated_call = fuse_many(o.model, list, meter);
    const auto* repeated = degenerate(repeated_call);
    ASSERT_NE(repeated, nullptr);
    ASSERT_NE(repeated->reason.get_if<BooleanReason>(), nullptr);
    EXPECT_EQ(*repeated->reason.get_if<BooleanReason>(), BooleanReason::RepeatedOperand);
    EXPECT_EQ(repeated->entities, (std::vector<topo::Shape>{topo::Shape(o.a.reversed())}));
    const auto none_call = fuse_many(o.model, {}, meter);
    const auto* none = degenerate(none_call);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(*none->reason.get_if<BooleanReason>(), BooleanReason::TooFewOperands);
    EXPECT_TRUE(none->entities.empty());
    // Both refusals come before any work is charged, so the shared meter still stands at zero.
    EXPECT_EQ(meter.count(), 0u);
}

TEST(BooleanEntry, PavesOperandsThatPassThenBuildsTheResultOnTheSameMeter) {
    Operands o;
    math::Meter paving_only;
    const Body pair[] = {o.a, o.b};
    // Paving alone gives the baseline count. The fuse below must exceed it, which it can do only
    // if building the result is charged to the same meter as paving.
    ok(pave::build(o.model, pair, paving_only));
    math::Meter meter;
    const Made fused = ok(fuse(o.model, o.a, o.b, meter));
    EXPECT_GT(meter.count(), paving_only.count()) << "the result stage ticks the call's meter too";
    EXPECT_NE(fused.body.id, o.a.id);
    // `b` overlaps `a` while `c` lies clear of it, so the cut takes one tool that removes material
    // and one that removes none.
    const Body tools[] = {o.b, o.c};
    const Made cut = ok(cut_many(o.model, o.a, tools, meter));
    EXPECT_NE(cut.body.id, fused.body.id);
}

// What a result body is, for comparing two results: its volume, area, centroid and face count.
struct Measured {
    double volume, area;
    platform::Vec3 centroid;
    std::size_t faces;
};

// Measuring runs on a meter of its own, so it never adds steps to the meter of the boolean under
// test.
Measured measured(const topo::Model& model, Body body) {
    math::Meter meter;
    const measure::MassProperties m = ok(measure::mass_properties(model, body, meter));
    return {m.volume, m.area, m.centroid, ok(topo::faces(model, body)).size()};
}

TEST(BooleanEntry, TakesReversedOperandsForward) {
    using Binary = std::function<std::expected<Body, OpError>(topo::Model&, Body, Body, math::Meter&)>;
    // Fuse, cut and common return a Made; this wrapper keeps just its body so that they share one
    // signature with the probe. The explicit return type lets an error pass through as well.
    const auto made = [](auto op) {
        return Binary([op](topo::Model& m, Body a, Body b, math::Meter& meter) -> std::expected<Body, OpError> {
            return NORVE_TRY(op(m, a, b, meter)).body;
        });
    };
    const struct {
        const char* name;
        Binary call;
        // Each of `a` and `b` has volume 8 and they overlap in the unit cube from 1 to 2, giving 8
        // + 8 - 1 = 15 for fuse, 8 - 1 = 7 for cut and 1 for common.
        double volume;
    } ops[] = {
        {"fuse", made(fuse), 15.0},
        {"cut", made(cut), 7.0},
        {"common", made(common), 1.0},
        {"common_probe",
         [](topo::Model& m, Body a, Body b, math::Meter& meter) -> std::expected<Body, OpError> {
             const Probe probe = NORVE_TRY(common_probe(m, a, b, meter));
             // `std::get` throws if the probe ended in another outcome, so the test fails there
             // instead of measuring a wrong body.
             return std::get<ProbeBody>(probe.outcome).body;
         },
         1.0},
    };
    for (const auto& op : ops) {
        Operands forward;
        math::Meter meter;
        const Measured want = measured(forward.model, ok(op.call(forward.model, forward.a, forward.b, meter)));
        EXPECT_NEAR(want.volume, op.volume, 1e-12) << op.name;
        for (const auto& [reverse_a, reverse_b] : {std::pair{true, false}, {false, true}, {true, true}}) {
            // Every combination starts from a fresh model, so the bodies of an earlier run cannot
            // influence it; only the measured numbers are compared with the forward run.
            Operands o;
            const Body a = reverse_a ? o.a.reversed() : o.a, b = reverse_b ? o.b.reversed() : o.b;
            const std::string name = std::string(op.name) + (reverse_a ? " -a" : " a") + (reverse_b ? " -b" : " b");
            const auto body = op.call(o.model, a, b, meter);
            ASSERT_TRUE(body) << name << ": " << body.error().message();
            const Measured got = measured(o.model, *body);
            EXPECT_NEAR(got.volume, want.volume, 1e-12) << name;
            EXPECT_NEAR(got.area, want.area, 1e-12) << name;
            EXPECT_NEAR((got.centroid - want.centroid).norm(), 0.0, 1e-12) << name;
            EXPECT_EQ(got.faces, want.faces) << name;
        }
    }
}

TEST(BooleanEntry, PassesAPavingInterruptionUp) {
    Operands o;
    // With a budget of 0 the first charged step is already too many, so the call ends during
    // paving with nothing counted.
    math::Meter meter(0);
    const auto made = common(o.model, o.a, o.b, meter);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), "interrupted: the budget of 0 steps is spent");
    EXPECT_EQ(meter.count(), 0u);
}

TEST(BooleanEntry, StopsWhenThePollAsksDuringPavingAndLeavesTheMeter) {
    Operands o;
    const topo::Body operands[] = {o.a, o.b};
    // The expected step counts depend on how many face pairs the search yields, so that number is
    // taken from the paving code itself rather than written down.
    const std::size_t pairs = pave::candidates(ok(pave::gather(o.model, operands)).faces).size();
    // More than two pairs keep `gathering + 1` and `gathering + pairs` apart, so the stops at the
    // start and at the end of the pairs' pass are different cases.
    ASSERT_GT(pairs, 2u);
    // The poll is asked four times per operand while their records are gathered (their far
    // faces, their faces, their edges, the filing of those records) and once per loop of their
    // faces as each is chorded, six for a box, then after each of the pair search's two orderings,
    // counting no step; then once per step of the pairs' pass, and four times more before the
    // first step of the meetings (as the pairs are filed, as the meetings start, and after the
    // two orderings of the hits' search: no step either), then once per step; it says stop on
    // call `stop_at`, after the steps whose asks came before it.
    const std::size_t gathering = 2 * (4 + 6) + 2;
    const std::size_t between = 4;
    // The stops sit on both sides of each phase change, where an ask too many or too few would
    // shift the reported step count.
    for (const std::size_t stop_at : {std::size_t{1}, gathering, gathering + 1, gathering + pairs, gathering + pairs + 1,
                                      gathering + pairs + between, gathering + pairs + between + 1,
                                      gathering + pairs + between + 2}) {
        std::size_t calls = 0;
        // Once reached, the answer stays true, so a later ask could not let the call resume.
        auto poll = [&calls, stop_at] { return ++calls >= stop_at; };
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto made = fuse(o.model, o.a, o.b, meter);
        ASSERT_FALSE(made) << "stop at " << stop_at;
        const std::size_t asks_before = stop_at - 1;
        // Takes away the asks that charge no step. With `gathering` at 22, stopping on ask 22 +
        // pairs + 6 leaves 27 + pairs asks before it; 22 + 4 of them are free, so pairs + 1 steps
        // are reported.
        const std::size_t uncharged =
            asks_before <= gathering           ? asks_before
            : asks_before <= gathering + pairs ? gathering
                                               : gathering + std::min(between, asks_before - gathering - pairs);
        const std::size_t steps = asks_before - uncharged;
        EXPECT_EQ(made.error().message(), "interrupted by the caller's poll after " + std::to_string(steps) + " steps")
            << "stop at " << stop_at;
        EXPECT_EQ(meter.count(), 0u) << "a failed paving leaves the caller's meter as it was";
        EXPECT_FALSE(meter.stop());
    }
}

}  // namespace
}  // namespace norve::ops::boolean
