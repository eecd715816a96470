// tests/io/step/read/geometry/topology/bands_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "io/step/read/geometry/topology/bands.h"
#include "io/step/read/geometry/topology/seams.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/io/step_faces.h"
#include "support/io/step_repair.h"
#include "support/numbers.h"

namespace norve::io::step::reader::topology {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::kCone;
using testing::kCylinder;
using testing::kSphere;
using testing::kTorus;
using testing::kTurn;
using testing::line2;
using testing::ReadFace;
using testing::use_of;

using norve::testing::numbers::kPi;

// The two loops of a band on the cylinder between its vertices 0 and 1 (the circles at z = 0 and
// z = 1, the face between them), or on the torus between its two circles.
void band_loops(ReadFace& f) {
    f.edge(f.surface.kind() == geom::SurfaceKind::Torus ? 51 : 13, 0, 0);
    f.edge(f.surface.kind() == geom::SurfaceKind::Torus ? 55 : 14, 1, 1);
    f.loop({{0, true}});
    f.loop({{1, f.surface.kind() == geom::SurfaceKind::Torus}});
}

Band band_of(ReadFace& f, std::span<const Edge> edges, bool reverse = false) {
    return band(f.junctions(reverse), edges, f.model, f.loops, f.precision.default_tolerance,
                f.precision.angular_tolerance, f.rebuilt, f.precision.check_samples, f.meter);
}
Band band_of(ReadFace& f, bool reverse = false) { return band_of(f, f.edges, reverse); }

// `band` over loops made by hand on `surface`, at the default precision with a fresh meter.
Band band_over(const geom::Surface& surface, const std::vector<Vec3>& points, std::span<const Edge> edges,
               topo::Model& model, std::vector<std::vector<Use>>& loops, std::vector<Rebuilt>& rebuilt) {
    math::Meter meter;
    const math::Precision p = math::Precision::DEFAULT;
    return band(Junctions::of(surface, points, p, 0.01, false), edges, model, loops, p.default_tolerance,
                p.angular_tolerance, rebuilt, p.check_samples, meter);
}

bool has_curve(const topo::Model& model, std::uint32_t index) { return model.curve(topo::CurveId{index, 0}).has_value(); }

// The uses of a loop meet end to start in the parameter plane, the last back to the first.
void expect_closed(const std::vector<Use>& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Use& next = loop[(i + 1) % loop.size()];
        EXPECT_EQ(loop[i].end, next.start) << i;
        EXPECT_LE((end_of(loop[i]) - start_of(next)).norm(), 1e-9) << i;
    }
}

TEST(StepBands, WrapsOnlyOnceAroundOnePeriod) {
    const geom::SurfacePeriod cylinder = testing::unit_cylinder().period();
    const geom::SurfacePeriod torus = geom::Surface{geom::Torus{math::Frame::world(), 2, 0.5}}.period();
    struct Case {
        const char* name;
        std::vector<Use> loop;
        geom::SurfacePeriod periods;
        std::optional<std::size_t> wraps;
    };
    const Case cases[] = {
        {"once along u", {use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0)}, cylinder, 0},
        {"once back along u", {use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0, true)}, cylinder, 0},
        {"in two uses",
         {use_of(0, line2({0, 0}, {1, 0}), 0, 3, 0, 1), use_of(1, line2({3, 0}, {1, 0}), 0, kTurn - 3, 1, 0)},
         cylinder,
         0},
        {"twice along u", {use_of(0, line2({0, 0}, {1, 0}), 0, 2 * kTurn, 0, 0)}, cylinder, std::nullopt},
        {"round the tube", {use_of(0, line2({1, 0}, {0, 1}), 0, kTurn, 0, 0)}, torus, 1},
        {"round both", {use_of(0, line2({0, 0}, {1, 1}), 0, kTurn, 0, 0)}, torus, std::nullopt},
        {"a chain that breaks",
         {use_of(0, line2({0, 0}, {1, 0}), 0, 3, 0, 1), use_of(1, line2({3, 0}, {1, 0}), 0, kTurn - 3, 2, 0)},
         cylinder,
         std::nullopt},
        {"a rectangle",
         {use_of(0, line2({0, 0}, {1, 0}), 0, 1, 0, 1), use_of(1, line2({1, 0}, {0, 1}), 0, 1, 1, 2),
          use_of(2, line2({0, 1}, {1, 0}), 0, 1, 2, 3, true), use_of(3, line2({0, 1}, {0, -1}), 0, 1, 3, 0)},
         cylinder,
         std::nullopt},
        {"on a plane", {use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0)}, geom::SurfacePeriod{}, std::nullopt},
        {"no use", {}, cylinder, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(wraps(c.loop, c.periods), c.wraps) << c.name;
}

