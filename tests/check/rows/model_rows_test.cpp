// Rows M1 (references that do not resolve), M2 (references missing from the incidence indices)
// and M3 (numbers that are not finite).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "platform/ieee.h"
#include "support/check/checked.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::curve_edge;
using testing::face;
using testing::loop;
using testing::NativeModel;
using testing::report_text;

using norve::testing::numbers::kNaN;
using platform::kInf;

TEST(UnresolvedRows, OneRowPerReferrerAndMissingId) {
    struct Case {
        const char* name;
        // Changes one reference of a fresh square sheet, whose vertices, edges, curves and pcurves
        // are numbered 0 to 3, so ids such as 5, 7 or 9 have no target.
        std::function<void(NativeModel&)> bend;
        const char* text;
    };
    // An id that does not resolve can still take part in other rows. The missing e9 is used twice,
    // both times forward, so L3 and S2 count it like a real edge. With e0 starting at v7, coedge 3
    // still ends at v0, which breaks the vertex chain there, while the untouched pcurves give no
    // L2 row. Slot 0 of the surfaces is in use, but not with generation 2, so the id [0,2] misses
    // it.
    const Case cases[] = {
        {"face surface", [](NativeModel& m) { m.faces[0] = face(5, {loop({"+0/0", "+1/1", "+2/2", "+3/3"})}); },
         "M1 f0: references S5, which does not resolve\n"},
        {"two coedges of one face on one missing edge: one M1 row",
         [](NativeModel& m) { m.faces[0] = face(0, {loop({"+0/0", "+9/1", "+9/2", "+3/3"})}); },
         "L3 f0: uses e9 more than once without a seam\n"
         "M1 f0: references e9, which does not resolve\n"
         "S2 s0: e9's uses do not pair with opposite orientation\n"},
        {"coedge pcurve", [](NativeModel& m) { m.faces[0] = face(0, {loop({"+0/0", "+1/1", "+2/9", "+3/3"})}); },
         "M1 f0: references p9, which does not resolve\n"},
        {"edge start vertex", [](NativeModel& m) { m.edges[0] = curve_edge(0, "0", "1", 7, 1); },
         "M1 e0: references v7, which does not resolve\n"
         "L1 f0: loop 0 breaks after coedge 3\n"},
        {"edge curve: no edge row for the edge", [](NativeModel& m) { m.edges[1] = curve_edge(9, "0", "1", 1, 2); },
         "M1 e1: references c9, which does not resolve\n"},
        {"shell face", [](NativeModel& m) { m.shells[0] = testing::shell({"+0", "-5"}); },
         "M1 s0: references f5, which does not resolve\n"
         "S3 s0: 2 edge-connected components\n"},
        {"body shell, free edge and free vertex, vertex first",
         [](NativeModel& m) { m.bodies[0] = testing::body("Sheet", {"+0", "+4"}, {"-8"}, "[[6,0]]"); },
         "M1 b0: references v6, which does not resolve\n"
         "M1 b0: references e8, which does not resolve\n"
         "M1 b0: references s4, which does not resolve\n"},
        {"an id of a freed slot, by its generation",
         [](NativeModel& m) { m.faces[0] = face("[0,2]", {loop({"+0/0", "+1/1", "+2/2", "+3/3"})}); },
         "M1 f0: references S0g2, which does not resolve\n"},
    };
    for (const Case& c : cases) {
        NativeModel m = testing::square_sheet();
        c.bend(m);
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

// The model's push functions record a reference only when its target already resolves, so
// pushing a referrer first leaves the index without it; loading a stored model never does that.
TEST(IndexRows, ReferencesMissingFromTheIndices) {
    namespace record = topo::record;
    const auto range = [](double lo, double hi) { return math::Interval::make(lo, hi).value(); };
    // The one loop goes out along the edge and does not come back: rows L1, L2 and L4 judge
    // that, the same in every case.
    const std::string loop_rows =
        "L1 f0: loop 0 breaks after coedge 0\n"
        "L2 f0: loop 0: pcurves jump 1e0 in (u, v) after coedge 0\n"
        "L4 f0: loop 0 has zero signed area\n";
    struct Case {
        const char* name;
        // Each flag moves one push behind the push of its referrer. At most one is set in a case,
        // so just one kind of link is missing from the index.
        bool edges_before_vertices, face_before_edges, shell_before_face;
        std::string text;
    };
    // The place of loop_rows in each text is part of what is tested: rows for vertices and edges
    // come before those of the face, and within the face the L rows come before M2.
    const Case cases[] = {
        {"in order", false, false, false, loop_rows},
        {"edges before their vertices", true, false, false,
         "M2 v0: referenced by e0 but absent from the adjacency index\n"
         "M2 v1: referenced by e0 but absent from the adjacency index\n" + loop_rows},
        {"the face before its edges", false, true, false,
         "M2 e0: referenced by f0 but absent from the adjacency index\n" + loop_rows},
        {"the shell before its face", false, false, true,
         loop_rows + "M2 f0: referenced by s0 but absent from the adjacency index\n"},
    };
    for (const Case& c : cases) {
        // A sheet of one face bounded by one straight edge there and back: the same two vertices.
        topo::Model m;
        const topo::CurveId line = m.add_curve(geom::Line::make({0, 0, 0}, {1, 0, 0}).value());
        const topo::SurfaceId plane = m.add_surface(geom::Plane{});
        const topo::Curve2Id p = m.add_curve2(geom::Line2::make({0, 0}, {1, 0}).value());
        const auto vertices = [&] {
            m.push_vertex({{0, 0, 0}, 1e-7});
            m.push_vertex({{1, 0, 0}, 1e-7});
        };
        // Vertices, edges, faces and shells are named by literal ids, slot then generation,
        // instead of by what a push returns. That is what lets a referrer be pushed before its
        // target exists; {0, 0} and {1, 0} become the right ids once the targets are in.
        const auto edge = [&] { m.push_edge({record::EdgeGeometry::Curve{line, range(0, 1)}, {0, 0}, {1, 0}, 1e-7}); };
        const auto face = [&] {
            // One forward coedge and no second one back: the loop ends at (1, 0) but starts at (0,
            // 0), which is the jump of 1 in the L2 row.
            record::Face f{plane, {record::Loop{{{{0, 0}, topo::Orientation::Forward, p}}}}, 1e-7};
            m.push_face(std::move(f));
        };
        const auto shell = [&] { m.push_shell({{{{0, 0}, topo::Orientation::Forward}}}); };
        // Each pair of tests on the same flag pushes its entity exactly once, early or late. With
        // face_before_edges the order is vertices, face, edge, shell: the edge still finds its
        // vertices and the shell its face, and only the face's reference to e0 goes unrecorded.
        if (!c.edges_before_vertices) vertices();
        if (!c.face_before_edges) edge();
        if (c.shell_before_face) shell();
        face();
        if (c.face_before_edges) edge();
        if (!c.shell_before_face) shell();
        if (c.edges_before_vertices) vertices();
        // Pushed last in every case, when the shell is already there, so no case expects an M2 row
        // for the shell.
        m.push_body({record::BodyKind::General, {{{0, 0}, topo::Orientation::Forward}}, {}, {}});
        EXPECT_EQ(report_text(m), c.text) << c.name;
    }
}

TEST(NonFiniteRows, EachEntityOncePerQuantity) {
    struct Case {
        const char* name;
        // Works on the slots of a model that is already built, so the broken number is put
        // straight into the record.
        std::function<void(testing::Slots&)> bend;
        const char* text;
    };
    const auto circle = [](double radius) { return geom::Curve(geom::Circle{math::Frame::world(), radius}); };
    // Curves, surfaces and pcurves have no rows of their own: a bad number in curve 1 is reported
    // for the edge e1 that uses it, and one in surface 0 or pcurve 3 for the face f0. The word
    // follows the quantity, so a line's origin is a coordinate but a radius is a parameter.
    const Case cases[] = {
        {"vertex coordinate and tolerance",
         [](testing::Slots& s) {
             s.vertices[2].value->point.y = kNaN;
             // A second bad coordinate beside the NaN in y: the vertex must still get a single
             // coordinate row, with the tolerance counted apart.
             s.vertices[2].value->point.z = kInf;
             s.vertices[2].value->tolerance = -kInf;
         },
         "M3 v2: non-finite coordinate\n"
         "M3 v2: non-finite tolerance\n"},
        {"edge range end and tolerance",
         [](testing::Slots& s) {
             s.edges[0].value->geometry =
                 topo::record::EdgeGeometry::Curve{{0, 0}, math::Interval::make(-kInf, 1).value()};
             s.edges[0].value->tolerance = kNaN;
         },
         "M3 e0: non-finite parameter\n"
         "M3 e0: non-finite tolerance\n"},
        {"line curve origin: a coordinate", [](testing::Slots& s) { s.curves[1].value = geom::Line{{kNaN, 0, 0}, {0, 1, 0}}; },
         "M3 e1: non-finite coordinate\n"},
        {"circle radius: a parameter", [&](testing::Slots& s) { s.curves[1].value = circle(kInf); },
         "M3 e1: non-finite parameter\n"},
        {"face tolerance", [](testing::Slots& s) { s.faces[0].value->tolerance = kInf; },
         "M3 f0: non-finite tolerance\n"},
        {"surface radius", [](testing::Slots& s) { s.surfaces[0].value = geom::Cylinder{math::Frame::world(), kNaN}; },
         "M3 f0: non-finite parameter\n"},
        {"a pcurve's point is a parameter of the face, not a coordinate",
         [](testing::Slots& s) { s.curve2s[3].value = geom::Line2{{0, kNaN}, {0, -1}}; },
         "M3 f0: non-finite parameter\n"},
    };
    for (const Case& c : cases) {
        const topo::Model m = testing::bent(testing::square_sheet(), c.bend);
        // Kept whole so that a failure can print all rows, not just the M3 ones it compares.
        const std::string text = report_text(m);
        // Only the M3 rows are this test's: other rows see the broken numbers too.
        EXPECT_EQ(testing::rows_of(text, "M3 "), c.text) << c.name << "\nwhole report:\n" << text;
    }
}

}  // namespace
}  // namespace norve::check
