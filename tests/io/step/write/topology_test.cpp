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
#include "support/io/step_written.h"
#include "support/numbers.h"
#include "support/check/shells_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Orientation;
using testing::box;
using testing::count;
using testing::entities;
using testing::last_flag;
using testing::referred;
using testing::written;

using norve::testing::numbers::kNaN;

// Writes whole bodies to STEP and checks the result by following the # references from entity to
// entity. Each test builds its bodies in a model of its own, writes them with written, and splits
// the text with entities so that #n is at index n - 1. Because the fixed block ends at #21, the
// first solid is #22 and its outer shell #23, and the helpers below start from there. Together the
// tests cover numbering, sharing between bodies, the face senses of voids, and the order of a
// seam's two pcurves.
topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    const math::Axis axis = math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
    return ops::primitive_cylinder(model, axis, 1.0, 2.0, meter).value().body;
}

TEST(StepTopology, BoxAloneIsNumberedFromTheSolidDown) {
    topo::Model model;
    const topo::Body b = box(model);
    const std::vector<std::string> e = entities(written(model, {b}));
    EXPECT_EQ(e[20 - 1], "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22),#14)");
    // The solid, its shell, the first face and its plane are reserved before what they refer to;
    // the bound, then the first edge with its two vertices and its line follow. The first face is
    // the bottom (z = 0), on a plane facing down; its first edge runs from the origin along x.
    const std::vector<std::string> first(e.begin() + 21, e.begin() + 39);
    // The gaps between the face numbers in the shell shrink, from 112 between #24 and #136 to 25
    // between #296 and #321: later faces refer to edges, vertices and planes that earlier ones
    // have already written.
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
    // #15 is the 2D context from the fixed block. The pcurve's 2D curve starts at #42 and has the
    // numbers up to #45, since the next plane begins at #46.
    EXPECT_EQ(e[41 - 1], "DEFINITIONAL_REPRESENTATION('',(#42),#15)");
    EXPECT_EQ(e[46 - 1], "PLANE('',#47)");
    EXPECT_EQ(e[51 - 1], "PCURVE('',#46,#52)");
    // The edge refers to this #57 from #31, long before it is written. #36 is the 3D line, #40 the
    // pcurve on the first face and #51 the one on the second.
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
    // Each of the 12 edges lies on two faces, which gives 24 pcurves and also 24 oriented edges,
    // while the edge itself is written once.
    EXPECT_EQ(count(e, "PCURVE"), 24u);
    EXPECT_EQ(count(e, "PLANE"), 6u);
    EXPECT_EQ(count(e, "ORIENTED_EDGE"), 24u);
    for (const std::string& t : e) {
        if (t.starts_with("ADVANCED_FACE(")) {
            EXPECT_EQ(referred(t).size(), 2u) << t;  // one bound, the plane
        }
        if (t.starts_with("SURFACE_CURVE(")) {
            EXPECT_TRUE(t.ends_with(",.PCURVE_S1.)")) << t;
            // The references come in a fixed order: the 3D curve, then one pcurve for each of the
            // two uses.
            const std::vector<std::size_t> r = referred(t);
            ASSERT_EQ(r.size(), 3u) << t;
            EXPECT_TRUE(e[r[0] - 1].starts_with("LINE(")) << t;
            EXPECT_TRUE(e[r[1] - 1].starts_with("PCURVE(") && e[r[2] - 1].starts_with("PCURVE(")) << t;
            EXPECT_NE(e[r[1] - 1], e[r[2] - 1]) << "the two uses lie on two faces' planes";
        }
    }
}

// Shows what is cached and what is not. Planes, edges, vertices and pcurves keep the counts of a
// single box, while faces and oriented edges double, from 6 to 12 and from 24 to 48.
TEST(StepTopology, ABodyListedTwiceSharesEveryCachedEntity) {
    topo::Model model;
    const topo::Body b = box(model);
    const std::vector<std::string> once = entities(written(model, {b}));
    const std::vector<std::string> e = entities(written(model, {b, b}));
    // The second solid starts right after everything the first one needed, so its number is one
    // more than the size of the document with a single box.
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
        // The last reference of a face is its surface.
        EXPECT_EQ(referred(e[faces_1[i] - 1]).back(), referred(e[faces_2[i] - 1]).back());
    }
}

