#include "geom/intersect/nurbs_line/query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/expect_near.h"
#include "support/nurbs_surface_fixture.h"

namespace norve::geom::intersect::nurbs_line {
namespace {

using platform::Vec2;
using platform::Vec3;

constexpr double kPi = 3.141592653589793;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;

// The query of the line through `origin` along +z (x and y the world axes).
Query along_z(const nurbs::NurbsSurface& s, Vec3 origin) {
    return Query::make(s, origin, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kLinear, kAngular);
}

// A lens: the profile (0, 0, −1), (2, 0, 0), (0, 0, 1), one quadratic span, turned about z; every
// patch reaches both poles.
nurbs::NurbsSurface lens() {
    const auto profile =
        nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, -1}, {2, 0, 0}, {0, 0, 1}}, {1, 1, 1}).value();
    return nurbs::NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi).value();
}

TEST(NurbsLinePiece, PolesAreSidesCollapsedWithinTheToleranceOfTheLine) {
    const auto surface = lens();
    const auto patches = surface.patches();
    ASSERT_FALSE(patches.empty());
    struct Case {
        double offset;
        std::size_t poles;
    };
    for (const auto& c : {Case{0.0, 2}, Case{0.9 * kLinear, 2}, Case{1.1 * kLinear, 0}}) {
        const Query q = along_z(surface, {c.offset, 0, -3});
        const Piece piece = Piece::of(patches[0], q);
        ASSERT_EQ(piece.poles.size(), c.poles) << c.offset;
        if (c.poles == 2) {
            EXPECT_EQ(piece.poles[0].direction, 1u);
            EXPECT_EQ(piece.poles[0].value, 0.0);
            EXPECT_EQ(piece.poles[1].direction, 1u);
            EXPECT_EQ(piece.poles[1].value, 1.0);
        }
    }
}

TEST(NurbsLinePiece, TheHullFilterDropsPatchesBesideTheLine) {
    const auto sheet = testing::wavy_sheet(6, 0.5);
    const auto patches = sheet.patches();
    ASSERT_EQ(patches.size(), 36u);
    const Query q = along_z(sheet, {0.5, 0.5, 0});
    std::size_t kept = 0;
    for (const auto& patch : patches) kept += near_line(Piece::of(patch, q), q) ? 1 : 0;
    EXPECT_GE(kept, 1u);
    EXPECT_LE(kept, 4u);
    const Query beside = along_z(sheet, {-1.0, 0.5, 0});
    for (const auto& patch : patches) EXPECT_FALSE(near_line(Piece::of(patch, beside), beside));
}

