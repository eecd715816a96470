// Row S5 (faces of one shell meeting away from what they share) and the face meeting test it
// asks, with the candidate pairs that spare it the pairs whose boxes are apart.
#include "check/rows/faces_meet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "check/checker.h"
#include "ops/construct/primitive_box.h"
#include "support/check/checked.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::curve_edge;
using testing::face;
using testing::line;
using testing::loop;
using testing::NativeModel;
using testing::number;
using testing::report_text;
using testing::rows_of;
using testing::vertex;

std::string vec(Vec3 p) { return number(p.x) + "," + number(p.y) + "," + number(p.z); }

// Appends the rectangle origin + a·x + b·y, (a, b) in [0, w] × [0, h], as a face on its own
// surface with parameters (a, b): a plane, or a bilinear NURBS patch of the same points. Four new
// vertices, line edges and pcurves; x and y are unit and square to each other.
void add_rectangle(NativeModel& m, Vec3 origin, Vec3 x, Vec3 y, double w, double h, bool nurbs = false) {
    const int v = static_cast<int>(m.vertices.size()), e = static_cast<int>(m.edges.size());
    const int c = static_cast<int>(m.curves.size()), p = static_cast<int>(m.curve2s.size());
    const int s = static_cast<int>(m.surfaces.size());
    const double ca[4] = {0, w, w, 0}, cb[4] = {0, 0, h, h};
    const double da[4] = {1, 0, -1, 0}, db[4] = {0, 1, 0, -1};
    std::vector<std::string> uses;
    for (int i = 0; i < 4; ++i) {
        const Vec3 at = origin + ca[i] * x + cb[i] * y;
        m.vertices.push_back(vertex(vec(at)));
        m.curves.push_back(line(vec(at), vec(da[i] * x + db[i] * y)));
        m.edges.push_back(curve_edge(c + i, "0", number(i % 2 == 0 ? w : h), v + i, v + (i + 1) % 4));
        m.curve2s.push_back(line(number(ca[i]) + "," + number(cb[i]), number(da[i]) + "," + number(db[i])));
        uses.push_back("+" + std::to_string(e + i) + "/" + std::to_string(p + i));
    }
    if (nurbs) {
        const Vec3 corner[4] = {origin, origin + h * y, origin + w * x, origin + w * x + h * y};
        m.surfaces.push_back(R"({"Nurbs":{"degree":[1,1],"knots":[[0,0,)" + number(w) + "," + number(w) + "],[0,0," +
                             number(h) + "," + number(h) + R"(]],"control_points":[[)" + vec(corner[0]) + "],[" +
                             vec(corner[1]) + "],[" + vec(corner[2]) + "],[" + vec(corner[3]) +
                             R"(]],"weights":[1,1,1,1]}})");
    } else {
        m.surfaces.push_back(R"({"Plane":{"frame":{"origin":[)" + vec(origin) + R"(],"x":[)" + vec(x) + R"(],"y":[)" +
                             vec(y) + R"(],"z":[)" + vec(x.cross(y)) + "]}}}");
    }
    m.faces.push_back(face(s, {loop(uses)}));
}

// A sheet whose one shell holds every face of `m`.
NativeModel sheet(NativeModel m) {
    std::vector<std::string> faces;
    for (std::size_t i = 0; i < m.faces.size(); ++i) faces.push_back("+" + std::to_string(i));
    m.shells = {testing::shell(faces)};
    m.bodies = {testing::body("Sheet", {"+0"})};
    return m;
}

// The square [0, 2]² of z = 0, and a second rectangle given by `add`.
template <class Add>
NativeModel with_floor(Add&& add) {
    NativeModel m;
    add_rectangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2);
    add(m);
    return sheet(m);
}

// A strip of z = 0 along the anti-diagonal from (0, 2) to (2, 0), 0.2 wide towards (1, 1), and a
// wall on the plane x = y from the origin, `length` long along (1, 1) and from z = -1 to 1. The
// boxes overlap near the origin, but along the meet line x = y the strip covers [√2, √2 + 0.2]
// and the wall [0, length].
NativeModel strip_and_wall(double length) {
    const double s = 0.70710678118654757;
    NativeModel m;
    add_rectangle(m, {0, 2, 0}, {s, -s, 0}, {s, s, 0}, 2 / s, 0.2);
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
             m.faces[1] = face(1, {loop({"+4/4", "+5/5", "+6/6", "+7/99"})});
         }),
         ""},
        {"the wall listed first: the lower face id still comes first",
         [] {
             NativeModel m;
             add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2);
             add_rectangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2);
             m = sheet(m);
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
             add_rectangle(m, {-0.5, s - 0.5 * s, s + 0.5 * s}, {1, 0, 0}, {0, s, -s}, 1, 1);
             return sheet(m);
         }(),
         "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"the same plane moved off the hemisphere",
         [] {
             const double s = 0.70710678118654757;
             NativeModel m = testing::hemisphere();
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
        EXPECT_EQ(rows_of(report_text(c.model, Level::Fast), "S5"), "") << c.name;
    }
}

