// tests/io/step/read/geometry/topology/junctions_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "io/step/read/geometry/topology/junctions.h"
#include "support/io/step_repair.h"
#include "support/numbers.h"

namespace norve::io::step::reader::topology {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::kTurn;
using testing::line2;
using testing::use_of;

using norve::testing::numbers::kHalfPi;
const math::Precision kPrecision = math::Precision::DEFAULT;

// A reversed use is travelled from the high end of its range to the low one, so its start in loop
// order is the pcurve's point at `hi`. The rectangle's top edge runs from (u0, 1) to (u1, 1) as a
// curve, yet as a use it starts at (u1, 1).
Vec2 start_uv(const Use& u) { return u.pcurve.point(u.reversed ? u.range.hi : u.range.lo); }
Vec2 end_uv(const Use& u) { return u.pcurve.point(u.reversed ? u.range.lo : u.range.hi); }

// The tight default suits ends that are merely shifted by a period. The tests of refitted pcurves
// pass 1e-9 instead, since those ends come out of a new computation.
bool near(Vec2 a, Vec2 b, double tolerance = 1e-12) { return (a - b).norm() <= tolerance; }

// The uv rectangle [u0, u1] × [0, 1] on the unit cylinder, counter-clockwise from (u0, 0): the
// vertices 0 to 3 at its corners, the top edge used reversed.
struct Rectangle {
    // The start and end numbers of the uses index into this list, so the order of the corners must
    // stay in step with the loop below.
    std::vector<Vec3> points;
    std::vector<Use> loop;

    // The pcurves are lines of unit speed, so each range is as long as the side it covers. The top
    // edge goes backwards by being used reversed, the left edge by having a downward direction, so
    // both ways of running back occur in one loop.
    Rectangle(double u0, double u1) {
        points = {{std::cos(u0), std::sin(u0), 0}, {std::cos(u1), std::sin(u1), 0},
                  {std::cos(u1), std::sin(u1), 1}, {std::cos(u0), std::sin(u0), 1}};
        loop = {use_of(0, line2({u0, 0}, {1, 0}), 0, u1 - u0, 0, 1), use_of(1, line2({u1, 0}, {0, 1}), 0, 1, 1, 2),
                use_of(2, line2({u0, 1}, {1, 0}), 0, u1 - u0, 2, 3, true),
                use_of(3, line2({u0, 1}, {0, -1}), 0, 1, 3, 0)};
    }
    Junctions junctions() const { return Junctions::of(testing::unit_cylinder(), points, kPrecision, 0.01, false); }
};

TEST(StepJunctions, WalkMovesPcurvesAPeriodApartOntoTheirNeighbours) {
    // The bottom edge ends at u = 2π, but the right edge was fitted at u = 0, and the top edge
    // one period below too.
    Rectangle r(6.0, kTurn);
    // On the cylinder u = 0 and u = 2π are the same point, so this edge still meets vertex 1 in
    // space and differs in uv alone.
    r.loop[1].pcurve = line2({0, 0}, {0, 1});
    // Over its range of length 2π − 6 this line runs from u = 6 − 2π to u = 0. Used reversed, it
    // starts at u = 0, so the walk must carry the right edge's shift of 2π on to it, which brings
    // its end to u = 6.
    r.loop[2].pcurve = line2({6.0 - kTurn, 1}, {1, 0});
    std::vector<Rebuilt> rebuilt;
    const auto walked = r.junctions().walk(r.loop, rebuilt);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 4u);
    EXPECT_TRUE(near(start_uv((*walked)[1]), {kTurn, 0}));
    EXPECT_TRUE(near(end_uv((*walked)[2]), {6.0, 1}));
    EXPECT_TRUE(near(start_uv((*walked)[3]), {6.0, 1}));
    // Shifting by a period needs no additional edge, so nothing is recorded here.
    EXPECT_TRUE(rebuilt.empty());
}

