// Rows V1 (vertex tolerance within the model's range), V2 (curve ends at the vertex) and V3
// (pcurve ends on the surface at the vertex).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/ieee.h"
#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::curve_edge;
using testing::NativeModel;
using testing::report_text;
using testing::vertex;

// v0 is where e0 starts and e3 ends, so these two edges draw E5 rows whenever the vertex tolerance
// drops below their own 1e-7.
TEST(VertexRows, ToleranceWithinTheModelRange) {
    // The {} marks where the vertex tolerance goes. It must be given as the report prints it,
    // which can differ from the input: -1 becomes -1e0.
    const std::string e5 =
        "E5 e0: tolerance 1e-7 is out of order with v0 at {}\n"
        "E5 e3: tolerance 1e-7 is out of order with v0 at {}\n";
    const auto below = [&](const std::string& t) {
        std::string out = e5;
        // Each pass replaces the first placeholder left and the loop ends when none is found, so t
        // itself must not contain {}.
        for (std::size_t at; (at = out.find("{}")) != std::string::npos;) out.replace(at, 2, t);
        return out;
    };
    struct Case {
        const char* name;
        std::string tolerance;
        std::string text;
    };
    // Both limits are inclusive: 1e-12 and 0.01 give no V1. With tolerance -1 even an exact fit
    // fails, because a distance of 0 is greater than -1. V3 appears once for f0 although two of
    // its pcurves end at v0.
    const Case cases[] = {
        {"equal to min_tolerance: no V1 (the edges above it are E5's)", "1e-12", below("1e-12")},
        {"equal to max_tolerance", "0.01", ""},
        {"below the minimum", "1e-13", "V1 v0: tolerance 1e-13 is below Precision::min_tolerance\n" + below("1e-13")},
        {"above the maximum", "0.02", "V1 v0: tolerance 2e-2 is above Precision::max_tolerance\n"},
        {"negative: below the minimum, and every distance exceeds it",
         "-1",
         "V1 v0: tolerance -1e0 is below Precision::min_tolerance\n"
         "V2 v0: e0's curve ends 0e0 away\n"
         "V2 v0: e3's curve ends 0e0 away\n"
         "V3 v0: f0's surface at the pcurve end is 0e0 away\n" +
             below("-1e0")},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        m.vertices[0] = vertex("0,0,0", c.tolerance);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(VertexRows, CurveAndPcurveEndsAwayFromTheVertex) {
    struct Case {
        const char* name;
        std::function<void(NativeModel&)> bend;
        const char* text;
    };
    // The first two cases move v1 by 2e-7. That is too far for the default tolerance, but with a
    // tolerance of 2e-7 the distance equals the limit and passes.
    const Case cases[] = {
        {"a corner moved off both its edges and the face: one V2 per edge, one V3",
         [](NativeModel& m) { m.vertices[1] = vertex("1,2e-7,0"); },
         "V2 v1: e0's curve ends 2e-7 away\n"
         "V2 v1: e1's curve ends 2e-7 away\n"
         "V3 v1: f0's surface at the pcurve end is 2e-7 away\n"},
        {"within its tolerance", [](NativeModel& m) { m.vertices[1] = vertex("1,2e-7,0", "2e-7"); }, ""},
        {"an edge closed on one vertex whose curve ends are 1e-6 and 3e-6 away: one V2, the larger",
         [](NativeModel& m) {
             m.vertices = {vertex("0,0,0")};
             m.curves = {testing::line("0,0,0", "1,0,0")};
             // The line runs along x from the origin, so the range ends at x = -1e-6 and x = 3e-6.
             // v0 sits at 0 and serves both ends: V2 keeps the larger distance, 3e-6, while E2
             // sees ends 1e-6 + 3e-6 = 4e-6 apart.
             m.edges = {curve_edge(0, "-1e-6", "3e-6", 0, 0)};
             m.faces = {};
             m.shells = {};
             m.curve2s = {};
             m.surfaces = {};
             m.bodies = {testing::body("Wire", {}, {"+0"})};
         },
         "V2 v0: e0's curve ends 3e-6 away\n"
         "E2 e0: open curve (ends 4e-6 apart) but one vertex, v0\n"},
        {"the seam's two pcurves end off the vertex on one face: one V3 per vertex, the larger distance",
         [](NativeModel& m) {
             m = testing::cylinder_wall();
             // One seam pcurve moves up by 1e-6 and the other down by 3e-6, so 3e-6 wins at both
             // vertices. The long decimals come from rounding near 1, as in (1 + 1e-6) - 1. They
             // are matched as text, so reordering the arithmetic in the checks can change them.
             m.curve2s[1] = testing::line(std::string(testing::kTwoPi) + ",1e-6", "0,1");
             m.curve2s[3] = testing::line("0,-3e-6", "0,1");
         },
         "V3 v0: f0's surface at the pcurve end is 3e-6 away\n"
         "V3 v1: f0's surface at the pcurve end is 2.9999999999752447e-6 away\n"
         "E4 e2: pcurve on f0 is 3.0000000000030003e-6 off the curve at t = 0.045454545454545456\n"
         // The two seam pcurves are a period apart in u but 4e-6 apart in v.
         "E7 e2: seam on f0: pcurves differ by -6.283185307179586 where the period is 6.283185307179586\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 9.999999999177334e-7 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 2.9999999999752447e-6 in (u, v) after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 3e-6 in (u, v) after coedge 3\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh square, since bend may replace whole lists.
        NativeModel m = testing::square_sheet();
        c.bend(m);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(VertexRows, InfiniteRangeEndAndNaNToleranceContributeNothing) {
    struct Case {
        const char* name;
        std::function<void(testing::Slots&)> bend;
        const char* rows;  // the V rows only
    };
    const Case cases[] = {
        {"a straight edge over (-inf, 1]: its lo end is not judged",
         [](testing::Slots& s) {
             // The vertex now lies 5 away from the corner that e3 and f0 reach. The lo end of e0
             // is at -inf, so it has no point to measure and gives no row.
             s.vertices[0].value->point = {0, 5, 0};
             s.edges[0].value->geometry =
                 topo::record::EdgeGeometry::Curve{{0, 0}, math::Interval::make(-platform::kInf, 1).value()};
         },
         "V2 v0: e3's curve ends 5e0 away\n"
         "V3 v0: f0's surface at the pcurve end is 5e0 away\n"},
        {"a NaN vertex tolerance: no V row at all",
         [](testing::Slots& s) {
             // With the same displaced vertex an ordinary tolerance would give V2 and V3 rows.
             // Ordered comparisons with NaN are false, so neither the range nor a distance can be
             // judged against it.
             s.vertices[0].value->point = {0, 5, 0};
             s.vertices[0].value->tolerance = std::nan("");
         },
         ""},
    };
    for (const Case& c : cases) {
        const std::string text = report_text(testing::bent(testing::square_sheet(), c.bend));
        // The edits may upset rows of other codes too, so the comparison keeps the V rows and
        // shows the whole report on failure.
        EXPECT_EQ(testing::rows_of(text, "V"), c.rows) << c.name << "\nwhole report:\n" << text;
    }
}

}  // namespace
}  // namespace norve::check
