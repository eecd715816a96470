// tests/ops/boolean/pieces/turning_test.cpp
#include "ops/boolean/pieces/turning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "geom/curve2.h"
#include "math/frame.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using geom::region::Piece;
using norve::testing::numbers::kPi;
using platform::Vec2;

geom::Curve2 circle(Vec2 centre, double angle, double radius, bool left_handed) {
    return geom::Circle2{*math::Frame2::make(centre, {std::cos(angle), std::sin(angle)}, left_handed), radius};
}

TEST(Turning, ACirclesEstimateHoldsItsSampledSumWithinItsBound) {
    struct Case {
        double radius;
        bool left_handed;
        double t0, t1;
        double clearance;
    };
    const Case cases[] = {
        {1.0, false, 0.0, 2 * kPi, 1e-7},      {1.0, true, 0.0, 2 * kPi, 1e-7},
        {1e-3, false, 0.3, 1.7, 1e-9},         {250.0, true, -4.0, 9.0, 1e-3},
        {1e6, false, 1e3, 1e3 + 2 * kPi, 1e-6}, {1.0, false, 0.0, 40 * kPi, 1e-12},  // held at the step cap
        {3.0, true, 2.0, 2.5, platform::kInf},  {0.5, false, -kPi, kPi, 0.0},
    };
    for (const Case& c : cases) {
        const geom::Curve2 curve = circle({0.25, -3.0}, 0.7, c.radius, c.left_handed);
        for (const bool reversed : {false, true}) {
            const Piece piece{&curve, c.t0, c.t1, reversed};
            const std::optional<double> sampled = sampled_turning(piece, c.clearance);
            const std::optional<TurningEstimate> estimate = estimated_turning(piece, c.clearance);
            ASSERT_TRUE(sampled && estimate) << c.radius << " " << c.t0 << " " << c.t1 << " " << reversed;
            const double sign = c.left_handed != reversed ? -1.0 : 1.0;
            EXPECT_EQ(estimate->value, sign * (c.t1 - c.t0));
            EXPECT_GT(estimate->error, 0.0);
            EXPECT_LT(estimate->error, 1e-6);  // tight enough to count turns by
            EXPECT_LE(std::abs(*sampled - estimate->value), estimate->error)
                << c.radius << " " << c.t0 << " " << c.t1 << " " << reversed << ": " << *sampled;
        }
    }
}

TEST(Turning, OtherPiecesAreSampledAsTheyStand) {
    const geom::Curve2 line = *geom::Line2::make({1, 2}, {3, -1});
    const geom::Curve2 ellipse = geom::Ellipse2{*math::Frame2::make({0, 0}, {1, 1}, false), 2.0, 0.5};
    // A circle whose derivative overflows when squared, one with no radius, and one too far
    // along its parameter for a step to be known short.
    const geom::Curve2 huge = circle({0, 0}, 0.0, 1e200, false);
    const geom::Curve2 flat = circle({0, 0}, 0.0, 0.0, false);
    const geom::Curve2 unit = circle({0, 0}, 0.0, 1.0, false);
    const Piece pieces[] = {
        {&line, 0.0, 2.0, false}, {&ellipse, 0.1, 5.0, true}, {&huge, 0.0, 1.0, false},
        {&flat, 0.0, 1.0, false}, {&unit, 1e13, 1e13 + 1.0, false},
    };
    for (const Piece& piece : pieces) {
        const std::optional<double> sampled = sampled_turning(piece, 1e-6);
        const std::optional<TurningEstimate> estimate = estimated_turning(piece, 1e-6);
        ASSERT_EQ(sampled.has_value(), estimate.has_value());
        if (!sampled) continue;
        EXPECT_EQ(estimate->value, *sampled);
        EXPECT_EQ(estimate->error, 0.0);
    }
    EXPECT_FALSE(sampled_turning(pieces[2], 1e-6));  // the overflowing circle has no turning
    EXPECT_FALSE(sampled_turning(pieces[3], 1e-6));
}

TEST(Turning, WholeTurnsAgreeWithTheSamplesEvenNextToAHalfTurn) {
    const geom::Curve2 ccw = circle({0, 0}, 0.0, 1.0, false);
    const geom::Curve2 cw = circle({0, 0}, 0.0, 1.0, true);
    const geom::Curve2 diameter = *geom::Line2::make({-1, 0}, {1, 0});
    const double clearance = 1e-7;
    struct Case {
        std::vector<Piece> pieces;
        std::vector<double> corners;
        std::optional<double> want;  // the count, where the samples leave no doubt
    };
    const std::vector<Case> cases = {
        {{{&ccw, 0.0, 2 * kPi, false}}, {0.0}, 1.0},
        {{{&ccw, 0.0, 2 * kPi, true}}, {0.0}, -1.0},
        {{{&cw, 0.0, 2 * kPi, false}}, {0.0}, -1.0},
        // The upper half disk: the arc, then the diameter back from (−1, 0) to (1, 0).
        {{{&ccw, 0.0, kPi, false}, {&diameter, 0.0, 2.0, false}}, {kPi / 2, kPi / 2}, 1.0},
        {{{&ccw, 0.0, kPi, true}, {&diameter, 0.0, 2.0, true}}, {-kPi / 2, -kPi / 2}, -1.0},
        // Corners that bring a full turn to within a hair of one and a half: only the samples
        // can tell which way it rounds.
        {{{&ccw, 0.0, 2 * kPi, false}}, {kPi}, std::nullopt},
        {{{&ccw, 0.0, 2 * kPi, false}}, {std::nextafter(kPi, 0.0)}, std::nullopt},
        {{{&ccw, 0.0, 2 * kPi, false}}, {kPi - 1e-12}, std::nullopt},
        {{{&ccw, 0.0, 2 * kPi, false}}, {kPi + 1e-12}, std::nullopt},
        {{{&ccw, 0.0, 2 * kPi, false}}, {kPi + 1e-3}, 2.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> reference = sampled_turns(c.pieces, c.corners, clearance);
        ASSERT_TRUE(reference);
        if (c.want) {
            EXPECT_EQ(*reference, *c.want) << c.corners.front();
        }
        EXPECT_EQ(whole_turns(c.pieces, c.corners, clearance), reference) << c.corners.front();
    }
    // A piece without a turning leaves the cycle without one, estimated or not.
    const geom::Curve2 flat = circle({0, 0}, 0.0, 0.0, false);
    const std::vector<Piece> broken = {{&ccw, 0.0, kPi, false}, {&flat, 0.0, kPi, false}};
    EXPECT_FALSE(whole_turns(broken, std::vector<double>{0.0, 0.0}, clearance));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
