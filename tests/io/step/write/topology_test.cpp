// tests/io/step/write/topology_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geom/curve2.h"
#include "geom/surface.h"
#include "io/step/value.h"
#include "io/step/write/write.h"
#include "io/step/write/writer.h"
#include "math/axis.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "platform/fault.h"
#include "support/numbers.h"
#include "support/check/shells_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Orientation;

using norve::testing::numbers::kNaN;

topo::Body box(topo::Model& model, Vec3 min = {0, 0, 0}, Vec3 max = {1, 2, 3}) {
    math::Meter meter;
    return ops::primitive_box(model, min, max, meter).value().body;
}

topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    const math::Axis axis = math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
    return ops::primitive_cylinder(model, axis, 1.0, 2.0, meter).value().body;
}

std::string written(const topo::Model& model, std::vector<topo::Body> bodies) {
    auto text = write(model, bodies);
    if (!text) throw std::runtime_error(text.error().message());
    return std::move(*text);
}

// The entity texts of a written document, entity n at n - 1.
std::vector<std::string> entities(const std::string& document) {
    std::vector<std::string> out;
    std::size_t at = document.find("DATA;\n") + 6;
    for (std::size_t n = 1;; ++n) {
        const std::string head = "#" + std::to_string(n) + " = ";
        if (document.compare(at, head.size(), head) != 0) break;
        const std::size_t end = document.find(";\n", at);
        out.push_back(document.substr(at + head.size(), end - at - head.size()));
        at = end + 2;
    }
    return out;
}

std::size_t count(const std::vector<std::string>& texts, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.starts_with(name) && t.size() > name.size() && t[name.size()] == '(';
    }));
}

// The entity numbers an entity's text refers to, in order.
std::vector<std::size_t> referred(const std::string& text) {
    std::vector<std::size_t> out;
    for (std::size_t i = text.find('#'); i != std::string::npos; i = text.find('#', i + 1))
        out.push_back(std::stoul(text.substr(i + 1)));
    return out;
}

// The flag a face or bound text ends with (".T." or ".F.").
std::string last_flag(const std::string& text) { return text.substr(text.size() - 4, 3); }