TEST(StepBands, TwoCirclesOnOneRulingAreJoinedByALineSeam) {
    ReadFace f(kCylinder, 10, {20, 21});
    band_loops(f);
    EXPECT_EQ(band_of(f), Band{Band::Done{}});
    ASSERT_EQ(f.loops.size(), 1u);
    const std::vector<Use>& loop = f.loops[0];
    ASSERT_EQ(loop.size(), 4u);
    ASSERT_EQ(f.rebuilt.size(), 1u);
    const Rebuilt& seam = f.rebuilt[0];
    EXPECT_EQ(seam.start, 0u);
    EXPECT_EQ(seam.end, 1u);
    EXPECT_EQ(seam.range, (geom::ParamRange{0, 1}));
    ASSERT_TRUE(seam.curve.has_value());
    const auto curve = f.model.curve(*seam.curve);
    ASSERT_TRUE(curve.has_value());
    EXPECT_EQ((*curve)->point(0), (Vec3{1, 0, 0}));
    EXPECT_EQ((*curve)->point(1), (Vec3{1, 0, 1}));

    // Round the bottom, up the seam, back round the top and down the seam.
    EXPECT_EQ(loop[0].edge, UseEdge::read(0));
    EXPECT_EQ(loop[1].edge, UseEdge::rebuilt(0));
    EXPECT_FALSE(loop[1].reversed);
    EXPECT_EQ(loop[2].edge, UseEdge::read(1));
    EXPECT_EQ(loop[3].edge, UseEdge::rebuilt(0));
    EXPECT_TRUE(loop[3].reversed);
    expect_closed(loop);
    EXPECT_FALSE(wraps(loop, f.surface.period()).has_value());
    EXPECT_FALSE(seam_crosses(loop, 0, f.surface, f.precision.check_samples, f.precision.parametric_tolerance));
    // A face with its seam needs nothing more.
    EXPECT_EQ(band_of(f), Band{Band::Done{}});
    EXPECT_EQ(f.loops.size(), 1u);
}

TEST(StepBands, CirclesOnDifferentRulingsSplitTheSecondWhereTheFirstsRulingCrossesIt) {
    ReadFace f(kCylinder, 10, {20, 22});
    band_loops(f);
    const auto loops = f.loops;
    const Band answer = band_of(f);
    const auto* split = std::get_if<Band::Split>(&answer.value);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->edge, 1u);
    EXPECT_NEAR(split->t, kTurn, 1e-12);
    EXPECT_LE((split->point - Vec3{1, 0, 1}).norm(), 1e-12);
    // Nothing changed yet.
    EXPECT_EQ(f.loops.size(), loops.size());
    EXPECT_TRUE(f.rebuilt.empty());
    EXPECT_FALSE(has_curve(f.model, 2));

    // The split as the build makes it: a new vertex, the piece [t, hi], the edge shortened.
    f.points.push_back(split->point);
    Edge piece = f.edges[1];
    piece.range.lo = split->t;
    piece.start = 2;
    f.edges.push_back(piece);
    f.edges[1].range.hi = split->t;
    f.edges[1].end = 2;
    const Split made{1, split->t, 2, 2};
    for (std::vector<Use>& loop : f.loops) made.apply(loop);
    EXPECT_EQ(band_of(f), Band{Band::Done{}});
    ASSERT_EQ(f.loops.size(), 1u);
    ASSERT_EQ(f.loops[0].size(), 5u);
    expect_closed(f.loops[0]);
    ASSERT_EQ(f.rebuilt.size(), 1u);
    EXPECT_EQ(f.rebuilt[0].start, 0u);
    EXPECT_EQ(f.rebuilt[0].end, 2u);
}

