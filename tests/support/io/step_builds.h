// tests/support/io/step_builds.h
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "io/step/read/geometry/geometry.h"
#include "platform/number_text.h"
#include "support/io/step_geometry.h"
#include "topo/model.h"

// Round solids written as text for the solid build's tests, after the entities of `kWorld`, and
// how those tests read a build's outcome.
namespace norve::io::step::reader::testing {

// "file:#{}/{}" of every role that generated the entity (recorded Forward).
inline std::set<std::string> roles_of(const topo::Provenance& provenance, topo::Shape shape) {
    std::set<std::string> out;
    for (const auto& [relation, origin] : provenance.origins(topo::Shape(shape.id, topo::Orientation::Forward)))
        if (origin.role()) out.insert(origin.role()->text());
    return out;
}

inline std::string role(std::uint64_t entity, std::uint32_t instance) {
    return "file:#" + std::to_string(entity) + "/" + std::to_string(instance);
}

inline std::string halt_text(const std::expected<topology::Solid, topology::Halt>& r) {
    if (r) return "ok";
    if (const Refusal* refusal = r.error().refused()) return refusal->message();
    return r.error().interrupted()->message();
}

// The refusal of solid `solid` read into a fresh model, which must be left as it was; none when
// the read is not refused.
inline std::optional<Refusal> refusal_of(const GeometryFile& f, std::uint64_t solid) {
    topo::Model model;
    const topo::Lengths before = model.lengths();
    math::Meter meter;
    const auto read = f.geometry.solid(model, solid, 0, meter);
    EXPECT_EQ(model.lengths(), before);
    if (read || !read.error().refused()) return std::nullopt;
    return *read.error().refused();
}

// The text of entities numbered by the map's keys, in their order.
inline std::string entities_text(const std::map<int, std::string>& entities) {
    std::string out;
    for (const auto& [id, text] : entities) out += "#" + std::to_string(id) + "=" + text + ";";
    return out;
}

// A cone solid after `kWorld`: its apex #13 at (0, 0, −1) is the VERTEX_LOOP #24 of the cone's
// face #27 (bound #25), whose EDGE_LOOP is the unit circle #15 at z = 0 through #11, which the
// plane face #20 closes. Entities in `changes` replace or add to these.
inline std::string cone_text(const std::map<int, std::string>& changes = {}) {
    std::map<int, std::string> entities = {
        {10, "CARTESIAN_POINT('',(1.,0.,0.))"},
        {11, "VERTEX_POINT('',#10)"},
        {12, "CARTESIAN_POINT('',(0.,0.,-1.))"},
        {13, "VERTEX_POINT('',#12)"},
        {14, "CIRCLE('',#4,1.)"},
        {15, "EDGE_CURVE('',#11,#11,#14,.T.)"},
        {16, "ORIENTED_EDGE('',*,*,#15,.T.)"},
        {17, "EDGE_LOOP('',(#16))"},
        {18, "FACE_OUTER_BOUND('',#17,.T.)"},
        {19, "PLANE('',#4)"},
        {20, "ADVANCED_FACE('',(#18),#19,.T.)"},
        {21, "ORIENTED_EDGE('',*,*,#15,.F.)"},
        {22, "EDGE_LOOP('',(#21))"},
        {23, "FACE_OUTER_BOUND('',#22,.T.)"},
        {24, "VERTEX_LOOP('',#13)"},
        {25, "FACE_BOUND('',#24,.T.)"},
        {26, "CONICAL_SURFACE('',#4,1.,0.7853981633974483)"},
        {27, "ADVANCED_FACE('',(#23,#25),#26,.T.)"},
        {28, "CLOSED_SHELL('',(#20,#27))"},
        {29, "MANIFOLD_SOLID_BREP('',#28)"},
    };
    for (const auto& [id, text] : changes) entities[id] = text;
    return entities_text(entities);
}

// Two cones tip to tip between z = 0 and z = −2, apex at (0, 0, −1): the circles #15 (z = 0,
// through #11 at (1, 0, 0)) and #33 (z = −2, through #13 at (−1, 0, −2)) close plane faces; the
// cone's face #27 runs between them along the line #47 from #11 to #13, which passes through the
// apex strictly inside its range. With a `turn`, #13 is turned by it about the axis and the seam
// bends at the apex: #47 runs from #11 to the apex vertex #71 and the line #76 from there to #13.
inline std::string hourglass_text(std::optional<double> turn = std::nullopt) {
    std::map<int, std::string> entities{
        {10, "CARTESIAN_POINT('',(1.,0.,0.))"},
        {11, "VERTEX_POINT('',#10)"},
        {12, "CARTESIAN_POINT('',(-1.,0.,-2.))"},
        {13, "VERTEX_POINT('',#12)"},
        {14, "CIRCLE('',#4,1.)"},
        {15, "EDGE_CURVE('',#11,#11,#14,.T.)"},
        {16, "ORIENTED_EDGE('',*,*,#15,.T.)"},
        {17, "EDGE_LOOP('',(#16))"},
        {18, "FACE_OUTER_BOUND('',#17,.T.)"},
        {19, "PLANE('',#4)"},
        {20, "ADVANCED_FACE('',(#18),#19,.T.)"},
        {26, "CONICAL_SURFACE('',#4,1.,0.7853981633974483)"},
        {27, "ADVANCED_FACE('',(#65),#26,.T.)"},
        {28, "CLOSED_SHELL('',(#20,#37,#27))"},
        {29, "MANIFOLD_SOLID_BREP('',#28)"},
        {30, "CARTESIAN_POINT('',(0.,0.,-2.))"},
        {31, "AXIS2_PLACEMENT_3D('',#30,#2,#3)"},
        {32, "CIRCLE('',#31,1.)"},
        {33, "EDGE_CURVE('',#13,#13,#32,.T.)"},
        {34, "DIRECTION('',(0.,0.,-1.))"},
        {35, "AXIS2_PLACEMENT_3D('',#30,#34,#3)"},
        {36, "PLANE('',#35)"},
        {37, "ADVANCED_FACE('',(#52),#36,.T.)"},
        {44, "DIRECTION('',(-0.7071067811865475,0.,-0.7071067811865475))"},
        {45, "VECTOR('',#44,1.)"},
        {46, "LINE('',#10,#45)"},
        {47, "EDGE_CURVE('',#11,#13,#46,.T.)"},
        {50, "ORIENTED_EDGE('',*,*,#33,.F.)"},
        {51, "EDGE_LOOP('',(#50))"},
        {52, "FACE_OUTER_BOUND('',#51,.T.)"},
        {60, "ORIENTED_EDGE('',*,*,#15,.F.)"},
        {61, "ORIENTED_EDGE('',*,*,#47,.T.)"},
        {62, "ORIENTED_EDGE('',*,*,#33,.T.)"},
        {63, "ORIENTED_EDGE('',*,*,#47,.F.)"},
        {64, "EDGE_LOOP('',(#60,#61,#62,#63))"},
        {65, "FACE_OUTER_BOUND('',#64,.T.)"},
    };
    if (turn) {
        const double c = std::cos(*turn), s = std::sin(*turn), r = std::sqrt(2.0);
        const auto triple = [](double x, double y, double z) {
            return "(" + platform::real(x) + "," + platform::real(y) + "," + platform::real(z) + ")";
        };
        entities[12] = "CARTESIAN_POINT(''," + triple(-c, -s, -2.0) + ")";
        entities[47] = "EDGE_CURVE('',#11,#71,#46,.T.)";
        entities[66] = "ORIENTED_EDGE('',*,*,#76,.T.)";
        entities[67] = "ORIENTED_EDGE('',*,*,#76,.F.)";
        entities[64] = "EDGE_LOOP('',(#60,#61,#66,#62,#67,#63))";
        entities[70] = "CARTESIAN_POINT('',(0.,0.,-1.))";
        entities[71] = "VERTEX_POINT('',#70)";
        entities[73] = "DIRECTION(''," + triple(-c / r, -s / r, -1.0 / r) + ")";
        entities[74] = "VECTOR('',#73,1.)";
        entities[75] = "LINE('',#70,#74)";
        entities[76] = "EDGE_CURVE('',#71,#13,#75,.T.)";
    }
    return entities_text(entities);
}

// A unit cylinder solid from z = 0 to 1 after `kWorld`: the circles #15 (at z = 0, through
// #11 at (1, 0, 0)) and #33 (at z = 1, through #13 at `top`), the plane faces #37 and #38 and the
// cylinder's face #40, whose two loops wrap around it with no seam between them.
inline std::string cylinder_text(const std::string& top) {
    return "#10=CARTESIAN_POINT('',(1.,0.,0.));#11=VERTEX_POINT('',#10);"
           "#12=CARTESIAN_POINT('',(" + top + "));#13=VERTEX_POINT('',#12);"
           "#14=CIRCLE('',#4,1.);#15=EDGE_CURVE('',#11,#11,#14,.T.);"
           "#30=CARTESIAN_POINT('',(0.,0.,1.));#31=AXIS2_PLACEMENT_3D('',#30,#2,#3);#32=CIRCLE('',#31,1.);"
           "#33=EDGE_CURVE('',#13,#13,#32,.T.);"
           "#34=DIRECTION('',(0.,0.,-1.));#35=AXIS2_PLACEMENT_3D('',#1,#34,#3);#36=PLANE('',#35);"
           "#50=ORIENTED_EDGE('',*,*,#15,.F.);#51=EDGE_LOOP('',(#50));#52=FACE_OUTER_BOUND('',#51,.T.);"
           "#37=ADVANCED_FACE('',(#52),#36,.T.);"
           "#53=ORIENTED_EDGE('',*,*,#33,.T.);#54=EDGE_LOOP('',(#53));#55=FACE_OUTER_BOUND('',#54,.T.);"
           "#39=PLANE('',#31);#38=ADVANCED_FACE('',(#55),#39,.T.);"
           "#56=ORIENTED_EDGE('',*,*,#15,.T.);#57=EDGE_LOOP('',(#56));#58=FACE_OUTER_BOUND('',#57,.T.);"
           "#59=ORIENTED_EDGE('',*,*,#33,.F.);#60=EDGE_LOOP('',(#59));#61=FACE_BOUND('',#60,.T.);"
           "#41=CYLINDRICAL_SURFACE('',#4,1.);#40=ADVANCED_FACE('',(#58,#61),#41,.T.);"
           "#42=CLOSED_SHELL('',(#37,#38,#40));#43=MANIFOLD_SOLID_BREP('',#42);";
}

}  // namespace norve::io::step::reader::testing