// A loop that winds round the cylinder ends a full period from where it began. Shifting the first
// use to close that difference would break its junction with the use after it, so the walk accepts
// the loop as it stands.
TEST(StepJunctions, TheClosingJunctionNeverMovesTheFirstUse) {
    // One circle once around the cylinder: its end is a period past its start.
    const std::vector<Vec3> points{{1, 0, 0}};
    const Junctions j = Junctions::of(testing::unit_cylinder(), points, kPrecision, 0.01, false);
    std::vector<Rebuilt> rebuilt;
    const std::vector<Use> loop{use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0)};
    const auto walked = j.walk(loop, rebuilt);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 1u);
    EXPECT_EQ((*walked)[0].pcurve, loop[0].pcurve);
    // An empty loop is a success with an empty result, not an error.
    EXPECT_TRUE(j.walk({}, rebuilt)->empty());
}

TEST(StepJunctions, EndsApartInSpaceAreAGapAtTheVertex) {
    Rectangle r(0, 1);
    // The right edge now starts half a unit above vertex 1. No period shift can close that,
    // because v does not repeat on a cylinder. Its other end misses vertex 2 as well, but the walk
    // reports the junction it reaches first, the one at vertex 1.
    r.loop[1].pcurve = line2({1, 0.5}, {0, 1});
    std::vector<Rebuilt> rebuilt;
    const auto walked = r.junctions().walk(r.loop, rebuilt);
    ASSERT_FALSE(walked.has_value());
    const auto* gap = std::get_if<Junction::Gap>(&walked.error());
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->vertex, 1u);
    EXPECT_NEAR(gap->distance, 0.5, 1e-12);
}

// A lune of the unit sphere: the equator from u = 0 to u = 1 (vertices 0 to 1), up the meridian
// at u = 1 to the pole (vertex 2), and down the meridian at `back` to vertex 0.
struct Lune {
    std::vector<Vec3> points{{1, 0, 0}, {std::cos(1.0), std::sin(1.0), 0}, {0, 0, 1}};
    std::vector<Use> loop;

    // The last use runs down from v = π/2 because it is reversed. With `back` = 1 it ends at the
    // point of vertex 1 although it names vertex 0, so the test that uses that value asks for the
    // pole junction alone and does not walk the loop.
    explicit Lune(double back = 0) {
        loop = {use_of(0, line2({0, 0}, {1, 0}), 0, 1, 0, 1), use_of(1, line2({1, 0}, {0, 1}), 0, kHalfPi, 1, 2),
                use_of(2, line2({back, 0}, {0, 1}), 0, kHalfPi, 2, 0, true)};
    }
    Junctions junctions(bool reverse = false) const {
        return Junctions::of(testing::unit_sphere(), points, kPrecision, 0.01, reverse);
    }
};

// At v = π/2 every u gives the same point of the sphere. The two meridians therefore meet in space
// but end at u = 1 and u = 0 in uv, and the walk bridges them with a fourth use along v = π/2,
// inserted between them.
TEST(StepJunctions, AJunctionAtThePoleRunsADegenerateEdgeAlongItsRow) {
    const Lune lune;
    std::vector<Rebuilt> rebuilt;
    const auto walked = lune.junctions().walk(lune.loop, rebuilt);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 4u);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0].range, (geom::ParamRange{0, 1}));
    // The row is a single point in space, so its edge has no 3D curve and starts and ends at the
    // same vertex.
    EXPECT_FALSE(rebuilt[0].curve.has_value());
    EXPECT_EQ(rebuilt[0].start, 2u);
    EXPECT_EQ(rebuilt[0].end, 2u);
    const Use& pole = (*walked)[2];
    // The number is the position in `rebuilt`, which is separate from the numbering of the edges
    // that were read.
    EXPECT_EQ(pole.edge, UseEdge::rebuilt(0));
    EXPECT_EQ(pole.pcurve, (geom::Curve2{geom::Line2{{1, kHalfPi}, {-1, 0}}}));
    EXPECT_EQ(pole.range, (geom::ParamRange{0, 1}));
    EXPECT_EQ((*walked)[3].edge, UseEdge::read(2));
}

std::vector<UseEdge> edges_of(const std::vector<Use>& loop) {
    std::vector<UseEdge> out;
    for (const Use& use : loop) out.push_back(use.edge);
    return out;
}

