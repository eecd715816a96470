// tests/ops/query/interference_test.cpp
#include "ops/query/interference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/measure/mass_properties.h"
#include "platform/ieee.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::ops::query::interference {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::made_box;
using testing::ok;
using testing::reason_of;

// Checks how two bodies are told apart, touching or overlapping, how a list of bodies is searched
// for clashes, and the bounding boxes and box sweep that narrow that search. In the list form
// bodies are bounded first, pairs whose boxes are apart are dropped, and each remaining pair is
// told like a single query and counted as one step on the caller's meter. Each test builds its own
// model. The budget tests first measure what the steps cost, then run the query with limits around
// that figure.
topo::Body box(topo::Model& model, Vec3 min, Vec3 max) { return made_box(model, min, max).body; }

std::expected<Interference, OpError> interfered(const topo::Model& model, topo::Body a, topo::Body b,
                                                std::optional<std::uint64_t> budget = std::nullopt) {
    // This meter ends with the call, so a test learns how far a stopped query got only from the
    // steps in its error.
    const math::Meter limits(budget);
    return interference(model, a, b, limits);
}

// Takes the caller's meter, unlike `interfered`, so that a test can read afterwards how many pairs
// were told.
std::expected<std::vector<Clash>, OpError> screened(const topo::Model& model, const std::vector<topo::Body>& bodies,
                                                    math::Meter& meter) {
    return interference_many(model, bodies, meter);
}

// The interruption an error carries, if it is one.
std::optional<math::Interrupted> interruption(const OpError& error) {
    // Any other kind of error gives an empty optional, so a caller can assert that a failure
    // really was an interruption.
    const auto* stop = error.get_if<OpError::Interrupted>();
    return stop ? std::optional(stop->record) : std::nullopt;
}

TEST(Interference, PairsOfBoxesAgainstTheUnitCornerBox) {
    // Each case's second box against the box (0, 0, 0)-(2, 2, 2).
    struct Case {
        const char* name;
        Vec3 min, max;
        Interference expected;
        double tolerance;  // on the volume, the distance or the point
    };
    // Overlap volumes follow from clipping to 0..2 on each axis: the small box lies wholly inside
    // and gives 0.5 · 1 · 0.5 = 0.25, while the large one gives back the whole first box, 2 · 2 ·
    // 2 = 8.
    const Case cases[] = {
        {"overlapping by a unit cube", {1, 1, 1}, {3, 3, 3}, Overlapping{1.0, false, false}, 1e-12},
        {"a small box inside", {0.5, 0.5, 0.5}, {1, 1.5, 1}, Overlapping{0.25, false, true}, 1e-12},
        {"a large box around it", {-1, -1, -1}, {5, 5, 5}, Overlapping{8.0, true, false}, 1e-12},
        {"sharing the face x = 2", {2, 0, 0}, {4, 2, 2}, Touching{ContactDimension::Face, {2, 0, 0}}, 1e-12},
        {"sharing a quarter of a face", {2, 1, 1}, {3, 3, 3}, Touching{ContactDimension::Face, {2, 1, 1}}, 1e-12},
        {"sharing the edge x = y = 2", {2, 2, 0}, {4, 4, 2}, Touching{ContactDimension::Curve, {2, 2, 0}}, 1e-12},
        {"sharing the corner (2, 2, 2)", {2, 2, 2}, {4, 4, 4}, Touching{ContactDimension::Point, {2, 2, 2}}, 1e-12},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
        const topo::Body b = box(model, c.min, c.max);
        const auto got = interfered(model, a, b);
        ASSERT_TRUE(got) << c.name << ": " << got.error().message();
        // The alternatives are matched before any `std::get` below, which would throw on the wrong
        // one.
        ASSERT_EQ(got->index(), c.expected.index()) << c.name;
        if (const auto* want = std::get_if<Overlapping>(&c.expected)) {
            const Overlapping& o = std::get<Overlapping>(*got);
            EXPECT_NEAR(o.volume, want->volume, c.tolerance) << c.name;
            EXPECT_EQ(o.a_in_b, want->a_in_b) << c.name;
            EXPECT_EQ(o.b_in_a, want->b_in_a) << c.name;
        }
        if (const auto* want = std::get_if<Touching>(&c.expected)) {
            // The point in the table is not compared, since a shared face or edge offers many
            // valid ones; the checks below bound it instead.
            const Touching& t = std::get<Touching>(*got);
            EXPECT_EQ(t.contact, want->contact) << c.name;
            // The point is the distance answer's end on the first box, so it lies on both.
            const distance::Distance d = ok(
                [&] { math::Meter m; return distance::distance(model, topo::Shape(a), topo::Shape(b), m); }());
            EXPECT_EQ(t.at, d.a.point) << c.name;
            // In each touching case the shared region runs from the second box's min to 2 on each
            // axis. For the quarter face that is x = 2 with y and z in 1..2.
            EXPECT_TRUE(t.at.x >= c.min.x - 1e-12 && t.at.x <= 2 + 1e-12) << c.name;
            EXPECT_TRUE(t.at.y >= c.min.y - 1e-12 && t.at.y <= 2 + 1e-12) << c.name;
            EXPECT_TRUE(t.at.z >= c.min.z - 1e-12 && t.at.z <= 2 + 1e-12) << c.name;
        }
        // A handle's orientation does not matter: reversed handles give the forward answer.
        for (const auto& [first, second] : {std::pair{a.reversed(), b}, {a, b.reversed()}}) {
            const auto flipped = interfered(model, first, second);
            ASSERT_TRUE(flipped) << c.name << ", reversed: " << flipped.error().message();
            ASSERT_EQ(flipped->index(), got->index()) << c.name << ", reversed";
            if (const auto* o = std::get_if<Overlapping>(&*got)) {
                const Overlapping& f = std::get<Overlapping>(*flipped);
                EXPECT_NEAR(f.volume, o->volume, c.tolerance) << c.name << ", reversed";
                EXPECT_EQ(f.a_in_b, o->a_in_b) << c.name << ", reversed";
                EXPECT_EQ(f.b_in_a, o->b_in_a) << c.name << ", reversed";
            }
            if (const auto* t = std::get_if<Touching>(&*got)) {
                // Only the kind of contact has to survive the reversal; the point is not compared.
                EXPECT_EQ(std::get<Touching>(*flipped).contact, t->contact) << c.name << ", reversed";
            }
        }
    }
}