TEST(StepTopology, BoxAloneIsNumberedFromTheSolidDown) {
    topo::Model model;
    const topo::Body b = box(model);
    const std::vector<std::string> e = entities(written(model, {b}));
    EXPECT_EQ(e[20 - 1], "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22),#14)");
    // The solid, its shell, the first face and its plane are reserved before what they refer to;
    // the bound, then the first edge with its two vertices and its line follow. The first face is
    // the bottom (z = 0), on a plane facing down; its first edge runs from the origin along x.
    const std::vector<std::string> first(e.begin() + 21, e.begin() + 39);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "MANIFOLD_SOLID_BREP('',#23)",
                         "CLOSED_SHELL('',(#24,#136,#228,#271,#296,#321))",
                         "ADVANCED_FACE('',(#30),#25,.T.)",
                         "PLANE('',#26)",
                         "AXIS2_PLACEMENT_3D('',#27,#28,#29)",
                         "CARTESIAN_POINT('',(0.,0.,0.))",
                         "DIRECTION('',(0.,0.,-1.))",
                         "DIRECTION('',(1.,0.,0.))",
                         "FACE_OUTER_BOUND('',#135,.T.)",
                         "EDGE_CURVE('',#32,#34,#57,.T.)",
                         "VERTEX_POINT('',#33)",
                         "CARTESIAN_POINT('',(0.,0.,0.))",
                         "VERTEX_POINT('',#35)",
                         "CARTESIAN_POINT('',(1.,0.,0.))",
                         "LINE('',#37,#39)",
                         "CARTESIAN_POINT('',(0.,0.,0.))",
                         "DIRECTION('',(1.,0.,0.))",
                         "VECTOR('',#38,1.)",
                     }));
    // Then the edge's pcurve on the first face, the second face's plane written for the edge's
    // other pcurve, the SURFACE_CURVE and the first ORIENTED_EDGE.
    EXPECT_EQ(e[40 - 1], "PCURVE('',#25,#41)");
    EXPECT_EQ(e[41 - 1], "DEFINITIONAL_REPRESENTATION('',(#42),#15)");
    EXPECT_EQ(e[46 - 1], "PLANE('',#47)");
    EXPECT_EQ(e[51 - 1], "PCURVE('',#46,#52)");
    EXPECT_EQ(e[57 - 1], "SURFACE_CURVE('',#36,(#40,#51),.PCURVE_S1.)");
    EXPECT_EQ(e[58 - 1], "ORIENTED_EDGE('',*,*,#31,.F.)");
    EXPECT_TRUE(e[135 - 1].starts_with("EDGE_LOOP('',(#58,")) << e[135 - 1];

    EXPECT_EQ(count(e, "MANIFOLD_SOLID_BREP"), 1u);
    EXPECT_EQ(referred(e[23 - 1]).size(), 6u);
    EXPECT_EQ(count(e, "ADVANCED_FACE"), 6u);
    EXPECT_EQ(count(e, "FACE_OUTER_BOUND"), 6u);
    EXPECT_EQ(count(e, "FACE_BOUND"), 0u);
    EXPECT_EQ(count(e, "EDGE_CURVE"), 12u);
    EXPECT_EQ(count(e, "VERTEX_POINT"), 8u);
    EXPECT_EQ(count(e, "SURFACE_CURVE"), 12u);
    EXPECT_EQ(count(e, "SEAM_CURVE"), 0u);
    EXPECT_EQ(count(e, "PCURVE"), 24u);
    EXPECT_EQ(count(e, "PLANE"), 6u);
    EXPECT_EQ(count(e, "ORIENTED_EDGE"), 24u);
    for (const std::string& t : e) {
        if (t.starts_with("ADVANCED_FACE(")) {
            EXPECT_EQ(referred(t).size(), 2u) << t;  // one bound, the plane
        }
        if (t.starts_with("SURFACE_CURVE(")) {
            EXPECT_TRUE(t.ends_with(",.PCURVE_S1.)")) << t;
            const std::vector<std::size_t> r = referred(t);
            ASSERT_EQ(r.size(), 3u) << t;
            EXPECT_TRUE(e[r[0] - 1].starts_with("LINE(")) << t;
            EXPECT_TRUE(e[r[1] - 1].starts_with("PCURVE(") && e[r[2] - 1].starts_with("PCURVE(")) << t;
            EXPECT_NE(e[r[1] - 1], e[r[2] - 1]) << "the two uses lie on two faces' planes";
        }
    }
}

TEST(StepTopology, ABodyListedTwiceSharesEveryCachedEntity) {
    topo::Model model;
    const topo::Body b = box(model);
    const std::vector<std::string> once = entities(written(model, {b}));
    const std::vector<std::string> e = entities(written(model, {b, b}));
    const std::size_t second = once.size() + 1;
    EXPECT_EQ(e[20 - 1], "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22,#" + std::to_string(second) + "),#14)");
    EXPECT_EQ(e[second - 1], "MANIFOLD_SOLID_BREP('',#" + std::to_string(second + 1) + ")");
    EXPECT_EQ(count(e, "ADVANCED_FACE"), 12u);
    EXPECT_EQ(count(e, "ORIENTED_EDGE"), 48u);
    EXPECT_EQ(count(e, "PLANE"), 6u);
    EXPECT_EQ(count(e, "EDGE_CURVE"), 12u);
    EXPECT_EQ(count(e, "VERTEX_POINT"), 8u);
    EXPECT_EQ(count(e, "PCURVE"), 24u);
    // The second solid's faces are new entities on the same planes as the first's.
    const std::vector<std::size_t> faces_1 = referred(e[23 - 1]), faces_2 = referred(e[second]);
    ASSERT_EQ(faces_2.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NE(faces_1[i], faces_2[i]);
        EXPECT_EQ(referred(e[faces_1[i] - 1]).back(), referred(e[faces_2[i] - 1]).back());
    }
}

