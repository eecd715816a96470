// tests/io/step/read/geometry/solid_band_test.cpp: how the solid build acts on the answers of
// the band and on the splits at singular points.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "io/step/read/geometry/geometry.h"
#include "support/io/step_builds.h"
#include "support/io/step_geometry.h"
#include "topo/walk.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using testing::cone_text;
using testing::entities_text;
using testing::GeometryFile;
using testing::halt_text;
using testing::hourglass_text;
using testing::refusal_of;
using testing::role;
using testing::roles_of;

// How many edges and vertices of a built body carry each role.
struct RoleCounts {
    std::map<std::string, std::size_t> edges, vertices;
    std::size_t faces = 0, degenerate = 0;
};

RoleCounts counts_of(const topo::Model& model, const topology::Solid& solid) {
    RoleCounts out;
    out.faces = topo::faces(model, solid.body).value().size();
    const auto edges = topo::edges(model, solid.body).value();
    for (const topo::Edge& e : edges) {
        out.degenerate += model.edge(e.id).value()->geometry.is_degenerate() ? 1 : 0;
        for (const std::string& r : roles_of(solid.provenance, e)) ++out.edges[r];
    }
    const auto vertices = topo::vertices(model, solid.body).value();
    for (const topo::Vertex& v : vertices)
        for (const std::string& r : roles_of(solid.provenance, v)) ++out.vertices[r];
    return out;
}

TEST(StepSolidBand, AConeBoundedByItsBaseCircleOnlyGetsASeamToTheApexOnItsSide) {
    // The cone's face without its VERTEX_LOOP: the band answers with the apex below the circle.
    {
        const GeometryFile f(cone_text({{27, "ADVANCED_FACE('',(#23),#26,.T.)"}}));
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 29, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        const RoleCounts counts = counts_of(model, *read);
        EXPECT_EQ(counts.faces, 2u);
        // The circle; the seam to the apex and the degenerate edge there, made for the face.
        EXPECT_EQ(counts.edges, (std::map<std::string, std::size_t>{{role(15, 0), 1}, {role(27, 0), 2}}));
        EXPECT_EQ(counts.degenerate, 1u);
        // The apex vertex is the face's.
        EXPECT_EQ(counts.vertices, (std::map<std::string, std::size_t>{{role(11, 0), 1}, {role(27, 0), 1}}));
        bool apex = false;
        const auto vertices = topo::vertices(model, read->body).value();
        for (const topo::Vertex& v : vertices)
            if (roles_of(read->provenance, v) == std::set<std::string>{role(27, 0)})
                apex = (model.vertex(v.id).value()->point - platform::Vec3{0, 0, -1}).norm() <= 1e-12;
        EXPECT_TRUE(apex);
    }
    // The circle run the other way puts the face above it, where the cone has no singular point.
    {
        const GeometryFile f(
            cone_text({{27, "ADVANCED_FACE('',(#23),#26,.T.)"}, {23, "FACE_OUTER_BOUND('',#22,.F.)"}}));
        const std::optional<Refusal> refusal = refusal_of(f, 29);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message(),
                  "#27: a face of one loop wrapping a period, with no singular point on its side is outside the "
                  "subset the reader maps");
    }
}

TEST(StepSolidBand, AnEdgeThroughAConesApexIsSplitThereIntoPiecesOfItsEntity) {
    const GeometryFile f(hourglass_text());
    topo::Model model;
    math::Meter meter;
    const auto read = f.geometry.solid(model, 29, 0, meter);
    ASSERT_TRUE(read.has_value()) << halt_text(read);
    const RoleCounts counts = counts_of(model, *read);
    EXPECT_EQ(counts.faces, 3u);
    // The circles and the two pieces of the line; the loop runs straight through the apex, so
    // no degenerate edge is added there.
    EXPECT_EQ(counts.edges, (std::map<std::string, std::size_t>{{role(15, 0), 1}, {role(33, 0), 1}, {role(47, 0), 2}}));
    EXPECT_EQ(counts.degenerate, 0u);
    EXPECT_EQ(counts.vertices,
              (std::map<std::string, std::size_t>{{role(11, 0), 1}, {role(13, 0), 1}, {role(47, 0), 1}}));
    const auto vertices = topo::vertices(model, read->body).value();
    for (const topo::Vertex& v : vertices) {
        if (roles_of(read->provenance, v) == std::set<std::string>{role(47, 0)}) {
            EXPECT_LE((model.vertex(v.id).value()->point - platform::Vec3{0, 0, -1}).norm(), 1e-12);
        }
    }
}