TEST(StepTopology, AVoidIsAnOrientedShellAroundTheOutwardShell) {
    topo::Model model;
    const topo::Shell outer = norve::testing::box_shell(model, {0, 0, 0}, {3, 3, 3});
    // The last argument builds this shell the other way round from outer, as the boundary of a
    // cavity needs.
    const topo::Shell cavity = norve::testing::box_shell(model, {1, 1, 1}, {2, 2, 2}, true);
    const topo::Body b = norve::testing::solid_of(model, {outer, cavity});
    // The same cavity shell turned round makes a solid of its own, which serves as the reference
    // for the face senses below.
    const topo::Body inner = norve::testing::solid_of(model, {cavity.reversed()});
    const std::vector<std::string> e = entities(written(model, {b}));
    // #23 is the outer shell. The list after it holds the voids, so r[1] is the only one here.
    ASSERT_TRUE(e[22 - 1].starts_with("BREP_WITH_VOIDS('',#23,(#")) << e[22 - 1];
    const std::vector<std::size_t> r = referred(e[22 - 1]);
    ASSERT_EQ(r.size(), 2u);
    const std::string& oriented = e[r[1] - 1];
    // The .F. turns the shell inside it round. That shell is therefore written facing outward,
    // like a solid's, although it bounds a cavity.
    ASSERT_TRUE(oriented.starts_with("ORIENTED_CLOSED_SHELL('',*,#") && oriented.ends_with(",.F.)")) << oriented;
    // The void's own shell carries the senses the same box has as a solid of its own.
    const auto senses = [](const std::vector<std::string>& texts, std::size_t shell) {
        std::vector<std::string> out;
        for (std::size_t f : referred(texts[shell - 1])) out.push_back(last_flag(texts[f - 1]));
        return out;
    };
    const std::vector<std::string> alone = entities(written(model, {inner}));
    // An omitted `*` is not a reference, so the oriented shell's first reference is the shell it
    // wraps. In the document of inner alone, #23 is that solid's own shell.
    EXPECT_EQ(senses(e, referred(oriented)[0]), senses(alone, 23));
    EXPECT_EQ(senses(e, 23), senses(alone, 23));
}

