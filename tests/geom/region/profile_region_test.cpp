// tests/geom/region/profile_region_test.cpp
#include "geom/region/profile_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geom/region/profile.h"
#include "math/control.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using Seg = ProfileSegment;
using Edges = std::vector<std::vector<ProfileEdge>>;
using norve::testing::numbers::kPi;

// Lengths are held to 1e-7 and angles to 1e-12. The gaps of 1e-6, 1e-9 and 1e-13 in the cases
// below lie on both sides of the linear value.
const math::Tolerance kTol{1e-7, 1e-12};

ProfileLoop circle(Vec2 center, double radius) { return {ProfileLoop::Circle{center, radius}}; }
// `major` is a semi-axis as a vector from the centre, giving direction and length, while `minor`
// is only a length.
ProfileLoop ellipse(Vec2 center, Vec2 major, double minor) { return {ProfileLoop::Ellipse{center, major, minor}}; }
// Needs at least one point. The first is both the path's start and the target of the last segment,
// so n points give n segments and segment i runs from point i to the next one.
ProfileLoop polygon(std::vector<Vec2> points) {
    std::vector<Seg> segments;
    for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({Seg::LineTo{points[i]}});
    segments.push_back({Seg::LineTo{points[0]}});
    return {ProfileLoop::Path{points[0], std::move(segments)}};
}
// Counter-clockwise from `lo`, provided `lo` is below and left of `hi`.
ProfileLoop rectangle(Vec2 lo, Vec2 hi) { return polygon({lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}); }
// A slot: two half circles joined by straight sides, drawn counter-clockwise.
ProfileLoop slot(Vec2 a, double length, double r) {
    // `a` and `b` are the centres of the two half circles, `length` apart along x. Each arc's via
    // point is the tip of the slot, r beyond its centre, which makes the arc bulge outwards.
    const Vec2 b{a.x + length, a.y};
    return {ProfileLoop::Path{{a.x, a.y - r},
                              {{Seg::LineTo{{b.x, b.y - r}}},
                               {Seg::ArcTo{{b.x, b.y + r}, {b.x + r, b.y}}},
                               {Seg::LineTo{{a.x, a.y + r}}},
                               {Seg::ArcTo{{a.x, a.y - r}, {a.x - r, a.y}}}}}};
}

// The edges of every loop as drawn, as the region tests take them.
Edges drawn(const Profile& p) {
    // Loop 0 is the outline and loop i is hole i - 1. No loop is turned round here, so judge_round
    // sees the sketch's own senses. value() throws for a loop that cannot be built, so this suits
    // only profiles whose loops are each sound.
    Edges out;
    for (std::size_t i = 0; i <= p.holes.size(); ++i)
        out.push_back(p.loop_edges(i, i == 0 ? p.outer : p.holes[i - 1], false, kTol).value());
    return out;
}

// Puts edges and refusals into one comparable string. A rectangle with one round hole turned the
// other way reads "[0/0 0/1 0/2 0/3 ][1/0r ]": loop and segment for each edge, with r where it is
// reversed.
std::string outcome(const std::expected<Edges, ProfileError>& r) {
    if (!r) return r.error().message();
    std::string out;
    for (const auto& loop : r.value()) {
        out += "[";
        for (const ProfileEdge& e : loop)
            out += std::to_string(e.loop_index) + "/" + std::to_string(e.segment) + (e.reversed ? "r " : " ");
        out += "]";
    }
    return out;
}