TEST(StepSolidBand, ALoopPassingThroughAConesApexGoesOnAlongTheApexRowTheShorterWay) {
    // The hourglass's seam bent at the apex vertex #71 by `turn`: each of the loop's two passes
    // through the apex crosses from one cone to the other, so each gets one degenerate edge along
    // the apex row, as long as the turn the shorter way round, and none when the seam runs straight.
    struct Case {
        std::optional<double> turn;
        std::size_t degenerate;
    };
    const Case cases[] = {{std::nullopt, 0}, {0.5, 2}, {-0.5, 2}, {2.0, 2}, {-3.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn ? std::to_string(*c.turn) : "straight");
        const GeometryFile f(hourglass_text(c.turn));
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 29, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        const RoleCounts counts = counts_of(model, *read);
        EXPECT_EQ(counts.degenerate, c.degenerate);
        const auto edges = topo::edges(model, read->body).value();
        for (const topo::Edge& e : edges) {
            const auto record = model.edge(e.id).value();
            if (!record->geometry.is_degenerate()) continue;
            EXPECT_EQ(roles_of(read->provenance, e), std::set<std::string>{role(27, 0)});
            // A degenerate edge's range is its length along the row.
            const math::Interval range = record->geometry.range();
            EXPECT_NEAR(range.hi() - range.lo(), std::abs(*c.turn), 1e-9);
        }
    }
}

// Two unit cylinder faces stacked from z = 0 to 2 on #41, with the plane caps #37 and #76: the
// circles #15 (z = 0, through (1, 0, 0)), #33 (z = 1, through #13 at angle 1) and #75 (z = 2,
// through #71 at `top`). The lower face #40 splits #33 below (1, 0, 0); the upper face #80 lists
// the top circle first, so its band seeks a split of #33 where the ruling through #71 meets it.
std::string stacked_text(const std::string& top) {
    return entities_text({
        {10, "CARTESIAN_POINT('',(1.,0.,0.))"},
        {11, "VERTEX_POINT('',#10)"},
        {12, "CARTESIAN_POINT('',(0.5403023058681398,0.8414709848078965,1.))"},
        {13, "VERTEX_POINT('',#12)"},
        {14, "CIRCLE('',#4,1.)"},
        {15, "EDGE_CURVE('',#11,#11,#14,.T.)"},
        {30, "CARTESIAN_POINT('',(0.,0.,1.))"},
        {31, "AXIS2_PLACEMENT_3D('',#30,#2,#3)"},
        {32, "CIRCLE('',#31,1.)"},
        {33, "EDGE_CURVE('',#13,#13,#32,.T.)"},
        {34, "DIRECTION('',(0.,0.,-1.))"},
        {35, "AXIS2_PLACEMENT_3D('',#1,#34,#3)"},
        {36, "PLANE('',#35)"},
        {37, "ADVANCED_FACE('',(#52),#36,.T.)"},
        {40, "ADVANCED_FACE('',(#58,#61),#41,.T.)"},
        {41, "CYLINDRICAL_SURFACE('',#4,1.)"},
        {42, "CLOSED_SHELL('',(#37,#40,#80,#76))"},
        {43, "MANIFOLD_SOLID_BREP('',#42)"},
        {50, "ORIENTED_EDGE('',*,*,#15,.F.)"},
        {51, "EDGE_LOOP('',(#50))"},
        {52, "FACE_OUTER_BOUND('',#51,.T.)"},
        {56, "ORIENTED_EDGE('',*,*,#15,.T.)"},
        {57, "EDGE_LOOP('',(#56))"},
        {58, "FACE_OUTER_BOUND('',#57,.T.)"},
        {59, "ORIENTED_EDGE('',*,*,#33,.F.)"},
        {60, "EDGE_LOOP('',(#59))"},
        {61, "FACE_BOUND('',#60,.T.)"},
        {70, "CARTESIAN_POINT('',(" + top + ",2.))"},
        {71, "VERTEX_POINT('',#70)"},
        {72, "CARTESIAN_POINT('',(0.,0.,2.))"},
        {73, "AXIS2_PLACEMENT_3D('',#72,#2,#3)"},
        {74, "CIRCLE('',#73,1.)"},
        {75, "EDGE_CURVE('',#71,#71,#74,.T.)"},
        {76, "ADVANCED_FACE('',(#79),#77,.T.)"},
        {77, "PLANE('',#73)"},
        {78, "ORIENTED_EDGE('',*,*,#75,.T.)"},
        {79, "FACE_OUTER_BOUND('',#90,.T.)"},
        {80, "ADVANCED_FACE('',(#83,#86),#41,.T.)"},
        {81, "ORIENTED_EDGE('',*,*,#75,.F.)"},
        {82, "EDGE_LOOP('',(#81))"},
        {83, "FACE_OUTER_BOUND('',#82,.T.)"},
        {84, "ORIENTED_EDGE('',*,*,#33,.T.)"},
        {85, "EDGE_LOOP('',(#84))"},
        {86, "FACE_BOUND('',#85,.T.)"},
        {90, "EDGE_LOOP('',(#78))"},
    });
}