// The faces of a written box as their sense flags, in shell order.
std::vector<std::string> face_senses(const topo::Model& model, topo::Body b) {
    // Reads the shell at #23, so the body has to be the only one written.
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
    // At least one face has to be .T., so the comparison at the end of the test is not between two
    // lists of nothing but .F. flags.
    EXPECT_NE(std::count(forward.begin(), forward.end(), ".T."), 0);
    // A reversed body is an inside-out solid: the lump finder refuses it.
    const auto refused = write(model, std::vector<topo::Body>{b.reversed()});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().get_if<StepError::Lump>(), nullptr) << refused.error().message();
    // A void used the other way round is written as the flipped shell.
    const topo::Shell outer = norve::testing::box_shell(model, {-1, -1, -1}, {2, 3, 4});
    // Takes the box's existing shell and reverses only its use, so the shell and face records are
    // the very ones that gave the senses in forward.
    const topo::Shell cavity = (*model.body(b.id))->shells.at(0).reversed();
    const std::vector<std::string> e = entities(written(model, {norve::testing::solid_of(model, {outer, cavity})}));
    // Follows the solid at #22 to its second reference, the oriented shell, and from there to the
    // closed shell whose faces are compared. The reversed use and the .F. cancel out, so the
    // senses match those of the plain box.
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
        // Starts at 1 because reference 0 is the seam's 3D curve.
        for (std::size_t i = 1; i < r.size(); ++i) {
            // A PCURVE refers to its surface first and its definition second; the definition's
            // first reference is the 2D curve.
            const std::size_t definition = referred(e[r[i] - 1])[1];
            const std::size_t curve = referred(e[definition - 1])[0];
            std::string text = e[curve - 1];
            // Goes one level down: the entities the curve refers to are added, but not those they
            // refer to in turn.
            for (std::size_t n : referred(text)) text += " " + e[n - 1];
            std::string unnumbered;
            for (std::size_t i = 0; i < text.size(); ++i) {
                unnumbered += text[i];
                // Keeps the # and skips the digits after it, so #52 and #310 both become #.
                // Without this, the same seam in two documents with different numbering would not
                // compare equal.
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
    // Picks the face with a single loop of four coedges. side starts one past the last index, so
    // the assertion below fails if no face fits.
    for (std::size_t i = 0; i < shell.faces.size(); ++i)
        if ((*model.face(shell.faces[i].id))->loops.size() == 1 &&
            (*model.face(shell.faces[i].id))->loops[0].coedges.size() == 4)
            side = i;
    ASSERT_LT(side, shell.faces.size());
    // A copy, so coedges keeps referring to this record while the loop at the end pushes new faces
    // into the model.
    const topo::record::Face original = **model.face(shell.faces[side].id);
    const auto& coedges = original.loops[0].coedges;
    std::size_t forward = coedges.size(), reversed = coedges.size();
    // Finds two different positions with the same edge, which is the seam, and sorts them by
    // orientation. The two assertions that follow also show that the seam has one use each way.
    for (std::size_t i = 0; i < coedges.size(); ++i)
        for (std::size_t j = 0; j < coedges.size(); ++j)
            if (i != j && coedges[i].edge == coedges[j].edge)
                (coedges[i].orientation == Orientation::Forward ? forward : reversed) = i;
    ASSERT_LT(forward, coedges.size());
    ASSERT_LT(reversed, coedges.size());
    // The forward use's pcurve starts at its line's origin.
    const auto line = std::get<geom::Line2>(**model.curve2(coedges[forward].pcurve));
    const std::array<double, 2> origin{line.origin.x, line.origin.y};
    // Formats the point with reals so that the expected text has the same number format as the
    // file.
    const std::string forward_point = "CARTESIAN_POINT(''," + reals(origin, topo::BodyId{0, 0}).value() + ")";

    const std::vector<std::string> as_made = seam_pcurves(entities(written(model, {c})));
    ASSERT_EQ(as_made.size(), 2u);
    EXPECT_NE(as_made[0], as_made[1]);
    // The forward use's point must be in the first pcurve and absent from the second, so swapping
    // the two would fail.
    EXPECT_NE(as_made[0].find(forward_point), std::string::npos) << as_made[0] << " / " << forward_point;
    EXPECT_EQ(as_made[1].find(forward_point), std::string::npos) << as_made[1];

    // The same loop started at each coedge in turn: whichever of the two uses the incidence
    // index lists first, the forward use's pcurve comes first.
    for (std::size_t start = 0; start < coedges.size(); ++start) {
        topo::record::Face turned = original;
        // Turns the starting point only: for start = 1 the coedges 0, 1, 2, 3 become 1, 2, 3, 0.
        // The cyclic order stays, so it is the same loop, and start = 0 is the unchanged case.
        std::rotate(turned.loops[0].coedges.begin(), turned.loops[0].coedges.begin() + static_cast<long>(start),
                    turned.loops[0].coedges.end());
        const topo::FaceId face = model.push_face(turned);
        topo::record::Shell s = shell;
        // Replaces only the id, so the entry keeps its orientation, and the other faces are shared
        // with the original cylinder.
        s.faces[side].id = face;
        const topo::ShellId sid = model.push_shell(s);
        topo::record::Body other = body;
        other.shells = {{sid, body.shells[0].orientation}};
        // By now several bodies in the model use the same edges. Only b is written here, so the
        // seam still has two written uses and the limit of two holds.
        const topo::Body b{model.push_body(other), Orientation::Forward};
        EXPECT_EQ(seam_pcurves(entities(written(model, {b}))), as_made) << "loop started at coedge " << start;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step
