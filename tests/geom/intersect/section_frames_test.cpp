/*
 * Checks that the angle between two lines ignores the sense and length of their direction vectors,
 * and that the degenerate-frame error carries the right surface kind, reason and message.
 */
#include "geom/intersect/section_frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

using norve::testing::numbers::kPi;

TEST(LineAngle, IgnoresSenseAndLength) {
    struct Case {
        Vec3 a, b;
        double angle;
    };
    // Obtuse pairs fold back into the first quadrant: (1, 0, 0) and (-1, √3, 0) are 120° apart as
    // vectors, but 60° apart as lines.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, 0.0},
        {{1, 2, 3}, {-1, -2, -3}, 0.0},
        {{1, 2, 3}, {-2, -4, -6}, 0.0},
        {{1, 0, 0}, {0, 3, 0}, kPi / 2},
        {{1, 0, 0}, {0, 0, -1}, kPi / 2},
        {{1, 0, 0}, {1, 1, 0}, kPi / 4},
        {{1, 0, 0}, {-1, 1, 0}, kPi / 4},
        {{1, 0, 0}, {-1, std::sqrt(3.0), 0}, kPi / 3},
    };
    for (const auto& c : cases) {
        const double angle = intersect::line_angle(c.a, c.b);
        EXPECT_NEAR(angle, c.angle, 1e-15) << c.a.x << " " << c.a.y << " " << c.a.z << " / " << c.b.x
                                           << " " << c.b.y << " " << c.b.z;
        EXPECT_GE(angle, 0.0);
        EXPECT_LE(angle, kPi / 2);
    }
    // Exact equality, with no tolerance: antiparallel vectors must give zero itself, and
    // perpendicular axes the very double that atan2(1, 0) returns.
    EXPECT_EQ(intersect::line_angle({1, 2, 3}, {-1, -2, -3}), 0.0);
    EXPECT_EQ(intersect::line_angle({1, 0, 0}, {0, 1, 0}), std::atan2(1.0, 0.0));
}

TEST(FrameDegenerate, NamesTheEllipticCylinder) {
    const GeomError error = intersect::frame_degenerate();
    const auto* degenerate = error.get_if<GeomError::Degenerate>();
    // Stops the test here on another error kind, before the pointer is dereferenced.
    ASSERT_NE(degenerate, nullptr);
    EXPECT_EQ(degenerate->kind, GeomKind::surface(SurfaceKind::EllipticCylinder));
    EXPECT_EQ(degenerate->reason, "non-finite frame");
    EXPECT_EQ(error.message(), "degenerate elliptic cylinder surface: non-finite frame");
}

}  // namespace
}  // namespace norve::geom
