// tests/io/step/read/geometry/topology/gaps_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "io/step/read/geometry/topology/gaps.h"
#include "platform/fault.h"
#include "support/io/step_geometry.h"
#include "support/io/step_repair.h"
#include "topo/model.h"
#include "support/numbers.h"

namespace norve::io::step::reader::topology {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::circle_at;
using testing::edge_of;
using testing::kTurn;
using testing::line2;
using testing::use_of;

using norve::testing::numbers::kNaN;
constexpr double kTiny = 0x1p-49;
const math::Precision kPrecision = math::Precision::DEFAULT;

TEST(StepGaps, GapAddsTheRelativeTermOfTheFartherPoint) {
    EXPECT_EQ(gap({0, 0, 0}, {0, 0, 0}), 0.0);
    EXPECT_EQ(gap({3, 4, 0}, {0, 0, 0}), 5.0 + 5.0 * kTiny);
    EXPECT_EQ(gap({1000, 0, 0}, {1000, 0, 1e-5}), 1e-5 + kTiny * (Vec3{1000, 0, 1e-5}).norm());
    EXPECT_TRUE(std::isnan(gap({kNaN, 0, 0}, {0, 0, 0})));
}

TEST(StepGaps, CapScalesWithTheBallBetweenTheTolerances) {
    struct Case {
        double radius, default_tolerance, max_tolerance, cap;
    };
    const Case cases[] = {
        {1000, 1e-7, 1e-2, 0.01},        {1e-5, 1e-7, 1e-2, 1e-7},   {10, 1e-7, 1e-2, 0.004},
        {10, 1e-7, kNaN, 0.004},         {1e5, 1e-7, kNaN, 40},      {1e-5, kNaN, 1e-2, 0.0004 * 1e-5},
        {kNaN, 1e-7, 1e-2, 1e-7},
    };
    for (const Case& c : cases) {
        math::Precision p = kPrecision;
        p.default_tolerance = c.default_tolerance;
        p.max_tolerance = c.max_tolerance;
        EXPECT_EQ(gap_cap(p, c.radius), c.cap) << "radius " << c.radius;
    }
}

TEST(StepGaps, BallOfPointsIsTheBoxHalfDiagonalRaisedToTheFloor) {
    const geometry::Ball none = ball_of({}, 1e-7);
    EXPECT_EQ(none.centre, (Vec3{0, 0, 0}));
    EXPECT_EQ(none.radius, 1e-7);
    const std::vector<Vec3> one{{5, 6, 7}};
    EXPECT_EQ(ball_of(one, 1e-7).centre, (Vec3{5, 6, 7}));
    EXPECT_EQ(ball_of(one, 1e-7).radius, 1e-7);
    const std::vector<Vec3> box{{0, 0, 0}, {2, -4, 1}, {1, 0, 3}};
    const geometry::Ball b = ball_of(box, 1e-7);
    EXPECT_EQ(b.centre, (Vec3{1, -2, 1.5}));
    EXPECT_EQ(b.radius, (Vec3{2, 4, 3}).norm() / 2);
    EXPECT_EQ(ball_of(box, 100).radius, 100);
    EXPECT_EQ(ball_of(box, kNaN).radius, b.radius);
}

TEST(StepGaps, DenseGridAndCheckParametersEndExactlyOnTheRange) {
    const auto grid = dense_grid(0.1, 0.7);
    EXPECT_EQ(grid.size(), 257u);
    EXPECT_EQ(grid[0], 0.1);
    EXPECT_EQ(grid[128], 0.5 * 0.7 + 0.5 * 0.1);
    EXPECT_EQ(grid[256], 0.7);
    EXPECT_EQ(check_parameters(1, 3, 1), (std::vector<double>{2}));
    EXPECT_EQ(check_parameters(1, 3, 0), (std::vector<double>{2}));
    EXPECT_EQ(check_parameters(1, 3, 3), (std::vector<double>{1, 2, 3}));
}

TEST(StepGaps, WorstGapRefinesSampledPeaksAboveTheThreshold) {
    // A peak of 1 at 0.3, between samples that see at most 0.96.
    const auto peak = [](double t) { return 1.0 - (t - 0.3) * (t - 0.3); };
    const std::vector<double> ts{0.0, 0.5, 1.0};
    EXPECT_NEAR(worst_gap(ts, 0.5, peak), 1.0, 1e-12);
    // Below the threshold nothing is refined.
    EXPECT_EQ(worst_gap(ts, 0.99, peak), peak(0.5));
    EXPECT_EQ(worst_gap({}, 0.0, peak), 0.0);
    const std::vector<double> single{0.0};
    EXPECT_EQ(worst_gap(single, 0.0, peak), peak(0.0));
    // A peak at the first sample is refined between it and the next one.
    const std::vector<double> late{0.29, 0.5, 1.0};
    EXPECT_NEAR(worst_gap(late, 0.0, peak), 1.0, 1e-12);
}

TEST(StepGaps, WorstGapOfADeviationThatIsNotANumberIsNotANumber) {
    const std::vector<double> ts{0.0, 0.5, 1.0};
    EXPECT_TRUE(std::isnan(worst_gap(ts, 0.0, [](double) { return kNaN; })));
    EXPECT_TRUE(std::isnan(worst_gap(ts, 0.0, [](double t) { return t == 0.5 ? kNaN : 0.0; })));
    // Only the refinement meets it.
    EXPECT_TRUE(std::isnan(worst_gap(ts, 0.0, [](double t) { return t == 0.0 || t == 0.5 || t == 1.0 ? t : kNaN; })));
}

// A tube of the unit cylinder: a bottom circle (edge 0, vertex 0), a seam line (edge 1, vertex 0
// to 1) and a top circle (edge 2, vertex 1), with one face's uses.
struct Tube {
    geom::Surface surface = testing::unit_cylinder();
    std::vector<Vec3> points{{1, 0, 0}, {1, 0, 1}};
    std::vector<Edge> edges;
    std::vector<Rebuilt> rebuilt;
    std::vector<Use> uses;
    topo::Model model;

