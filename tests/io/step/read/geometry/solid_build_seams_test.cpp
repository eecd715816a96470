// tests/io/step/read/geometry/solid_build_seams_test.cpp: the seams and poles a solid's build gives
// closed faces (a cone's apex, a whole sphere and torus, a cylinder's band), and the vertex loops and
// seams it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "check/check.h"
#include "io/step/read/geometry/geometry.h"
#include "ops/measure/mass_properties.h"
#include "support/io/step_builds.h"
#include "support/io/step_geometry.h"
#include "support/io/step_solids.h"
#include "topo/walk.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using testing::cone_text;
using testing::cylinder_text;
using testing::GeometryFile;
using testing::halt_text;
using testing::refusal_of;
using testing::role;
using testing::roles_of;

TEST(StepSolidBuild, AConeWithAVertexLoopAtItsApexGetsASeamThere) {
    const GeometryFile f(cone_text());
    topo::Model model;
    math::Meter meter;
    const auto read = f.geometry.solid(model, 29, 0, meter);
    ASSERT_TRUE(read.has_value()) << halt_text(read);
    EXPECT_EQ(topo::faces(model, read->body).value().size(), 2u);
    EXPECT_EQ(topo::vertices(model, read->body).value().size(), 2u);
    // The circle; the seam from its vertex to the apex and the degenerate edge at the apex, both
    // named by the face that needed them.
    const auto edges = topo::edges(model, read->body).value();
    ASSERT_EQ(edges.size(), 3u);
    std::size_t degenerate = 0;
    for (const topo::Edge& e : edges) degenerate += model.edge(e.id).value()->geometry.is_degenerate() ? 1 : 0;
    EXPECT_EQ(degenerate, 1u);
    std::set<std::string> roles;
    for (const topo::Edge& e : edges) {
        const auto r = roles_of(read->provenance, e);
        roles.insert(r.begin(), r.end());
    }
    EXPECT_EQ(roles, (std::set<std::string>{role(15, 0), role(27, 0)}));
}

TEST(StepSolidBuild, AWholeSphereWithNoBoundGetsASeamAndItsPoles) {
    struct Case {
        const char* name;
        std::string placement;  // #4 is the world's
        double radius;
        const char* sense;
    };
    const Case cases[] = {
        {"at the origin", "#4", 2.0, ".T."},
        {"tilted and moved", "#43", 0.5, ".T."},
        {"written against its surface", "#4", 1.0, ".F."},
    };
    for (const Case& c : cases) {
        const GeometryFile f(
            "#40=CARTESIAN_POINT('',(1.,-2.,3.));#41=DIRECTION('',(1.,1.,1.));#42=DIRECTION('',(1.,-1.,0.));"
            "#43=AXIS2_PLACEMENT_3D('',#40,#41,#42);#10=SPHERICAL_SURFACE(''," + c.placement + "," +
            testing::step_real(c.radius) + ");#11=ADVANCED_FACE('',(),#10," + c.sense +
            ");#12=CLOSED_SHELL('',(#11));#13=MANIFOLD_SOLID_BREP('',#12);");
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 13, 0, meter);
        ASSERT_TRUE(read.has_value()) << c.name << ": " << halt_text(read);
        EXPECT_EQ(topo::faces(model, read->body).value().size(), 1u) << c.name;
        EXPECT_EQ(topo::vertices(model, read->body).value().size(), 2u) << c.name;
        // The seam and a degenerate edge at each pole, all named by the face.
        const auto edges = topo::edges(model, read->body).value();
        ASSERT_EQ(edges.size(), 3u) << c.name;
        std::size_t degenerate = 0;
        for (const topo::Edge& e : edges) {
            degenerate += model.edge(e.id).value()->geometry.is_degenerate() ? 1 : 0;
            EXPECT_EQ(roles_of(read->provenance, e), (std::set<std::string>{role(11, 0)})) << c.name;
        }
        EXPECT_EQ(degenerate, 2u) << c.name;
        const auto report = check::check(model, read->body, check::Level::Full, meter);
        ASSERT_TRUE(report.has_value()) << c.name;
        // Written against its surface, the sphere's one face points into it: the full check, which
        // the read runs on every solid, refuses that body.
        const bool inward = std::string(c.sense) == ".F.";
        EXPECT_EQ(report->violations.empty(), !inward) << c.name;
        if (inward) continue;
        const double volume = ops::measure::mass_properties(model, read->body, meter).value().volume;
        EXPECT_NEAR(volume, 4.0 / 3.0 * std::numbers::pi * std::pow(c.radius, 3), 1e-9 * volume) << c.name;
    }
}