TEST(StepTopology, AVoidIsAnOrientedShellAroundTheOutwardShell) {
    topo::Model model;
    const topo::Shell outer = norve::testing::box_shell(model, {0, 0, 0}, {3, 3, 3});
    const topo::Shell cavity = norve::testing::box_shell(model, {1, 1, 1}, {2, 2, 2}, true);
    const topo::Body b = norve::testing::solid_of(model, {outer, cavity});
    const topo::Body inner = norve::testing::solid_of(model, {cavity.reversed()});
    const std::vector<std::string> e = entities(written(model, {b}));
    ASSERT_TRUE(e[22 - 1].starts_with("BREP_WITH_VOIDS('',#23,(#")) << e[22 - 1];
    const std::vector<std::size_t> r = referred(e[22 - 1]);
    ASSERT_EQ(r.size(), 2u);
    const std::string& oriented = e[r[1] - 1];
    ASSERT_TRUE(oriented.starts_with("ORIENTED_CLOSED_SHELL('',*,#") && oriented.ends_with(",.F.)")) << oriented;
    // The void's own shell carries the senses the same box has as a solid of its own.
    const auto senses = [](const std::vector<std::string>& texts, std::size_t shell) {
        std::vector<std::string> out;
        for (std::size_t f : referred(texts[shell - 1])) out.push_back(last_flag(texts[f - 1]));
        return out;
    };
    const std::vector<std::string> alone = entities(written(model, {inner}));
    EXPECT_EQ(senses(e, referred(oriented)[0]), senses(alone, 23));
    EXPECT_EQ(senses(e, 23), senses(alone, 23));
}

// The faces of a written box as their sense flags, in shell order.
std::vector<std::string> face_senses(const topo::Model& model, topo::Body b) {
    const std::vector<std::string> e = entities(written(model, {b}));
    std::vector<std::string> out;
    for (std::size_t f : referred(e[23 - 1])) out.push_back(last_flag(e[f - 1]));
    return out;
}

TEST(StepTopology, AReversedBodyIsRefusedAndAReversedVoidKeepsTheShellsFaceSenses) {
    topo::Model model;
    const topo::Body b = box(model);
    const std::vector<std::string> forward = face_senses(model, b);
    ASSERT_EQ(forward.size(), 6u);
    EXPECT_NE(std::count(forward.begin(), forward.end(), ".T."), 0);
    // A reversed body is an inside-out solid: the lump finder refuses it.
    const auto refused = write(model, std::vector<topo::Body>{b.reversed()});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().get_if<StepError::Lump>(), nullptr) << refused.error().message();
    // A void used the other way round is written as the flipped shell.
    const topo::Shell outer = norve::testing::box_shell(model, {-1, -1, -1}, {2, 3, 4});
    const topo::Shell cavity = (*model.body(b.id))->shells.at(0).reversed();
    const std::vector<std::string> e = entities(written(model, {norve::testing::solid_of(model, {outer, cavity})}));
    const std::size_t shell = referred(e[referred(e[22 - 1])[1] - 1])[0];
    std::vector<std::string> void_senses;
    for (std::size_t f : referred(e[shell - 1])) void_senses.push_back(last_flag(e[f - 1]));
    EXPECT_EQ(void_senses, forward);
}

// The 2D curve of each PCURVE of the cylinder's seam, with the entities it refers to, numbers
// left out.
std::vector<std::string> seam_pcurves(const std::vector<std::string>& e) {
    std::vector<std::string> out;
    for (const std::string& t : e) {
        if (!t.starts_with("SEAM_CURVE(")) continue;
        const std::vector<std::size_t> r = referred(t);
        for (std::size_t i = 1; i < r.size(); ++i) {
            const std::size_t definition = referred(e[r[i] - 1])[1];
            const std::size_t curve = referred(e[definition - 1])[0];
            std::string text = e[curve - 1];
            for (std::size_t n : referred(text)) text += " " + e[n - 1];
            std::string unnumbered;
            for (std::size_t i = 0; i < text.size(); ++i) {
                unnumbered += text[i];
                if (text[i] == '#')
                    while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
            }
            out.push_back(unnumbered);
        }
    }
    return out;
}

