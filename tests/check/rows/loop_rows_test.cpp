// Rows L1 (loops close through their vertices), L2 (through their pcurves), L3 (an edge once per
// face, seams apart) and L4 (loop nesting).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::add_square;
using testing::curve_edge;
using testing::face;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::report_text;
using testing::rows_of;
using testing::vertex;

// The triangle (0, 0), (1, 0), (0, 1) of the plane z = 0 as a sheet, its loop given.
NativeModel triangle(const std::string& uses) {
    // Only the surface, shell, body and precision of the square sheet survive; the tables below
    // are all replaced together because they refer to one another by index.
    NativeModel m = testing::square_sheet();
    m.vertices = {vertex("0,0,0"), vertex("1,0,0"), vertex("0,1,0")};
    const std::string d = "0.70710678118654746";  // 1/√2
    m.curves = {line("0,0,0", "1,0,0"), line("1,0,0", "-" + d + "," + d + ",0"), line("0,1,0", "0,-1,0")};
    // The curves have unit directions, so a range is a length: the slanted edge runs from 0 to √2,
    // from vertex 1 to vertex 2. The three edges run head to tail, and a loop that uses them all
    // forward closes.
    m.edges = {curve_edge(0, "0", "1", 0, 1), curve_edge(1, "0", "1.4142135623730951", 1, 2), curve_edge(2, "0", "1", 2, 0)};
    // The plane's (u, v) equal (x, y) here, so each pcurve is its curve without z and shares its
    // range.
    m.curve2s = {line("0,0", "1,0"), line("1,0", "-" + d + "," + d), line("0,1", "0,-1")};
    m.faces = {uses};
    return m;
}

