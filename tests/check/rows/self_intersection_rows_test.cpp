// Rows E8 (a NURBS edge crossing itself) and L5 (loops crossing in the parameter plane), the
// segment distance and the sample parameters they are built on.
#include "check/rows/self_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/check/checked.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::add_square;
using testing::curve_edge;
using testing::face;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::report_text;
using testing::rows_of;
using testing::vertex;

using norve::testing::numbers::kNaN;

TEST(SegmentDistance, ClosestPointsAndPositions) {
    struct Case {
        const char* name;
        Vec3 p0, p1, q0, q1;
        double distance, a, b;
    };
    const Case cases[] = {
        // The first position lies past p1 (3.5) or before p0 (-3.5): clamped, it finds b = 0.
        {"the first position above 1", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {4, 1, 0}, std::sqrt(5.0), 1.0, 0.0},
        {"the first position below 0", {0, 0, 0}, {1, 0, 0}, {-3, -1, 0}, {-4, 1, 0}, std::sqrt(10.0), 0.0, 0.0},
        {"crossing at their middles", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0.0, 0.5, 0.5},
        {"skew, one above the other", {0, 0, 0}, {2, 0, 0}, {1, -1, 3}, {1, 1, 3}, 3.0, 0.5, 0.5},
        {"the nearest point is an end of each", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, std::sqrt(2.0), 1.0, 0.0},
        // Parallel: den = 0, so the first position is 0, b is p0's foot clamped, a that foot's.
        {"parallel and overlapping", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, 1.0, 0.5, 0.0},
        {"parallel, q before p", {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, std::sqrt(2.0), 0.0, 1.0},
        {"the second segment a point", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}, 1.0, 0.5, 0.0},
        {"both segments points", {0, 0, 0}, {0, 0, 0}, {0, 3, 4}, {0, 3, 4}, 5.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const SegmentDistance d = segment_distance(c.p0, c.p1, c.q0, c.q1);
        EXPECT_DOUBLE_EQ(d.distance, c.distance) << c.name;
        EXPECT_DOUBLE_EQ(d.a, c.a) << c.name;
        EXPECT_DOUBLE_EQ(d.b, c.b) << c.name;
    }
    EXPECT_TRUE(std::isnan(segment_distance({0, 0, 0}, {1, 0, 0}, {kNaN, 0, 0}, {1, 1, 0}).distance));
}

TEST(SampleParameters, SpansShareTheirEnds) {
    struct Case {
        const char* name;
        std::vector<double> knots;
        double lo, hi;
        std::uint64_t samples;
        std::size_t count;
    };
    const Case cases[] = {
        {"one span, 23 samples", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1, 23, 23},
        {"one span, 1 sample counts as 2", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1, 1, 2},
        {"one span, 0 samples", {0, 0, 0, 0, 1, 1, 1, 1}, 0, 1, 0, 2},
        {"three spans of 5: 3 * 4 + 1", {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 0, 3, 5, 13},
        {"a range inside the second span", {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 1.2, 1.8, 5, 5},
        {"a range from one break to past the next", {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 1, 2.5, 3, 5},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> points(c.knots.size() - 4);
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = {static_cast<double>(i), 0, 0};
        const auto curve =
            geom::nurbs::NurbsCurve::make(3, c.knots, points, std::vector<double>(points.size(), 1.0)).value();
        const std::vector<double> t = sample_parameters(curve, c.lo, c.hi, c.samples);
        ASSERT_EQ(t.size(), c.count) << c.name;
        EXPECT_EQ(t.front(), c.lo) << c.name;
        EXPECT_EQ(t.back(), c.hi) << c.name;
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]) << c.name << " at " << i;
    }
}

// A wire body of one free edge over [lo, hi] of `curve`, from v0 to v0 (`closed`) or to v1.
NativeModel wire(const std::string& curve, const std::string& lo, const std::string& hi, const std::string& start,
                 const std::string& end, bool closed, const std::string& samples = "23",
                 const std::string& tolerance = "1e-7") {
    NativeModel m;
    m.precision = testing::precision_with_samples(samples);
    m.vertices = {vertex(start), vertex(end)};
    m.curves = {curve};
    m.edges = {curve_edge(0, lo, hi, 0, closed ? 0 : 1, tolerance)};
    m.bodies = {testing::body("Wire", {}, {"+0"})};
    return m;
}

std::string nurbs(int degree, const std::string& knots, const std::string& points, const std::string& weights) {
    return R"({"Nurbs":{"degree":)" + std::to_string(degree) + R"(,"knots":[)" + knots + R"(],"control_points":[)" +
           points + R"(],"weights":[)" + weights + "]}}";
}

// The unit circle about z as a rational quadratic of four spans over [0, 4].
const std::string kNurbsCircle = nurbs(2, "0,0,0,1,1,2,2,3,3,4,4,4",
                                       "[1,0,0],[1,1,0],[0,1,0],[-1,1,0],[-1,0,0],[-1,-1,0],[0,-1,0],[1,-1,0],[1,0,0]",
                                       "1,0.70710678118654757,1,0.70710678118654757,1,0.70710678118654757,1,"
                                       "0.70710678118654757,1");
// A cubic loop, symmetric about x = 1: it crosses itself at t and 1 - t with t about 0.173.
const std::string kLoop = nurbs(3, "0,0,0,0,1,1,1,1", "[0,0,0],[3,3,0],[-1,3,0],[2,0,0]", "1,1,1,1");
// Two straight pieces of a degree-1 curve that cross at (1, 1): t = 0.5 and t = 2.5, both sample
// points at 23 samples a span.
const std::string kCross = nurbs(1, "0,0,1,2,3,3", "[0,0,0],[2,2,0],[2,0,0],[0,2,0]", "1,1,1,1");

// From far out on the x axis to far out the other way, in to (0, 0, 5), then two pieces crossing
// at (1, 1, 5) at t = 2.5 and t = 4.5.
const std::string kOverflowing = nurbs(1, "0,0,1,2,3,4,5,5",
                                       "[-1e308,0,0],[1e308,0,0],[0,0,5],[2,2,5],[2,0,5],[0,2,5]", "1,1,1,1,1,1");

TEST(SelfIntersectionRows, E8OnlyForNurbsEdgesThatCrossThemselves) {
    const std::string circle = std::string(R"({"Circle":{"frame":)") + testing::kWorldFrame + R"(,"radius":1}})";
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    const Case cases[] = {
        {"a circle over more than a full turn", wire(circle, "0", "9", "1,0,0", "1,0,0", true), ""},
        {"a straight edge", wire(line("0,0,0", "1,0,0"), "0", "1", "0,0,0", "1,0,0", false), ""},
        {"a closed NURBS circle on one vertex: its ends meet at the vertex",
         wire(kNurbsCircle, "0", "4", "1,0,0", "1,0,0", true), ""},
        {"the same circle with two vertices: first and last segments meet",
         wire(kNurbsCircle, "0", "4", "1,0,0", "1,0,0", false), "E8 e0: self-intersects at t = 0 and t = 4\n"},
        {"a crossing on sample points: one row per pair of segments touching it",
         wire(kCross, "0", "3", "0,0,0", "0,2,0", false),
         "E8 e0: self-intersects at t = 0.5 and t = 2.5\n"
         "E8 e0: self-intersects at t = 0.5 and t = 2.5\n"
         "E8 e0: self-intersects at t = 0.5 and t = 2.5\n"
         "E8 e0: self-intersects at t = 0.5 and t = 2.5\n"},
        // 88 segments 0.065 to 0.075 long: segments 0 and 86 have one segment between them through
        // the vertex, and lie that segment apart in space.
        {"a closed NURBS circle with a loose tolerance: pieces near through the vertex are skipped",
         wire(kNurbsCircle, "0", "4", "1,0,0", "1,0,0", true, "23", "0.1"), ""},
        // The first segment's length overflows, so every later gap is inf - inf: a gap that is
        // not a number skips nothing, and the crossing of the third and fifth segments is found.
        {"a gap that is not a number does not skip the pair", wire(kOverflowing, "0", "5", "-1e308,0,0", "0,2,5", false, "1"),
         "E8 e0: self-intersects at t = 2.5 and t = 4.5\n"},
        {"the cubic loop at 1 sample: one segment, no pair",
         wire(kLoop, "0", "1", "0,0,0", "2,0,0", false, "1"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(report_text(c.model, Level::Full), "E8"), c.text) << c.name;
        EXPECT_EQ(rows_of(report_text(c.model, Level::Fast), "E8"), "") << c.name;
    }
}

TEST(SelfIntersectionRows, E8GivesTheParametersOfTheCrossing) {
    const topo::Model m = wire(kLoop, "0", "1", "0,0,0", "2,0,0", false).load().value();
    const Report r = check(m, testing::kBody0, Level::Full);
    ASSERT_EQ(r.violations.size(), 1u) << r.text();
    const auto* row = r.violations[0].get_if<Violation::EdgeSelfIntersects>();
    ASSERT_NE(row, nullptr) << r.text();
    EXPECT_LT(row->t0, row->t1);
    EXPECT_NEAR(row->t0, 0.1727, 2e-3);
    // The polyline is symmetric too, so its crossing is.
    EXPECT_NEAR(row->t0 + row->t1, 1.0, 1e-12);
}

// A tangle of a curve: thirty control points scattered in the unit square by a fixed sequence,
// with an edge tolerance of 1e-3, so that many pairs of pieces pass within it.
TEST(SelfIntersectionRows, E8PrunedByBoxesFindsWhatEveryPairTestedFinds) {
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    std::string points;
    std::vector<Vec3> control;
    std::string knots = "0,0,0,0", weights = "1";
    for (int k = 1; k <= 26; ++k) knots += "," + std::to_string(k);
    knots += ",27,27,27,27";
    for (int i = 0; i < 30; ++i) {
        if (i) weights += ",1";
        control.push_back({next(), next(), 0.01 * next()});
        points += (i ? ",[" : "[") + testing::number(control.back().x) + "," + testing::number(control.back().y) + "," +
                  testing::number(control.back().z) + "]";
    }
    NativeModel m = wire(nurbs(3, knots, points, weights), "0", "27", "0,0,0", "1,0,0", false, "30");
    m.edges = {curve_edge(0, "0", "27", 0, 1, "1e-3")};
    const topo::Model model = m.load().value();
    std::vector<Violation::EdgeSelfIntersects> found;
    for (const Violation& v : check(model, testing::kBody0, Level::Full).violations)
        if (const auto* row = v.get_if<Violation::EdgeSelfIntersects>()) found.push_back(*row);

    // Every pair j >= i + 2 in order, with the gap and distance tests and no pruning.
    const geom::Curve& curve = **model.curve(topo::CurveId{0, 0});
    const std::vector<double> t =
        sample_parameters(std::get<geom::nurbs::NurbsCurve>(curve), 0, 27, model.precision().check_samples);
    std::vector<Vec3> p;
    std::vector<double> s;
    for (const double x : t) {
        p.push_back(curve.point(x));
        s.push_back(s.empty() ? 0.0 : s.back() + (p.back() - p[p.size() - 2]).norm());
    }
    std::vector<Violation::EdgeSelfIntersects> expected;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < p.size(); ++j) {
            if (1e-3 >= s[j] - s[i + 1]) continue;
            const SegmentDistance d = segment_distance(p[i], p[i + 1], p[j], p[j + 1]);
            if (d.distance <= 1e-3)
                expected.push_back({{0, 0}, t[i] + d.a * (t[i + 1] - t[i]), t[j] + d.b * (t[j + 1] - t[j])});
        }
    // The report sorts its rows; the reference is sorted alike.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return Report::order(a, b) < 0; });
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(found, expected);
}

// A plane face z = 0 of a sheet whose loops are given by `loops`, drawing on `m`'s vertices,
// curves, edges and pcurves.
NativeModel plane_sheet(NativeModel m, const std::vector<std::string>& loops) {
    m.surfaces = {std::string(R"({"Plane":{"frame":)") + testing::kWorldFrame + "}}"};
    m.faces = {face(0, loops)};
    m.shells = {testing::shell({"+0"})};
    m.bodies = {testing::body("Sheet", {"+0"})};
    return m;
}

TEST(SelfIntersectionRows, L5LoopsCrossingThemselvesOrEachOther) {
    // A bow tie (0, 0) -> (1, 1) -> (1, 0) -> (0, 1) -> (0, 0).
    NativeModel bow;
    bow.vertices = {vertex("0,0,0"), vertex("1,1,0"), vertex("1,0,0"), vertex("0,1,0")};
    const std::string d = "0.70710678118654746", r2 = "1.4142135623730951";
    bow.curves = {line("0,0,0", d + "," + d + ",0"), line("1,1,0", "0,-1,0"), line("1,0,0", "-" + d + "," + d + ",0"),
                  line("0,1,0", "0,-1,0")};
    bow.edges = {curve_edge(0, "0", r2, 0, 1), curve_edge(1, "0", "1", 1, 2), curve_edge(2, "0", r2, 2, 3),
                 curve_edge(3, "0", "1", 3, 0)};
    bow.curve2s = {line("0,0", d + "," + d), line("1,1", "0,-1"), line("1,0", "-" + d + "," + d), line("0,1", "0,-1")};
    const std::string bow_loop = loop({"+0/0", "+1/1", "+2/2", "+3/3"});
    NativeModel crossing, apart, unbuilt = plane_sheet(bow, {bow_loop});
    const std::string outer = add_square(crossing, 0, 0, 2), hole = add_square(crossing, 1, 1, 2, true);
    const std::string first = add_square(apart, 0, 0, 3), inner = add_square(apart, 1, 1, 1, true);
    // Holes within the outer loop's box that reach its rim (at its corner, along its top side and
    // its right side), with a hole well inside between them.
    NativeModel rim;
    std::vector<std::string> rim_loops{add_square(rim, 0, 0, 9)};
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {4.0, 8.0}, {1.5, 4.0}, {8.0, 4.0}})
        rim_loops.push_back(add_square(rim, x, y, 1, true));
    // Holes of a plate: most lie apart (their pairs pass on their boxes), two cross, and two touch
    // at a corner; the rows come in the order of every pair tested.
    NativeModel plate;
    std::vector<std::string> plate_loops{add_square(plate, 0, 0, 10)};
    for (const auto& [x, y] : {std::pair{1.0, 1.0}, {5.0, 5.0}, {8.0, 1.0}, {5.5, 5.5}, {1.0, 7.0}, {2.0, 8.0}})
        plate_loops.push_back(add_square(plate, x, y, 1, true));
    // A pcurve that does not resolve: the face has no domain.
    unbuilt.faces = {face(0, {loop({"+0/0", "+1/1", "+2/2", "+3/9"})})};
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    const Case cases[] = {
        {"a bow tie", plane_sheet(bow, {bow_loop}), "L5 f0: loop 0 intersects itself\n"},
        {"a hole crossing the outer loop", plane_sheet(crossing, {outer, hole}), "L5 f0: loops 0 and 1 intersect\n"},
        {"a hole inside the outer loop", plane_sheet(apart, {first, inner}), ""},
        {"holes within the outer loop's box on its rim", plane_sheet(rim, rim_loops),
         "L5 f0: loops 0 and 1 intersect\nL5 f0: loops 0 and 2 intersect\nL5 f0: loops 0 and 4 intersect\n"},
        {"holes of a plate, two crossing and two touching", plane_sheet(plate, plate_loops),
         "L5 f0: loops 2 and 4 intersect\nL5 f0: loops 5 and 6 intersect\n"},
        {"a bow tie whose domain cannot be built", unbuilt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(report_text(c.model, Level::Full), "L5"), c.text) << c.name;
        EXPECT_EQ(rows_of(report_text(c.model, Level::Fast), "L5"), "") << c.name;
    }
}

}  // namespace
}  // namespace norve::check