TEST(StepTopology, ASeamWritesItsForwardUseFirstWhateverTheLoopOrder) {
    topo::Model model;
    const topo::Body c = cylinder(model);
    const topo::record::Body& body = **model.body(c.id);
    const topo::record::Shell& shell = **model.shell(body.shells.at(0).id);
    // The side face is the one whose loop uses an edge twice.
    std::size_t side = shell.faces.size();
    for (std::size_t i = 0; i < shell.faces.size(); ++i)
        if ((*model.face(shell.faces[i].id))->loops.size() == 1 &&
            (*model.face(shell.faces[i].id))->loops[0].coedges.size() == 4)
            side = i;
    ASSERT_LT(side, shell.faces.size());
    const topo::record::Face original = **model.face(shell.faces[side].id);
    const auto& coedges = original.loops[0].coedges;
    std::size_t forward = coedges.size(), reversed = coedges.size();
    for (std::size_t i = 0; i < coedges.size(); ++i)
        for (std::size_t j = 0; j < coedges.size(); ++j)
            if (i != j && coedges[i].edge == coedges[j].edge)
                (coedges[i].orientation == Orientation::Forward ? forward : reversed) = i;
    ASSERT_LT(forward, coedges.size());
    ASSERT_LT(reversed, coedges.size());
    // The forward use's pcurve starts at its line's origin.
    const auto line = std::get<geom::Line2>(**model.curve2(coedges[forward].pcurve));
    const std::array<double, 2> origin{line.origin.x, line.origin.y};
    const std::string forward_point = "CARTESIAN_POINT(''," + reals(origin, topo::BodyId{0, 0}).value() + ")";

    const std::vector<std::string> as_made = seam_pcurves(entities(written(model, {c})));
    ASSERT_EQ(as_made.size(), 2u);
    EXPECT_NE(as_made[0], as_made[1]);
    EXPECT_NE(as_made[0].find(forward_point), std::string::npos) << as_made[0] << " / " << forward_point;
    EXPECT_EQ(as_made[1].find(forward_point), std::string::npos) << as_made[1];

    // The same loop started at each coedge in turn: whichever of the two uses the incidence
    // index lists first, the forward use's pcurve comes first.
    for (std::size_t start = 0; start < coedges.size(); ++start) {
        topo::record::Face turned = original;
        std::rotate(turned.loops[0].coedges.begin(), turned.loops[0].coedges.begin() + static_cast<long>(start),
                    turned.loops[0].coedges.end());
        const topo::FaceId face = model.push_face(turned);
        topo::record::Shell s = shell;
        s.faces[side].id = face;
        const topo::ShellId sid = model.push_shell(s);
        topo::record::Body other = body;
        other.shells = {{sid, body.shells[0].orientation}};
        const topo::Body b{model.push_body(other), Orientation::Forward};
        EXPECT_EQ(seam_pcurves(entities(written(model, {b}))), as_made) << "loop started at coedge " << start;
    }
}

// A planar face in the plane z = 0 made record by record: one loop per polygon, each side an
// edge on a line of its own, the loops in the order given.
struct PlanarFace {
    topo::Model model;
    topo::SurfaceId plane = model.add_surface(geom::Plane{math::Frame::world()});
    topo::FaceId face;

    topo::record::Loop loop(const std::vector<Vec3>& corners) {
        std::vector<topo::VertexId> vertices;
        for (Vec3 p : corners) vertices.push_back(model.push_vertex({p, 1e-7}));
        topo::record::Loop out;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const std::size_t j = (i + 1) % corners.size();
            const topo::record::EdgeGeometry line = ops::line(model, corners[i], corners[j]).value();
            const topo::EdgeId edge = model.push_edge({line, vertices[i], vertices[j], 1e-7});
            const topo::Curve2Id pcurve =
                ops::line_in_plane(model, math::Frame::world(), corners[i], corners[j]).value();
            out.coedges.push_back({edge, Orientation::Forward, pcurve});
        }
        return out;
    }

    topo::FaceId push(std::vector<topo::record::Loop> loops) {
        face = model.push_face({plane, std::move(loops), 1e-7});
        return face;
    }

    // The face written alone: its entities after the fixed block, or the error's text.
    std::expected<std::vector<std::string>, std::string> write_face(Orientation entry = Orientation::Forward,
                                                                    Orientation sense = Orientation::Forward) const {
        Writer w = *Writer::make(model, {face}, topo::BodyId{0, 0}, "norve");
        const auto f = w.face(topo::Body{topo::BodyId{0, 0}}, {face, entry}, sense);
        if (!f) return std::unexpected(f.error().message());
        if (*f != 22) return std::unexpected("the face is entity #" + std::to_string(*f));
        return std::vector<std::string>(w.entities().begin() + 21, w.entities().end());
    }
};