// A pole junction may need to shift the use after it, which the closing junction cannot do to the
// first use. Starting at a vertex away from the pole keeps the pole junction inside the walk, so
// the result can be a rotation of the loop passed in.
TEST(StepJunctions, WalkBeginsAtTheFirstUseAwayFromTheSingularPoints) {
    const Lune lune;
    struct Case {
        const char* name;
        std::vector<Use> loop;
        std::vector<UseEdge> walked;
    };
    const UseEdge r0 = UseEdge::read(0), r1 = UseEdge::read(1), r2 = UseEdge::read(2), pole = UseEdge::rebuilt(0);
    std::vector<Use> from_unknown{lune.loop[2], lune.loop[0], lune.loop[1]};
    // There are three points, so 99 names none of them. The search passes the first use, which
    // starts at the pole, and settles on this one.
    from_unknown[1].start = 99;
    std::vector<Use> unknown_first{lune.loop[1], lune.loop[2], lune.loop[0]};
    unknown_first[0].start = 99;
    const Case cases[] = {
        {"in order", lune.loop, {r0, r1, pole, r2}},
        // The loop read from the pole: begun again at the equator.
        {"from the pole", {lune.loop[2], lune.loop[0], lune.loop[1]}, {r0, r1, pole, r2}},
        {"from the meridian", {lune.loop[1], lune.loop[2], lune.loop[0]}, {r1, pole, r2, r0}},
        // A start that is no vertex stops the search there.
        {"at an unknown vertex", from_unknown, {r0, r1, pole, r2}},
        {"unknown first", unknown_first, {r1, pole, r2, r0}},
    };
    for (const Case& c : cases) {
        std::vector<Rebuilt> rebuilt;
        const auto walked = lune.junctions().walk(c.loop, rebuilt);
        ASSERT_TRUE(walked.has_value()) << c.name;
        EXPECT_EQ(edges_of(*walked), c.walked) << c.name;
    }
    // Every vertex taken as at the pole: the order stays, and the closing junction (back to the
    // first use) is where the row goes.
    Junctions everywhere = lune.junctions();
    // No two points of the unit sphere are more than 2 apart, so a distance of 10 takes in every
    // vertex and leaves no better use to begin at. Closing still works here because the row from u
    // = 1 back to u = 0 needs no shift of the first use.
    everywhere.near = 10;
    std::vector<Rebuilt> rebuilt;
    const std::vector<Use> loop{lune.loop[2], lune.loop[0], lune.loop[1]};
    const auto walked = everywhere.walk(loop, rebuilt);
    ASSERT_TRUE(walked.has_value());
    EXPECT_EQ(edges_of(*walked), (std::vector<UseEdge>{r2, r0, r1, pole}));
}

TEST(StepJunctions, ThePoleRowRunsTheWayThatKeepsTheFaceOnItsSide) {
    struct Case {
        double back;
        bool reverse;
        // `length` is how far the row runs in u, and `shift` is what the next use must be moved by
        // to start where the row ends.
        double length, shift;
    };
    // The row leaves at u = 1. Unreversed it runs towards smaller u and reaches 0 after a length
    // of 1. Reversed it runs towards larger u and meets the next start at 2π, a length of 2π − 1
    // with a shift of 2π. With both meridians at u = 1, the unreversed row ends at 1 − 2π.
    const Case cases[] = {
        {0, false, 1, 0},
        {0, true, kTurn - 1, kTurn},
        // Both meridians at one u: a full turn about the pole.
        {1, false, kTurn, -kTurn},
    };
    for (const Case& c : cases) {
        const Lune lune(c.back);
        std::vector<Rebuilt> rebuilt;
        // The `true` allows the next use to be shifted. The closing call below passes `false`, and
        // the junction is then reported as open at its vertex, since a row without its shift would
        // not reach the next start.
        const Junction j = lune.junctions(c.reverse).junction(lune.loop[1], lune.loop[2], true, rebuilt);
        const auto* joined = std::get_if<Junction::Joined>(&j.value);
        ASSERT_NE(joined, nullptr) << c.back << " " << c.reverse;
        ASSERT_TRUE(joined->extra.has_value());
        EXPECT_NEAR(joined->extra->range.hi, c.length, 1e-12) << c.back << " " << c.reverse;
        EXPECT_NEAR(joined->shift.x, c.shift, 1e-12);
        EXPECT_EQ(joined->shift.y, 0);
        // The row leaves the current use's end and reaches the shifted next start.
        EXPECT_TRUE(near(end_uv(*joined->extra), start_uv(lune.loop[2]) + joined->shift));
        // Closing at the pole cannot shift the first use.
        if (c.shift != 0) {
            const Junction closing = lune.junctions(c.reverse).junction(lune.loop[1], lune.loop[2], false, rebuilt);
            EXPECT_EQ(std::get<Junction::Open>(closing.value), Junction::Open{2});
        }
    }
}