TEST(LoopRows, ChainsOfVerticesAndPcurves) {
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    NativeModel empty_loop = testing::square_sheet();
    empty_loop.faces[0] = face(0, {loop({"+0/0", "+1/1", "+2/2", "+3/3"}), loop({})});
    NativeModel disc = testing::square_sheet();
    disc.vertices = {vertex("1,0,0")};
    disc.curves = {std::string(R"({"Circle":{"frame":)") + testing::kWorldFrame + R"(,"radius":1}})"};
    // Start and end are both vertex 0: over a full turn the circle comes back to its frame's x
    // axis at (1, 0, 0). The loop's only coedge is therefore followed by itself, and L1 and L2
    // must accept that.
    disc.edges = {curve_edge(0, "0", testing::kTwoPi, 0, 0)};
    disc.curve2s = {R"({"Circle":{"frame":{"origin":[0,0],"x":[1,0],"y":[0,1]},"radius":1}})"};
    disc.faces = {face(0, {loop({"+0/0"})})};
    NativeModel cylinder_gap = testing::cylinder_wall();
    // The wall's top is at v = 1, so both ends of this pcurve are 1e-3 off. The vertices still
    // chain, which is why L2 reports the joints on either side of coedge 2 and L1 reports nothing.
    cylinder_gap.curve2s[2] = line("0,1.001", "1,0");
    // In the reversed triangle case coedge 0 ends at (1, 0) but coedge 1 now starts at (0, 1), a
    // jump of √2. Coedge 1 then ends at (1, 0) while coedge 2 starts at (0, 1), √2 again. Coedge 2
    // still ends at (0, 0), where coedge 0 starts, so the third joint has no row.
    const Case cases[] = {
        {"an empty loop: L1 only, no L2 or L4 for it", empty_loop, "L1 f0: loop 1 is empty\n"},
        {"a loop of one circle edge closed on its vertex", disc, ""},
        {"the second of three coedges reversed: breaks after coedges 0 and 1",
         triangle(face(0, {loop({"+0/0", "-1/1", "+2/2"})})),
         "L1 f0: loop 0 breaks after coedge 0\n"
         "L1 f0: loop 0 breaks after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 1.4142135623730951e0 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 1.4142135623730951e0 in (u, v) after coedge 1\n"
         "L4 f0: loop 0 has zero signed area\n"},
        {"the top pcurve 1e-3 above the top of a unit cylinder", cylinder_gap,
         "V3 v1: f0's surface at the pcurve end is 9.999999999998899e-4 away\n"
         "E4 e1: pcurve on f0 is 9.999999999998899e-4 off the curve at t = 0\n"
         "L2 f0: loop 0: pcurves jump 9.999999999998899e-4 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 9.999999999998899e-4 in (u, v) after coedge 2\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report_text(c.model), c.text) << c.name;
}

TEST(LoopRows, EdgeReusedInAFace) {
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    NativeModel there_and_back = testing::square_sheet();
    // Out and back along one edge closes in vertices and in (u, v), and the two uses have opposite
    // orientation, so L1, L2 and S2 have nothing to say. What remains is the reuse on a plane,
    // which has no seam, and the missing area.
    there_and_back.faces[0] = face(0, {loop({"+0/0", "-0/0"})});
    NativeModel three_times = testing::square_sheet();
    // The third use ends at the far vertex while the loop began at the near one, hence one break
    // and a jump of 1, the edge's length. L3 still gives one row for the edge, not one for each
    // extra use.
    three_times.faces[0] = face(0, {loop({"+0/0", "-0/0", "+0/0"})});
    NativeModel seam_in_two_loops = testing::cylinder_wall();
    // The wall's single loop is cut in two, with one use of the seam e2 in each part. Loop 0 runs
    // from (0, 0) to (2π, 1) and loop 1 from (2π, 1) to (0, 0), so each misses its start by √(4π²
    // + 1) ≈ 6.362. The seam's pcurves are unchanged, but L3 accepts the pair only within one
    // loop.
    seam_in_two_loops.faces[0] = face(0, {loop({"+0/0", "+2/1"}), loop({"-1/2", "-2/3"})});
    const Case cases[] = {
        {"a cylinder's seam twice in one loop", testing::cylinder_wall(), ""},
        {"an edge twice in one loop of a plane face", there_and_back,
         "L3 f0: uses e0 more than once without a seam\n"
         "L4 f0: loop 0 has zero signed area\n"},
        {"an edge three times", three_times,
         "L1 f0: loop 0 breaks after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 1e0 in (u, v) after coedge 2\n"
         "L3 f0: uses e0 more than once without a seam\n"
         "L4 f0: loop 0 has zero signed area\n"
         "S2 s0: e0 is used by 3 coedge(s)\n"},
        {"the seam once in each of two loops of a cylinder face", seam_in_two_loops,
         "L1 f0: loop 0 breaks after coedge 1\n"
         "L1 f0: loop 1 breaks after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 6.362265131567328e0 in (u, v) after coedge 1\n"
         "L2 f0: loop 1: pcurves jump 6.362265131567328e0 in (u, v) after coedge 1\n"
         "L3 f0: uses e2 more than once without a seam\n"
         // Each loop's polygon closes back onto its first point: two collinear sides, no area.
         "L4 f0: loop 0 has zero signed area\n"
         "L4 f0: loop 1 has zero signed area\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report_text(c.model), c.text) << c.name;
}

// A circle of radius r about (x, y) as a loop of one closed edge, counter-clockwise (clockwise
// when `clockwise`): chorded into thousands of sides.
std::string add_circle(NativeModel& m, double x, double y, double r, bool clockwise = false) {
    using testing::number;
    // Taken before anything is pushed, these sizes are the indices the new entries will get. They
    // stay right as long as later calls only append.
    const int v = static_cast<int>(m.vertices.size()), e = static_cast<int>(m.edges.size());
    const int c = static_cast<int>(m.curves.size()), p = static_cast<int>(m.curve2s.size());
    const std::string at = number(x) + "," + number(y);
    // The closed edge needs its vertex where the circle starts, at angle 0 of its frame: (x + r,
    // y).
    m.vertices.push_back(vertex(number(x + r) + "," + number(y) + ",0"));
    m.curves.push_back(R"({"Circle":{"frame":{"origin":[)" + at + R"(,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]},"radius":)" +
                       number(r) + "}}");
    m.edges.push_back(curve_edge(c, "0", testing::kTwoPi, v, v));
    m.curve2s.push_back(R"({"Circle":{"frame":{"origin":[)" + at + R"(],"x":[1,0],"y":[0,1]},"radius":)" + number(r) + "}}");
    // The circle and its pcurve run counter-clockwise in either case; only the sign of the coedge
    // turns the loop round. The text returned has no effect until the caller puts it in a face.
    return loop({(clockwise ? "-" : "+") + std::to_string(e) + "/" + std::to_string(p)});
}

struct NestingCase {
    const char* name;
    // Appends the geometry of its loops to the model and returns their texts; the position in the
    // vector is the loop number the rows print.
    std::function<std::vector<std::string>(NativeModel&)> loops;
    const char* text;
};

// One face of the plane with the loops a case adds, each loop's edges and vertices its own.
NativeModel nesting_model(const NestingCase& c) {
    NativeModel m = testing::square_sheet();
    // The square's own entries must go first: the loops are numbered from the table sizes, and the
    // expected rows count on the first loop starting at v0 and e0.
    m.vertices.clear(), m.edges.clear(), m.curves.clear(), m.curve2s.clear();
    m.faces = {face(0, c.loops(m))};
    return m;
}

const std::vector<NestingCase>& nesting_cases() {
    // Outer means counter-clockwise, hole means clockwise. Several outer loops are fine while they
    // lie apart; the row lists those of which one contains another.
    static const std::vector<NestingCase> cases = {
        {"one loop, clockwise", [](NativeModel& m) { return std::vector{add_square(m, 0, 0, 1, true)}; },
         "L4 f0: no outer loop\n"},
        {"two disjoint counter-clockwise loops",
         [](NativeModel& m) { return std::vector{add_square(m, 0, 0, 1), add_square(m, 2, 0, 1)}; }, ""},
        {"a counter-clockwise hole inside the outer loop",
         [](NativeModel& m) { return std::vector{add_square(m, 0, 0, 3), add_square(m, 1, 1, 1)}; },
         "L4 f0: several outer loops: [0, 1]\n"},
        {"a hole inside, a hole outside and two outer loops apart",
         [](NativeModel& m) {
             // A braced list is evaluated from left to right, so the loops are added to the model
             // in the order written and their ids follow it. Loop 1 covers [1, 2], inside loop 0's
             // [0, 3]; loop 2 covers [5, 6] in x, between the outer loops at [0, 3] and [7, 8],
             // and is the one named.
             return std::vector{add_square(m, 0, 0, 3), add_square(m, 1, 1, 1, true), add_square(m, 5, 0, 1, true),
                                add_square(m, 7, 0, 1)};
         },
         "L4 f0: hole loop 2 lies outside every outer loop\n"},
        {"a sliver thinner than the parameter band: neither outer nor hole",
         [](NativeModel& m) { return std::vector{add_square(m, 0, 0, 1), add_square(m, 5, 0, 1e-8)}; },
         // Sides shorter than the edge tolerance close on themselves: E2 says so.
         "E2 e4: closed curve but two vertices, v4 and v5\n"
         "E2 e5: closed curve but two vertices, v5 and v6\n"
         "E2 e6: closed curve but two vertices, v6 and v7\n"
         "E2 e7: closed curve but two vertices, v7 and v4\n"
         "L4 f0: loop 1 has zero signed area\n"},
        {"only a sliver: no outer loop is not reported", [](NativeModel& m) { return std::vector{add_square(m, 5, 0, 1e-8)}; },
         "E2 e0: closed curve but two vertices, v0 and v1\n"
         "E2 e1: closed curve but two vertices, v1 and v2\n"
         "E2 e2: closed curve but two vertices, v2 and v3\n"
         "E2 e3: closed curve but two vertices, v3 and v0\n"
         "L4 f0: loop 0 has zero signed area\n"},
    };
    return cases;
}

TEST(LoopRows, Nesting) {
    for (const NestingCase& c : nesting_cases()) EXPECT_EQ(report_text(nesting_model(c)), c.text) << c.name;
}

TEST(LoopRows, NestingAtTheFullLevelJudgesTheSameLoops) {
    // The full level reads the polygons its face domains chorded: one per loop with usable pieces,
    // so an empty loop before the others must not shift which polygon is which loop's.
    std::vector<NestingCase> cases = nesting_cases();
    cases.push_back({"an empty loop, then a hole outside the outer loop",
                     [](NativeModel& m) {
                         // The hole at x from 5 to 6 is loop 2 of the face but only the second
                         // polygon after the outer loop's. If polygons were counted without the
                         // empty loop, the row would name loop 1.
                         return std::vector<std::string>{loop({}), add_square(m, 0, 0, 3), add_square(m, 5, 0, 1, true)};
                     },
                     "L1 f0: loop 0 is empty\n"
                     "L4 f0: hole loop 2 lies outside every outer loop\n"});
    cases.push_back({"holes in a disc of many chords, one outside it, one over its rim",
                     [](NativeModel& m) {
                         std::vector<std::string> loops{add_circle(m, 0, 0, 10)};
                         // The centres go from (-7.5, 0) to (7.5, 1.25). The farthest is about 7.6
                         // from the middle, so with radius 1 each hole stays within 8.6 of it,
                         // inside the disc of radius 10, and at 3 apart in x the holes do not
                         // touch.
                         for (int k = 0; k < 6; ++k) loops.push_back(add_circle(m, -7.5 + 3 * k, 0.25 * k, 1, true));
                         // Loops 1 to 6 are the holes above, so this one is loop 7. It reaches
                         // from 11 to 13 in x, wholly past the rim at 10.
                         loops.push_back(add_circle(m, 12, 0, 1, true));
                         // This square goes from y = 9.5 to 10.5 and so crosses the rim near y =
                         // 10. Being partly inside, it must not be reported as outside.
                         loops.push_back(add_square(m, 0, 9.5, 1, true));
                         return loops;
                     },
                     "L4 f0: hole loop 7 lies outside every outer loop\n"});
    cases.push_back({"two outer discs, one inside the other",
                     [](NativeModel& m) {
                         // The second disc spans 1 to 5 in x, within the first; the third, round x
                         // = 30, is clear of both and must not join the list.
                         return std::vector<std::string>{add_circle(m, 0, 0, 10), add_circle(m, 3, 0, 2),
                                                         add_circle(m, 30, 0, 2)};
                     },
                     "L4 f0: several outer loops: [0, 1]\n"});
    for (const NestingCase& c : cases) {
        const NativeModel m = nesting_model(c);
        const std::string fast = report_text(m), full = report_text(m, Level::Full);
        // Compared by L rows only, which leaves out the E2 rows that the slivers' short edges
        // give.
        EXPECT_EQ(rows_of(fast, "L"), rows_of(c.text, "L")) << c.name;
        // The full report is held against the fast one, which the line above has tied to the
        // expected text, so a difference here means that the two levels judge nesting differently.
        EXPECT_EQ(rows_of(full, "L4"), rows_of(fast, "L4")) << c.name;
    }
}

}  // namespace
}  // namespace norve::check
