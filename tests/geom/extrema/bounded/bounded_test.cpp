/*
 * Checks the search for extreme distances between two bounded curves, and the stages beneath it.
 * Coaxial circles are answered in closed form, other pairs with a circle go to the circle search,
 * and the remaining pairs are cut into pieces whose solver zeros are gathered into components and
 * settled. Results are either isolated pairs or continua, families of pairs at one distance
 * represented by a single member. The later tests feed hand-made components to the settling step,
 * so that its choices can be seen without the solver. A meter counts the work and can stop a
 * search.
 */
#include "geom/extrema/bounded/bounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/extrema/bounded/against_circle.h"
#include "geom/extrema/bounded/system.h"
#include "geom/nurbs/curve.h"
#include "geom/nurbs/exact.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;
using testing::segment;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

// For tests that expect success. On failure it records the error's message and returns an empty
// result, so the caller's own checks still run; the message is read only when the expectation
// fails.
Extrema search(const Curve& a, const Curve& b) {
    math::Meter meter;
    auto result = bounded_bounded(a, b, meter, kTol);
    EXPECT_TRUE(result) << result.error().message();
    return result ? *result : Extrema{};
}

TEST(BoundedBounded, CoaxialCirclesAreTwoFamiliesNearerFirst) {
    const Curve small = Circle{math::Frame::world(), 1.0};
    // The second circle's x axis is turned a quarter from the first's, so a mix-up of the two
    // angles would show in t.
    const math::Frame above = testing::frame({0, 0, 1}, {0, 0, 1}, {0, 1, 0});
    const Curve large = Circle{above, 2.0};
    math::Meter meter(0);  // the closed form costs no tick
    const Extrema e = *bounded_bounded(small, large, meter, kTol);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_EQ(e.continua.size(), 2u);
    // (1, 0, 0) lies at angle 3π/2 in the second circle's frame, whose x axis is the world's y.
    EXPECT_EQ(e.continua[0].s, 0.0);
    EXPECT_NEAR(e.continua[0].t, 3 * kPi / 2, 1e-15);
    // With radii 1 and 2 and a height of 1, the nearest distance is hypot(2 - 1, 1) and the
    // farthest hypot(2 + 1, 1). The far partner lies half a turn from the near one.
    EXPECT_NEAR(e.continua[0].distance, std::sqrt(2.0), 1e-15);
    EXPECT_EQ(e.continua[1].s, 0.0);
    EXPECT_NEAR(e.continua[1].t, kPi / 2, 1e-15);
    EXPECT_NEAR(e.continua[1].distance, std::sqrt(10.0), 1e-15);

    // A circle so small that its nearest and farthest distances agree: one family.
    const Curve tiny = Circle{testing::frame({0, 0, 3}, {0, 0, -1}, {1, 0, 0}), 1e-9};
    const Extrema one = search(tiny, large);
    EXPECT_TRUE(one.isolated.empty());
    ASSERT_EQ(one.continua.size(), 1u);
    EXPECT_NEAR(one.continua[0].distance, std::sqrt(8.0), 1e-8);
}

TEST(BoundedBounded, ARadiusThatIsNotANumberTakesTheCoaxialRoadInEitherPlace) {
    // Tilted axes: only a radius that is not a number makes these circles count as coaxial.
    const Curve round = Circle{math::Frame::world(), 1.0};
    const Curve broken = Circle{testing::frame({0, 0, 1}, {1, 0, 1}, {0, 1, 0}), std::nan("")};
    for (const auto& [first, second] : {std::pair{&round, &broken}, std::pair{&broken, &round}}) {
        math::Meter meter(0);  // the closed form costs no tick
        const auto e = bounded_bounded(*first, *second, meter, kTol);
        // With a budget of zero, a search that ticks would come back as an interruption, so
        // success here shows which road was taken.
        ASSERT_TRUE(e) << e.error().message();
        EXPECT_TRUE(e->isolated.empty());
        ASSERT_FALSE(e->continua.empty());
        EXPECT_EQ(e->continua[0].s, 0.0);
        EXPECT_TRUE(std::isnan(e->continua[0].distance));
    }
}

TEST(BoundedBounded, CirclesOffTheCommonAxisGoToTheCircleSearch) {
    const Curve small = Circle{math::Frame::world(), 1.0};
    // An offset as large as the linear tolerance must already leave the closed form, or the four
    // isolated pairs would be lost in two families. They lie in the plane y = 0: x = 1 or -1 on
    // the small circle with x = offset + 2 or offset - 2 on the large one.
    for (double offset : {1e-7, 0.5}) {
        const math::Frame frame = testing::frame({offset, 0, 1}, {0, 0, 1}, {1, 0, 0});
        const Curve large = Circle{frame, 2.0};
        math::Meter meter;
        const Extrema e = *bounded_bounded(small, large, meter, kTol);
        math::Meter again;
        const Extrema direct = *against_circle(small, large, frame, 2.0, kTol, again);
        ASSERT_EQ(e.isolated.size(), direct.isolated.size()) << offset;
        EXPECT_EQ(e.isolated.size(), 4u) << offset;
        EXPECT_TRUE(e.continua.empty()) << offset;
        for (std::size_t i = 0; i < e.isolated.size(); ++i) {
            // Both calls must run the same computation, so the parameters are compared exactly.
            EXPECT_EQ(e.isolated[i].s, direct.isolated[i].s);
            EXPECT_EQ(e.isolated[i].t, direct.isolated[i].t);
        }
    }
}