TEST(StepJunctions, APoleJunctionThatTurnsTheFacesWayNeedsNoRow) {
    // The next use leaves the pole at the u it arrived at, turning left: the face's way, unless
    // the face is reversed.
    const Lune lune;
    // The arriving use points along (0, 1) and this one along (−1, −1)/√2, a left turn of 135°. It
    // starts at (1, π/2), exactly where the other ends, so neither a shift nor a row is needed to
    // join them in uv.
    const Use leaving = use_of(3, line2({1, kHalfPi}, Vec2{-1, -1} / std::sqrt(2.0)), 0, 0.5, 2, 0);
    std::vector<Rebuilt> rebuilt;
    const Junction j = lune.junctions().junction(lune.loop[1], leaving, true, rebuilt);
    const auto* joined = std::get_if<Junction::Joined>(&j.value);
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->extra.has_value());
    EXPECT_EQ(joined->shift, (Vec2{0, 0}));
    const Junction reversed = lune.junctions(true).junction(lune.loop[1], leaving, true, rebuilt);
    const auto* around = std::get_if<Junction::Joined>(&reversed.value);
    ASSERT_NE(around, nullptr);
    ASSERT_TRUE(around->extra.has_value());
    // On a reversed face the same turn goes the wrong way, so the row has to go once round the
    // pole to get back to the same u.
    EXPECT_NEAR(around->extra->range.hi, kTurn, 1e-12);
}

TEST(StepJunctions, APoleJunctionWithBothUsesOnTheRowIsOpen) {
    const Lune lune;
    // This use lies wholly on the pole row. Followed by itself, it leaves a jump from u = 1 back
    // to u = 0, with neither use coming from or going into the face to tell which way a row should
    // run.
    const Use along = use_of(3, line2({0, kHalfPi}, {1, 0}), 0, 1, 2, 2);
    std::vector<Rebuilt> rebuilt;
    const Junction j = lune.junctions().junction(along, along, true, rebuilt);
    EXPECT_EQ(std::get<Junction::Open>(j.value), Junction::Open{2});
    EXPECT_TRUE(rebuilt.empty());
    // A row between two equal uv points would have no length, so no use is made and no edge is
    // added to `rebuilt`.
    EXPECT_FALSE(Junctions::degenerate(2, {0, 0}, rebuilt, {0, 0}).has_value());
    EXPECT_TRUE(rebuilt.empty());
}

// `meet` edits the loop in place, so the tests keep a copy to compare with. An end 1e-9 off counts
// as meeting and its pcurve stays exactly equal, while one 1e-4 off is refitted.
TEST(StepJunctions, MeetLeavesEndsWithinTheBandsAndRefitsWiderGaps) {
    Rectangle tight(0, 1);
    tight.loop[1].pcurve = line2({1 + 1e-9, 0}, {0, 1});
    const std::vector<Use> before = tight.loop;
    math::Meter meter;
    ASSERT_TRUE(tight.junctions().meet(tight.loop, meter).has_value());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(tight.loop[i].pcurve, before[i].pcurve);

    Rectangle wide(0, 1);
    wide.loop[1].pcurve = line2({1 + 1e-4, 0}, {0, 1});
    ASSERT_TRUE(wide.junctions().meet(wide.loop, meter).has_value());
    // Both ends of the moved use meet the projections of their vertices.
    EXPECT_TRUE(near(start_uv(wide.loop[1]), {1, 0}, 1e-9));
    EXPECT_TRUE(near(end_uv(wide.loop[1]), {1, 1}, 1e-9));
    EXPECT_TRUE(near(end_uv(wide.loop[0]), {1, 0}, 1e-9));
    EXPECT_TRUE(near(start_uv(wide.loop[2]), {1, 1}, 1e-9));
    // `before` was copied from the other rectangle, but the two differ in use 1 alone, so its use
    // 3 serves for this comparison too.
    EXPECT_EQ(wide.loop[3].pcurve, before[3].pcurve);
}