// Both validations give equal edges (every field) or equal refusals, after as many ticks, and a
// budget below that count stops both alike.
void expect_as_chorded(const Profile& p, const std::string& name) {
    // Each validation gets a meter of its own, so that the tick counts can be compared afterwards.
    math::Meter judged, chorded;
    const auto a = p.edges(kTol, judged);
    const auto b = p.edges_chorded(kTol, chorded);
    // Equal strings also mean equally many loops and edges, which keeps the indexing of `b` by the
    // sizes of `a` below in range. That is why this is an ASSERT and not an EXPECT.
    ASSERT_EQ(outcome(a), outcome(b)) << name;
    EXPECT_EQ(judged.count(), chorded.count()) << name;
    if (a && b)
        for (std::size_t i = 0; i < a->size(); ++i)
            for (std::size_t k = 0; k < (*a)[i].size(); ++k) {
                // The string above holds only indices and senses, so the geometry is compared
                // here, exactly, with no tolerance.
                const ProfileEdge &x = (*a)[i][k], &y = (*b)[i][k];
                EXPECT_TRUE(x.curve == y.curve && x.pcurve == y.pcurve && x.t0 == y.t0 && x.t1 == y.t1 &&
                            x.from == y.from && x.to == y.to)
                    << name << ": loop " << i << ", edge " << k;
            }
    // Tries up to three budgets below the full count. With 9 ticks the step is 4 and the budgets
    // are 0, 4 and 8. The added 1 keeps the loop moving when the count is below 3.
    for (std::uint64_t budget = 0; budget < chorded.count(); budget += 1 + chorded.count() / 3) {
        math::Meter x(budget), y(budget);
        EXPECT_EQ(outcome(p.edges(kTol, x)), outcome(p.edges_chorded(kTol, y))) << name << ", budget " << budget;
    }
}

// A false `judged` does not mean that the profile is refused. It says only that judge_round gives
// no verdict, as for a plain rectangle, which is a valid profile.
struct Case {
    const char* name;
    Profile profile;
    bool judged;  // whether the round loops decide it without the polygons
};

Profile with(ProfileLoop outer, std::vector<ProfileLoop> holes) { return {std::move(outer), std::move(holes)}; }