TEST(StepBands, SphereAndConeBandsGetTheirSeamAlongAMeridian) {
    struct Case {
        const char* name;
        std::string data;
        std::uint64_t surface;
        std::vector<std::uint64_t> vertices;
        std::uint64_t lower, upper;  // the circles, the face between them
        double length;
        Vec3 middle;  // the seam's point halfway
    };
    const Case cases[] = {
        // From latitude −30° to 30°: the shorter arc of the meridian at u = 0.
        {"a sphere", kSphere, 30, {38, 37}, 36, 33, kPi / 3, {1, 0, 0}},
        {"a cone", std::string(kCylinder) + kCone, 40, {20, 42}, 13, 41, std::sqrt(2.0), {1.5, 0, 0.5}},
    };
    for (const Case& c : cases) {
        ReadFace f(c.data, c.surface, c.vertices);
        f.edge(c.lower, 0, 0);
        f.edge(c.upper, 1, 1);
        f.loop({{0, true}});
        f.loop({{1, false}});
        EXPECT_EQ(band_of(f), Band{Band::Done{}}) << c.name;
        ASSERT_EQ(f.loops.size(), 1u) << c.name;
        EXPECT_EQ(f.loops[0].size(), 4u);
        expect_closed(f.loops[0]);
        ASSERT_EQ(f.rebuilt.size(), 1u);
        EXPECT_NEAR(f.rebuilt[0].range.hi, c.length, 1e-12) << c.name;
        const auto curve = f.model.curve(*f.rebuilt[0].curve);
        ASSERT_TRUE(curve.has_value());
        EXPECT_LE(((*curve)->point(c.length / 2) - c.middle).norm(), 1e-12) << c.name;
    }
}

TEST(StepBands, ATorusBandTakesTheShorterArcAlongItsIsocurve) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> vertices;
        std::uint64_t first, second;  // the circles, the face between them
        bool first_along, second_along;
        Vec3 middle;  // the seam's point halfway
    };
    const double r = 2 + 0.5 * std::cos(kPi / 4);
    const Case cases[] = {
        // Round the axis from v = 0 to v = π/2: the seam is the tube circle at u = 0.
        {"round the axis", {52, 61}, 51, 60, true, false, {r, 0, 0.5 * std::sin(kPi / 4)}},
        // Round the tube from u = π/2 to u = 0: the seam runs about the axis at v = 0.
        {"round the tube", {66, 52}, 63, 65, true, false, {2.5 * std::cos(kPi / 4), 2.5 * std::sin(kPi / 4), 0}},
    };
    for (const Case& c : cases) {
        ReadFace f(kTorus, 50, c.vertices);
        f.edge(c.first, 0, 0);
        f.edge(c.second, 1, 1);
        f.loop({{0, c.first_along}});
        f.loop({{1, c.second_along}});
        EXPECT_EQ(band_of(f), Band{Band::Done{}}) << c.name;
        ASSERT_EQ(f.loops.size(), 1u) << c.name;
        EXPECT_EQ(f.loops[0].size(), 4u);
        expect_closed(f.loops[0]);
        ASSERT_EQ(f.rebuilt.size(), 1u);
        EXPECT_NEAR(f.rebuilt[0].range.hi, kPi / 2, 1e-12) << c.name;
        const auto curve = f.model.curve(*f.rebuilt[0].curve);
        ASSERT_TRUE(curve.has_value());
        EXPECT_LE(((*curve)->point(kPi / 4) - c.middle).norm(), 1e-12) << c.name;
    }
}

