#include "geom/intersect/nurbs_line/query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "support/expect_near.h"
#include "support/geom/meetings.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/numbers.h"

namespace norve::geom::intersect::nurbs_line {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;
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

// A biquadratic patch whose side u = `u_side` and side v = 0 both collapse onto the origin.
nurbs::NurbsSurface two_poles(std::size_t u_side) {
    std::vector<Vec3> net;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const bool collapsed = i == u_side || j == 0;
            net.push_back(collapsed ? Vec3{0, 0, 0}
                                    : Vec3{static_cast<double>(i), static_cast<double>(j), 0.1 * static_cast<double>(i * j)});
        }
    const std::vector<double> knots{0, 0, 0, 1, 1, 1};
    return nurbs::NurbsSurface::make({2, 2}, {knots, knots}, std::move(net), std::vector<double>(9, 1.0)).value();
}

TEST(NurbsLinePiece, UPolesComeBeforeVPoles) {
    struct Case {
        std::size_t u_side;
        std::vector<std::pair<std::size_t, double>> poles;
    };
    for (const auto& c : {Case{0, {{0, 0.0}, {1, 0.0}}}, Case{2, {{0, 1.0}, {1, 0.0}}}}) {
        const auto surface = two_poles(c.u_side);
        const auto patches = surface.patches();
        ASSERT_EQ(patches.size(), 1u);
        const Query q = along_z(surface, {0.5 * kLinear, 0, -3});
        const Piece piece = Piece::of(patches[0], q);
        std::vector<std::pair<std::size_t, double>> poles;
        for (const auto& side : piece.poles) poles.emplace_back(side.direction, side.value);
        EXPECT_EQ(poles, c.poles) << c.u_side;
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
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Just below the end of the closed direction at the equator, by less and by more than the
    // slack over |Su| there.
    const double slack = std::abs(8.0 * q.scale) * 0x1p-49;
    const double speed = sphere.eval(2 * kPi, 0.0).du.norm();
    const double within = 2 * kPi - 0.5 * slack / speed, beyond = 2 * kPi - 4.0 * slack / speed;
    ASSERT_LT(within, 2 * kPi);
    const Case cases[] = {
        {{1.0, 0.2}, Vec2{1.0, 0.2}},
        {{within, 0.0}, Vec2{0.0, 0.0}},  // settles to the start of the closed direction
        {{beyond, 0.0}, Vec2{beyond, 0.0}},
        {{nan, 0.2}, std::nullopt},
        {{1.0, nan}, std::nullopt},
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

// The quarters of a box in the order the isolation visits them: lower u and v, upper u, upper v,
// both upper.
std::vector<ParamBox> quarters(const ParamBox& b) {
    const double um = (b.u.lo + b.u.hi) / 2.0, vm = (b.v.lo + b.v.hi) / 2.0;
    return {{{b.u.lo, um}, {b.v.lo, vm}},
            {{um, b.u.hi}, {b.v.lo, vm}},
            {{b.u.lo, um}, {vm, b.v.hi}},
            {{um, b.u.hi}, {vm, b.v.hi}}};
}

Zero2 mapped(const Zero2& z, const ParamBox& b) {
    const auto at = [&](Vec2 t) {
        return Vec2{b.u.lo + t.x * (b.u.hi - b.u.lo), b.v.lo + t.y * (b.v.hi - b.v.lo)};
    };
    return {at(z.point), at(z.lo), at(z.hi), z.isolated};
}

TEST(NurbsLineQuery, AContinuumIsSubdividedToDepthTwoInQuarterOrder) {
    const auto plane = testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Query q = along_z(plane, {0.5, 0.5, -1});
    // f = (u − 0.5)² + (v − 0.5)² − 0.09 and g = 2f share a whole circle, which runs through all
    // four quarters and through twelve of the sixteen quarters of quarters.
    const double a[] = {0.25, -0.25, 0.25};
    std::vector<double> fc, gc;
    for (double ai : a)
        for (double aj : a) {
            fc.push_back(ai + aj - 0.09);
            gc.push_back(2.0 * (ai + aj - 0.09));
        }
    const Poly2 f({2, 2}, fc), g({2, 2}, gc);
    const double tol = 1e-12;
    math::Meter meter;
    const auto direct = [&](const ParamBox& b) {
        auto r = common_zeros_with(f.restricted({b.u.lo, b.u.hi}, {b.v.lo, b.v.hi}),
                                   g.restricted({b.u.lo, b.u.hi}, {b.v.lo, b.v.hi}), tol, tol, {}, true, meter);
        EXPECT_TRUE(r);
        return std::move(*r);
    };
    const ParamBox whole{{0.0, 1.0}, {0.0, 1.0}};
    ASSERT_TRUE(std::holds_alternative<Continuum>(direct(whole)));

    // Every quarter is a continuum again; each quarter of a quarter is solved once, in order, and
    // what its solver answers is the output.
    Isolated expected;
    std::size_t continua = 0;
    for (const auto& quarter : quarters(whole)) {
        ASSERT_TRUE(std::holds_alternative<Continuum>(direct(quarter)));
        for (const auto& box : quarters(quarter)) {
            const auto r = direct(box);
            if (const auto* c = std::get_if<Continuum>(&r)) {
                ++continua;
                for (const auto& z : c->found) expected.zeros.push_back(mapped(z, box));
                for (const auto& z : c->open) expected.continuum.push_back(mapped(z, box));
            } else {
                for (const auto& z : std::get<CommonZeros>(r).zeros) expected.zeros.push_back(mapped(z, box));
            }
        }
    }
    ASSERT_GE(continua, 8u);
    Isolated out;
    ASSERT_TRUE(q.isolate(f, g, {tol, tol}, {}, whole, 0, out, meter));
    ASSERT_FALSE(out.continuum.empty());
    EXPECT_EQ(out.zeros, expected.zeros);
    EXPECT_EQ(out.continuum, expected.continuum);

    // At depth 2 a continuum comes back as its solver answers it, without further quarters.
    const ParamBox deep_box{{0.25, 0.5}, {0.5, 0.75}};
    const auto at_depth = direct(deep_box);
    ASSERT_TRUE(std::holds_alternative<Continuum>(at_depth));
    Isolated deep;
    ASSERT_TRUE(q.isolate(f, g, {tol, tol}, {}, deep_box, 2, deep, meter));
    std::vector<Zero2> open;
    for (const auto& z : std::get<Continuum>(at_depth).open) open.push_back(mapped(z, deep_box));
    EXPECT_EQ(deep.continuum, open);
}

// A record with the box [lo, hi] and its point at the box's centre.
Found boxed(Vec2 lo, Vec2 hi) { return {(lo + hi) / 2.0, lo, hi}; }

TEST(NurbsLineQuery, ContinuumRecordsGroupByTouchingBoxesInOrderOfTheirFirstMember) {
    using Groups = std::vector<std::vector<std::size_t>>;
    struct Case {
        const char* what;
        std::vector<Found> records;
        Groups groups;
    };
    const Case cases[] = {
        {"touching sides join", {boxed({0, 0}, {1, 1}), boxed({1, 0}, {2, 1})}, {{0, 1}}},
        {"touching corners join", {boxed({0, 0}, {1, 1}), boxed({1, 1}, {2, 2})}, {{0, 1}}},
        {"a gap parts", {boxed({0, 0}, {1, 1}), boxed({1.0000001, 0}, {2, 1})}, {{0}, {1}}},
        {"degenerate boxes on a side join", {boxed({0, 0}, {1, 1}), boxed({1, 0.5}, {1, 0.5})}, {{0, 1}}},
        // 0 and 2 meet only through 3; 1 stands alone between them in order.
        {"joined through a later member",
         {boxed({0, 0}, {1, 1}), boxed({5, 5}, {6, 6}), boxed({2, 0}, {3, 1}), boxed({1, 0}, {2, 1})},
         {{0, 2, 3}, {1}}},
        // The same along v, where a sweep along v does the work.
        {"joined through a later member along v",
         {boxed({0, 0}, {1, 1}), boxed({5, 5}, {6, 6}), boxed({0, 2}, {1, 3}), boxed({0, 1}, {1, 2}),
          boxed({0, 10}, {1, 11}), boxed({0, 20}, {1, 21})},
         {{0, 2, 3}, {1}, {4}, {5}}},
        {"a later root still orders its group by its first member",
         {boxed({0, 0}, {1, 1}), boxed({3, 0}, {4, 1}), boxed({5, 0}, {6, 1}), boxed({4, 0}, {5, 1}),
          boxed({1, 0}, {3, 1})},
         {{0, 1, 2, 3, 4}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(overlap_groups(c.records), c.groups) << c.what;
}

TEST(NurbsLineQuery, ManyRecordsSharingOneRangeGroupAlongTheOther) {
    // 8192 boxes with the same u range, as a continuum along a v isoline gives them: touching in v
    // they form one group; apart, 8192 groups. The same transposed.
    const std::size_t n = 8192;
    const double h = 1.0 / static_cast<double>(n);
    for (const bool transposed : {false, true})
        for (const double gap : {0.0, 0.25 * h}) {
            std::vector<Found> records;
            for (std::size_t k = 0; k < n; ++k) {
                const double lo = static_cast<double>(k) * h, hi = lo + h - gap;
                records.push_back(transposed ? boxed({lo, 0.4}, {hi, 0.4 + h}) : boxed({0.4, lo}, {0.4 + h, hi}));
            }
            const auto groups = overlap_groups(records);
            if (gap == 0.0) {
                ASSERT_EQ(groups.size(), 1u);
                ASSERT_EQ(groups[0].size(), n);
                for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(groups[0][k], k);
            } else {
                ASSERT_EQ(groups.size(), n);
                for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(groups[k], std::vector<std::size_t>{k});
            }
        }
}

TEST(NurbsLineQuery, NotANumberIsNeitherTheSamePointNorAShallowFold) {
    const auto sphere = testing::nurbs_sphere({0, 0, 0}, 2.0);
    const Query q = along_z(sphere, {0.3, 0.1, -5});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(q.same_surface_point({0.0, 0.2}, {2 * kPi, 0.2}));
    EXPECT_FALSE(q.same_surface_point({0.0, 0.2}, {1e-3, 0.2}));
    EXPECT_FALSE(q.same_surface_point({nan, 0.2}, {0.0, 0.2}));
    EXPECT_FALSE(q.same_surface_point({0.0, 0.2}, {0.0, nan}));
    EXPECT_TRUE((Fold{{0, 0}, 0.0, 0.5 * kLinear}.shallow(kLinear)));
    EXPECT_TRUE((Fold{{0, 0}, 0.0, kLinear}.shallow(kLinear)));
    EXPECT_FALSE((Fold{{0, 0}, 0.0, 2.0 * kLinear}.shallow(kLinear)));
    EXPECT_FALSE((Fold{{0, 0}, 0.0, nan}.shallow(kLinear)));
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

// The assembly alone, over the flat sheet S(u, v) = (u, v, 0) crossed square by the line along
// +z through (0.5, 0.5): every found there is a crossing at t = 1, whatever its parameters.
struct Assembled {
    nurbs::NurbsSurface plane = testing::nurbs_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    Curve line = Line{{0.5, 0.5, -1}, {0, 0, 1}};

    std::vector<CurveSurfaceHit> hits(std::vector<Found> founds) const {
        const Query q = along_z(plane, {0.5, 0.5, -1});
        Collected collected;
        collected.founds = std::move(founds);
        return testing::hits_of(q.hits(line, std::move(collected)));
    }
};

// A found at uv whose box has half-width r about it.
Found found(Vec2 uv, double r) { return {uv, {uv.x - r, uv.y - r}, {uv.x + r, uv.y + r}}; }

TEST(NurbsLineHits, HitsWithEqualTAreOrderedByUThenV) {
    // Kept in box-area order (0.2, 0.7), (0.1, 0.5), (0.2, 0.3); answered by t, then u, then v.
    const auto hits = Assembled{}.hits({found({0.2, 0.3}, 0.1), found({0.2, 0.7}, 0.0), found({0.1, 0.5}, 0.05)});
    ASSERT_EQ(hits.size(), 3u);
    const Vec2 order[] = {{0.1, 0.5}, {0.2, 0.3}, {0.2, 0.7}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].t, 1.0);
        EXPECT_EQ(hits[i].uv, order[i]) << i;
        EXPECT_EQ(hits[i].kind, MeetKind::Crossing);
    }
}

TEST(NurbsLineHits, OfTwoFoundsWithinTheToleranceTheSmallerBoxIsKept) {
    // The two lie 5e-8 apart (under the tolerance); the one kept shows by its parameters.
    const Vec2 left{0.5, 0.5}, right{0.5 + 5e-8, 0.5};
    struct Case {
        const char* what;
        std::vector<Found> founds;
        Vec2 kept;
    };
    const Case cases[] = {
        {"the smaller box, though found later and larger in u", {found(left, 0.2), found(right, 0.1)}, right},
        {"the smaller box found first", {found(right, 0.1), found(left, 0.2)}, right},
        {"equal boxes: the smaller u", {found(right, 0.1), found(left, 0.1)}, left},
    };
    for (const auto& c : cases) {
        const auto hits = Assembled{}.hits(c.founds);
        ASSERT_EQ(hits.size(), 1u) << c.what;
        EXPECT_EQ(hits[0].uv, c.kept) << c.what;
    }
}

TEST(NurbsLineHits, AFoundOutsideTheDomainOrNotANumberGivesNoHit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto hits = Assembled{}.hits({found({0.5, 0.5}, 0.1), found({nan, 0.5}, 0.0), found({0.5, nan}, 0.0),
                                        found({1.5, 0.5}, 0.0)});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].uv, (Vec2{0.5, 0.5}));
}

}  // namespace
}  // namespace norve::geom::intersect::nurbs_line