// A whole torus as another kernel writes it: one face, one loop of the circle about the axis
// and the tube circle through one vertex, each used twice.
std::string whole_torus(const char* loop) {
    return "#10=TOROIDAL_SURFACE('',#4,3.,1.);#11=CARTESIAN_POINT('',(4.,0.,0.));#12=VERTEX_POINT('',#11);"
           "#13=CIRCLE('',#4,4.);#14=EDGE_CURVE('',#12,#12,#13,.T.);"
           "#15=CARTESIAN_POINT('',(3.,0.,0.));#16=DIRECTION('',(0.,-1.,0.));#17=AXIS2_PLACEMENT_3D('',#15,#16,#3);"
           "#18=CIRCLE('',#17,1.);#19=EDGE_CURVE('',#12,#12,#18,.T.);"
           "#20=ORIENTED_EDGE('',*,*,#14,.T.);#21=ORIENTED_EDGE('',*,*,#19,.T.);#22=ORIENTED_EDGE('',*,*,#14,.F.);"
           "#23=ORIENTED_EDGE('',*,*,#19,.F.);#24=EDGE_LOOP('',(" +
           std::string(loop) +
           "));#25=FACE_OUTER_BOUND('',#24,.T.);"
           "#26=ADVANCED_FACE('',(#25),#10,.T.);#27=CLOSED_SHELL('',(#26));#28=MANIFOLD_SOLID_BREP('',#27);";
}

TEST(StepSolidBuild, AWholeTorusOfTwoSeamsEachUsedTwiceReadsEitherWayRound) {
    for (const char* loop : {"#20,#21,#22,#23", "#20,#23,#22,#21"}) {
        SCOPED_TRACE(loop);
        const GeometryFile f(whole_torus(loop));
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 28, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        EXPECT_EQ(topo::edges(model, read->body).value().size(), 2u);
        const auto report = check::check(model, read->body, check::Level::Full, meter);
        ASSERT_TRUE(report.has_value());
        EXPECT_TRUE(report->violations.empty());
        const double volume = ops::measure::mass_properties(model, read->body, meter).value().volume;
        EXPECT_NEAR(volume, 2.0 * std::numbers::pi * std::numbers::pi * 3.0, 1e-9 * volume);
    }
}

TEST(StepSolidBuild, RefusesAVertexLoopBesideTwoEdgeLoopsOrOffASingularPoint) {
    struct Case {
        std::map<int, std::string> changes;
        std::string text;
    };
    const Case cases[] = {
        {{{30, "FACE_BOUND('',#22,.T.)"}, {27, "ADVANCED_FACE('',(#23,#25,#30),#26,.T.)"}},
         "#25: a VERTEX_LOOP beside other than one EDGE_LOOP is outside the subset the reader maps"},
        {{{30, "FACE_BOUND('',#24,.T.)"}, {27, "ADVANCED_FACE('',(#25,#30),#26,.T.)"}},
         "#25: a VERTEX_LOOP beside other than one EDGE_LOOP is outside the subset the reader maps"},
        {{{27, "ADVANCED_FACE('',(#25),#26,.T.)"}},
         "#25: a VERTEX_LOOP beside other than one EDGE_LOOP is outside the subset the reader maps"},
        {{{20, "ADVANCED_FACE('',(#18,#25),#19,.T.)"}},
         "#25: a VERTEX_LOOP off its surface's singular points is outside the subset the reader maps"},
    };
    for (const Case& c : cases) {
        const GeometryFile f(cone_text(c.changes));
        const std::optional<Refusal> refusal = refusal_of(f, 29);
        ASSERT_TRUE(refusal.has_value()) << c.text;
        EXPECT_EQ(refusal->message(), c.text);
    }
}

// A real as an exchange file writes it: every digit, and a point.
std::string real_text(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".";
    return out;
}

std::string point_text(platform::Vec3 p) {
    return "(" + real_text(p.x) + "," + real_text(p.y) + "," + real_text(p.z) + ")";
}