TEST(StepBands, ASeamThatCrossesTheLoopIsSetAsideWithNothingKept) {
    // The first loop runs from (0, 0) past the ruling at u = 2π to (2π + 0.3, 0.5) and back to
    // (2π, 0): the only seam, up that ruling to the second loop's vertex, would cut through it.
    // The second loop's circle crosses the ruling only at that vertex, which is no place to split
    // it, wherever its parameter starts; an edge of the repair's own is not split at all.
    const geom::Surface cylinder = testing::unit_cylinder();
    const std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}, {std::cos(0.3), std::sin(0.3), 0.5}};
    struct Case {
        const char* name;
        UseEdge edge;
        double lo;
    };
    const Case cases[] = {
        {"a circle from 0", UseEdge::read(2), 0},
        {"a circle from 2", UseEdge::read(2), 2},
        {"a rebuilt edge", UseEdge::rebuilt(0), 0},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Use>> loops{
            {use_of(0, line2({0, 0}, {kTurn + 0.3, 0.5}), 0, 1, 0, 2),
             use_of(1, line2({kTurn + 0.3, 0.5}, {-0.3, -0.5}), 0, 1, 2, 0)},
            {Use{c.edge, line2({-c.lo, 1}, {1, 0}), {c.lo, c.lo + kTurn}, 1, 1, true}}};
        const std::vector<Edge> edges{testing::edge_of(testing::circle_at(0), 0, 1, 0, 2),
                                      testing::edge_of(testing::circle_at(0), 0, 1, 2, 0),
                                      testing::edge_of(testing::circle_at(1), c.lo, c.lo + kTurn, 1, 1)};
        std::vector<Rebuilt> rebuilt{Rebuilt{std::nullopt, {0, kTurn}, 1, 1}};
        topo::Model model;
        math::Meter meter;
        const math::Precision p = math::Precision::DEFAULT;
        const Junctions j = Junctions::of(cylinder, points, p, 0.01, false);
        ASSERT_EQ(wraps(loops[0], cylinder.period()), 0u);
        EXPECT_EQ(
            band(j, edges, model, loops, p.default_tolerance, p.angular_tolerance, rebuilt, p.check_samples, meter),
            (Band{Band::Refused{"a band whose two loops have no vertices on one isocurve of its surface"}}))
            << c.name;
        EXPECT_EQ(loops.size(), 2u);
        EXPECT_EQ(loops[0].size(), 2u);
        EXPECT_EQ(rebuilt.size(), 1u);
        EXPECT_FALSE(model.curve(topo::CurveId{0, 0}).has_value());
    }
}