TEST(NurbsLineQuery, FormGivesTheNormalCurvaturesAlongTheLine) {
    const auto sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    // At the equator point (2, 0, 0) a line along +z lies in the tangent plane: curvature 1/r
    // along it (the sign follows the normal), none across, and none along the normal.
    const Query q = along_z(sphere, {2, 0, -5});
    const auto f = q.form({0.0, 0.0});
    ASSERT_TRUE(f);
    EXPECT_NEAR(std::abs((*f)[0]), 0.5, 1e-12);
    EXPECT_NEAR((*f)[1], 0.0, 1e-12);
    EXPECT_NEAR(std::abs((*f)[2]), 0.5, 1e-12);
    const Query normal = Query::make(sphere, {-5, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, kLinear, kAngular);
    EXPECT_FALSE(normal.form({0.0, 0.0}));
}

TEST(NurbsLineQuery, DescendFromAPointOnTheLineStaysThere) {
    const auto sheet = testing::wavy_sheet(6, 0.5);
    const Vec3 p = sheet.eval(2.5, 1.5).point;
    const Query q = along_z(sheet, {p.x, p.y, -7});
    const auto [uv, d] = q.descend({2.5, 1.5}, sheet.domain());
    EXPECT_EQ(uv, (Vec2{2.5, 1.5}));
    EXPECT_EQ(d, 0.0);
    // From elsewhere it reaches the same point.
    const auto [far, d_far] = q.descend({3.5, 0.5}, sheet.domain());
    EXPECT_LE(d_far, 1e-12);
    testing::expect_near(far, {2.5, 1.5}, 1e-9, "descent");
}

TEST(NurbsLineQuery, SettleWrapsClosedDirectionsAndClampsOnlyWithinTheSlack) {
    const auto sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    const Query q = along_z(sphere, {0.3, 0.1, -5});
    ASSERT_TRUE(q.period[0]);
    ASSERT_FALSE(q.period[1]);
    struct Case {
        Vec2 in;
        std::optional<Vec2> out;
    };
    const double top = kPi / 2;
    const Case cases[] = {
        {{1.0, 0.2}, Vec2{1.0, 0.2}},
        {{2 * kPi - 1e-16, 0.2}, Vec2{0.0, 0.2}},  // just below the end of a closed direction: its start
        {{2 * kPi + 1.0, 0.2}, Vec2{1.0, 0.2}},
        {{-1.0, 0.2}, Vec2{2 * kPi - 1.0, 0.2}},
        {{1.0, top + 3e-16}, Vec2{0.0, top}},  // clamped to the pole, where |Su| = 0 settles u to its start
        {{1.0, top + 1e-3}, std::nullopt},
        {{1.0, -top - 1e-3}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = q.settle(c.in);
        ASSERT_EQ(s.has_value(), c.out.has_value()) << c.in.x << " " << c.in.y;
        if (s) testing::expect_near(*s, *c.out, 1e-15, "settled");
    }
}

TEST(NurbsLineQuery, ExtremumOnAFlatRegionAlongItsTangentPlaneIsThePointItself) {
    const auto plane = testing::nurbs_plane({0, 0, 0}, {3, 0, 0}, {0, 2, 0});
    const Query in_plane = Query::make(plane, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, kLinear, kAngular);
    const auto fold = in_plane.extremum({0.5, 0.5});
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->point, (Vec2{0.5, 0.5}));
    EXPECT_EQ(fold->step, 0.0);
    EXPECT_EQ(fold->sag, 0.0);
    // Crossing the plane at a slant there is no fold at all.
    const Query slant = Query::make(plane, {0, 1, 0}, {0, 1, 0}, {-0.6, 0, 0.8}, {0.8, 0, 0.6}, kLinear, kAngular);
    EXPECT_FALSE(slant.extremum({0.5, 0.5}));
}

TEST(NurbsLineQuery, AContinuumIsSubdividedToDepthTwoInQuarterOrder) {
    const auto plane = testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Query q = along_z(plane, {0.5, 0.5, -1});
    // f = u − v and g = 2f share the whole diagonal.
    const Poly2 f({1, 1}, {0, -1, 1, 0}), g({1, 1}, {0, -2, 2, 0});
    Isolated out;
    math::Meter meter;
    ASSERT_TRUE(q.isolate(f, g, {1e-12, 1e-12}, {}, {{0.0, 1.0}, {0.0, 1.0}}, 0, out, meter));
    ASSERT_FALSE(out.continuum.empty());
    for (const auto& z : out.continuum) {
        EXPECT_GE(z.lo.x, 0.0);
        EXPECT_LE(z.hi.x, 1.0);
        EXPECT_GE(z.lo.y, 0.0);
        EXPECT_LE(z.hi.y, 1.0);
        EXPECT_LE(z.hi.x - z.lo.x, 0.25);
    }
    // The first sixteenth first, the last one last: the diagonal runs from (0, 0) to (1, 1).
    EXPECT_LE(out.continuum.front().hi.x, 0.25);
    EXPECT_LE(out.continuum.front().hi.y, 0.25);
    EXPECT_GE(out.continuum.back().lo.x, 0.75);
    EXPECT_GE(out.continuum.back().lo.y, 0.75);
    // At depth 2 the continuum comes back as it is, without further quarters.
    Isolated deep;
    ASSERT_TRUE(q.isolate(f, g, {1e-12, 1e-12}, {}, {{0.5, 0.75}, {0.5, 0.75}}, 2, deep, meter));
    ASSERT_FALSE(deep.continuum.empty());
    for (const auto& z : deep.continuum) {
        EXPECT_GE(z.lo.x, 0.5);
        EXPECT_LE(z.hi.x, 0.75);
    }
}

TEST(NurbsLineQuery, AGroupIsSearchedFromAtMostSixteenEvenlySpreadMembers) {
    struct Case {
        std::size_t members;
        std::vector<std::size_t> seeds;
    };
    const Case cases[] = {
        {1, {0}},
        {5, {0, 1, 2, 3, 4}},
        {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {40, {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37}},
    };
    for (const auto& c : cases) EXPECT_EQ(seed_positions(c.members), c.seeds) << c.members;
}

}  // namespace
}  // namespace norve::geom::intersect::nurbs_line