const std::vector<Vec3> kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
const std::vector<Vec3> kSquareClockwise = {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
const std::vector<Vec3> kHole = {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
const std::vector<Vec3> kHoleCounterClockwise = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};

// The bound entity names of the face's loops, in loop order.
std::vector<std::string> bound_names(const std::vector<std::string>& e) {
    std::vector<std::string> out;
    for (std::size_t b : referred(e[0])) {
        const std::string& t = e[b - 22];
        out.push_back(t.substr(0, t.find('(')));
    }
    out.pop_back();  // the surface
    return out;
}

TEST(StepTopology, TheOuterBoundIsTheFirstLoopOfPositiveArea) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vec3>> loops;
        std::vector<std::string> bounds;
    };
    const std::vector<Case> cases = {
        {"counter-clockwise", {kSquare}, {"FACE_OUTER_BOUND"}},
        {"clockwise", {kSquareClockwise}, {"FACE_BOUND"}},
        {"outer, hole", {kSquare, kHole}, {"FACE_OUTER_BOUND", "FACE_BOUND"}},
        {"hole, outer", {kHole, kSquare}, {"FACE_BOUND", "FACE_OUTER_BOUND"}},
        {"two positive", {kHoleCounterClockwise, kSquare}, {"FACE_OUTER_BOUND", "FACE_BOUND"}},
        {"all negative", {kSquareClockwise, kHole}, {"FACE_BOUND", "FACE_BOUND"}},
    };
    for (const Case& c : cases) {
        PlanarFace f;
        std::vector<topo::record::Loop> loops;
        for (const auto& corners : c.loops) loops.push_back(f.loop(corners));
        f.push(std::move(loops));
        const auto e = f.write_face();
        ASSERT_TRUE(e) << c.name << ": " << e.error();
        EXPECT_EQ(bound_names(*e), c.bounds) << c.name;
    }
}

TEST(StepTopology, SenseFlagsOfFaceBoundAndOrientedEdge) {
    struct Case {
        Orientation entry, sense;
        const char* flag;
    };
    for (const Case& c : {Case{Orientation::Forward, Orientation::Forward, ".T."},
                          Case{Orientation::Reversed, Orientation::Reversed, ".T."},
                          Case{Orientation::Reversed, Orientation::Forward, ".F."},
                          Case{Orientation::Forward, Orientation::Reversed, ".F."}}) {
        PlanarFace f;
        topo::record::Loop loop = f.loop(kSquare);
        loop.coedges[1].orientation = Orientation::Reversed;
        f.push({loop});
        const auto e = f.write_face(c.entry, c.sense);
        ASSERT_TRUE(e) << e.error();
        EXPECT_EQ(last_flag((*e)[0]), c.flag);
        const std::size_t bound = referred((*e)[0])[0];
        EXPECT_EQ(last_flag((*e)[bound - 22]), c.flag);
        // Oriented edges follow their coedges alone.
        std::vector<std::string> edge_flags;
        for (const std::string& t : *e)
            if (t.starts_with("ORIENTED_EDGE(")) edge_flags.push_back(last_flag(t));
        EXPECT_EQ(edge_flags, (std::vector<std::string>{".T.", ".F.", ".T.", ".T."}));
    }
}