TEST(StepBands, OneWrappingLoopAsksForTheSingularPointOnItsSide) {
    struct Case {
        const char* name;
        std::string data;
        std::uint64_t surface, circle, vertex;
        bool along, reverse;
        std::optional<double> row;  // the singular row's v, or a refusal
    };
    const Case cases[] = {
        {"a sphere cap above its circle", kSphere, 30, 33, 37, true, false, kPi / 2},
        {"a sphere cap below its circle", kSphere, 30, 33, 37, false, false, -kPi / 2},
        {"a reversed face takes the other side", kSphere, 30, 33, 37, true, true, -kPi / 2},
        {"a cone below its circle", std::string(kCylinder) + kCone, 40, 13, 20, false, false,
         -std::sqrt(2.0)},
        {"a cone above its circle", std::string(kCylinder) + kCone, 40, 13, 20, true, false, std::nullopt},
        {"a cylinder", kCylinder, 10, 13, 20, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        ReadFace f(c.data, c.surface, {c.vertex});
        f.edge(c.circle, 0, 0);
        f.loop({{0, c.along}}, c.reverse);
        const auto before = f.loops;
        const Band answer = band_of(f, c.reverse);
        if (!c.row) {
            EXPECT_EQ(answer, (Band{Band::Refused{"a face of one loop wrapping a period, with no singular point on its side"}}))
                << c.name;
            continue;
        }
        const auto* apex = std::get_if<Band::Apex>(&answer.value);
        ASSERT_NE(apex, nullptr) << c.name;
        EXPECT_EQ(apex->loop, 0u);
        EXPECT_EQ(apex->singular.param, 1u);
        EXPECT_NEAR(apex->singular.value, *c.row, 1e-12) << c.name;
        EXPECT_EQ(f.loops.size(), before.size());
        EXPECT_TRUE(f.rebuilt.empty());
    }
}

TEST(StepBands, RefusalsLeaveTheFaceAsItWas) {
    struct Case {
        const char* text;
        std::uint64_t surface;
        std::vector<std::uint64_t> vertices;
        std::function<void(ReadFace&)> change;
        std::size_t listed;  // how many of the face's edges the solid lists
    };
    const auto none = [](ReadFace&) {};
    const Case cases[] = {
        {"a face of two loops wrapping different periods of its surface", 50, {52, 56}, none, 2},
        // The split the band asks for falls on an edge past the solid's list.
        {"a band's edge the solid does not list", 10, {20, 22}, none, 1},
        {"a band whose loop has no vertex", 10, {20, 22},
         [](ReadFace& f) { f.loops[0][0].start = f.loops[0][0].end = 99; }, 2},
        // The second loop has no read edge to split.
        {"a band whose two loops have no vertices on one isocurve of its surface", 10, {20, 22},
         [](ReadFace& f) {
             f.rebuilt.push_back(Rebuilt{std::nullopt, f.edges[1].range, 1, 1});
             f.loops[1][0].edge = UseEdge::rebuilt(0);
         },
         2},
    };
    for (const Case& c : cases) {
        ReadFace f(std::string(kCylinder) + kTorus, c.surface, c.vertices);
        band_loops(f);
        c.change(f);
        const auto loops = f.loops;
        const std::size_t rebuilt = f.rebuilt.size();
        const auto curves = static_cast<std::uint32_t>(f.edges.size());
        EXPECT_EQ(band_of(f, std::span<const Edge>(f.edges).first(c.listed)), (Band{Band::Refused{c.text}}))
            << c.text;
        ASSERT_EQ(f.loops.size(), loops.size());
        for (std::size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(f.loops[i].size(), loops[i].size());
        EXPECT_EQ(f.rebuilt.size(), rebuilt);
        EXPECT_FALSE(has_curve(f.model, curves)) << c.text;
    }
}

TEST(StepBands, ABandOnANurbsSurfaceHasNoExactSeam) {
    // Two circles round a NURBS cylinder with their vertices on one ruling.
    const geom::Surface cylinder = geom::testing::nurbs_cylinder(1, 1);
    const std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}};
    std::vector<std::vector<Use>> loops{{use_of(0, line2({0, 0}, {1, 0}), 0, kTurn, 0, 0)},
                                        {use_of(1, line2({0, 1}, {1, 0}), 0, kTurn, 1, 1, true)}};
    const std::vector<Edge> edges{testing::edge_of(testing::circle_at(0), 0, kTurn, 0, 0),
                                  testing::edge_of(testing::circle_at(1), 0, kTurn, 1, 1)};
    std::vector<Rebuilt> rebuilt;
    topo::Model model;
    EXPECT_EQ(band_over(cylinder, points, edges, model, loops, rebuilt),
              (Band{Band::Refused{"a band on a NURBS surface, whose seam has no exact curve"}}));
    EXPECT_EQ(loops.size(), 2u);
}