std::vector<Case> cases() {
    const ProfileLoop plate = rectangle({0, 0}, {10, 6});
    // Twelve holes of radius 0.7 at x = 1.5, 3.8, 6.1 and 8.4 and y = 1, 3 and 5. Neighbours are
    // 0.9 apart across and 0.6 apart upwards, and the outermost reach x = 9.1 and y = 5.7, inside
    // the 10 by 6 plate.
    std::vector<ProfileLoop> grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) grid.push_back(circle({1.5 + 2.3 * i, 1.0 + 2 * j}, 0.7));
    // Twelve holes of radius 1 with centres 15 from the origin reach out to 16, well within the
    // disc of radius 20. Neighbouring centres are about 7.8 apart.
    std::vector<ProfileLoop> bolts;
    for (int k = 0; k < 12; ++k) bolts.push_back(circle({15 * std::cos(k * kPi / 6), 15 * std::sin(k * kPi / 6)}, 1));
    // Clearances from the plate's left side x = 0 for a hole of radius 1: a chorded circle lies
    // inside its circle, so a hole a hair across the side may still be accepted.
    const auto near_side = [&](double gap) { return with(plate, {circle({1 + gap, 3}, 1)}); };
    // The near misses fix where the round judgement gives up. A gap of 1e-9 is far below the
    // linear tolerance and is still judged, while 1e-13, touching and crossing are not. Holes at
    // (2, 2) and (4, 4) are 0.83 apart, but their boxes just touch at (3, 3), and that alone
    // leaves the case unjudged.
    return {
        {"two holes in a rectangle", with(plate, {circle({2.5, 3}, 1), circle({7.5, 3}, 1)}), true},
        {"a grid of holes", with(plate, grid), true},
        {"a bolt circle in a disc", with(circle({0, 0}, 20), bolts), true},
        {"a square hole in a disc", with(circle({0, 0}, 5), {rectangle({-1, -1}, {1, 1})}), true},
        {"a disc with a hole, one drawn as an ellipse of equal axes", with(circle({0, 0}, 5), {ellipse({1, 0}, {0, 1}, 1)}), true},
        {"a slot outline with round holes", with(slot({0, 0}, 10, 3), {circle({0, 0}, 1), circle({10, 0}, 1)}), true},
        {"holes in a slot hole's box", with(plate, {slot({2, 3}, 5, 1.5), circle({4.5, 3}, 0.2)}), false},
        {"a hole 1e-6 from the side", near_side(1e-6), true},
        {"a hole 1e-9 from the side", near_side(1e-9), true},
        {"a hole 1e-13 from the side", near_side(1e-13), false},
        {"a hole touching the side", near_side(0), false},
        {"a hole 1e-9 across the side", near_side(-1e-9), false},
        {"a hole 1e-3 across the side", near_side(-1e-3), false},
        {"a hole across a corner", with(plate, {circle({10, 6}, 1)}), false},
        {"a hole outside", with(plate, {circle({20, 3}, 1)}), false},
        {"a hole in the box, outside the outline", with(polygon({{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {0, 2}}), {circle({3, 6}, 1)}), false},
        {"a hole around the outline", with(plate, {circle({5, 3}, 100)}), false},
        {"identical holes", with(plate, {circle({3, 3}, 1), circle({3, 3}, 1)}), false},
        {"a hole inside a hole", with(plate, {circle({3, 3}, 2), circle({3, 3}, 1)}), false},
        {"a hole around a hole", with(plate, {circle({3, 3}, 1), circle({3, 3}, 2)}), false},
        {"a square hole inside a round one", with(plate, {circle({3, 3}, 2), rectangle({2.5, 2.5}, {3.5, 3.5})}), false},
        {"a round hole inside a square one", with(plate, {rectangle({1, 1}, {5, 5}), circle({3, 3}, 1)}), false},
        {"holes touching", with(plate, {circle({3, 3}, 1), circle({5, 3}, 1)}), false},
        {"holes 1e-9 apart", with(plate, {circle({3, 3}, 1), circle({5 + 1e-9, 3}, 1)}), true},
        {"holes crossing", with(plate, {circle({3, 3}, 1), circle({4, 3}, 1)}), false},
        {"boxes touching, holes apart", with(plate, {circle({2, 2}, 1), circle({4, 4}, 1)}), false},
        {"a hole near a disc's rim", with(circle({0, 0}, 10), {circle({8.5, 0}, 1)}), true},
        {"a hole at a disc's rim", with(circle({0, 0}, 10), {circle({9, 0}, 1)}), false},
        {"a hole past a disc's rim", with(circle({0, 0}, 10), {circle({9.5, 0}, 1)}), false},
        {"a disc inside its hole", with(circle({0, 0}, 1), {circle({0, 0}, 5)}), false},
        {"a disc only", with(circle({0, 0}, 1), {}), true},
        {"a disc of radius twice the tolerance", with(circle({0, 0}, 2e-7), {}), false},
        {"a rectangle only", with(plate, {}), false},
        {"a clockwise outline with a hole", with(polygon({{0, 0}, {0, 6}, {10, 6}, {10, 0}}), {circle({5, 3}, 1)}), true},
        {"holes far from the origin", with(rectangle({1e3, 1e3}, {1e3 + 10, 1e3 + 6}), {circle({1e3 + 3, 1e3 + 3}, 1)}), true},
        // The polygon's shoelace sum may round by more than the margins allow.
        {"a hole farther from the origin", with(rectangle({1e6, 1e6}, {1e6 + 10, 1e6 + 6}), {circle({1e6 + 3, 1e6 + 3}, 1)}), false},
        {"a hole very far from the origin", with(rectangle({1e12, 0}, {1e12 + 10, 6}), {circle({1e12 + 3, 3}, 1)}), false},
        {"a sliver outline with a hole", with(polygon({{0, 0}, {10, 0}, {5, 1e-8}}), {circle({5, 0}, 1)}), false},
        {"a bow-tie hole beside a round one", with(plate, {polygon({{1, 1}, {3, 3}, {3, 1}, {1, 3}}), circle({7, 3}, 1)}), false},
        {"a round hole, then a square one outside", with(plate, {circle({3, 3}, 1), rectangle({20, 0}, {21, 1})}), false},
    };
}