TEST(Interference, BoxesApartCarryTheirDistanceAndNothingIsProbed) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {9, 0, 0}, {11, 2, 2});
    const Interference got = ok(interfered(model, a, b));
    const Apart* apart = std::get_if<Apart>(&got);
    ASSERT_NE(apart, nullptr);
    // The gap runs along x alone, from the face at 2 to the face at 9.
    EXPECT_NEAR(apart->distance.distance, 7.0, 1e-12);
    EXPECT_NEAR(apart->distance.a.point.x, 2.0, 1e-12);
    EXPECT_NEAR(apart->distance.b.point.x, 9.0, 1e-12);
    EXPECT_FALSE(apart->distance.contained);

    // Just beyond the tolerance is apart; within it, the common decides (the faces touch).
    const double tol = model.precision().default_tolerance;
    // A gap of ten tolerances is a real separation. A quarter of a tolerance counts as contact
    // although the coordinates never meet, and the contact is still a whole face.
    const topo::Body near = box(model, {2 + 10 * tol, 0, 0}, {4, 2, 2});
    EXPECT_TRUE(std::holds_alternative<Apart>(ok(interfered(model, a, near))));
    const topo::Body within = box(model, {2 + tol / 4, 0, 0}, {4, 2, 2});
    const Interference touching = ok(interfered(model, a, within));
    ASSERT_TRUE(std::holds_alternative<Touching>(touching));
    EXPECT_EQ(std::get<Touching>(touching).contact, ContactDimension::Face);
}

// Both containment flags must be set at once, and the volume is the body's own, 1 · 2 · 3 = 6,
// with either handle or both reversed.
TEST(Interference, ABodyAgainstItselfIsInsideItselfWhateverTheOrientations) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {1, 2, 3});
    // Same id, opposite orientation: the two handles differ as values but still name one body.
    const topo::Body flipped{a.id, topo::Orientation::Reversed};
    for (const auto& [first, second] : {std::pair{a, a}, {a, flipped}, {flipped, a}, {flipped, flipped}}) {
        const auto got = interfered(model, first, second);
        ASSERT_TRUE(got) << got.error().message();
        const Overlapping* o = std::get_if<Overlapping>(&*got);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->volume, 6.0, 1e-12);
        EXPECT_TRUE(o->a_in_b);
        EXPECT_TRUE(o->b_in_a);
    }
}