TEST(StepBands, TwoTorusLoopsThroughOneVertexGetNoSeamFromItToItself) {
    // Both loops run round the axis along the circle at v = 0 through one vertex.
    ReadFace f(kTorus, 50, {52});
    f.edge(51, 0, 0);
    f.edge(51, 0, 0);
    f.loop({{0, true}});
    f.loop({{1, false}});
    ASSERT_EQ(wraps(f.loops[0], f.surface.period()), 0u);
    ASSERT_EQ(wraps(f.loops[1], f.surface.period()), 0u);
    const auto curves = static_cast<std::uint32_t>(f.edges.size());
    EXPECT_EQ(band_of(f),
              (Band{Band::Refused{"a band whose two loops have no vertices on one isocurve of its surface"}}));
    EXPECT_EQ(f.loops.size(), 2u);
    EXPECT_TRUE(f.rebuilt.empty());
    EXPECT_FALSE(has_curve(f.model, curves));
}

TEST(StepBands, AStopOfTheMeterEndsTheSearchWithNothingKept) {
    ReadFace f(kCylinder, 10, {20, 21});
    band_loops(f);
    math::Meter meter(0);
    EXPECT_EQ(band(f.junctions(), f.edges, f.model, f.loops, f.precision.default_tolerance,
                   f.precision.angular_tolerance, f.rebuilt, f.precision.check_samples, meter),
              (Band{Band::Refused{"stopped by its caller"}}));
    EXPECT_TRUE(meter.stop().has_value());
    EXPECT_EQ(f.loops.size(), 2u);
    EXPECT_TRUE(f.rebuilt.empty());
    EXPECT_FALSE(has_curve(f.model, 2));
}

// A loop round the tube wraps in v: its singular rows are lines of constant u, and the face's
// side of it is the other way from a loop that wraps in u.
TEST(StepBands, ALoopWrappingInVTakesTheNearestRowOnItsSide) {
    for (const bool along : {true, false}) {
        ReadFace f(kTorus, 50, {52});
        f.edge(65, 0, 0);
        f.loop({{0, along}});
        ASSERT_EQ(wraps(f.loops[0], f.surface.period()), 1u);
        const Vec2 s = start_of(f.loops[0].front());
        Junctions j = f.junctions();
        // Travelling up v the face lies towards lower u; down v, towards higher u. On each side
        // two rows tie at 1 away and one lies 2 away; a nearer point of the other row is no row.
        j.singular = {{{0, 0, 1}, 1, s.x + 0.5},  {{0, 0, 2}, 0, s.x - 2},  {{0, 0, 3}, 0, s.x - 1},
                      {{0, 0, 4}, 0, s.x - 1},    {{0, 0, 5}, 0, s.x + 1},  {{0, 0, 6}, 0, s.x + 1},
                      {{0, 0, 7}, 0, s.x + 2},    {{0, 0, 8}, 1, s.x - 0.5}};
        const Band answer = band(j, f.edges, f.model, f.loops, f.precision.default_tolerance,
                                 f.precision.angular_tolerance, f.rebuilt, f.precision.check_samples, f.meter);
        const auto* apex = std::get_if<Band::Apex>(&answer.value);
        ASSERT_NE(apex, nullptr) << along;
        const bool up = end_of(f.loops[0].back()).y > s.y;
        EXPECT_EQ(apex->singular.point, (Vec3{0, 0, up ? 3.0 : 5.0})) << along;
        EXPECT_EQ(apex->singular.param, 0u);
    }
}