TEST(StepJunctions, MeetTrustsSeamUsesAndMovesTheOrdinaryOne) {
    // A band round the cylinder: bottom circle, seam up at 2π, top circle back, seam down at 0.
    // The bottom pcurve starts 1e-4 along u.
    const std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}};
    // Edge 1 appears twice in the loop, once each way, which makes it a seam. Its two pcurves lie
    // exactly one period apart, and moving either would spoil that. The bottom circle runs from
    // 1e-4 to 2π + 1e-4, so both of its ends have to move back.
    std::vector<Use> loop{use_of(0, line2({1e-4, 0}, {1, 0}), 0, kTurn, 0, 0),
                          use_of(1, line2({kTurn, 0}, {0, 1}), 0, 1, 0, 1),
                          use_of(2, line2({0, 1}, {1, 0}), 0, kTurn, 1, 1, true),
                          use_of(1, line2({0, 0}, {0, 1}), 0, 1, 1, 0, true)};
    const std::vector<Use> before = loop;
    const Junctions j = Junctions::of(testing::unit_cylinder(), points, kPrecision, 0.01, false);
    math::Meter meter;
    ASSERT_TRUE(j.meet(loop, meter).has_value());
    EXPECT_TRUE(near(start_uv(loop[0]), {0, 0}, 1e-9));
    EXPECT_TRUE(near(end_uv(loop[0]), {kTurn, 0}, 1e-9));
    EXPECT_EQ(loop[1].pcurve, before[1].pcurve);
    EXPECT_EQ(loop[2].pcurve, before[2].pcurve);
    EXPECT_EQ(loop[3].pcurve, before[3].pcurve);
}

TEST(StepJunctions, MeetLeavesAGapBetweenTwoSeamUsesAndCountsNoRebuiltEdgeAsASeam) {
    // The band of the seam test, its seam uses 1e-4 apart at the top: both trusted, untouched.
    const std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}};
    const Junctions j = Junctions::of(testing::unit_cylinder(), points, kPrecision, 0.01, false);
    // The uses meet at vertex 1 with no top circle between them, so their u values, 2π and 1e-4,
    // are compared up to a period and differ by 1e-4.
    std::vector<Use> seams{use_of(1, line2({kTurn, 0}, {0, 1}), 0, 1, 0, 1),
                           use_of(1, line2({1e-4, 0}, {0, 1}), 0, 1, 1, 0, true),
                           use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0)};
    const std::vector<Use> before = seams;
    math::Meter meter;
    ASSERT_TRUE(j.meet(seams, meter).has_value());
    EXPECT_EQ(seams[0].pcurve, before[0].pcurve);
    EXPECT_EQ(seams[1].pcurve, before[1].pcurve);
    // The bottom circle alone was moved to meet both seam uses.
    EXPECT_TRUE(near(start_uv(seams[2]), {1e-4, 0}, 1e-9));
    EXPECT_TRUE(near(end_uv(seams[2]), {kTurn, 0}, 1e-9));

    // The same two seam uses as uses of one rebuilt edge are ordinary: both meet at the vertex.
    std::vector<Use> rebuilt_uses = before;
    rebuilt_uses[0].edge = UseEdge::rebuilt(0);
    rebuilt_uses[1].edge = UseEdge::rebuilt(0);
    ASSERT_TRUE(j.meet(rebuilt_uses, meter).has_value());
    // Vertex 1 projects to u = 0, which each use meets in its own period: the first stays at 2π
    // and the second moves from 1e-4 to 0.
    EXPECT_TRUE(near(end_uv(rebuilt_uses[0]), {kTurn, 1}, 1e-9));
    EXPECT_TRUE(near(start_uv(rebuilt_uses[1]), {0, 1}, 1e-9));
}