// The plane z = 0.5 cuts the hemisphere in a circle that starts and ends on its seam.
TEST(FaceIntersectionRows, OneSampleStillSamplesBothEndsOfAMeetCurve) {
    struct Case {
        const char* samples;
        const char* text;
    };
    const Case cases[] = {
        {"1", ""},
        {"2", ""},
        {"3", "S5 s0: f0 and f1 intersect away from their shared edges\n"},
        {"23", "S5 s0: f0 and f1 intersect away from their shared edges\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::hemisphere();
        m.precision = testing::precision_with_samples(c.samples);
        add_rectangle(m, {-2, -2, 0.5}, {1, 0, 0}, {0, 1, 0}, 4, 4);
        EXPECT_EQ(rows_of(report_text(sheet(m), Level::Full), "S5"), c.text) << c.samples;
    }
}

TEST(FaceIntersectionRows, BoxFacesMeetOnlyAlongTheirEdges) {
    topo::Model m;
    math::Meter meter;
    const topo::Body box = ops::primitive_box(m, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    Checker c = Checker::make(m, box).value();
    c.discretise_faces();
    const FaceBoxes boxes = c.face_boxes();
    const std::vector<topo::FaceId>& faces = c.closure.faces;
    ASSERT_EQ(faces.size(), 6u);
    // Opposite faces have boxes apart: 15 pairs less 3.
    const std::vector<math::BoxPair> candidates = meeting_candidates(faces, boxes);
    EXPECT_EQ(candidates.size(), 12u);
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            EXPECT_EQ(c.faces_meet(faces[i], faces[j], boxes), Meeting::decided(false)) << i << " " << j;
            const bool adjacent = !c.shared_edges(faces[i], faces[j]).empty();
            EXPECT_EQ(adjacent, std::ranges::find(candidates, math::BoxPair{i, j}) != candidates.end()) << i << " " << j;
            EXPECT_EQ(c.shared_edges(faces[i], faces[j]).size(), adjacent ? 1u : 0u);
            EXPECT_EQ(c.shared_vertices(faces[i], faces[j]).size(), adjacent ? 2u : 0u);
        }
    EXPECT_EQ(c.faces_meet(faces[0], faces[1], {}), Meeting::decided(false));
}

// Without one face's box the region is the other face's box; without both there is no meeting.
TEST(FaceIntersectionRows, TheRegionIsTheOneBoxThereIs) {
    const NativeModel crossing =
        with_floor([](NativeModel& m) { add_rectangle(m, {1, 0, -1}, {0, 1, 0}, {0, 0, 1}, 2, 2); });
    const topo::Model m = crossing.load().value();
    Checker c = Checker::make(m, testing::kBody0).value();
    c.discretise_faces();
    const FaceBoxes boxes = c.face_boxes();
    ASSERT_EQ(c.closure.faces.size(), 2u);
    const topo::FaceId floor = c.closure.faces[0], wall = c.closure.faces[1];
    EXPECT_EQ(c.faces_meet(floor, wall, boxes), Meeting::decided(true));
    for (const topo::FaceId unboxed : {floor, wall}) {
        FaceBoxes one = boxes;
        one[unboxed] = std::nullopt;
        EXPECT_EQ(c.faces_meet(floor, wall, one), Meeting::decided(true)) << unboxed.index;
        EXPECT_EQ(c.faces_meet(wall, floor, one), Meeting::decided(true)) << unboxed.index;
        one.erase(unboxed);
        EXPECT_EQ(c.faces_meet(floor, wall, one), Meeting::decided(true)) << unboxed.index;
    }
    const FaceBoxes none = {{floor, std::nullopt}, {wall, std::nullopt}};
    EXPECT_EQ(c.faces_meet(floor, wall, none), Meeting::decided(false));
}

// A projection distance that is not a number can neither prove a meeting nor be passed over
// when everything else holds.
TEST(FaceIntersectionRows, WitnessVerdictOfOnePoint) {
    using W = WitnessVerdict;
    constexpr double kNaN = NAN;
    struct Case {
        const char* name;
        double distance_a, distance_b;
        bool inside_a, inside_b;
        WitnessVerdict verdict;
    };
    const Case cases[] = {
        {"on both surfaces, inside both", 0.0, 1e-3, true, true, W::Witness},
        {"off face b's surface", 0.0, 0.5, true, true, W::Nothing},
        {"outside face a", 0.0, 0.0, false, true, W::Nothing},
        {"outside face b", 0.0, 0.0, true, false, W::Nothing},
        {"a NaN distance, inside both", kNaN, 0.0, true, true, W::Undecided},
        {"both NaN, inside both", kNaN, kNaN, true, true, W::Undecided},
        {"a NaN distance, outside face a", kNaN, 0.0, false, true, W::Nothing},
        {"a NaN distance, outside face b", 0.0, kNaN, true, false, W::Nothing},
        {"a NaN distance and the other off its surface", kNaN, 0.5, true, true, W::Nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(witness_verdict(c.distance_a, c.distance_b, 1e-3, c.inside_a, c.inside_b), c.verdict) << c.name;
    }
}

TEST(FaceIntersectionRows, CandidatesKeepPairsWithOneFaceUnboxed) {
    const topo::FaceId f0{0, 0}, f1{1, 0}, f2{2, 0}, f3{3, 0};
    const math::Aabb near{{0, 0, 0}, {1, 1, 1}}, far{{5, 5, 5}, {6, 6, 6}};
    const FaceBoxes boxes = {{f0, near}, {f1, std::nullopt}, {f2, far}, {f3, near}};
    const std::vector<topo::FaceId> faces = {f0, f1, f2, f3}, others = {f1, f2};
    // f1 has no box: it pairs with every boxed face; f0 and f3 meet; f2 is apart from both.
    EXPECT_EQ(meeting_candidates(faces, boxes), (std::vector<math::BoxPair>{{0, 1}, {0, 3}, {1, 2}, {1, 3}}));
    // Across two lists; two faces without a box never pair.
    EXPECT_EQ(meeting_candidates(others, faces, boxes),
              (std::vector<math::BoxPair>{{0, 0}, {0, 2}, {0, 3}, {1, 1}, {1, 2}}));
    EXPECT_TRUE(meeting_candidates(faces, FaceBoxes{}).empty());
}

}  // namespace
}  // namespace norve::check