TEST(ProfileRegion, RoundLoopsAreJudgedAsTheirPolygonsAre) {
    for (const Case& c : cases()) {
        expect_as_chorded(c.profile, c.name);
        // The judge gets the edges as drawn and returns either a verdict or nothing; it never
        // names a fault itself.
        const auto verdict = judge_round(drawn(c.profile), kTol.linear);
        // Checked in both directions, so a judge that gives up on a case it used to decide fails
        // here too, even though the validation would still give the same edges.
        EXPECT_EQ(verdict.has_value(), c.judged) << c.name;
        // A verdict is only ever given where the polygons accept the sketch.
        math::Meter unlimited;
        // The implication runs one way. Without a verdict the polygons may accept or refuse, so
        // nothing is asked of them then.
        if (verdict) {
            EXPECT_TRUE(c.profile.edges_chorded(kTol, unlimited)) << c.name;
        }
    }
}

TEST(ProfileRegion, TheVerdictCountsThePairsWhoseBoxesMeet) {
    // `pairs` counts the pairs of loops whose boxes meet, the outline included.
    // `counter_clockwise` has one entry for each loop as drawn, outline first.
    struct Pairs {
        const char* name;
        Profile profile;
        std::size_t pairs;
        std::vector<bool> counter_clockwise;
    };
    // The outline's box meets the box of each hole inside it, so two holes apart give 2 pairs. In
    // the second case the holes' boxes overlap, x from 3.2 to 3.5 and y from 3.4 to 4, which adds
    // a third. Their centres are about 2.2 apart with radii of 1, so the circles stay clear and
    // the case is still judged.
    const Pairs cases[] = {
        {"two holes apart in a plate", with(rectangle({0, 0}, {10, 6}), {circle({2.5, 3}, 1), circle({7.5, 3}, 1)}), 2,
         {true, true, true}},
        {"holes whose boxes meet", with(rectangle({0, 0}, {10, 6}), {circle({2.5, 3}, 1), circle({4.2, 4.4}, 1)}), 3,
         {true, true, true}},
        {"a clockwise outline", with(polygon({{0, 0}, {0, 6}, {10, 6}, {10, 0}}), {circle({5, 3}, 1)}), 1, {false, true}},
        {"a clockwise square hole in a disc", with(circle({0, 0}, 5), {polygon({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}})}), 1,
         {true, false}},
    };
    for (const Pairs& c : cases) {
        const auto verdict = judge_round(drawn(c.profile), kTol.linear);
        // The verdict is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(verdict) << c.name;
        EXPECT_EQ(verdict->pairs, c.pairs) << c.name;
        EXPECT_EQ(verdict->counter_clockwise, c.counter_clockwise) << c.name;
        expect_as_chorded(c.profile, c.name);
    }
}