TEST(StepJunctions, ARefitDoublesItsToleranceUpToTheCapOnFitFailuresOnly) {
    // A fit failure is the one kind of error that a looser tolerance is tried for.
    const auto no_fit = [] {
        return std::expected<geom::Curve2, geom::GeomError>(
            std::unexpected(geom::GeomError::Fit{geom::nurbs::FitError::Diverged{1.0, 4096}}));
    };
    const geom::Curve2 found = line2({0, 0}, {1, 0});
    struct Case {
        const char* name;
        std::function<std::expected<geom::Curve2, geom::GeomError>(double)> answer;
        double tolerance, cap;
        std::vector<double> tolerances;
        bool fits;
    };
    // From 1e-7 with a cap of 5e-7 the attempts are 1e-7, 2e-7 and 4e-7, and then 5e-7 in place of
    // 8e-7. The first attempt is made at the given tolerance whatever the cap is, even one that
    // lies below it or is not a number. Such a cap just allows no second attempt.
    const Case cases[] = {
        {"fits at once", [&](double) { return found; }, 1e-7, 1e-5, {1e-7}, true},
        {"fits doubled", [&](double tol) { return tol < 4e-7 ? no_fit() : found; }, 1e-7, 1e-5, {1e-7, 2e-7, 4e-7},
         true},
        // The last step is cut to the cap, and a failure there ends the retries.
        {"at the cap", [&](double) { return no_fit(); }, 1e-7, 5e-7, {1e-7, 2e-7, 4e-7, 5e-7}, false},
        {"fits at the cap", [&](double tol) { return tol < 5e-7 ? no_fit() : found; }, 1e-7, 5e-7,
         {1e-7, 2e-7, 4e-7, 5e-7}, true},
        {"starts at the cap", [&](double) { return no_fit(); }, 1e-5, 1e-5, {1e-5}, false},
        {"cap below the start", [&](double) { return no_fit(); }, 1e-5, 1e-6, {1e-5}, false},
        {"cap not a number", [&](double) { return no_fit(); }, 1e-7, std::nan(""), {1e-7}, false},
        // Any other failure is not retried.
        {"stopped",
         [&](double) {
             return std::expected<geom::Curve2, geom::GeomError>(std::unexpected(geom::GeomError::InvalidTolerance{}));
         },
         1e-7, 1e-5, {1e-7}, false},
    };
    for (const Case& c : cases) {
        std::vector<double> asked;
        const auto r = refit_doubling(
            [&](double tol) {
                asked.push_back(tol);
                return c.answer(tol);
            },
            c.tolerance, c.cap);
        // Exact comparison works because doubling a binary float does not round, so the doubled
        // values equal the literals in the table.
        EXPECT_EQ(asked, c.tolerances) << c.name;
        EXPECT_EQ(r.has_value(), c.fits) << c.name;
        if (!r) {
            // The error handed back must be that of the last attempt. Calling `answer` directly
            // here leaves `asked` as it was.
            EXPECT_EQ(r.error(), c.answer(c.tolerances.back()).error()) << c.name;
        }
    }
}

TEST(StepJunctions, AStoppedRefitNamesItsUse) {
    // A circle pcurve is refitted as a NURBS, which the spent meter stops.
    Rectangle r(0, 1);
    // This half circle goes from (1 + 1e-4, 0) through (1.5 + 1e-4, 0.5) to (1 + 1e-4, 1). It is a
    // valid side for the rectangle except that both ends miss their vertices by 1e-4, enough to
    // force a refit.
    r.loop[1].pcurve = geom::Circle2{*math::Frame2::from_orthonormal({1 + 1e-4, 0.5}, {0, -1}, {1, 0}), 0.5};
    r.loop[1].range = {0, std::numbers::pi};
    math::Meter spent(0);
    const auto met = r.junctions().meet(r.loop, spent);
    ASSERT_FALSE(met.has_value());
    EXPECT_EQ(met.error().edge, UseEdge::read(1));
    EXPECT_TRUE(met.error().error.is<geom::GeomError::Interrupted>()) << met.error().error.message();
    math::Meter free;
    Rectangle again(0, 1);
    again.loop[1] = r.loop[1];
    ASSERT_TRUE(again.junctions().meet(again.loop, free).has_value());
    EXPECT_TRUE(near(start_uv(again.loop[1]), {1, 0}, 1e-9));
    EXPECT_TRUE(near(end_uv(again.loop[1]), {1, 1}, 1e-9));
}