TEST(StepTopology, EdgesOnOneLineCurveShareItsLine) {
    PlanarFace f;
    // The square's bottom side split at (2, 0): two edges on the one curve of the first.
    topo::record::Loop loop = f.loop({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    const topo::record::Edge first = **f.model.edge(loop.coedges[0].edge);
    const topo::record::Edge second = **f.model.edge(loop.coedges[1].edge);
    const topo::CurveId line = *first.geometry.curve();
    const double length = 2.0;
    loop.coedges[1].edge = f.model.push_edge(
        {topo::record::EdgeGeometry::Curve{line, math::Interval::make(length, 2 * length).value()}, second.start, second.end, 1e-7});
    f.push({loop});
    const auto e = f.write_face();
    ASSERT_TRUE(e) << e.error();
    std::vector<std::size_t> curves;
    for (const std::string& t : *e)
        if (t.starts_with("SURFACE_CURVE(")) curves.push_back(referred(t)[0]);
    ASSERT_EQ(curves.size(), 5u);
    EXPECT_EQ(curves[0], curves[1]);
    EXPECT_EQ(std::set<std::size_t>(curves.begin(), curves.end()).size(), 4u);
    EXPECT_EQ((*e)[curves[0] - 22], "LINE('',#" + std::to_string(curves[0] + 1) + ",#" +
                                        std::to_string(curves[0] + 3) + ")");
}

// A degenerate edge at `at`: no curve, a pcurve standing still at the corner.
topo::record::Coedge degenerate(PlanarFace& f, Vec3 at) {
    const topo::VertexId v = f.model.push_vertex({at, 1e-7});
    const topo::EdgeId e =
        f.model.push_edge({topo::record::EdgeGeometry::Degenerate{math::Interval::make(0, 1).value()}, v, v, 1e-7});
    const topo::Curve2Id p = f.model.add_curve2(geom::Line2{{at.x, at.y}, {1, 0}});
    return {e, Orientation::Forward, p};
}

TEST(StepTopology, DegenerateEdgesLeaveNoTraceInTheirLoop) {
    PlanarFace f;
    topo::record::Loop loop = f.loop(kSquare);
    loop.coedges.insert(loop.coedges.begin() + 2, degenerate(f, {4, 4, 0}));
    f.push({loop});
    const auto e = f.write_face();
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(bound_names(*e), std::vector<std::string>{"FACE_OUTER_BOUND"});
    EXPECT_EQ(count(*e, "ORIENTED_EDGE"), 4u);
    EXPECT_EQ(count(*e, "EDGE_CURVE"), 4u);
    EXPECT_EQ(count(*e, "VERTEX_POINT"), 4u);
    const std::size_t loop_number = referred((*e)[referred((*e)[0])[0] - 22])[0];
    EXPECT_EQ(referred((*e)[loop_number - 22]).size(), 4u);
}

TEST(StepTopology, RefusalsNameTheBodyAndWhatCannotBeWritten) {
    struct Case {
        const char* name;
        // Makes the bodies to write in a fresh model.
        std::function<std::vector<topo::Body>(topo::Model&)> bodies;
        std::size_t index;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no bodies", [](topo::Model&) { return std::vector<topo::Body>{}; }, 4, "no bodies to write"},
        {"a sheet",
         [](topo::Model& m) {
             box(m);
             return std::vector<topo::Body>{ops::testing::square_sheet(m)};
         },
         1, "+b1: a sheet body has no STEP form yet"},
        {"a stale body",
         [](topo::Model& m) {
             const topo::Body b = box(m);
             return std::vector<topo::Body>{b, {topo::BodyId{b.id.index, 5}}};
         },
         0, "b0g5 does not resolve in this model"},
        {"an edge of three faces",
         [](topo::Model& m) {
             // A second solid whose one face is a copy of the box's first: every edge of that face
             // now has three written uses.
             const topo::Body b = box(m);
             const topo::record::Shell shell = **m.shell((*m.body(b.id))->shells[0].id);
             const topo::FaceId copy = m.push_face(**m.face(shell.faces[0].id));
             const topo::ShellId s = m.push_shell({{{copy, Orientation::Forward}}});
             const topo::Body other{m.push_body({topo::record::BodyKind::Solid, {{s, Orientation::Forward}}, {}, {}})};
             return std::vector<topo::Body>{b, other};
         },
         1, "+b0: e0 has 3 uses; a SURFACE_CURVE holds at most two"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const std::vector<topo::Body> bodies = c.bodies(model);
        const auto r = write(model, bodies);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().index(), c.index) << c.name;
        EXPECT_EQ(r.error().message(), c.message) << c.name;
    }
}

TEST(StepTopology, RefusalsCarryTheirReasons) {
    topo::Model model;
    const topo::Body sheet = ops::testing::square_sheet(model);
    const auto kind = write(model, std::vector<topo::Body>{sheet});
    ASSERT_FALSE(kind);
    const auto* unsupported = kind.error().get_if<StepError::Unsupported>();
    ASSERT_NE(unsupported, nullptr);
    EXPECT_EQ(unsupported->body, sheet);
    ASSERT_EQ(unsupported->reason.index(), 0u);
    EXPECT_EQ(std::get<Unsupported::Kind>(unsupported->reason.variant()).kind, topo::record::BodyKind::Sheet);

    PlanarFace f;
    std::vector<topo::record::Loop> loops = {f.loop(kSquare), {{degenerate(f, {1, 1, 0}), degenerate(f, {1, 1, 0})}}};
    f.push(std::move(loops));
    Writer w = *Writer::make(f.model, {f.face}, topo::BodyId{0, 0}, "norve");
    const auto loop = w.face(topo::Body{topo::BodyId{3, 0}, Orientation::Reversed}, {f.face}, Orientation::Forward);
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().message(), "-b3: loop 1 of " + f.face.text() + " has only degenerate edges, which STEP cannot hold");
    const auto* degenerate_loop = loop.error().get_if<StepError::Unsupported>();
    ASSERT_NE(degenerate_loop, nullptr);
    const auto& reason = std::get<Unsupported::DegenerateLoop>(degenerate_loop->reason.variant());
    EXPECT_EQ(reason.face, f.face);
    EXPECT_EQ(reason.loop, 1u);
}

TEST(StepTopology, AVertexNotFiniteIsNamed) {
    topo::Model model;
    const topo::VertexId v = model.push_vertex({{0, kNaN, 0}, 1e-7});
    Writer w = *Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    const auto r = w.vertex(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), v.text() + ": a non-finite number cannot be written");
    const topo::VertexId finite = model.push_vertex({{1, 2, 3}, 1e-7});
    Writer again = *Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    EXPECT_EQ(again.vertex(finite), 22u);
    EXPECT_EQ(again.vertex(finite), 22u);
    EXPECT_EQ(again.entities().back(), "CARTESIAN_POINT('',(1.,2.,3.))");
    EXPECT_EQ(again.entities()[21], "VERTEX_POINT('',#23)");
}

