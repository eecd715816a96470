// Rows E1 (range), E2 (ends against vertices), E3 (unused), E4 (pcurve off the curve), E5
// (tolerance order), E6 (degenerate edges) and E7 (seams).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::curve_edge;
using testing::kPi;
using testing::kTwoPi;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::report_text;
using testing::vertex;

// Small models are written as native text, altered in one respect, and their whole report is
// compared with the expected lines. Because the text is compared entire, a finding from another
// row, a missing line or a changed order fails the case too, and an empty text demands a report
// without findings. Free-edge cases start from `wire`; the others start from the square sheet, the
// cylinder wall or the hemisphere, built anew for each case so that no change carries over to the
// next.
const std::string kUnitCircle = std::string(R"({"Circle":{"frame":)") + testing::kWorldFrame + R"(,"radius":1}})";

// A wire body of one free edge over [lo, hi] of `curve`, from vertex `start` to vertex `end`.
NativeModel wire(const std::string& curve, const std::string& lo, const std::string& hi,
                 std::vector<std::string> vertices, int start, int end) {
    NativeModel m;
    m.vertices = std::move(vertices);
    m.curves = {curve};
    // The bounds are spliced in as text, so a case can give the period in exactly the digits that
    // are to be parsed.
    m.edges = {curve_edge(0, lo, hi, start, end)};
    // The body lists no shell and has the edge as its free edge, so no face or coedge rows come
    // into play.
    m.bodies = {testing::body("Wire", {}, {"+0"})};
    return m;
}

