// Rows S1 (a face once per shell), S2 (edge use counts and orientations), S3 (edge-connected
// shells), S4 (open solids) and B3 (wire bodies).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::add_square;
using testing::body;
using testing::curve_edge;
using testing::face;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::report_text;
using testing::shell;
using testing::vertex;

// The squares [0, 1] × [0, 1] (f0) and [1, 2] × [0, 1] (f1) of the plane z = 0, sharing the edge
// e1 from (1, 0) to (1, 1): f0 runs it forward, f1 reversed.
NativeModel two_squares(const std::string& kind, const std::vector<std::string>& faces) {
    // The square's four vertices, edges, curves and pcurves take indices 0 to 3, so the entries
    // pushed below start at index 4.
    NativeModel m = testing::square_sheet();
    m.vertices.push_back(vertex("2,0,0"));
    m.vertices.push_back(vertex("2,1,0"));
    m.curves.push_back(line("1,0,0", "1,0,0"));
    m.curves.push_back(line("2,0,0", "0,1,0"));
    m.curves.push_back(line("2,1,0", "-1,0,0"));
    // e4, e5 and e6 run (1, 0) to (2, 0) to (2, 1) to (1, 1). Vertices 1 and 2 are corners of the
    // first square, reused rather than copied. The indices here and in the loop below depend on
    // the order of the pushes above.
    m.edges.push_back(curve_edge(4, "0", "1", 1, 4));
    m.edges.push_back(curve_edge(5, "0", "1", 4, 5));
    m.edges.push_back(curve_edge(6, "0", "1", 5, 2));
    m.curve2s.push_back(line("1,0", "1,0"));
    m.curve2s.push_back(line("2,0", "0,1"));
    m.curve2s.push_back(line("2,1", "-1,0"));
    // The loop closes by running e1 backwards, from (1, 1) to (1, 0). It reuses pcurve 1 of the
    // first square, since both faces lie on surface 0 and so share one (u, v) plane.
    m.faces.push_back(face(0, {loop({"+4/4", "+5/5", "+6/6", "-1/1"})}));
    m.shells = {shell(faces)};
    m.bodies = {body(kind, {"+0"})};
    return m;
}