TEST(Interference, RefusalsNameTheirCause) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body gone = box(model, {1, 1, 1}, {3, 3, 3});
    const topo::Body sheet = testing::square_sheet(model, 1.0);
    // From here on `gone` is a handle whose body no longer exists, while the other two remain
    // usable.
    ok(model.discard_unshared(gone));

    const auto stale = interfered(model, a, gone);
    ASSERT_FALSE(stale);
    EXPECT_NE(stale.error().get_if<OpError::Unresolved>(), nullptr) << stale.error().message();

    // A sheet crossing the box, against it and against itself.
    const auto crossing = interfered(model, a, sheet);
    ASSERT_FALSE(crossing);
    EXPECT_EQ(reason_of(crossing.error()), "only a point, a vertex, an edge, a face or a solid has a distance");
    // Naming the same body twice is not enough for an overlap: a sheet against itself is refused
    // as degenerate.
    const auto itself = interfered(model, sheet, sheet);
    ASSERT_FALSE(itself);
    EXPECT_NE(itself.error().get_if<OpError::Degenerate>(), nullptr) << itself.error().message();
}

TEST(Interference, EachSubQueryHasTheWholeBudgetAndAStopLeavesTheModelAsItWas) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {1, 1, 1}, {3, 3, 3});
    // Snapshot of the model's sizes, compared after each stopped run and after the successful one
    // to show that the query leaves nothing behind.
    const topo::Lengths before = model.lengths();

    // What each step costs on a meter of its own.
    math::Meter distance_meter;
    ok(distance::distance(model, topo::Shape(a), topo::Shape(b), distance_meter));
    // The probe takes a model it may change, so it runs on a clone. The mass query below must use
    // the same clone, because the probed body is looked up there.
    topo::Model scratch = model.clone();
    math::Meter probe_meter;
    const boolean::Probe probe = ok(boolean::common_probe(scratch, a, b, probe_meter));
    math::Meter mass_meter;
    ok(measure::mass_properties(scratch, std::get<boolean::ProbeBody>(probe.outcome).body, mass_meter));
    // The dearest step alone sets the least sufficient budget, because each step starts with the
    // full allowance. With costs of 5, 9 and 3, say, a budget of 9 would do although the sum is
    // 17.
    const std::uint64_t most = std::max({distance_meter.count(), probe_meter.count(), mass_meter.count()});
    // Makes the test meaningful: if the sum did not exceed the largest cost, a shared budget and
    // separate ones would behave alike.
    ASSERT_GT(distance_meter.count() + probe_meter.count() + mass_meter.count(), most);

    // Each smaller budget has to stop some step, whichever of the three first needs more, and the
    // error must report exactly that budget as the steps taken.
    for (std::uint64_t budget = 0; budget < most; ++budget) {
        const auto stopped = interfered(model, a, b, budget);
        ASSERT_FALSE(stopped) << budget;
        const std::optional<math::Interrupted> stop = interruption(stopped.error());
        ASSERT_TRUE(stop) << stopped.error().message();
        EXPECT_EQ(stop->cause, math::StopCause::Budget);
        EXPECT_EQ(stop->steps, budget);
        EXPECT_EQ(model.lengths(), before);
    }
    const Interference got = ok(interfered(model, a, b, most));
    EXPECT_NEAR(std::get<Overlapping>(got).volume, 1.0, 1e-12);
    EXPECT_EQ(model.lengths(), before);
}

TEST(InterferenceMany, ThreeBoxesInARowClashOnlyWhereTheyOverlap) {
    topo::Model model;
    std::vector<topo::Body> bodies;
    // The boxes span x = 0..2, 1..3 and 10..12, so only the first two meet, in a slab of 1 · 2 · 2
    // = 4.
    for (double x : {0.0, 1.0, 10.0}) bodies.push_back(box(model, {x, 0, 0}, {x + 2, 2, 2}));
    math::Meter meter;
    const std::vector<Clash> clashes = ok(screened(model, bodies, meter));
    ASSERT_EQ(clashes.size(), 1u);
    // Operands are positions in the list passed in, not body ids.
    EXPECT_EQ(clashes[0].operands, (std::array<std::size_t, 2>{0, 1}));
    const Overlapping* o = std::get_if<Overlapping>(&clashes[0].interference);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->volume, 4.0, 1e-12);
    EXPECT_FALSE(o->a_in_b || o->b_in_a);
    // Only the pair whose boxes meet was told.
    EXPECT_EQ(meter.count(), 1u);
}