TEST(StepSplit, SplitsUsesHoldingTheParameterInside) {
    // Edge 0 is cut at parameter 1 by the new vertex 7. The part below the cut keeps the number 0
    // and the part above it becomes edge 5.
    const Split split{0, 1.0, 7, 5};
    std::vector<Use> uses{use_of(0, line2({0, 0}, {1, 0}), 0, 2, 1, 2), use_of(3, line2({0, 0}, {1, 0}), 0, 2, 2, 3),
                          use_of(0, line2({0, 0}, {1, 0}), 0, 2, 2, 1, true),
                          use_of(0, line2({0, 0}, {1, 0}), 0, 1, 1, 7)};
    split.apply(uses);
    ASSERT_EQ(uses.size(), 6u);
    struct Expected {
        UseEdge edge;
        geom::ParamRange range;
        std::size_t start, end;
        bool reversed;
    };
    // A forward use yields the lower part first. A reversed use meets the upper part first, so [1,
    // 2] runs from vertex 2 to 7 and then [0, 1] from 7 to 1, both still reversed. Two of the four
    // uses are split, which makes six.
    const Expected expected[] = {
        {UseEdge::read(0), {0, 1}, 1, 7, false}, {UseEdge::read(5), {1, 2}, 7, 2, false},
        {UseEdge::read(3), {0, 2}, 2, 3, false}, {UseEdge::read(5), {1, 2}, 2, 7, true},
        {UseEdge::read(0), {0, 1}, 7, 1, true},
        // The split parameter at the very end of the range: not split.
        {UseEdge::read(0), {0, 1}, 1, 7, false},
    };
    for (std::size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].edge, expected[i].edge) << i;
        EXPECT_EQ(uses[i].range, expected[i].range) << i;
        EXPECT_EQ(uses[i].start, expected[i].start) << i;
        EXPECT_EQ(uses[i].end, expected[i].end) << i;
        EXPECT_EQ(uses[i].reversed, expected[i].reversed) << i;
    }
}

TEST(StepSeam, JoinRunsUpTheSeamAndBackFromItsVertex) {
    const Seam seam{line2({0, 0}, {0, 1}), 4, 9, topo::CurveId{3, 0}, {0, 2}};
    // With two entries already present, the seam's edge is appended at position 2, and `join`
    // returns that position.
    std::vector<Rebuilt> rebuilt(2);
    std::vector<Use> empty;
    EXPECT_EQ(seam.join(empty, rebuilt), 2u);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].edge, UseEdge::rebuilt(2));
    EXPECT_EQ(empty[0].start, 4u);
    EXPECT_EQ(empty[0].end, 9u);
    EXPECT_FALSE(empty[0].reversed);
    EXPECT_EQ(empty[1].start, 9u);
    EXPECT_EQ(empty[1].end, 4u);
    EXPECT_TRUE(empty[1].reversed);
    EXPECT_EQ(rebuilt[2].curve, (topo::CurveId{3, 0}));
    EXPECT_EQ(rebuilt[2].range, (geom::ParamRange{0, 2}));

    // The seam starts at vertex 4, so the loop is first rotated to begin with the use that leaves
    // 4. The uses then run 4 to 1, 1 to 4, up the seam from 4 to 9 and back to 4, which keeps the
    // loop connected and closed.
    std::vector<Use> loop{use_of(0, line2({0, 0}, {1, 0}), 0, 1, 1, 4), use_of(1, line2({0, 0}, {1, 0}), 0, 1, 4, 1)};
    EXPECT_EQ(seam.join(loop, rebuilt), 3u);
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0].edge, UseEdge::read(1));
    EXPECT_EQ(loop[1].edge, UseEdge::read(0));
    EXPECT_EQ(loop[2].edge, UseEdge::rebuilt(3));
}

// Being stopped by the caller is reported as a refusal like those for bad input, and its message
// names the number that was passed in.
TEST(StepSeam, AStoppedBuildIsMalformed) {
    const Refusal r = stopped_in(12);
    EXPECT_EQ(r.kind(), RefusalKind::Malformed);
    EXPECT_EQ(r.message(), "#12: stopped by its caller");
}

}  // namespace
}  // namespace norve::io::step::reader::topology
