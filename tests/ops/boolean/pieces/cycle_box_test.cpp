// tests/ops/boolean/pieces/cycle_box_test.cpp
#include "ops/boolean/pieces/cycle_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "math/frame.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using geom::region::Piece;
using platform::Vec2;

// Checks the box `cycle_box` makes from a chain of pieces against `finite_box`, which takes the
// chorded points alone. Both tests chord the pieces with `discretise`, pass pieces and polygon to
// `cycle_box`, and use the points' own box as the reference. The first covers finite chains over
// many scales, the second chains with one piece that is not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Chains of random circle arcs and line segments, at scales from the small to the large: the
// box from the pieces holds every point chorded, and so holds the points' own box.
TEST(CycleBox, HoldsEveryPointOfRandomCirclesAndLines) {
    // The fixed seed gives the same draws on each run, and the unsigned state wraps modulo 2^64 by
    // definition.
    std::uint64_t state = 7;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fill a double's significand exactly, so the result lies in [0, 1) and
        // never rounds up to 1.
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    std::size_t boxed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // The exponent is uniform in [-6, 6): a draw of 0.5 gives scale 1, a draw of 0.75 gives
        // 1000.
        const double scale = std::pow(10.0, 12.0 * next() - 6.0);
        std::vector<geom::Curve2> curves;
        // The pieces keep pointers into `curves`, so its four elements must never be moved by a
        // reallocation.
        curves.reserve(4);
        std::vector<Piece> pieces;
        for (int k = 0; k < 4; ++k) {
            // Places spread a thousand times wider in x than in y, far beyond the curves' own
            // size, so the pieces need not join end to end.
            const Vec2 at{scale * (2 * next() - 1) * 1e3, scale * (2 * next() - 1)};
            const double angle = 7 * next();
            if (next() < 0.5) {
                curves.push_back(geom::Circle2{*math::Frame2::make(at, {std::cos(angle), std::sin(angle)}, next() < 0.3),
                                               scale * (0.01 + next())});
                const double t0 = 20 * next() - 10;
                // The extent reaches just past a full turn (2π is about 6.283), so an arc may be a
                // sliver or the whole circle, starting at any angle.
                pieces.push_back({&curves.back(), t0, t0 + 6.3 * next(), next() < 0.5});
            } else {
                curves.push_back(*geom::Line2::make(at, {std::cos(angle), std::sin(angle)}));
                pieces.push_back({&curves.back(), -scale * next(), scale * next(), next() < 0.5});
            }
        }
        const geom::region::Polygon2 polygon = geom::region::discretise(pieces, scale * 1e-4 * next());
        const std::optional<CycleBox> box = cycle_box(pieces, polygon);
        const std::optional<CycleBox> own = finite_box(polygon);
        const std::string what = "trial " + std::to_string(trial);
        ASSERT_TRUE(own.has_value()) << what;
        ASSERT_TRUE(box.has_value()) << what;
        // Equality passes: the box may be looser than the points' own, but never tighter on any
        // side.
        EXPECT_LE(box->lo.x, own->lo.x) << what;
        EXPECT_LE(box->lo.y, own->lo.y) << what;
        EXPECT_GE(box->hi.x, own->hi.x) << what;
        EXPECT_GE(box->hi.y, own->hi.y) << what;
        for (const Vec2 p : polygon.points()) EXPECT_FALSE(box->beyond(p)) << what;
        ++boxed;
    }
    EXPECT_EQ(boxed, 300u);
}

// A piece whose range, centre, radius or end is not finite may chord points that are not
// numbers: the box is none exactly when the points' own box is, wherever the piece stands in the
// chain, and otherwise holds every point.
TEST(CycleBox, IsNoneWhenAPieceIsNotFinite) {
    const geom::Curve2 unit = geom::Circle2{math::Frame2::identity(), 1.0};
    // Only the centre's x is NaN; its y stays 0.
    const geom::Curve2 lost = geom::Circle2{math::Frame2::identity().translated({kNaN, 0}), 1.0};
    const geom::Curve2 wide = geom::Circle2{math::Frame2::identity(), kInf};
    const geom::Curve2 line = *geom::Line2::make({1, 0}, {0, 1});
    struct Case {
        const char* name;
        Piece piece;
    };
    const Case cases[] = {
        {"a range starting at NaN", {&unit, kNaN, 1.0}},
        {"a range ending at infinity", {&unit, 0.0, kInf}},
        {"a reversed range from minus infinity", {&unit, -kInf, 1.0, true}},
        {"a centre not a number", {&lost, 0.0, 1.0}},
        {"an infinite radius", {&wide, 0.0, 1.0}},
        {"a line end not a number", {&line, 0.0, kNaN}},
    };
    std::size_t none = 0;
    for (const Case& c : cases)
        for (std::size_t at = 0; at < 3; ++at) {
            // The other two pieces are finite arcs, so only the piece put at `at` can cost the
            // chain its box.
            std::vector<Piece> pieces(3, Piece{&unit, 1.0, 2.0});
            pieces[at] = c.piece;
            const geom::region::Polygon2 polygon = geom::region::discretise(pieces, 1e-3);
            const std::optional<CycleBox> own = finite_box(polygon);
            const std::optional<CycleBox> box = cycle_box(pieces, polygon);
            const std::string what = std::string(c.name) + " at " + std::to_string(at);
            // Past this line the two agree, so a missing `box` means `own` is missing too.
            ASSERT_EQ(box.has_value(), own.has_value()) << what;
            if (!box) {
                ++none;
                continue;
            }
            for (const Vec2 p : polygon.points()) EXPECT_FALSE(box->beyond(p)) << what;
        }
    // Six cases at three places make 18 chains; at least 12 must have no box, so agreement cannot
    // come merely from both boxes existing throughout.
    EXPECT_GE(none, 12u) << none;
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
