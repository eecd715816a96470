// tests/ops/boolean/result/faults_test.cpp
#include "ops/boolean/result/faults/faults.h"

#include <gtest/gtest.h>

#include <string>

#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/geom/nurbs_surface_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/result_build.h"
#include "topo/walk.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::face_through;
using ops::testing::ok;

// The message has two halves: the operand's own face with its surface kind, then the entity it met
// with the kind of its geometry. The box and the cylinder supply a face, an edge and a vertex to
// meet.
TEST(Unsupported, NamesTheFaceForwardAgainstTheKindOfWhatItMet) {
    topo::Model model;
    math::Meter meter;
    const topo::Body box = ok(primitive_box(model, {0, 0, 0}, {2, 2, 2}, meter)).body;
    const topo::Body cylinder =
        ok(primitive_cylinder(model, *math::Axis::make({5, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body;
    const topo::Face top = face_through(model, box, {1, 1, 2});
    // The axis stands at x = 5 with radius 1, so (6,0,1) lies on the curved side, halfway up the
    // height of 2.
    const topo::Face side = face_through(model, cylinder, {6, 0, 1});
    const topo::Edge edge = topo::edges(model, box)->front();
    const topo::VertexId vertex = (*model.edge(edge.id))->start;
    // The first half is the same in every case, so it is built once, with the face written as
    // forward.
    const std::string own = "no closed form for " + topo::Shape(topo::Face{top.id, topo::Orientation::Forward}).text() +
                            " (plane surface) against ";
    struct Case {
        topo::Shape entity;
        std::string against;
    };
    // The second half keeps the orientation it is given, as the reversed side shows. The last
    // entry is a face id the model does not hold; it still gets a message, with the kind given as
    // a point.
    const Case cases[] = {
        {side.reversed(), topo::Shape(side.reversed()).text() + " (cylinder surface)"},
        {edge, topo::Shape(edge).text() + " (line curve)"},
        {topo::Shape(topo::Vertex{vertex}), topo::Shape(topo::Vertex{vertex}).text() + " (point)"},
        {topo::Shape(topo::Face{topo::FaceId{900, 0}}), "+f900 (point)"},
    };
    for (const Case& c : cases) EXPECT_EQ(unsupported(model, top.id, c.entity).message(), own + c.against);
    // A reversed own face is still named forward.
    EXPECT_EQ(unsupported(model, top.reversed().id, side).message(),
              own + topo::Shape(side).text() + " (cylinder surface)");
}

// The box has plane faces only, so neither kind of classify error may be turned into an
// unsupported pair.
TEST(ClassifyFault, IsAKernelBugUnlessTheOtherOperandHasANurbsFace) {
    topo::Model model;
    math::Meter meter;
    const topo::Body box = ok(primitive_box(model, {0, 0, 0}, {2, 2, 2}, meter)).body;
    const topo::Face top = face_through(model, box, {1, 1, 2});
    // The pair mentions a NURBS curve although no operand has one: the faces of the operand
    // decide, not the kinds inside the error.
    const check::ClassifyError unsupported_pair(geom::GeomError(geom::GeomError::Unsupported{
        geom::GeomKind::surface(geom::SurfaceKind::Torus), geom::GeomKind::curve(geom::CurveKind::Nurbs)}));
    const OpError e = classify_fault(model, box, top.id, unsupported_pair);
    EXPECT_EQ(e.message(), "kernel bug: a point could not be classified: " + unsupported_pair.message());
    const check::ClassifyError grazed(check::ClassifyError::Grazed{box, {1, 1, 1}});
    EXPECT_EQ(classify_fault(model, box, top.id, grazed).message(),
              "kernel bug: a point could not be classified: " + grazed.message());
}

// The other operand now does have a NURBS face, so an unsupported pair is reported against that
// face, while a grazed point is still a kernel bug.
TEST(ClassifyFault, NamesTheOtherOperandsFirstNurbsFaceForAnUnsupportedPair) {
    topo::Model model;
    math::Meter meter;
    const topo::Body box = ok(primitive_box(model, {0, 0, 0}, {2, 2, 2}, meter)).body;
    const topo::Face top = face_through(model, box, {1, 1, 2});
    // A body of a plane face and a NURBS face, listed in that order.
    const topo::FaceId plane = (*model.shell((*model.body(box.id))->shells.front().id))->faces.front().id;
    // The body is put together by hand from records, with no loops on the new face; it serves as a
    // list of faces to search, not as a valid solid.
    const topo::SurfaceId sheet = model.add_surface(geom::testing::nurbs_plane({0, 0, 5}, {1, 0, 0}, {0, 1, 0}));
    const topo::FaceId nurbs = model.push_face({sheet, {}, 1e-7});
    // The plane face comes first, so naming simply the first face of the shell would fail the
    // test.
    const topo::ShellId shell = model.push_shell({{topo::Face{plane}, topo::Face{nurbs}}});
    const topo::Body other{model.push_body({topo::record::BodyKind::Solid, {topo::Shell{shell}}, {}, {}})};
    const check::ClassifyError unsupported_pair(geom::GeomError(geom::GeomError::Unsupported{
        geom::GeomKind::surface(geom::SurfaceKind::Nurbs), geom::GeomKind::curve(geom::CurveKind::Line)}));
    // The expected text names the NURBS face found in the body, and the line curve from the error
    // does not appear in it.
    EXPECT_EQ(classify_fault(model, other, top.id, unsupported_pair).message(),
              "no closed form for " + topo::Shape(topo::Face{top.id}).text() + " (plane surface) against " +
                  topo::Shape(topo::Face{nurbs}).text() + " (NURBS surface)");
    // Other failures stay kernel bugs, NURBS face or not.
    const check::ClassifyError grazed(check::ClassifyError::Grazed{other, {1, 1, 1}});
    EXPECT_EQ(classify_fault(model, other, top.id, grazed).message(),
              "kernel bug: a point could not be classified: " + grazed.message());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