// A plate whose 25 round holes were drawn counter-clockwise: each is built again the other way,
// asking the poll (uncharged) before it, judged round or chorded, and a stop at any of those asks
// ends the validation as that interruption after the steps it took.
TEST(ProfileValidation, EachLoopBuiltAgainTheOtherWayAsksThePoll) {
    // Centres run from 2 to 10 in steps of 2 with radius 0.5, so the holes are 1 apart and 1.5
    // from the sides of the 12 by 12 plate. The profile is valid, and only the poll can end its
    // validation.
    std::vector<ProfileLoop> holes;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) holes.push_back(circle({2.0 + 2 * i, 2.0 + 2 * j}, 0.5));
    const Profile plate{rectangle({0, 0}, {12, 12}), std::move(holes)};
    std::uint64_t asked = 0, stop_from = 0;
    // With stop_from at 0 the poll neither counts nor stops. Otherwise it counts each ask and says
    // stop from ask number stop_from onwards, and goes on saying so. The counters are captured by
    // reference, so resetting them starts a new run with the same poll.
    auto poll = [&] { return stop_from != 0 && ++asked >= stop_from; };
    for (const bool chorded : {false, true}) {
        const auto validate = [&](math::Meter& meter) {
            return chorded ? plate.edges_chorded(kTol, meter) : plate.edges(kTol, meter);
        };
        asked = 0;
        // A limit that is never reached makes this first run count the asks without stopping.
        stop_from = std::numeric_limits<std::uint64_t>::max();
        math::Meter whole(std::nullopt, math::Poll(poll));
        const auto made = validate(whole);
        ASSERT_TRUE(made) << made.error().message();
        const std::uint64_t all = asked, steps = whole.count();
        // The steps account for `steps` of the asks. At least 25 more must remain, one for each
        // hole turned round, and those add nothing to the meter's count.
        ASSERT_GE(all - steps, 25u) << "chorded " << chorded;
        // The last 25 asks come after the last step, one before each hole built again.
        for (std::uint64_t k = all - 24; k <= all; ++k) {
            // The first run left the counter at `all`, so it is reset before each stop. With 100
            // asks in all, k would run from 76 to 100.
            asked = 0;
            stop_from = k;
            math::Meter meter(std::nullopt, math::Poll(poll));
            const auto stopped = validate(meter);
            ASSERT_FALSE(stopped) << "chorded " << chorded << ", stopped at ask " << k;
            // The interruption reports the full number of steps at each of these stops, because
            // the steps have all been taken before the first hole is rebuilt.
            EXPECT_EQ(stopped.error().message(), "profile geometry: " + (math::Interrupted{steps, math::StopCause::Poll}).message())
                << "chorded " << chorded << ", stopped at ask " << k;
            // The poll would keep counting if it were asked again, so equality shows that the
            // validation returns at the first stop.
            EXPECT_EQ(asked, k) << "chorded " << chorded << ", asked again after the stop at ask " << k;
        }
    }
}

TEST(ProfileEdges, NamesACurveTheDoublesFarOutCannotChordAsTooLargeForTheTolerance) {
    struct Case {
        const char* name;
        Profile profile;
        std::string refusal;
    };
    const Vec2 far{1e15, 0};
    // 1e15 lies between 2^49 and 2^50, where neighbouring doubles are 2^-3 = 0.125 apart. That
    // spacing is the figure in the message.
    const std::string coarse = " is too large for the tolerance: coordinates there are 0.125 apart";
    // The message names the loop and segment of the curve, so the round hole is loop 1. The bow
    // tie's segments 0 and 2 cross at (1, 1) from its start. At 1e10 the spacing is about 1.9e-6,
    // already above the tolerance, yet the crossing is what gets reported.
    const Case cases[] = {
        {"a unit circle 1e15 out", {circle(far, 1), {}}, "loop 0, segment 0: the circle" + coarse},
        {"an ellipse 1e15 out", {ellipse(far, {2, 0}, 1), {}}, "loop 0, segment 0: the ellipse" + coarse},
        {"a round hole 1e15 out", {rectangle({1e15 - 8, -8}, {1e15 + 8, 8}), {circle(far, 1)}},
         "loop 1, segment 0: the circle" + coarse},
        // Crossing itself wherever it lies, a loop far out with an arc still crosses itself.
        {"a bow tie closed by an arc 1e10 out",
         {{ProfileLoop::Path{{1e10, 0},
                             {{Seg::LineTo{{1e10 + 2, 2}}}, {Seg::LineTo{{1e10 + 2, 0}}}, {Seg::LineTo{{1e10, 2}}},
                              {Seg::ArcTo{{1e10, 0}, {1e10 - 0.5, 1}}}}}},
          {}},
         "loop 0 crosses itself: segments 0 and 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(c.profile.edges(kTol)), c.refusal) << c.name;
        expect_as_chorded(c.profile, c.name);
    }
    // At 1e9 doubles are about 1.2e-7 apart, slightly more than the linear tolerance, and the
    // circle is still accepted. The refusal therefore does not begin as soon as the spacing passes
    // the tolerance.
    const Profile near{circle({1e9, 0}, 1), {}};
    EXPECT_TRUE(near.edges(kTol).has_value());
}

}  // namespace
}  // namespace norve::geom::region