TEST(EdgeRows, RangeAndEnds) {
    // Degree 1 with knots 0, 0, 1, 1 gives a curve defined over [0, 1], so the range [0, 2] used
    // below runs past its end.
    const std::string nurbs = R"({"Nurbs":{"degree":1,"knots":[0,0,1,1],"control_points":[[0,0,0],[1,0,0]],"weights":[1,1]}})";
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    // Over [0, 7] the circle runs 7 - 2π = 0.717 past its start, and the chord 2 sin(0.717 / 2) =
    // 0.7016 is the gap that V2 and E2 report. Over [5, 10] the length 5 is below 2π, so the range
    // is valid although 10 exceeds the period. Whether an edge is closed on one vertex goes by the
    // vertex's identity: the full circle with two vertices at the same place still gives E2.
    const Case cases[] = {
        {"a circle over exactly one period, closed on one vertex",
         wire(kUnitCircle, "0", kTwoPi, {vertex("1,0,0")}, 0, 0), ""},
        {"a circle over [0, 7]: more than a period", wire(kUnitCircle, "0", "7", {vertex("1,0,0")}, 0, 0),
         "V2 v0: e0's curve ends 7.015664553792397e-1 away\n"
         "E1 e0: no curve or an invalid range\n"
         "E2 e0: open curve (ends 7.015664553792397e-1 apart) but one vertex, v0\n"},
        {"a circle over [5, 10]: only the length of a periodic range counts",
         wire(kUnitCircle, "5", "10", {vertex("0.28366218546322625,-0.9589242746631385,0"),
                                       vertex("-0.8390715290764524,-0.5440211108893698,0")},
              0, 1),
         ""},
        {"a straight edge over [2, 2]", wire(line("0,0,0", "1,0,0"), "2", "2", {vertex("2,0,0")}, 0, 0),
         "E1 e0: no curve or an invalid range\n"},
        {"a NURBS edge beyond its knots", wire(nurbs, "0", "2", {vertex("0,0,0"), vertex("2,0,0")}, 0, 1),
         "E1 e0: no curve or an invalid range\n"},
        {"a straight edge on one vertex: open, the gap is its length",
         wire(line("0,0,0", "1,0,0"), "0", "1", {vertex("0,0,0")}, 0, 0),
         "V2 v0: e0's curve ends 1e0 away\n"
         "E2 e0: open curve (ends 1e0 apart) but one vertex, v0\n"},
        {"a full circle with two vertices", wire(kUnitCircle, "0", kTwoPi, {vertex("1,0,0"), vertex("1,0,0")}, 0, 1),
         "E2 e0: closed curve but two vertices, v0 and v1\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report_text(c.model), c.text) << c.name;
}

TEST(EdgeRows, UnusedEdges) {
    struct Case {
        const char* name;
        const char* kind;
        const char* text;
    };
    // The added edge is listed by the body in all four cases and only the kind changes. Sheets and
    // solids do not accept it as a free edge, so E3 follows, while wire and general bodies do. The
    // S2 and S4 lines come from the square's four border edges, which have one coedge each; that
    // is reported for a solid but not for a sheet.
    const Case cases[] = {
        {"a free edge of a sheet", "Sheet", "E3 e4: used by no coedge and not a free edge\n"},
        {"of a solid", "Solid",
         "E3 e4: used by no coedge and not a free edge\n"
         "S2 s0: e0 is used by 1 coedge(s)\n"
         "S2 s0: e1 is used by 1 coedge(s)\n"
         "S2 s0: e2 is used by 1 coedge(s)\n"
         "S2 s0: e3 is used by 1 coedge(s)\n"
         "S4 s0: open at e0, which has one coedge\n"
         "S4 s0: open at e1, which has one coedge\n"
         "S4 s0: open at e2, which has one coedge\n"
         "S4 s0: open at e3, which has one coedge\n"},
        {"of a wire body (which lists a shell)", "Wire", "B3 b0: wire body lists shell s0\n"},
        {"of a general body", "General", ""},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        // The square already has four vertices, curves and edges, so what is pushed here gets
        // index 4 onwards. The new vertices lie exactly at the line's points for t = 0 and t = 1,
        // which keeps the vertex rows silent.
        m.vertices.push_back(vertex("5,0,0"));
        m.vertices.push_back(vertex("6,0,0"));
        m.curves.push_back(line("5,0,0", "1,0,0"));
        m.edges.push_back(curve_edge(4, "0", "1", 4, 5));
        m.bodies[0] = testing::body(c.kind, {"+0"}, {"+4"});
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(EdgeRows, PcurveOffTheCurve) {
    struct Case {
        const char* name;
        const char* bottom_pcurve_origin;
        const char* check_samples;
        const char* text;
    };
    // The shift moves the pcurve along the cylinder's axis, so every point on it is off by the
    // same amount: 5e-8 is below the edge's 1e-7 and 1e-6 is above it. Both ends of coedge 0 move,
    // hence a jump after coedge 0 and another after coedge 3, where the loop closes. A single
    // sample falls at the middle of [0, 2π], which is t = π, and the vertex and loop findings do
    // not depend on the sample count.
    const Case cases[] = {
        {"within the tolerance", "0,5e-8", "23", ""},
        {"1e-6 above the bottom circle: every sample deviates alike, the first is reported", "0,1e-6", "23",
         "V3 v0: f0's surface at the pcurve end is 1e-6 away\n"
         "E4 e0: pcurve on f0 is 1e-6 off the curve at t = 0\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 3\n"},
        {"with one sample only the middle parameter is tried", "0,1e-6", "1",
         "V3 v0: f0's surface at the pcurve end is 1e-6 away\n"
         "E4 e0: pcurve on f0 is 1e-6 off the curve at t = 3.141592653589793\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 3\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::cylinder_wall();
        // The sample count is swapped by finding the first "23" in the default precision text.
        // That text must contain it before any other "23"; if it were absent, `replace` would
        // throw `std::out_of_range`.
        m.precision = std::string(testing::kDefaultPrecision).replace(std::string(testing::kDefaultPrecision).find("23"), 2,
                                                                   c.check_samples);
        // Only the pcurve moves. The edge's curve and its vertex stay, so the deviation is between
        // the surface and the curve.
        m.curve2s[0] = line(c.bottom_pcurve_origin, "1,0");
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(EdgeRows, ToleranceOrder) {
    struct Case {
        const char* name;
        std::function<void(NativeModel&)> bend;
        const char* text;
    };
    // Tolerances may not decrease from face to edge to vertex. A face at 1e-6 over edges at 1e-7
    // is reported from both sides, as E5 on the edges and F2 on the face. Lowering v2 to 1e-8
    // affects just e1 and e2, the two edges that meet there.
    const Case cases[] = {
        {"a face above its edges: one E5 per edge naming the face (and F2 on the face)",
         [](NativeModel& m) { m.faces[0] = testing::face(0, {loop({"+0/0", "+1/1", "+2/2", "+3/3"})}, "1e-6"); },
         "E5 e0: tolerance 1e-7 is out of order with f0 at 1e-6\n"
         "E5 e1: tolerance 1e-7 is out of order with f0 at 1e-6\n"
         "E5 e2: tolerance 1e-7 is out of order with f0 at 1e-6\n"
         "E5 e3: tolerance 1e-7 is out of order with f0 at 1e-6\n"
         "F2 f0: tolerance 1e-6 is out of order with e0 at 1e-7\n"
         "F2 f0: tolerance 1e-6 is out of order with e1 at 1e-7\n"
         "F2 f0: tolerance 1e-6 is out of order with e2 at 1e-7\n"
         "F2 f0: tolerance 1e-6 is out of order with e3 at 1e-7\n"},
        {"a vertex below its edges", [](NativeModel& m) { m.vertices[2] = vertex("1,1,0", "1e-8"); },
         "E5 e1: tolerance 1e-7 is out of order with v2 at 1e-8\n"
         "E5 e2: tolerance 1e-7 is out of order with v2 at 1e-8\n"},
        {"a closed edge names its one vertex once",
         [](NativeModel& m) {
             // This replaces the square sheet the loop passed in. On the wall e0 starts and ends
             // at v0, so naming its ends one by one would report v0 twice.
             m = testing::cylinder_wall();
             m.vertices[0] = vertex("1,0,0", "1e-8");
         },
         "E5 e0: tolerance 1e-7 is out of order with v0 at 1e-8\n"
         "E5 e2: tolerance 1e-7 is out of order with v0 at 1e-8\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        c.bend(m);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(EdgeRows, DegenerateEdgesAndSeams) {
    struct Case {
        const char* name;
        std::function<void(NativeModel&)> bend;
        const char* text;
    };
    // The bottom circle has radius 1, so the surface along its pcurve spans 2, the extent E6
    // prints. With the seam's pcurve at u = π instead of 2π, the surface point is diametrically
    // opposite, again 2 away, and the pcurves differ by π in size where the period is 2π. With
    // both seam uses forward, coedge 3 starts at the bottom while coedge 2 ends at the top, so the
    // loop breaks before and after it, by the wall's height of 1 in (u, v).
    const Case cases[] = {
        {"the cylinder's bottom made degenerate: its surface is no point along it (extent 2r)",
         [](NativeModel& m) { m.edges[0] = testing::degenerate_edge("0", kTwoPi, 0, 0); },
         "E6 e0: f0's surface is not singular along the pcurve (extent 2e0)\n"},
        {"a degenerate edge with two vertices at the pole: the singularity test still runs",
         [](NativeModel& m) {
             // The hemisphere's pole is v1, and the vertex pushed next becomes v2 at the same
             // place. The loop therefore breaks by vertex identity alone, and no extent is
             // reported because the surface really is a point there.
             m = testing::hemisphere();
             m.vertices.push_back(vertex("0,0,1"));
             m.edges[2] = testing::degenerate_edge("0", kTwoPi, 1, 2);
         },
         "E6 e2: degenerate edge with two vertices\n"
         "L1 f0: loop 0 breaks after coedge 1\n"},
        {"seam pcurves half a period apart",
         [](NativeModel& m) { m.curve2s[1] = line(std::string(kPi) + ",0", "0,1"); },
         "V3 v0: f0's surface at the pcurve end is 2e0 away\n"
         "V3 v1: f0's surface at the pcurve end is 2e0 away\n"
         "E4 e2: pcurve on f0 is 2e0 off the curve at t = 0\n"
         "E7 e2: seam on f0: pcurves differ by -3.141592653589793 where the period is 6.283185307179586\n"
         "L2 f0: loop 0: pcurves jump 3.141592653589793e0 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 3.141592653589793e0 in (u, v) after coedge 1\n"},
        {"both seam uses forward",
         [](NativeModel& m) { m.faces[0] = testing::face(0, {loop({"+0/0", "+2/1", "-1/2", "+2/3"})}); },
         "E7 e2: used twice by a loop of f0 in the same orientation\n"
         "L1 f0: loop 0 breaks after coedge 2\n"
         "L1 f0: loop 0 breaks after coedge 3\n"
         "L2 f0: loop 0: pcurves jump 1e0 in (u, v) after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 1e0 in (u, v) after coedge 3\n"
         "S2 s0: e2's uses do not pair with opposite orientation\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::cylinder_wall();
        // The wall is only the default start: a case may alter it or assign another fixture over
        // it.
        c.bend(m);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

}  // namespace
}  // namespace norve::check