TEST(StepSolidBand, ABandMaySplitAnEdgeOnceAndEveryFaceUsingItTakesThePieces) {
    // #71 on the ruling of #13: the upper face's seam joins them, and the lower face's split of
    // #33 reaches the upper face's use of it afterwards.
    {
        const GeometryFile f(stacked_text("0.5403023058681398,0.8414709848078965"));
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 43, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        const RoleCounts counts = counts_of(model, *read);
        EXPECT_EQ(counts.faces, 4u);
        EXPECT_EQ(counts.edges, (std::map<std::string, std::size_t>{
                                    {role(15, 0), 1}, {role(33, 0), 2}, {role(75, 0), 1}, {role(40, 0), 1},
                                    {role(80, 0), 1}}));
        EXPECT_EQ(counts.vertices, (std::map<std::string, std::size_t>{
                                       {role(11, 0), 1}, {role(13, 0), 1}, {role(71, 0), 1}, {role(33, 0), 1}}));
    }
    // #71 at angle 2: the upper face's band asks for a second split of #33.
    {
        const GeometryFile f(stacked_text("-0.4161468365471424,0.9092974268256817"));
        const std::optional<Refusal> refusal = refusal_of(f, 43);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message(),
                  "#80: a band whose seam would split an edge a second time is outside the subset the reader maps");
    }
}

