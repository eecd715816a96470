// Rows F1 (a face has loops and its pcurves stay in the surface's domain) and F2 (face tolerance
// against the minimum and its edges).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::face;
using testing::kHalfPi;
using testing::kTwoPi;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::report_text;

std::string with_samples(const char* n) {
    std::string p = testing::kDefaultPrecision;
    // The key with its quotes and colon is 16 characters long, so the replacement starts at the
    // value and covers the two digits of 23; n itself may have another length. The searched text
    // must stand in kDefaultPrecision exactly as written here, spacing included.
    return p.replace(p.find("\"check_samples\":23") + 16, 2, n);
}

// The whole report is compared, not just the F1 rows, so each case also lists what the vertex,
// edge and loop rows say about the same bent pcurve.
TEST(FaceRows, LoopsAndDomain) {
    struct Case {
        const char* name;
        // Gets a fresh square sheet each time and may change it or replace it with another model
        // altogether.
        std::function<void(NativeModel&)> bend;
        const char* text;
    };
    // On the unit sphere the v width of the parametric tolerance 1e-7 is 1e-7 itself.
    const Case cases[] = {
        {"no loops", [](NativeModel& m) { m.faces[0] = face(0, {}); }, "F1 f0: no loops\n"},
        {"only an empty loop", [](NativeModel& m) { m.faces[0] = face(0, {loop({})}); },
         "F1 f0: no loops\n"
         "L1 f0: loop 0 is empty\n"},
        {"the pole pcurve half a band past the pole", [](NativeModel& m) {
             m = testing::hemisphere();
             m.curve2s[2] = line(std::string("0,") + testing::number(1.5707963267948966 + 5e-8), "1,0");
         },
         ""},
        {"two bands past the pole", [](NativeModel& m) {
             m = testing::hemisphere();
             // The pole pcurve now lies 2e-7 above v = π/2, twice the band. On the sphere it
             // traces a circle of radius about 2e-7 round the pole, whose diameter is the 4e-7
             // extent in the E6 row. The L2 rows are the joints at its two ends, where the seam
             // pcurves still stop at π/2.
             m.curve2s[2] = line(std::string("0,") + testing::number(1.5707963267948966 + 2e-7), "1,0");
         },
         // The pole edge now runs round a small circle: E6 says so too.
         "V3 v1: f0's surface at the pcurve end is 1.9999999983349613e-7 away\n"
         "E6 e2: f0's surface is not singular along the pcurve (extent 3.9999999966699036e-7)\n"
         "F1 f0: loop 0 coedge 2: pcurve leaves the surface's domain\n"
         "L2 f0: loop 0: pcurves jump 1.9999999989472883e-7 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 1.9999999989472883e-7 in (u, v) after coedge 2\n"},
        {"the seam runs past the pole at its end: the first coedge that leaves is named", [](NativeModel& m) {
             m = testing::hemisphere();
             m.curve2s[1] = line(std::string(kTwoPi) + ",1e-6", "0,1");
             // Both uses of the seam move up by 1e-6, ten bands, so coedges 1 and 3 both end
             // outside the domain, yet F1 gives one row, for coedge 1. Both ends of both pcurves
             // are off, hence a jump at all four joints.
             m.curve2s[3] = line("0,1e-6", "0,1");
         },
         "V3 v0: f0's surface at the pcurve end is 9.999999999999582e-7 away\n"
         "V3 v1: f0's surface at the pcurve end is 9.999999998564592e-7 away\n"
         "E4 e1: pcurve on f0 is 1.0000000000759716e-6 off the curve at t = 0.7139983303613165\n"
         "F1 f0: loop 0 coedge 1: pcurve leaves the surface's domain\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 9.999999999177334e-7 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 9.999999999177334e-7 in (u, v) after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 3\n"},
        {"with one sample only the middle of each edge is tried", [](NativeModel& m) {
             m = testing::hemisphere();
             // Set after the hemisphere is assigned, since that assignment replaces the whole
             // model and its precision with it.
             m.precision = with_samples("1");
             m.curve2s[1] = line(std::string(kTwoPi) + ",1e-6", "0,1");
             // The single sample is at t = π/4 ≈ 0.785, where v is far below the pole, so F1 stays
             // silent although the pcurve still ends outside. The V3 and L2 rows match the case
             // above because they look at the ends, not at the samples.
             m.curve2s[3] = line("0,1e-6", "0,1");
         },
         "V3 v0: f0's surface at the pcurve end is 9.999999999999582e-7 away\n"
         "V3 v1: f0's surface at the pcurve end is 9.999999998564592e-7 away\n"
         "E4 e1: pcurve on f0 is 1.0000000000745831e-6 off the curve at t = 0.7853981633974483\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 9.999999999177334e-7 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 9.999999999177334e-7 in (u, v) after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 1e-6 in (u, v) after coedge 3\n"},
        {"a cylinder is periodic in u and unbounded in v: pcurves 1e9 away stay in its domain", [](NativeModel& m) {
             m = testing::cylinder_wall();
             m.curve2s[0] = line("0,-1e9", "1,0");
             // The wall's top is at v = 1, so this pcurve is 1e9 - 1 = 9.99999999e8 away, while
             // the bottom one, moved from v = 0, is a full 1e9 away. No F1 row appears for either.
             m.curve2s[2] = line("0,1e9", "1,0");
         },
         "V3 v0: f0's surface at the pcurve end is 1e9 away\n"
         "V3 v1: f0's surface at the pcurve end is 9.99999999e8 away\n"
         "E4 e0: pcurve on f0 is 1e9 off the curve at t = 0\n"
         "E4 e1: pcurve on f0 is 9.99999999e8 off the curve at t = 0\n"
         "L2 f0: loop 0: pcurves jump 1e9 in (u, v) after coedge 0\n"
         "L2 f0: loop 0: pcurves jump 9.99999999e8 in (u, v) after coedge 1\n"
         "L2 f0: loop 0: pcurves jump 9.99999999e8 in (u, v) after coedge 2\n"
         "L2 f0: loop 0: pcurves jump 1e9 in (u, v) after coedge 3\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        c.bend(m);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(FaceRows, Tolerance) {
    struct Case {
        const char* name;
        const char* precision_min;
        const char* face_tolerance;
        const char* text;
    };
    // A face may be as tight as its edges or tighter, not looser: 1e-8 against edges at 1e-7
    // breaks only the minimum, and equal values pass. At 0.02 each of the four edges gives two
    // rows, E5 from the edge's side and F2 from the face's.
    const Case cases[] = {
        {"below the minimum", "1e-7", "1e-8", "F2 f0: tolerance 1e-8 is below Precision::min_tolerance\n"},
        {"above the maximum: no F2 for that, only for the edges below it", "1e-12", "0.02",
         "E5 e0: tolerance 1e-7 is out of order with f0 at 2e-2\n"
         "E5 e1: tolerance 1e-7 is out of order with f0 at 2e-2\n"
         "E5 e2: tolerance 1e-7 is out of order with f0 at 2e-2\n"
         "E5 e3: tolerance 1e-7 is out of order with f0 at 2e-2\n"
         "F2 f0: tolerance 2e-2 is out of order with e0 at 1e-7\n"
         "F2 f0: tolerance 2e-2 is out of order with e1 at 1e-7\n"
         "F2 f0: tolerance 2e-2 is out of order with e2 at 1e-7\n"
         "F2 f0: tolerance 2e-2 is out of order with e3 at 1e-7\n"},
        {"equal to its edges", "1e-12", "1e-7", ""},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        std::string p = testing::kDefaultPrecision;
        // The quoted key and its colon take 16 characters and the old value 1e-12 takes 5, so just
        // the number is exchanged.
        m.precision = p.replace(p.find("\"min_tolerance\":1e-12") + 16, 5, c.precision_min);
        m.faces[0] = face(0, {loop({"+0/0", "+1/1", "+2/2", "+3/3"})}, c.face_tolerance);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

}  // namespace
}  // namespace norve::check