TEST(BoundedBounded, CircleFirstCarriesItsParameterInS) {
    const Curve circle = Circle{math::Frame::world(), 1.0};
    const Curve ellipse = Ellipse{testing::frame({0.5, 0.2, 0.3}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 1.5};
    const Extrema e = search(circle, ellipse);
    ASSERT_FALSE(e.isolated.empty());
    testing::expect_consistent(circle, ellipse, e, "circle first");
    // Exchanging the roles would leave the pairs ordered by the other curve's parameter, so they
    // must be sorted by s again.
    for (std::size_t i = 1; i < e.isolated.size(); ++i) EXPECT_LE(e.isolated[i - 1].s, e.isolated[i].s);
    // The same search as the ellipse first, with the roles exchanged and sorted again.
    const Extrema reversed = swapped(search(ellipse, circle));
    ASSERT_EQ(reversed.isolated.size(), e.isolated.size());
    for (std::size_t i = 0; i < e.isolated.size(); ++i) {
        EXPECT_EQ(reversed.isolated[i].s, e.isolated[i].s);
        EXPECT_EQ(reversed.isolated[i].t, e.isolated[i].t);
    }
}

TEST(BoundedBounded, ParallelSegmentsAreOneFamily) {
    const Curve low = segment({0, 0, 0}, {2, 0, 0}), high = segment({0, 1, 0}, {2, 1, 0});
    const Extrema e = search(low, high);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NEAR(e.continua[0].distance, 1.0, 1e-12);
    // The partner of each point is the one straight across, so whichever member represents the
    // family, its two points differ by (0, 1, 0).
    expect_near(e.continua[0].p + Vec3{0, 1, 0}, e.continua[0].q, 1e-9);
}

TEST(BoundedBounded, CollapsedPieceAgainstARoundNurbsCircleIsDegenerate) {
    const Vec3 centre{1, 2, 3};
    // With all control points equal, the piece has no length and a zero tangent. Its single point
    // is the centre of the circle, so the whole circle is one family at the radius.
    const Curve point = *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {centre, centre, centre}, {1, 1, 1});
    const Curve round = *nurbs::NurbsCurve::circle(testing::frame(centre, {1, 0, 1}, {0, 1, 0}), 2.0, 0.0, 2 * kPi);
    const Extrema e = search(point, round);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NEAR(e.continua[0].distance, 2.0, 1e-12);
}

TEST(BoundedBounded, MeterStopAtTheSecondTickReturnsNothing) {
    const Curve a = Ellipse{math::Frame::world(), 2.0, 1.0};
    const Curve b = Ellipse{testing::frame({0.5, 0.2, 0.3}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 1.5};
    // The budget allows one tick and the second stops the search. The error must carry the meter's
    // own record, and no partial list is returned.
    math::Meter meter(1);
    const auto result = bounded_bounded(a, b, meter, kTol);
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is<GeomError::Interrupted>());
    EXPECT_EQ(std::get<GeomError::Interrupted>(result.error().value).record, *meter.stop());
}

TEST(SolverZeros, SurviveWithinOneBillionthOfTheSquare) {
    struct Case {
        double u, v;
        bool kept;
    };
    // The unit square is widened by 1e-9 on its sides: 1 + 0.5e-9 is kept and 1 + 2e-9 is not. A
    // coordinate that is not a number must be dropped as well.
    const Case cases[] = {
        {1 + 0.5e-9, 0.5, true}, {1 + 2e-9, 0.5, false}, {-0.5e-9, 1.0, true}, {0.5, -2e-9, false},
        {0.0, 1.0, true},        {std::nan(""), 0.5, false},
    };
    for (const Case& c : cases) {
        const Zero2 zero{{c.u, c.v}, {c.u, c.v}, {c.u, c.v}, true};
        EXPECT_EQ(in_square(zero), c.kept) << c.u << ", " << c.v;
    }
}

// Settling hand-made components on the system of two segments.
struct SettleFixture {
    Curve first, second;
    std::vector<Piece> a, b;

    SettleFixture(Curve c1, Curve c2) : first(std::move(c1)), second(std::move(c2)) {
        // The pieces are built from the stored curves, since the arguments have been moved from by
        // now.
        a = *pieces(first, Vec3{});
        b = *pieces(second, Vec3{});
    }
    Found settle(std::vector<Zero2> component) const {
        Found found;
        // Takes the first piece of either curve, and a fresh result for each call, so calls do not
        // add up.
        System::of(a[0], b[0]).settle(component, found, kTol.linear);
        return found;
    }
};