TEST(InterferenceMany, ClashesComeInAscendingPairOrderWithTheLowerBodyFirst) {
    topo::Model model;
    // Listed out of place along x: 0 at x = 4, 1 at x = 0, 2 at x = 2 (touching 0 and 1), 3 inside
    // 1, and 1 again at position 4.
    std::vector<topo::Body> bodies = {box(model, {4, 0, 0}, {6, 2, 2}), box(model, {0, 0, 0}, {2, 2, 2}),
                                      box(model, {2, 0, 0}, {4, 2, 2}),
                                      box(model, {0.5, 0.5, 0.5}, {1.5, 1.5, 1.5})};
    // Copies the handle, not the body, so pair (1, 4) is one body against itself.
    bodies.push_back(bodies[1]);
    math::Meter meter;
    const std::vector<Clash> clashes = ok(screened(model, bodies, meter));
    std::vector<std::array<std::size_t, 2>> pairs;
    for (const Clash& c : clashes) pairs.push_back(c.operands);
    // Sorted by first position, then second, although the boxes are out of order along x. Touching
    // pairs such as (0, 2), which meet at x = 4, count as clashes as well as overlaps.
    EXPECT_EQ(pairs, (std::vector<std::array<std::size_t, 2>>{{0, 2}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(std::get<Touching>(clashes[0].interference).contact, ContactDimension::Face);
    // Entry 2 is pair (1, 3): the lower position is the large box, so the small one is reported as
    // b inside a.
    const Overlapping inner = std::get<Overlapping>(clashes[2].interference);
    EXPECT_NEAR(inner.volume, 1.0, 1e-12);
    EXPECT_FALSE(inner.a_in_b);
    EXPECT_TRUE(inner.b_in_a);
    const Overlapping twice = std::get<Overlapping>(clashes[3].interference);
    EXPECT_NEAR(twice.volume, 8.0, 1e-12);
    EXPECT_TRUE(twice.a_in_b && twice.b_in_a);
    // Entry 5 is pair (3, 4), the same two boxes with the small one now at the lower position, so
    // the flags swap.
    const Overlapping inner_again = std::get<Overlapping>(clashes[5].interference);
    EXPECT_TRUE(inner_again.a_in_b);
    EXPECT_FALSE(inner_again.b_in_a);
    // Pairs (0, 1), (0, 3), (0, 4) and (2, 3) have boxes apart: the other 6 were told.
    EXPECT_EQ(meter.count(), 6u);
}

TEST(InterferenceMany, PairsWhoseBoxesAreApartAreNeverTold) {
    topo::Model model;
    // A sheet cannot be told (the distance refuses it): far from the boxes it costs a box test
    // only, near one it ends the call with that pair's error.
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {1, 0, 0}, {3, 2, 2});
    const topo::Body far_sheet = testing::square_sheet(model, 50.0);
    const topo::Body near_sheet = testing::square_sheet(model, 2.0);
    math::Meter meter;
    const std::vector<Clash> clashes = ok(screened(model, {a, far_sheet, b}, meter));
    ASSERT_EQ(clashes.size(), 1u);
    // The sheet at position 1 is passed over, yet the positions still refer to the full list.
    EXPECT_EQ(clashes[0].operands, (std::array<std::size_t, 2>{0, 2}));
    EXPECT_EQ(meter.count(), 1u);

    math::Meter again;
    // The clash of the first two boxes is found before the sheet fails, but the call returns
    // either clashes or an error, so that partial result is dropped.
    const auto refused = screened(model, {a, b, near_sheet}, again);
    ASSERT_FALSE(refused);
    EXPECT_EQ(reason_of(refused.error()), "only a point, a vertex, an edge, a face or a solid has a distance");
    EXPECT_EQ(again.count(), 2u);  // (0, 1), then (0, 2) failed
}

TEST(InterferenceMany, FewBodiesScreenNothingAndAStaleBodyIsRefusedFirst) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body gone = box(model, {1, 0, 0}, {3, 2, 2});
    for (const std::vector<topo::Body>& bodies : {std::vector<topo::Body>{}, std::vector<topo::Body>{a}}) {
        // A budget of 0 leaves no room for a single step, so success shows that lists of none or
        // one count nothing.
        math::Meter meter(0);
        EXPECT_TRUE(ok(screened(model, bodies, meter)).empty());
        EXPECT_EQ(meter.count(), 0u);
    }
    ok(model.discard_unshared(gone));
    math::Meter meter;
    // The stale body stands last and the call still fails without a pair being counted, since
    // bodies are bounded before any pair is told.
    const auto refused = screened(model, {a, box(model, {9, 9, 9}, {10, 10, 10}), gone}, meter);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().get_if<OpError::Unresolved>(), nullptr) << refused.error().message();
    EXPECT_EQ(meter.count(), 0u);  // the boxes come first
}