// Whole reports are compared, so an expected text also fixes which rows must be absent and the
// order of the rest: by code within the shell, then by edge.
TEST(ShellRows, FacesAndEdgeUses) {
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    NativeModel disconnected = testing::square_sheet();
    // add_square puts a second square's edges into the same model; the new face shares none of
    // them with f0, hence two components.
    disconnected.faces.push_back(face(0, {add_square(disconnected, 5, 0, 1)}));
    disconnected.shells = {shell({"+0", "+1"})};
    NativeModel thrice = testing::square_sheet();
    // Each edge gets two uses one way and one the other. S2 counts 3, S4 stays silent because no
    // edge has exactly one coedge, and the repeated face gives one S1 row, not one per extra use.
    thrice.shells = {shell({"+0", "-0", "+0"})};
    // Case stores a bare pointer, so this string has to outlive the loop that reads the cases.
    const std::string open_edges =
        "S2 s0: e0 is used by 1 coedge(s)\n"
        "S2 s0: e1 is used by 1 coedge(s)\n"
        "S2 s0: e2 is used by 1 coedge(s)\n"
        "S2 s0: e3 is used by 1 coedge(s)\n"
        "S4 s0: open at e0, which has one coedge\n"
        "S4 s0: open at e1, which has one coedge\n"
        "S4 s0: open at e2, which has one coedge\n"
        "S4 s0: open at e3, which has one coedge\n";
    NativeModel open_solid = testing::square_sheet();
    open_solid.bodies = {body("Solid", {"+0"})};
    // In the solid of two squares e1 has no row: it is used twice, forward in f0 and reversed in
    // f1. Listing the second face as -1 flips its reversed coedge to forward, so e1 runs forward
    // twice and fails on orientation although its count of 2 is right.
    const Case cases[] = {
        {"two sheet faces on a shared edge", two_squares("Sheet", {"+0", "+1"}), ""},
        {"as a solid: the boundary edges have one use each", two_squares("Solid", {"+0", "+1"}),
         "S2 s0: e0 is used by 1 coedge(s)\nS2 s0: e2 is used by 1 coedge(s)\nS2 s0: e3 is used by 1 coedge(s)\n"
         "S2 s0: e4 is used by 1 coedge(s)\nS2 s0: e5 is used by 1 coedge(s)\nS2 s0: e6 is used by 1 coedge(s)\n"
         "S4 s0: open at e0, which has one coedge\nS4 s0: open at e2, which has one coedge\n"
         "S4 s0: open at e3, which has one coedge\nS4 s0: open at e4, which has one coedge\n"
         "S4 s0: open at e5, which has one coedge\nS4 s0: open at e6, which has one coedge\n"},
        {"the second face used reversed: both uses of the shared edge run forward",
         two_squares("Sheet", {"+0", "-1"}), "S2 s0: e1's uses do not pair with opposite orientation\n"},
        {"a general body: orientation still judged, counts never", two_squares("General", {"+0", "-1"}),
         "S2 s0: e1's uses do not pair with opposite orientation\n"},
        {"a solid of one face: every edge open", open_solid, open_edges.c_str()},
        {"a face listed three times, split two and one: one S1, counts of 3 and no orientation row", thrice,
         "S1 s0: uses f0 twice\n"
         "S2 s0: e0 is used by 3 coedge(s)\nS2 s0: e1 is used by 3 coedge(s)\n"
         "S2 s0: e2 is used by 3 coedge(s)\nS2 s0: e3 is used by 3 coedge(s)\n"},
        {"two faces with no common edge", disconnected, "S3 s0: 2 edge-connected components\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report_text(c.model), c.text) << c.name;
}

TEST(WireRows, ShellsAndVertexUse) {
    // Three straight free edges from the origin along the axes, and a closed circle edge apart.
    NativeModel m;
    // v4 is where the circle starts: centre (5, 0, 0) plus radius 1 along x gives (6, 0, 0).
    m.vertices = {vertex("0,0,0"), vertex("1,0,0"), vertex("0,1,0"), vertex("0,0,1"), vertex("6,0,0")};
    m.curves = {line("0,0,0", "1,0,0"), line("0,0,0", "0,1,0"), line("0,0,0", "0,0,1"),
                std::string(R"({"Circle":{"frame":{"origin":[5,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]},"radius":1}})")};
    // e3 spans a full turn and names v4 at both ends, so on its own it already uses v4 twice,
    // which is still allowed.
    m.edges = {curve_edge(0, "0", "1", 0, 1), curve_edge(1, "0", "1", 0, 2), curve_edge(2, "0", "1", 0, 3),
               curve_edge(3, "0", testing::kTwoPi, 4, 4)};
    struct Case {
        const char* name;
        std::string body;
        const char* text;
    };
    // v0 is the shared origin: two edges there pass and a third gives the row, while the loose
    // ends with one use pass. Shell s7 does not resolve, yet B3 still names it; M1 follows because
    // the rows of one body sort by code.
    const Case cases[] = {
        {"a closed free edge alone: its vertex counts 2", body("Wire", {}, {"+3"}), ""},
        {"two edges at a vertex", body("Wire", {}, {"+0", "-1", "+3"}), ""},
        {"three edges at a vertex", body("Wire", {}, {"+0", "+1", "+2", "+3"}),
         "B3 b0: v0 is used by 3 free edges\n"},
        {"a listed shell first, then the overused vertex", body("Wire", {"+7"}, {"+0", "+1", "+2"}),
         "B3 b0: wire body lists shell s7\n"
         "B3 b0: v0 is used by 3 free edges\n"
         "M1 b0: references s7, which does not resolve\n"},
        {"not a wire body: no B3 row", body("General", {}, {"+0", "+1", "+2"}), ""},
    };
    for (const Case& c : cases) {
        m.bodies = {c.body};
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

}  // namespace
}  // namespace norve::check