    explicit Tube(double bottom_end = kTurn) {
        edges.push_back(edge_of(circle_at(0), 0, bottom_end, 0, 0));
        edges.push_back(edge_of(*geom::Line::make({1, 0, 0}, {0, 0, 1}), 0, 1, 0, 1));
        edges.push_back(edge_of(circle_at(1), 0, kTurn, 1, 1));
        uses.push_back(use_of(0, line2({0, 0}, {1, 0}), 0, bottom_end, 0, 0));
        uses.push_back(use_of(1, line2({kTurn, 0}, {0, 1}), 0, 1, 0, 1));
        uses.push_back(use_of(2, line2({0, 1}, {1, 0}), 0, kTurn, 1, 1, true));
        uses.push_back(use_of(1, line2({0, 0}, {0, 1}), 0, 1, 1, 0, true));
    }

    Gaps measured(const math::Precision& precision = kPrecision) const {
        Gaps gaps(points.size());
        gaps.measure_uses(surface, uses, points, edges, rebuilt, model, precision);
        gaps.measure_edges(points, edges, rebuilt, model);
        return gaps;
    }
};

TEST(StepGaps, AFittingSolidGetsTheDefaultToleranceEverywhere) {
    const Tube tube;
    const auto tolerances = tube.measured().tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
    ASSERT_TRUE(tolerances.has_value());
    EXPECT_EQ(tolerances->vertices, (std::vector<double>{1e-7, 1e-7}));
    EXPECT_EQ(tolerances->edges, (std::vector<double>{1e-7, 1e-7, 1e-7}));
}

TEST(StepGaps, AVertexOffItsCurveEndsIsAsTolerantAsItsGap) {
    Tube tube;
    tube.points[0] = {1, 1e-5, 0};
    const auto tolerances = tube.measured().tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
    ASSERT_TRUE(tolerances.has_value());
    // The seam's pcurve starts at u = 2π, a rounding away from (1, 0, 0).
    EXPECT_NEAR(tolerances->vertices[0], gap({1, 0, 0}, {1, 1e-5, 0}), 1e-15);
    EXPECT_GT(tolerances->vertices[0], 1e-5 + 1e-15);
    EXPECT_EQ(tolerances->vertices[1], 1e-7);
    EXPECT_EQ(tolerances->edges, (std::vector<double>{1e-7, 1e-7, 1e-7}));
}

TEST(StepGaps, AClosedEdgeWhoseEndsMissEachOtherGetsThatGap) {
    const Tube tube(kTurn - 1e-6);
    const Gaps gaps = tube.measured();
    EXPECT_NEAR(gaps.edge(0), 1e-6, 1e-12);
    const auto tolerances = gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
    ASSERT_TRUE(tolerances.has_value());
    EXPECT_EQ(tolerances->edges[0], gaps.edge(0));
    // The vertex of the closed edge is raised to the edge's tolerance.
    EXPECT_EQ(tolerances->vertices[0], gaps.edge(0));
}

TEST(StepGaps, APcurveStrayingFromItsEdgeRaisesTheEdge) {
    Tube tube;
    // The bottom pcurve runs 0.001 up the cylinder: ends and middle stray alike.
    tube.uses[0].pcurve = line2({0, 0.001}, {1, 0});
    const Gaps gaps = tube.measured();
    EXPECT_NEAR(gaps.edge(0), 0.001, 1e-12);
    EXPECT_NEAR(gaps.vertices[0], 0.001, 1e-12);
    EXPECT_EQ(gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.0005).error(),
              (GapPast{true, 0, gaps.edge(0)}));
}

