// Row S5: faces of one shell meeting away from what they share (the face meeting test it asks
// has its own tests, in classify/faces_meet_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check.h"
#include "support/check/checked.h"
#include "support/check/rectangle_sheets.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::add_rectangle;
using testing::face;
using testing::loop;
using testing::NativeModel;
using testing::report_text;
using testing::rows_of;
using testing::sheet;
using testing::with_floor;

// A strip of z = 0 along the anti-diagonal from (0, 2) to (2, 0), 0.2 wide towards (1, 1), and a
// wall on the plane x = y from the origin, `length` long along (1, 1) and from z = -1 to 1. The
// boxes overlap near the origin, but along the meet line x = y the strip covers [√2, √2 + 0.2]
// and the wall [0, length].
NativeModel strip_and_wall(double length) {
    const double s = 0.70710678118654757;
    NativeModel m;
    // The long side is 2 / s = 2√2, the distance from (0, 2) to (2, 0); it crosses x = y at (1,
    // 1), √2 ≈ 1.414 from the origin.
    add_rectangle(m, {0, 2, 0}, {s, -s, 0}, {s, s, 0}, 2 / s, 0.2);
    // The callers' lengths lie on either side of √2: a wall of 1.2 ends about 0.214 short of the
    // strip, one of 1.5 enters it by about 0.086.
    add_rectangle(m, {0, 0, -1}, {s, s, 0}, {0, 0, 1}, length, 2);
    return sheet(m);
}

TEST(FaceIntersectionRows, S5ForFacesMeetingInTheirInteriors) {
    struct Case {
        const char* name;
        NativeModel model;
        const char* text;
    };
    const Case cases[] = {
        {"a wall through the floor's middle",
         with_floor([](NativeModel& m) { add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2); }),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"the same wall without a domain (a pcurve does not resolve): no witness can be inside it",
         with_floor([](NativeModel& m) {
             add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2);
             // The wall is face 1 on edges 4 to 7, after the floor's 0 to 3. Its last coedge names
             // pcurve 99, which the model does not hold, and the crossing of the case above is
             // then no longer reported.
             m.faces[1] = face(1, {loop({"+4/4", "+5/5", "+6/6", "+7/99"})});
         }),
         ""},
        {"the wall listed first: the lower face id still comes first",
         [] {
             NativeModel m;
             add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2);
             add_rectangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2);
             m = sheet(m);
             // The wall is f0 here and the shell lists f1 first, so a row written in shell order
             // would name f1 before f0.
             m.shells = {testing::shell({"+1", "+0"})};
             return m;
         }(),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"a wall standing on the floor's edge: the meet line is on its boundary",
         with_floor([](NativeModel& m) { add_rectangle(m, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2); }), ""},
        {"a wall beside the floor whose box only touches it",
         with_floor([](NativeModel& m) { add_rectangle(m, {1, 2, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2); }), ""},
        {"a wall above the floor: boxes apart",
         with_floor([](NativeModel& m) { add_rectangle(m, {1, 0, 1}, {0, 1, 0}, {0, 0, 1}, 2, 2); }), ""},
        {"a coplanar square overlapping the floor",
         with_floor([](NativeModel& m) { add_rectangle(m, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2); }),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"a coplanar square beside the floor, sharing no area",
         with_floor([](NativeModel& m) { add_rectangle(m, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2); }), ""},
        {"a plane touching a hemisphere inside both faces: the touching point is a witness",
         [] {
             const double s = 0.70710678118654757;
             NativeModel m = testing::hemisphere();
             // The square's centre is its corner plus half of each side, (0, s, s), at distance 1
             // from the origin. Its normal is (0, s, s) too, so the plane is tangent there and the
             // faces meet in one point, not along a curve.
             add_rectangle(m, {-0.5, s - 0.5 * s, s + 0.5 * s}, {1, 0, 0}, {0, s, -s}, 1, 1);
             return sheet(m);
         }(),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"the same plane moved off the hemisphere",
         [] {
             const double s = 0.70710678118654757;
             NativeModel m = testing::hemisphere();
             // The factor 1.1 moves the centre out along the same normal to distance 1.1, which
             // leaves a gap of 0.1 to the unit sphere.
             add_rectangle(m, {-0.5, 1.1 * s - 0.5 * s, 1.1 * s + 0.5 * s}, {1, 0, 0}, {0, s, -s}, 1, 1);
             return sheet(m);
         }(),
         ""},
        {"a wall whose meet line passes beside the strip's span on it: given up",
         strip_and_wall(1.2), ""},
        {"the same wall long enough to reach across the strip", strip_and_wall(1.5),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"a coplanar square inside a larger floor: found only from the square towards the floor",
         [] {
             NativeModel m;
             m.precision = testing::precision_with_samples("3");
             add_rectangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4);
             // The square spans [0.5, 1.5] and the floor [0, 4] in x and y: the square's whole
             // boundary is inside the floor, but none of the floor's is inside the square, so
             // looking from one face alone can miss the overlap.
             add_rectangle(m, {0.5, 0.5, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1);
             return sheet(m);
         }(),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"a NURBS wall: the section is not computed",
         with_floor([](NativeModel& m) { add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2, true); }),
         "S5? s0: f0 (plane) against f1 (NURBS) is not decided\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(report_text(c.model, Level::Full), "S5"), c.text) << c.name;
        // The fast level gives no S5 row for any case, not even the undecided one of the NURBS
        // wall.
        EXPECT_EQ(rows_of(report_text(c.model, Level::Fast), "S5"), "") << c.name;
    }
}

// The plane z = 0.5 cuts the hemisphere in a circle that starts and ends on its seam.
TEST(FaceIntersectionRows, OneSampleStillSamplesBothEndsOfAMeetCurve) {
    struct Case {
        const char* samples;
        const char* text;
    };
    // With 1 or 2 samples only the circle's two ends are tried, and both lie on the seam, which is
    // the hemisphere face's boundary, so neither is a witness. The third sample is the first one
    // to fall between the ends, off the seam.
    const Case cases[] = {
        {"1", ""},
        {"2", ""},
        {"3", "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"23", "S5 s0: f0 and f1 intersect away from their shared edges\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::hemisphere();
        m.precision = testing::precision_with_samples(c.samples);
        // The circle has radius √(1 - 0.25) ≈ 0.866 and this rectangle reaches 2 to every side, so
        // its own boundary rules out no sample; only the seam can.
        add_rectangle(m, {-2, -2, 0.5}, {1, 0, 0}, {0, 1, 0}, 4, 4);
        EXPECT_EQ(rows_of(report_text(sheet(m), Level::Full), "S5"), c.text) << c.samples;
    }
}

}  // namespace
}  // namespace norve::check