// A zero given by its box, with the middle as its point: cell(0.5, 0, 1, 0.5) has the point (0.75,
// 0.25).
Zero2 cell(double lo_u, double lo_v, double hi_u, double hi_v) {
    return {{(lo_u + hi_u) / 2, (lo_v + hi_v) / 2}, {lo_u, lo_v}, {hi_u, hi_v}, false};
}

TEST(Settle, PointLikeComponentIsPolishedAndTested) {
    // The segments run side by side, so parameters u and v sit at x = 2u and x = 2v, and the
    // offset is normal to both only where u = v. That accepts (0.3, 0.3) and rejects (0.2, 0.7),
    // whose points are 1 apart along x.
    const SettleFixture parallel(segment({0, 0, 0}, {2, 0, 0}), segment({0, 1, 0}, {2, 1, 0}));
    // On a common normal: accepted as it stands (the Jacobian is singular).
    const Found on_normal = parallel.settle({cell(0.3, 0.3, 0.3 + 1e-10, 0.3 + 1e-10)});
    ASSERT_EQ(on_normal.isolated.size(), 1u);
    EXPECT_NEAR(on_normal.isolated[0].first, 0.3, 1e-9);
    EXPECT_NEAR(on_normal.isolated[0].second, 0.3, 1e-9);
    // Off every common normal: dropped by the critical-pair test.
    EXPECT_TRUE(parallel.settle({cell(0.2, 0.7, 0.2 + 1e-10, 0.7 + 1e-10)}).isolated.empty());
}

TEST(Settle, WideComponentIsSampledAlongItsWiderSideUOnTies) {
    const SettleFixture parallel(segment({0, 0, 0}, {2, 0, 0}), segment({0, 1, 0}, {2, 1, 0}));
    struct Case {
        const char* what;
        Zero2 box;
        bool along_u;
    };
    // The boxes at most touch the line u = v, at (0.5, 0.5), so the result tells which side was
    // sampled: u starts at 0.5 and gives s of at least 0.5, v ends at 0.5 and gives t of at most
    // 0.5.
    const Case cases[] = {
        {"equal widths", cell(0.5, 0.0, 1.0, 0.5), true},
        {"wider in v", cell(0.5, 0.0, 0.9, 0.5), false},
        {"wider in u", cell(0.5, 0.0, 1.0, 0.4), true},
    };
    for (const Case& c : cases) {
        const Found found = parallel.settle({c.box});
        EXPECT_TRUE(found.isolated.empty()) << c.what;
        ASSERT_EQ(found.continua.size(), 1u) << c.what;
        // The representative is a sample of the driving side, the other parameter its foot.
        const auto [s, t] = found.continua[0];
        EXPECT_NEAR(s, t, 1e-12) << c.what;
        if (c.along_u) {
            EXPECT_GE(s, 0.5) << c.what;
            // The sampled side is 0.5 wide and is cut evenly, which puts the samples on multiples
            // of 1/128. These are exact in binary, so the remainder can be compared with zero.
            EXPECT_EQ(std::fmod(s * 128, 1.0), 0.0) << c.what;
        } else {
            EXPECT_LE(t, 0.5) << c.what;
            EXPECT_EQ(std::fmod(t * 128, 1.0), 0.0) << c.what;
        }
    }
}

TEST(Settle, AMemberWhoseCellIsNotANumberNeverStartsTheFeet) {
    const SettleFixture parallel(segment({0, 0, 0}, {2, 0, 0}), segment({0, 1, 0}, {2, 1, 0}));
    const double nan = std::nan("");
    const Zero2 lost{{nan, nan}, {nan, nan}, {nan, nan}, false};
    const Zero2 wide = cell(0.5, 0.0, 1.0, 0.5);
    // The member without numbers comes first, second, or alone among numbers: the feet start
    // from the member with numbers, and the family is the one that member gives alone.
    const Found alone = parallel.settle({wide});
    ASSERT_EQ(alone.continua.size(), 1u);
    // Comparisons with a value that is not a number are false, so a scan for the best start could
    // keep whichever member came first. Both orders are tried for that reason.
    for (const std::vector<Zero2>& component : {std::vector{lost, wide}, std::vector{wide, lost}}) {
        const Found found = parallel.settle(component);
        EXPECT_TRUE(found.isolated.empty());
        ASSERT_EQ(found.continua.size(), 1u);
        EXPECT_EQ(found.continua[0], alone.continua[0]);
    }
}

TEST(Settle, RootsOfTheRidgeResidualAreIsolatedPairs) {
    // Segments crossing at right angles 1 apart: the distance along the curve of feet is least
    // at the common perpendicular (0.3, 0.75), between two samples.
    const SettleFixture crossing(segment({0, 0, 0}, {2, 0, 0}), segment({0.6, -1.5, 1}, {0.6, 0.5, 1}));
    const Found found = crossing.settle({cell(0.0, 0.0, 1.0, 1.0)});
    EXPECT_TRUE(found.continua.empty());
    ASSERT_EQ(found.isolated.size(), 1u);
    EXPECT_NEAR(found.isolated[0].first, 0.3, 1e-12);
    EXPECT_NEAR(found.isolated[0].second, 0.75, 1e-12);
}

}  // namespace
}  // namespace norve::geom::extrema