TEST(StepGaps, TolerancesReportEdgesBeforeVerticesAndPassTheCapItself) {
    struct Case {
        std::vector<double> edges, vertices;
        std::optional<GapPast> failure;
    };
    const Case cases[] = {
        {{0, 0.02, 0.03}, {0.05, 0}, GapPast{true, 1, 0.02}},
        {{}, {0, 0.02}, GapPast{false, 1, 0.02}},
        {{0.01, 0.01, 0.01}, {0.01, 0.01}, std::nullopt},
        {{}, {0, 0}, std::nullopt},
        {{0, 0, 0.0100000001}, {0, 0}, GapPast{true, 2, 0.0100000001}},
    };
    const Tube tube;
    for (const Case& c : cases) {
        Gaps gaps(2);
        gaps.edges = c.edges;
        gaps.vertices = c.vertices;
        const auto r = gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
        if (c.failure)
            EXPECT_EQ(r.error(), *c.failure);
        else
            EXPECT_TRUE(r.has_value());
    }
}

TEST(StepGaps, TheCapHoldsAgainstEachGapBeyondTheRoundingAtItsOwnPoints) {
    // The same 0.012 gap at a vertex 1e13 out, where its points' rounding allowance is 0.0178, and
    // at one near the origin: only the near one passes the cap of 0.01, whatever the solid reaches.
    const Tube tube;
    const Vec3 far{1e13, 0, 0}, near{1, 0, 0}, off{0, 0.012, 0};
    EXPECT_NEAR(beyond_rounding(far, far + off), 0.012 - kTiny * (far + off).norm(), 1e-15 * 1e13);
    EXPECT_EQ(beyond_rounding(near, near + off), off.norm() - kTiny * (near + off).norm());
    Gaps gaps(2);
    gaps.raise_vertex(0, 2, gap(far, far + off), beyond_rounding(far, far + off));
    ASSERT_TRUE(gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01).has_value());
    gaps.raise_vertex(1, 2, gap(near, near + off), beyond_rounding(near, near + off));
    EXPECT_EQ(gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01).error(),
              (GapPast{false, 1, gap(near, near + off)}));
    // An edge measured far along keeps how far its gap near the origin passes that gap's own
    // rounding, though a larger gap far out raised its entry.
    gaps.raise_edge(1, 0.012, 0.012);
    gaps.raise_edge(1, gap(far, far + off), beyond_rounding(far, far + off));
    EXPECT_EQ(gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01).error(),
              (GapPast{true, 1, gap(far, far + off)}));
}

TEST(StepGaps, EveryVertexEndsAtLeastAsTolerantAsItsEdges) {
    const Tube tube;
    Gaps gaps(2);
    gaps.edges = {0.002, 0.003};
    gaps.vertices = {0.001, 0.0005};
    const auto t = gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->edges, (std::vector<double>{0.002, 0.003, 1e-7}));
    // Vertex 0 meets edges 0 and 1; vertex 1 meets edges 1 and 2.
    EXPECT_EQ(t->vertices, (std::vector<double>{0.003, 0.003}));
}

TEST(StepGaps, AUseThatEvaluatesToNoNumberRefusesItsEdge) {
    Tube tube;
    tube.uses[2].pcurve = line2({kNaN, kNaN}, {1, 0});
    const Gaps gaps = tube.measured();
    EXPECT_LT(gaps.vertices[1], 1e-14);
    const auto r = gaps.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.01);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().edge);
    EXPECT_EQ(r.error().index, 2u);
    EXPECT_TRUE(std::isnan(r.error().gap));
    // A later finite measurement does not clear the mark.
    Gaps marked = gaps;
    marked.raise_edge(2, 0.5);
    EXPECT_TRUE(std::isnan(marked.edge(2)));
}

TEST(StepGaps, EdgeIndicesPastEverySequenceAreBrokenInvariants) {
    Gaps gaps(2);
    EXPECT_THROW(gaps.raise_edge(std::numeric_limits<std::size_t>::max(), kNaN), InternalFault);
    EXPECT_TRUE(gaps.edges.empty());
    // A use of a read edge past the solid's edges would carry its mark under no edge's number.
    Tube tube;
    tube.uses[2] = use_of(3, line2({kNaN, kNaN}, {1, 0}), 0, kTurn, 1, 1);
    EXPECT_THROW(tube.measured(), InternalFault);
}

// A rebuilt edge at the pole of the unit sphere: its pcurve runs along the pole's row.
struct Pole {
    geom::Surface surface = testing::unit_sphere();
    std::vector<Vec3> points{{0, 0, 1}};
    std::vector<Edge> edges;
    std::vector<Rebuilt> rebuilt{Rebuilt{std::nullopt, {0, kTurn}, 0, 0}};
    topo::Model model;