TEST(InterferenceMany, EachPairHasTheBudgetOfTheCallAndTheCallsMeterCountsThePairs) {
    topo::Model model;
    const std::vector<topo::Body> bodies = {box(model, {0, 0, 0}, {2, 2, 2}), box(model, {1, 1, 1}, {3, 3, 3}),
                                            box(model, {1.5, 1.5, 1.5}, {4, 4, 4})};
    // The least budget under which the first pair is told by itself serves every pair.
    std::uint64_t enough = 0;
    while (!interfered(model, bodies[0], bodies[1], enough)) ++enough;
    // The same number plays two parts: it is the allowance of each pair's own query and the limit
    // on how many pairs the call may count. All three pairs overlap, so three clashes and three
    // steps are expected.
    math::Meter meter(enough);
    EXPECT_EQ(ok(screened(model, bodies, meter)).size(), 3u);
    EXPECT_EQ(meter.count(), 3u);

    // Cannot wrap below zero: the budget test above shows that these same first two boxes already
    // stop at a budget of 0.
    math::Meter short_by_one(enough - 1);
    const auto stopped = screened(model, bodies, short_by_one);
    ASSERT_FALSE(stopped);
    const std::optional<math::Interrupted> stop = interruption(stopped.error());
    ASSERT_TRUE(stop) << stopped.error().message();
    EXPECT_EQ(stop->steps, enough - 1);  // the first pair's own meter
}

TEST(InterferenceMany, TheCallsMeterStopsAtItsBudgetOfPairs) {
    topo::Model model;
    // One box listed eight times: 28 pairs, each only measuring the box.
    const topo::Body a = box(model, {0, 0, 0}, {1, 2, 3});
    // Each pair is one body against itself, and 8 · 7 / 2 = 28 pairs come out of it.
    const std::vector<topo::Body> bodies(8, a);
    math::Meter measure_meter;
    ok(measure::mass_properties(model, a, measure_meter));
    // One more than a measurement costs, so no pair's own query can run out; the stop has to come
    // from the call's count of pairs.
    const std::uint64_t budget = measure_meter.count() + 1;
    // The limit must lie below the 28 pairs, or the call would finish without being stopped.
    ASSERT_LT(budget, 28u);

    math::Meter meter(budget);
    const auto stopped = screened(model, bodies, meter);
    ASSERT_FALSE(stopped);
    const std::optional<math::Interrupted> stop = interruption(stopped.error());
    ASSERT_TRUE(stop) << stopped.error().message();
    EXPECT_EQ(stop->steps, budget);
    // The count stands at the budget itself: the step that was refused is not added.
    EXPECT_EQ(meter.count(), budget);

    math::Meter unlimited;
    const std::vector<Clash> clashes = ok(screened(model, bodies, unlimited));
    ASSERT_EQ(clashes.size(), 28u);
    // The last pair in ascending order joins the last two of the eight positions.
    EXPECT_EQ(clashes.back().operands, (std::array<std::size_t, 2>{6, 7}));
    EXPECT_NEAR(std::get<Overlapping>(clashes.back().interference).volume, 6.0, 1e-12);
}