// A face #65 of the unit sphere about the north pole #17 (its VERTEX_LOOP #62), bounded by three
// arcs of circles on the sphere: #25 from #11 (azimuth 0, 0.9 from the pole, the vertex nearest
// the pole) back to #13 (azimuth −0.6), #35 from #13 to #15 (azimuth 0.6) through azimuth 0 at
// `dip` from the pole, and #45 from #15 the long way round to #11. The seam the reader adds runs
// down the meridian from the pole to #11; a dip below 0.9 puts #35 across it.
std::string polar_cap_text(double dip) {
    const auto on_sphere = [](double azimuth, double from_pole) {
        return platform::Vec3{std::sin(from_pole) * std::cos(azimuth), std::sin(from_pole) * std::sin(azimuth),
                              std::cos(from_pole)};
    };
    const platform::Vec3 v0 = on_sphere(0, 0.9), va = on_sphere(-0.6, 1.0), vb = on_sphere(0.6, 1.0);
    std::map<int, std::string> entities = {
        {10, "CARTESIAN_POINT(''," + point_text(v0) + ")"}, {11, "VERTEX_POINT('',#10)"},
        {12, "CARTESIAN_POINT(''," + point_text(va) + ")"}, {13, "VERTEX_POINT('',#12)"},
        {14, "CARTESIAN_POINT(''," + point_text(vb) + ")"}, {15, "VERTEX_POINT('',#14)"},
        {16, "CARTESIAN_POINT('',(0.,0.,1.))"},             {17, "VERTEX_POINT('',#16)"},
        {60, "EDGE_LOOP('',(#26,#36,#46))"},                {61, "FACE_OUTER_BOUND('',#60,.T.)"},
        {62, "VERTEX_LOOP('',#17)"},                        {63, "FACE_BOUND('',#62,.T.)"},
        {64, "SPHERICAL_SURFACE('',#4,1.)"},                {65, "ADVANCED_FACE('',(#61,#63),#64,.T.)"},
        {66, "CLOSED_SHELL('',(#65))"},                     {67, "MANIFOLD_SOLID_BREP('',#66)"},
    };
    // Each arc is the circle through its start, a middle point and its end, run counterclockwise
    // about its plane's normal from start to end.
    struct Arc {
        platform::Vec3 start, middle, end;
        int from, to;
    };
    const Arc arcs[] = {{v0, on_sphere(-0.3, 0.96), va, 11, 13},
                        {va, on_sphere(0, dip), vb, 13, 15},
                        {vb, on_sphere(std::numbers::pi, 1.3), v0, 15, 11}};
    for (int k = 0; k < 3; ++k) {
        const Arc& a = arcs[k];
        const platform::Vec3 normal = (a.middle - a.start).cross(a.end - a.middle);
        const platform::Vec3 n = normal / normal.norm();
        const double offset = n.dot(a.start);
        const platform::Vec3 centre = offset * n;
        const int i = 20 + 10 * k;
        const auto id = [](int j) { return "#" + std::to_string(j); };
        entities[i] = "CARTESIAN_POINT(''," + point_text(centre) + ")";
        entities[i + 1] = "DIRECTION(''," + point_text(n) + ")";
        entities[i + 2] = "DIRECTION(''," + point_text((a.start - centre) / (a.start - centre).norm()) + ")";
        entities[i + 3] = "AXIS2_PLACEMENT_3D(''," + id(i) + "," + id(i + 1) + "," + id(i + 2) + ")";
        entities[i + 4] = "CIRCLE(''," + id(i + 3) + "," + real_text(std::sqrt(1.0 - offset * offset)) + ")";
        entities[i + 5] = "EDGE_CURVE(''," + id(a.from) + "," + id(a.to) + "," + id(i + 4) + ",.T.)";
        entities[i + 6] = "ORIENTED_EDGE('',*,*," + id(i + 5) + ",.T.)";
    }
    return testing::entities_text(entities);
}

TEST(StepSolidBuild, ASeamThatWouldCrossItsFacesBoundIsRefused) {
    const std::string crossing = "#63: a VERTEX_LOOP whose seam to its face's bound crosses it is outside the subset "
                                 "the reader maps";
    {
        const GeometryFile f(polar_cap_text(0.5));
        const std::optional<Refusal> refusal = refusal_of(f, 67);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message(), crossing);
    }
    // The arc dipping only to 1.15 from the pole, beyond the seam's end: the face is built with
    // its seam, and only the shell of one face is refused, open along the face's bound.
    const GeometryFile f(polar_cap_text(1.15));
    const std::optional<Refusal> refusal = refusal_of(f, 67);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message(), "#67: e0 is used by 1 coedge(s); a solid's edge needs two, a degenerate edge one");
}

TEST(StepSolidBuild, ACylindersBandGetsASeamSplittingAnEdgeWhereItsVerticesAreApart) {
    struct Case {
        std::string top;
        std::size_t vertices, edges;
    };
    const Case cases[] = {
        {"1.,0.,1.", 2, 3},                                 // the seam joins the two vertices
        {"0.5403023058681398,0.8414709848078965,1.", 3, 4},  // the top circle is split below #11
    };
    for (const Case& c : cases) {
        const GeometryFile f(cylinder_text(c.top));
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 43, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        EXPECT_EQ(topo::faces(model, read->body).value().size(), 3u);
        const auto vertices = topo::vertices(model, read->body).value();
        EXPECT_EQ(vertices.size(), c.vertices);
        const auto edges = topo::edges(model, read->body).value();
        ASSERT_EQ(edges.size(), c.edges);
        // Every piece of the top circle, and the vertex its split made, carry its role; the seam
        // carries the face's.
        std::map<std::string, std::size_t> edge_roles, vertex_roles;
        for (const topo::Edge& e : edges)
            for (const std::string& r : roles_of(read->provenance, e)) ++edge_roles[r];
        for (const topo::Vertex& v : vertices)
            for (const std::string& r : roles_of(read->provenance, v)) ++vertex_roles[r];
        EXPECT_EQ(edge_roles[role(15, 0)], 1u);
        EXPECT_EQ(edge_roles[role(33, 0)], c.edges - 2);
        EXPECT_EQ(edge_roles[role(40, 0)], 1u);
        EXPECT_EQ(vertex_roles[role(33, 0)], c.vertices - 2);
    }
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