// A unit cylinder face #40 between the circle #15 at z = 0, through #11 at angle 1.5, and a
// zigzag bound on the cylinder that wraps it once: arcs at z = 2 (angle 2 back to 1, listed first),
// z = 3 (1 to 2π) and z = 1 (0 to 2), joined by lines along rulings. The ruling through #11 meets
// the zigzag three times; the band splits the arc at z = 2 first, and the seam up to it crosses the
// arc at z = 1.
std::string zigzag_text() {
    return entities_text({
        {10, "CARTESIAN_POINT('',(0.0707372016677029,0.9974949866040544,0.))"},
        {11, "VERTEX_POINT('',#10)"},
        {14, "CIRCLE('',#4,1.)"},
        {15, "EDGE_CURVE('',#11,#11,#14,.T.)"},
        {30, "CARTESIAN_POINT('',(0.,0.,1.))"},
        {31, "AXIS2_PLACEMENT_3D('',#30,#2,#3)"},
        {32, "CIRCLE('',#31,1.)"},
        {34, "DIRECTION('',(0.,0.,-1.))"},
        {40, "ADVANCED_FACE('',(#58,#147),#41,.T.)"},
        {41, "CYLINDRICAL_SURFACE('',#4,1.)"},
        {42, "CLOSED_SHELL('',(#40))"},
        {43, "MANIFOLD_SOLID_BREP('',#42)"},
        {56, "ORIENTED_EDGE('',*,*,#15,.T.)"},
        {57, "EDGE_LOOP('',(#56))"},
        {58, "FACE_OUTER_BOUND('',#57,.T.)"},
        {72, "CARTESIAN_POINT('',(0.,0.,2.))"},
        {73, "AXIS2_PLACEMENT_3D('',#72,#2,#3)"},
        {74, "CIRCLE('',#73,1.)"},
        {90, "CARTESIAN_POINT('',(0.,0.,3.))"},
        {91, "AXIS2_PLACEMENT_3D('',#90,#2,#3)"},
        {92, "CIRCLE('',#91,1.)"},
        {101, "CARTESIAN_POINT('',(1.,0.,1.))"},
        {102, "VERTEX_POINT('',#101)"},
        {103, "CARTESIAN_POINT('',(-0.4161468365471424,0.9092974268256817,1.))"},
        {104, "VERTEX_POINT('',#103)"},
        {105, "CARTESIAN_POINT('',(-0.4161468365471424,0.9092974268256817,2.))"},
        {106, "VERTEX_POINT('',#105)"},
        {107, "CARTESIAN_POINT('',(0.5403023058681398,0.8414709848078965,2.))"},
        {108, "VERTEX_POINT('',#107)"},
        {109, "CARTESIAN_POINT('',(0.5403023058681398,0.8414709848078965,3.))"},
        {110, "VERTEX_POINT('',#109)"},
        {111, "CARTESIAN_POINT('',(1.,0.,3.))"},
        {112, "VERTEX_POINT('',#111)"},
        {120, "EDGE_CURVE('',#102,#104,#32,.T.)"},
        {121, "VECTOR('',#2,1.)"},
        {122, "LINE('',#103,#121)"},
        {123, "EDGE_CURVE('',#104,#106,#122,.T.)"},
        {124, "EDGE_CURVE('',#108,#106,#74,.T.)"},
        {125, "LINE('',#107,#121)"},
        {126, "EDGE_CURVE('',#108,#110,#125,.T.)"},
        {127, "EDGE_CURVE('',#110,#112,#92,.T.)"},
        {129, "VECTOR('',#34,1.)"},
        {130, "LINE('',#111,#129)"},
        {131, "EDGE_CURVE('',#112,#102,#130,.T.)"},
        {140, "ORIENTED_EDGE('',*,*,#124,.F.)"},
        {141, "ORIENTED_EDGE('',*,*,#126,.T.)"},
        {142, "ORIENTED_EDGE('',*,*,#127,.T.)"},
        {143, "ORIENTED_EDGE('',*,*,#131,.T.)"},
        {144, "ORIENTED_EDGE('',*,*,#120,.T.)"},
        {145, "ORIENTED_EDGE('',*,*,#123,.T.)"},
        {146, "EDGE_LOOP('',(#140,#141,#142,#143,#144,#145))"},
        {147, "FACE_BOUND('',#146,.T.)"},
    });
}

TEST(StepSolidBand, ABandWhoseSplitStillGivesNoSeamIsRefused) {
    const GeometryFile f(zigzag_text());
    const std::optional<Refusal> refusal = refusal_of(f, 43);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message(),
              "#40: a band whose split edge still leaves no seam is outside the subset the reader maps");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::geometry