TEST(ScreenedPairs, TheSweepFindsExactlyThePairsThatFailTheBoxTest) {
    using Pairs = std::vector<std::array<std::size_t, 2>>;
    // Boxes on a small lattice, so that many touch exactly; every seventh has no box, one has a
    // NaN, one is flat and one reaches to infinity.
    std::vector<std::optional<math::Aabb>> boxes;
    // A fixed seed makes each run build the same boxes, which the hand-picked indices below rely
    // on.
    std::uint64_t state = 12345;
    const auto next = [&](int n) {
        // A linear congruential step; the unsigned arithmetic wraps modulo 2^64 by definition. The
        // result is taken from the high bits because the low bits of such a generator repeat with
        // short periods.
        state = state * 6364136223846793005u + 1442695040888963407u;
        return double((state >> 33) % std::uint64_t(n));
    };
    for (int i = 0; i < 60; ++i) {
        // Leaves out positions 3, 10, 17 and so on up to 59, nine of the sixty.
        if (i % 7 == 3) {
            boxes.emplace_back();
            continue;
        }
        // Braces evaluate their elements from left to right, so the coordinates draw from the
        // generator in a fixed order.
        const Vec3 lo{next(8), next(8), next(8)};
        // Sizes are whole numbers from 0 to 2 on a lattice of 0 to 7, so faces often coincide
        // exactly and some boxes are flat.
        boxes.push_back(math::Aabb{lo, lo + Vec3{next(3), next(3), next(3)}});
    }
    // These positions leave remainders 4, 6 and 2 by 7, so they do hold boxes. The check comes
    // before they are dereferenced.
    ASSERT_TRUE(boxes[11] && boxes[20] && boxes[30]);
    // Comparisons with NaN are false, which would upset a sweep that sorted or compared this value
    // carelessly.
    boxes[11]->min.y = norve::testing::numbers::kNaN;
    boxes[20]->max.x = boxes[20]->min.x;
    boxes[30]->max.z = platform::kInf;
    Pairs naive;
    // The reference answer tries each pair once with i < j. A body without a box is paired with
    // all the others, since nothing rules a clash out.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (!boxes[i] || !boxes[j] || boxes[i]->intersects(*boxes[j])) naive.push_back({i, j});
    // The lists are compared element by element, so the sweep must match the order of the double
    // loop as well as its content.
    const Pairs swept = screened_pairs(boxes);
    EXPECT_EQ(swept, naive);
    // Sixty boxes make 1770 pairs; fewer than that shows that the box test really dropped some.
    EXPECT_LT(naive.size(), 60u * 59u / 2u);
    // The box holding the NaN meets no other box, but its pairs with the bodies that have no box
    // must stay.
    EXPECT_TRUE(std::none_of(swept.begin(), swept.end(), [&](const auto& p) {
        return (p[0] == 11 && boxes[p[1]]) || (p[1] == 11 && boxes[p[0]]);
    }));

    // With no boxes at all nothing can be dropped, so three entries give all three pairs.
    const std::vector<std::optional<math::Aabb>> none(3);
    EXPECT_EQ(screened_pairs(none), (Pairs{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_TRUE(screened_pairs({}).empty());
}

TEST(BodyBounds, ABoxIsBoundedByItsCornersAndAStaleBodyIsRefused) {
    topo::Model model;
    const topo::Body a = box(model, {-1, 2, 3}, {4, 5, 6.5});
    const std::optional<math::Aabb> bounds = ok(body_bounds(model, a));
    ASSERT_TRUE(bounds);
    // The face boxes hold the faces with their tolerance: the box's corners, padded by a little.
    const Vec3 lo{-1, 2, 3}, hi{4, 5, 6.5};
    for (const auto& [got, want] : {std::pair{bounds->min, lo}, std::pair{bounds->max, hi}}) {
        const Vec3 gap = got - want;
        // Turns both corners into one check: the min may lie only below its target and the max
        // only above. A max of 4 + 1e-7 has a gap of 1e-7, which the sign -1 turns into -1e-7.
        const double sign = want == lo ? 1.0 : -1.0;
        for (double g : {gap.x, gap.y, gap.z}) {
            EXPECT_LE(sign * g, 0.0);
            // The padding must also stay small, or loose bounds would hold the box and still pass.
            EXPECT_LT(std::abs(g), 1e-6);
        }
    }
    ok(model.discard_unshared(a));
    EXPECT_FALSE(body_bounds(model, a));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::query::interference