// Loop a has vertices at u = 0 and u = π, loop b above them. The pair at u = 0 comes first, but
// its seam would cut through loop a's dent past the ruling; the pair at u = π is joined instead.
TEST(StepBands, ASecondPairIsTriedWhenTheFirstSeamCrossesTheLoop) {
    const geom::Surface cylinder = testing::unit_cylinder();
    const std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}, {std::cos(0.3), std::sin(0.3), 0.5}, {-1, 0, 0}, {-1, 0, 1}};
    std::vector<std::vector<Use>> loops{
        {use_of(0, line2({0, 0}, {1, 0}), 0, kPi, 0, 3),
         use_of(1, line2({kPi, 0}, {kPi + 0.3, 0.5}), 0, 1, 3, 2),
         use_of(2, line2({kTurn + 0.3, 0.5}, {-0.3, -0.5}), 0, 1, 2, 0)},
        {use_of(3, line2({0, 1}, {1, 0}), kPi, kTurn, 1, 4, true), use_of(4, line2({0, 1}, {1, 0}), 0, kPi, 4, 1, true)}};
    const std::vector<Edge> edges{testing::edge_of(testing::circle_at(0), 0, kPi, 0, 3),
                                  testing::edge_of(testing::circle_at(0), 0, 1, 3, 2),
                                  testing::edge_of(testing::circle_at(0), 0, 1, 2, 0),
                                  testing::edge_of(testing::circle_at(1), kPi, kTurn, 4, 1),
                                  testing::edge_of(testing::circle_at(1), 0, kPi, 1, 4)};
    std::vector<Rebuilt> rebuilt;
    topo::Model model;
    ASSERT_EQ(wraps(loops[0], cylinder.period()), 0u);
    ASSERT_EQ(wraps(loops[1], cylinder.period()), 0u);
    EXPECT_EQ(band_over(cylinder, points, edges, model, loops, rebuilt), Band{Band::Done{}});
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 7u);
    expect_closed(loops[0]);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0].start, 3u);
    EXPECT_EQ(rebuilt[0].end, 4u);
    // Only the seam kept is in the model.
    EXPECT_TRUE(model.curve(topo::CurveId{0, 0}).has_value());
    EXPECT_FALSE(model.curve(topo::CurveId{1, 0}).has_value());
}

// The joined loop takes the place of the first of the two, wherever a loop that does not wrap
// stands among them.
TEST(StepBands, TheJoinedLoopTakesTheFirstBandLoopsPlace) {
    const std::vector<Use> hole{use_of(7, line2({1, 0.2}, {1, 0}), 0, 1, 5, 6),
                                use_of(8, line2({2, 0.2}, {0, 1}), 0, 0.5, 6, 7),
                                use_of(9, line2({2, 0.7}, {-1, 0}), 0, 1, 7, 8),
                                use_of(10, line2({1, 0.7}, {0, -1}), 0, 0.5, 8, 5)};
    struct Case {
        std::size_t at;       // where the hole is put among the two band loops
        std::size_t joined;   // where the joined loop ends up
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}}) {
        ReadFace f(kCylinder, 10, {20, 21});
        band_loops(f);
        f.loops.insert(f.loops.begin() + static_cast<std::ptrdiff_t>(c.at), hole);
        EXPECT_EQ(band_of(f), Band{Band::Done{}}) << c.at;
        ASSERT_EQ(f.loops.size(), 2u) << c.at;
        EXPECT_EQ(f.loops[c.joined].size(), 4u) << c.at;
        EXPECT_EQ(f.loops[1 - c.joined].front().edge, UseEdge::read(7)) << c.at;
        EXPECT_EQ(f.loops[1 - c.joined].size(), 4u) << c.at;
    }
}

TEST(StepBands, NoneOrThreeWrappingLoopsNeedNothing) {
    ReadFace f(std::string(kCylinder), 10, {20, 21, 22});
    f.edge(13, 0, 0);
    f.loop({{0, true}});
    f.loop({{0, false}});
    f.loop({{0, true}});
    EXPECT_EQ(band_of(f), Band{Band::Done{}});
    EXPECT_EQ(f.loops.size(), 3u);
    f.loops.clear();
    EXPECT_EQ(band_of(f), Band{Band::Done{}});
    EXPECT_TRUE(f.rebuilt.empty());
}

}  // namespace
}  // namespace norve::io::step::reader::topology