    Gaps measured(geom::Curve2 pcurve, std::uint64_t samples) const {
        const Use use{UseEdge::rebuilt(0), std::move(pcurve), {0, kTurn}, 0, 0, false};
        math::Precision p = kPrecision;
        p.check_samples = samples;
        Gaps gaps(points.size());
        gaps.measure_uses(surface, std::span(&use, 1), points, edges, rebuilt, model, p);
        return gaps;
    }
};

TEST(StepGaps, ADegenerateEdgeSpreadsOverItsSamplesOnly) {
    const Pole pole;
    const double half = std::numbers::pi / 2;
    EXPECT_LT(pole.measured(line2({0, half}, {1, 0}), 23).vertices[0], 1e-14);
    // Along a parallel the samples spread over the circle of radius cos(π/4): its diameter.
    const Gaps off = pole.measured(line2({0, half / 2}, {1, 0}), 23);
    EXPECT_NEAR(off.vertices[0], 2 * std::cos(half / 2), 1e-3);
    EXPECT_TRUE(off.edges.empty());
    // One sample has no spread; only the distance of the pcurve's ends from the vertex remains.
    EXPECT_EQ(pole.measured(line2({0, half / 2}, {1, 0}), 1).vertices[0],
              std::max(gap(pole.surface.point(0, half / 2), {0, 0, 1}),
                       gap(pole.surface.point(kTurn, half / 2), {0, 0, 1})));
}

TEST(StepGaps, RebuiltEdgesAreMeasuredThroughTheModelUnderTheirNumber) {
    Tube tube;
    // Edge 3 runs up the seam past vertex 1; edge 4's id does not resolve; edge 6 is a closed
    // circle whose ends miss each other.
    const topo::CurveId seam = tube.model.add_curve(*geom::Line::make({1, 0, 0.5}, {0, 0, 1}));
    tube.rebuilt.push_back(Rebuilt{seam, {-0.5, 0.75}, 0, 1});
    tube.rebuilt.push_back(Rebuilt{topo::CurveId{41, 3}, {0, 1}, 0, 0});
    tube.rebuilt.push_back(Rebuilt{std::nullopt, {0, 1}, 0, 0});
    tube.rebuilt.push_back(Rebuilt{tube.model.add_curve(circle_at(0)), {0, kTurn - 1e-6}, 0, 0});
    Gaps ends(2);
    ends.measure_edges(tube.points, tube.edges, tube.rebuilt, tube.model);
    EXPECT_EQ(ends.vertices[1], gap({1, 0, 1.25}, {1, 0, 1}));
    EXPECT_EQ(ends.edge(4), 0.0);
    EXPECT_EQ(ends.edge(5), 0.0);
    EXPECT_NEAR(ends.edge(6), 1e-6, 1e-12);

    // The seam's pcurve 0.1 above its curve; a use of a rebuilt edge past the list is measured as
    // degenerate and lengthens nothing.
    const std::vector<Use> uses{Use{UseEdge::rebuilt(0), line2({0, 0.6}, {0, 1}), {-0.5, 0.75}, 0, 1, false},
                                Use{UseEdge::rebuilt(9), line2({0, 0}, {1, 0}), {0, 1e-9}, 0, 0, false}};
    Gaps along(2);
    along.measure_uses(tube.surface, uses, tube.points, tube.edges, tube.rebuilt, tube.model, kPrecision);
    EXPECT_NEAR(along.edge(3), 0.1, 1e-12);
    EXPECT_EQ(along.edges.size(), 4u);
    const auto t = along.tolerances(tube.edges, tube.rebuilt, 1e-7, 0.5);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->edges.size(), 7u);
    EXPECT_EQ(t->edges[3], along.edge(3));
}

TEST(StepGaps, ACircleReadFromAFileFitsItsVertex) {
    const testing::GeometryFile file("#10=CIRCLE('',#4,2.);", 0.5);
    const geometry::ReadCurve read = testing::read_ok(file.geometry.curve_at(7, 10, 0));
    const geom::Curve circle = std::get<geom::Curve>(read.shape);
    const std::vector<Vec3> points{{1, 0, 0}};
    const std::vector<Edge> edges{edge_of(circle, 0, kTurn, 0, 0)};
    const topo::Model model;
    Gaps gaps(1);
    gaps.measure_edges(points, edges, {}, model);
    const auto t = gaps.tolerances(edges, {}, 1e-7, 0.01);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->vertices, (std::vector<double>{1e-7}));
    EXPECT_LT(gaps.edge(0), 1e-14);
}

}  // namespace
}  // namespace norve::io::step::reader::topology