TEST(StepTopology, AUseTheFaceDoesNotHaveIsAKernelBug) {
    topo::Model model;
    const topo::Body b = box(model);
    const topo::FaceId face = (**model.shell((*model.body(b.id))->shells[0].id)).faces[0].id;
    const topo::EdgeId edge = (*model.face(face))->loops[0].coedges[1].edge;
    ASSERT_TRUE(edge_use(model, edge, {face, 0, 1}));
    EXPECT_EQ(edge_use(model, edge, {face, 0, 1})->coedge, &(*model.face(face))->loops[0].coedges[1]);
    struct Case {
        std::uint32_t loop, coedge;
    };
    for (const Case c : {Case{1, 0}, Case{0, 4}, Case{0, 2}}) {
        try {
            (void)edge_use(model, edge, {face, c.loop, c.coedge});
            ADD_FAILURE() << "loop " << c.loop << ", coedge " << c.coedge << " was taken";
        } catch (const InternalFault& fault) {
            EXPECT_EQ(std::string(fault.what()),
                      "kernel bug: the incidence index lists coedge " + std::to_string(c.coedge) + " of loop " +
                          std::to_string(c.loop) + " of " + face.text() + " as a use of " + edge.text() +
                          ", and the face has no such use");
        }
    }
    const auto stale = edge_use(model, edge, {topo::FaceId{face.index, 7}, 0, 1});
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().index(), 0u);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step
