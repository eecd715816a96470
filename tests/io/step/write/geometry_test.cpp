// tests/io/step/write/geometry_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "io/step/write/writer.h"
#include "support/numbers.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kNaN;

// The entities written after the fixed frame, as "#n = text" lines.
std::vector<std::string> written(const Writer& w) {
    std::vector<std::string> out;
    // Ids count from 1 and the vector from 0, hence the n - 1. The fixed frame takes #1 to #21, so
    // changing its size shifts the ids expected throughout these tests.
    for (std::size_t n = 22; n <= w.entities().size(); ++n)
        out.push_back("#" + std::to_string(n) + " = " + w.entities()[n - 1]);
    return out;
}

// None of these models holds a body, so BodyId{0, 0} resolves to nothing here; the tests call the
// geometry methods directly.
Writer writer(const topo::Model& model) { return *Writer::make(model, {}, topo::BodyId{0, 0}, "norve"); }

// Axes along z and x, which is what the two directions in kPlacementAt123 spell out.
math::Frame frame_at(Vec3 origin) { return *math::Frame::make(origin, {0, 0, 1}, {1, 0, 0}); }

// Starts at #23 because an owner takes its id before its parts are written: a surface at #22
// refers forward to its placement.
const std::vector<std::string> kPlacementAt123 = {
    "#23 = AXIS2_PLACEMENT_3D('',#24,#25,#26)",
    "#24 = CARTESIAN_POINT('',(1.,2.,3.))",
    "#25 = DIRECTION('',(0.,0.,1.))",
    "#26 = DIRECTION('',(1.,0.,0.))",
};

TEST(StepGeometry, AnalyticSurfacesOnTheirOwnPlacement) {
    struct Case {
        geom::Surface surface;
        std::string text;
    };
    const math::Frame f = frame_at({1, 2, 3});
    const std::vector<Case> cases = {
        {geom::Plane{f}, "#22 = PLANE('',#23)"},
        {geom::Cylinder{f, 2.5}, "#22 = CYLINDRICAL_SURFACE('',#23,2.5)"},
        {geom::Cone{f, 1.0, 0.25}, "#22 = CONICAL_SURFACE('',#23,1.,0.25)"},
        {geom::Sphere{f, 4.0}, "#22 = SPHERICAL_SURFACE('',#23,4.)"},
        {geom::Torus{f, 5.0, 0.5}, "#22 = TOROIDAL_SURFACE('',#23,5.,0.5)"},
    };
    // A new model and writer per case bring the numbering back to #22.
    for (const Case& c : cases) {
        topo::Model model;
        const topo::SurfaceId id = model.add_surface(c.surface);
        Writer w = writer(model);
        ASSERT_EQ(w.surface(id), 22u) << c.text;
        std::vector<std::string> expected = {c.text};
        expected.insert(expected.end(), kPlacementAt123.begin(), kPlacementAt123.end());
        EXPECT_EQ(written(w), expected);
        // Written once per id.
        EXPECT_EQ(w.surface(id), 22u);
        // The 21 fixed entities, the surface and four for its placement: a second call must add
        // nothing.
        EXPECT_EQ(w.entities().size(), 26u);
    }
}

TEST(StepGeometry, EllipticCylinderIsTheExtrusionOfAnEllipse) {
    topo::Model model;
    // The frame's z is the world's y, so the extrusion has to follow the frame and not a fixed
    // axis.
    const math::Frame f = *math::Frame::make({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const topo::SurfaceId id = model.add_surface(geom::EllipticCylinder{f, 3.0, 1.5});
    Writer w = writer(model);
    ASSERT_EQ(w.surface(id), 22u);
    // The ellipse lies on the cylinder's frame and is swept along its axis. The axis is written
    // twice, as #25 for the placement and #28 for the vector, since directions are not shared.
    EXPECT_EQ(written(w), (std::vector<std::string>{
                              "#22 = SURFACE_OF_LINEAR_EXTRUSION('',#27,#29)",
                              "#23 = AXIS2_PLACEMENT_3D('',#24,#25,#26)",
                              "#24 = CARTESIAN_POINT('',(0.,0.,0.))",
                              "#25 = DIRECTION('',(0.,1.,0.))",
                              "#26 = DIRECTION('',(1.,0.,0.))",
                              "#27 = ELLIPSE('',#23,3.,1.5)",
                              "#28 = DIRECTION('',(0.,1.,0.))",
                              "#29 = VECTOR('',#28,1.)",
                          }));
}

TEST(StepGeometry, SurfaceErrorsNameTheSurface) {
    topo::Model model;
    // The model takes a NaN radius without complaint, so it is the writer that has to catch it.
    const topo::SurfaceId bad = model.add_surface(geom::Sphere{frame_at({0, 0, 0}), kNaN});
    Writer w = writer(model);
    const auto r = w.surface(bad);
    ASSERT_FALSE(r.has_value());
    ASSERT_NE(r.error().get_if<StepError::NonFinite>(), nullptr);
    EXPECT_EQ(r.error().get_if<StepError::NonFinite>()->id, topo::AnyId(bad));
    // An id that does not resolve is a different error from a surface that cannot be written.
    const auto missing = w.surface(topo::SurfaceId{7, 0});
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().get_if<topo::NotFound>(), nullptr);
}

// Equal neighbours collapse into one knot and its count, so the multiplicities add up to the
// length of the input: 3 + 1 + 3 = 7 in the first row.
TEST(StepGeometry, KnotLists) {
    struct Case {
        std::vector<double> knots;
        std::string multiplicities, distinct;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0.5, 1, 1, 1}, "(3,1,3)", "(0.,0.5,1.)"},
        {{}, "()", "()"},
        {{-1, 0, 1, 2}, "(1,1,1,1)", "(-1.,0.,1.,2.)"},
        {{0, 0, 1, 1, 1, 1, 2, 2}, "(2,4,2)", "(0.,1.,2.)"},
    };
    for (const Case& c : cases) {
        const auto r = knot_lists(c.knots, topo::CurveId{0, 0});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->multiplicities, c.multiplicities);
        EXPECT_EQ(r->knots, c.distinct);
    }
    // NaN does not equal itself, so the two in the middle never merge by comparison. The list must
    // still end in a refusal that carries the id passed in.
    const std::vector<double> nan = {0, kNaN, kNaN, 1};
    const auto r = knot_lists(nan, topo::CurveId{3, 1});
    ASSERT_FALSE(r.has_value());
    ASSERT_NE(r.error().get_if<StepError::NonFinite>(), nullptr);
    EXPECT_EQ(r.error().get_if<StepError::NonFinite>()->id, topo::AnyId(topo::CurveId{3, 1}));
}

TEST(StepGeometry, BsplineCurveTextIsRationalOnlyWhenAWeightIsNotOne) {
    // The function takes entity numbers that are already assigned, so no writer is needed. Three
    // points of degree 2 call for 3 + 2 + 1 = 6 knots.
    const std::vector<std::size_t> points = {30, 31, 32};
    const std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    const std::string simple =
        "B_SPLINE_CURVE_WITH_KNOTS('',2,(#30,#31,#32),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.UNSPECIFIED.)";
    // No weights at all and weights that are all one must give the same short form.
    for (const std::vector<double>& weights : {std::vector<double>{}, std::vector<double>{1, 1, 1}})
        EXPECT_EQ(bspline_curve_text(2, points, knots, weights, topo::CurveId{0, 0}), simple);
    // The rational form is a complex entity with its parts in alphabetical order. The name ''
    // moves from the first parameter to REPRESENTATION_ITEM.
    EXPECT_EQ(bspline_curve_text(2, points, knots, std::vector<double>{1, 0.5, 1}, topo::CurveId{0, 0}),
              "( BOUNDED_CURVE() B_SPLINE_CURVE(2,(#30,#31,#32),.UNSPECIFIED.,.F.,.F.) "
              "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.) CURVE() GEOMETRIC_REPRESENTATION_ITEM() "
              "RATIONAL_B_SPLINE_CURVE((1.,0.5,1.)) REPRESENTATION_ITEM('') )");
    // A weight that is not a number counts as rational and then fails as not finite.
    const auto nan = bspline_curve_text(2, points, knots, std::vector<double>{1, kNaN, 1}, topo::CurveId{0, 0});
    ASSERT_FALSE(nan.has_value());
    EXPECT_NE(nan.error().get_if<StepError::NonFinite>(), nullptr);
}

// Degree 1 in both directions over [0, 1] by [0, 2], so the two knot lists can be told apart in
// the text. The points run along v first: the first two form the row at the start of u.
geom::nurbs::NurbsSurface bilinear(std::vector<double> weights) {
    return *geom::nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 2, 2}},
                                            {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, std::move(weights));
}

const std::vector<std::string> kBilinearPoints = {
    "#23 = CARTESIAN_POINT('',(0.,0.,0.))",
    "#24 = CARTESIAN_POINT('',(0.,1.,0.))",
    "#25 = CARTESIAN_POINT('',(1.,0.,0.))",
    "#26 = CARTESIAN_POINT('',(1.,1.,1.))",
};

TEST(StepGeometry, NurbsSurfaceSimpleAndRational) {
    struct Case {
        std::vector<double> weights;
        std::string text;
    };
    // The single weight of 0.5 is third in the list, so it must come out first in the second row,
    // matching point #25.
    const std::vector<Case> cases = {
        {{1, 1, 1, 1},
         "#22 = B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#23,#24),(#25,#26)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),"
         "(0.,1.),(0.,2.),.UNSPECIFIED.)"},
        {{1, 1, 0.5, 1},
         "#22 = ( BOUNDED_SURFACE() B_SPLINE_SURFACE(1,1,((#23,#24),(#25,#26)),.UNSPECIFIED.,.F.,.F.,.F.) "
         "B_SPLINE_SURFACE_WITH_KNOTS((2,2),(2,2),(0.,1.),(0.,2.),.UNSPECIFIED.) GEOMETRIC_REPRESENTATION_ITEM() "
         "RATIONAL_B_SPLINE_SURFACE(((1.,1.),(0.5,1.))) REPRESENTATION_ITEM('') SURFACE() )"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::SurfaceId id = model.add_surface(bilinear(c.weights));
        Writer w = writer(model);
        ASSERT_EQ(w.surface(id), 22u);
        std::vector<std::string> expected = {c.text};
        expected.insert(expected.end(), kBilinearPoints.begin(), kBilinearPoints.end());
        EXPECT_EQ(written(w), expected);
    }
}

// Degree 2 on eight evenly spaced knots has its domain from the third knot to the sixth, [2, 5].
// The last two points repeat the first two, which closes the curve with a period of 3.
geom::nurbs::NurbsCurve periodic_curve() {
    return *geom::nurbs::NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7},
                                          {{1, 0, 0}, {0, 1, 1}, {-1, -1, 0}, {1, 0, 0}, {0, 1, 1}}, {1, 1, 1, 1, 1});
}

TEST(StepGeometry, EdgeCurvesShareALineButNotAPeriodicSplinePiece) {
    topo::Model model;
    // The direction is given with length 2 but must be written as a unit direction with a
    // magnitude of 1.
    const topo::CurveId line = model.add_curve(*geom::Line::make({1, 0, 0}, {0, 0, 2}));
    const topo::CurveId spline = model.add_curve(periodic_curve());
    // If the curve were not recognised as periodic, the spline checks below would no longer test
    // what they are for.
    ASSERT_TRUE(std::get<geom::nurbs::NurbsCurve>(**model.curve(spline)).period().has_value());
    Writer w = writer(model);
    ASSERT_EQ(w.edge_curve(line, *math::Interval::make(0, 1)), 22u);
    // A different range gives the same entity, because the range is not part of what is written
    // for a line.
    EXPECT_EQ(w.edge_curve(line, *math::Interval::make(2, 3)), 22u);
    EXPECT_EQ(written(w), (std::vector<std::string>{
                              "#22 = LINE('',#23,#25)",
                              "#23 = CARTESIAN_POINT('',(1.,0.,0.))",
                              "#24 = DIRECTION('',(0.,0.,1.))",
                              "#25 = VECTOR('',#24,1.)",
                          }));
    // The same curve over the same range is written twice, as two entities: a periodic piece is
    // not shared between edges as the line is.
    const auto first = w.edge_curve(spline, *math::Interval::make(2, 3));
    const auto second = w.edge_curve(spline, *math::Interval::make(2, 3));
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(*first, 26u);
    EXPECT_GT(*second, *first);
    const std::string& piece = w.entities()[*first - 1];
    EXPECT_TRUE(piece.starts_with("B_SPLINE_CURVE_WITH_KNOTS('',2,(#27,")) << piece;
    // A segment over [2, 3] is clamped there.
    EXPECT_NE(piece.find("(2.,3.)"), std::string::npos) << piece;
    // The first closing parenthesis ends the list of points. Their ids differ between the two
    // pieces, and everything after them must match.
    EXPECT_EQ(piece.substr(piece.find(")")), w.entities()[*second - 1].substr(w.entities()[*second - 1].find(")")));
}

TEST(StepGeometry, PeriodicSplineWholeWhenThePieceCannotBeFormed) {
    topo::Model model;
    const topo::CurveId spline = model.add_curve(periodic_curve());
    Writer w = writer(model);
    // The range is 10 long and starts outside the domain [2, 5], while the period is 3.
    const math::Interval outside = *math::Interval::make(10, 20);
    ASSERT_EQ(w.edge_curve(spline, outside), 22u);
    // Written whole, the spline no longer depends on the range and is shared like a line.
    EXPECT_EQ(w.edge_curve(spline, outside), 22u);
    // All eight knots appear once each, so the curve is the original and has not been clamped.
    EXPECT_EQ(w.entities()[21],
              "B_SPLINE_CURVE_WITH_KNOTS('',2,(#23,#24,#25,#26,#27),.UNSPECIFIED.,.F.,.F.,(1,1,1,1,1,1,1,1),"
              "(0.,1.,2.,3.,4.,5.,6.,7.),.UNSPECIFIED.)");
}

TEST(StepGeometry, CircleAndEllipseEdgeCurves) {
    topo::Model model;
    const topo::CurveId circle = model.add_curve(geom::Circle{frame_at({1, 2, 3}), 2.0});
    const topo::CurveId ellipse = model.add_curve(geom::Ellipse{frame_at({1, 2, 3}), 3.0, 1.0});
    Writer w = writer(model);
    const math::Interval range = *math::Interval::make(0, 1);
    ASSERT_EQ(w.edge_curve(circle, range), 22u);
    // The circle and its placement fill #22 to #26. The ellipse has an equal frame but still
    // writes a placement of its own.
    ASSERT_EQ(w.edge_curve(ellipse, range), 27u);
    EXPECT_EQ(w.entities()[21], "CIRCLE('',#23,2.)");
    EXPECT_EQ(w.entities()[26], "ELLIPSE('',#28,3.,1.)");
    EXPECT_EQ(w.entities()[27], "AXIS2_PLACEMENT_3D('',#29,#30,#31)");
    const auto missing = w.edge_curve(topo::CurveId{9, 0}, range);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().get_if<topo::NotFound>(), nullptr);
}

TEST(StepGeometry, PcurvesOnTheSurfaceTheyUse) {
    topo::Model model;
    const topo::SurfaceId cylinder = model.add_surface(geom::Cylinder{frame_at({0, 0, 0}), 1.0});
    const topo::Curve2Id left = model.add_curve2(*geom::Line2::make({0, 0}, {0, 1}));
    // The same line moved along u, as a second pcurve at a seam would be.
    const topo::Curve2Id right = model.add_curve2(*geom::Line2::make({6.5, 0}, {0, 1}));
    const topo::Curve2Id arc = model.add_curve2(geom::Circle2{math::Frame2::identity().translated({1, 2}), 0.5});
    Writer w = writer(model);
    // The surface is written first and takes #22 to #26, so the PCURVE starts at #27.
    ASSERT_EQ(w.pcurve(left, cylinder), 27u);
    EXPECT_EQ(w.pcurve(left, cylinder), 27u);
    // The seam's second pcurve shares the surface entity.
    ASSERT_EQ(w.pcurve(right, cylinder), 33u);
    ASSERT_EQ(w.pcurve(arc, cylinder), 39u);
    // Each of the three pcurves fills six entities and points back to the one cylinder, #22. The
    // context #15 belongs to the fixed frame. Points and directions have two coordinates here, and
    // the circle's placement is the 2D one, with a single direction.
    EXPECT_EQ(written(w), (std::vector<std::string>{
                              "#22 = CYLINDRICAL_SURFACE('',#23,1.)",
                              "#23 = AXIS2_PLACEMENT_3D('',#24,#25,#26)",
                              "#24 = CARTESIAN_POINT('',(0.,0.,0.))",
                              "#25 = DIRECTION('',(0.,0.,1.))",
                              "#26 = DIRECTION('',(1.,0.,0.))",
                              "#27 = PCURVE('',#22,#28)",
                              "#28 = DEFINITIONAL_REPRESENTATION('',(#29),#15)",
                              "#29 = LINE('',#30,#32)",
                              "#30 = CARTESIAN_POINT('',(0.,0.))",
                              "#31 = DIRECTION('',(0.,1.))",
                              "#32 = VECTOR('',#31,1.)",
                              "#33 = PCURVE('',#22,#34)",
                              "#34 = DEFINITIONAL_REPRESENTATION('',(#35),#15)",
                              "#35 = LINE('',#36,#38)",
                              "#36 = CARTESIAN_POINT('',(6.5,0.))",
                              "#37 = DIRECTION('',(0.,1.))",
                              "#38 = VECTOR('',#37,1.)",
                              "#39 = PCURVE('',#22,#40)",
                              "#40 = DEFINITIONAL_REPRESENTATION('',(#41),#15)",
                              "#41 = CIRCLE('',#42,0.5)",
                              "#42 = AXIS2_PLACEMENT_2D('',#43,#44)",
                              "#43 = CARTESIAN_POINT('',(1.,2.))",
                              "#44 = DIRECTION('',(1.,0.))",
                          }));
    // The same curve on another surface is another PCURVE.
    const topo::SurfaceId plane = model.add_surface(geom::Plane{});
    // A new writer starts the numbering again, so the cylinder and its first pcurve end at #32.
    Writer again = writer(model);
    ASSERT_EQ(again.pcurve(left, cylinder), 27u);
    // A reused PCURVE would return 27. The value_or(0) turns a refusal into a failed comparison.
    EXPECT_GT(again.pcurve(left, plane).value_or(0), 32u);
}

TEST(StepGeometry, NurbsPcurveAndItsErrors) {
    topo::Model model;
    const topo::SurfaceId plane = model.add_surface(geom::Plane{});
    const topo::Curve2Id spline =
        model.add_curve2(*geom::nurbs::NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {1, 1}));
    // A circle with a NaN radius, on a plane that can be written, so the error has to name the
    // curve and not the surface.
    const topo::Curve2Id bad = model.add_curve2(geom::Circle2{math::Frame2::identity(), kNaN});
    Writer w = writer(model);
    ASSERT_EQ(w.pcurve(spline, plane), 27u);
    // Index 28 is #29: the plane fills #22 to #26, followed by the PCURVE and its representation.
    EXPECT_EQ(w.entities()[28],
              "B_SPLINE_CURVE_WITH_KNOTS('',1,(#30,#31),.UNSPECIFIED.,.F.,.F.,(2,2),(0.,1.),.UNSPECIFIED.)");
    EXPECT_EQ(w.entities()[29], "CARTESIAN_POINT('',(0.,0.))");
    const auto r = w.pcurve(bad, plane);
    ASSERT_FALSE(r.has_value());
    ASSERT_NE(r.error().get_if<StepError::NonFinite>(), nullptr);
    EXPECT_EQ(r.error().get_if<StepError::NonFinite>()->id, topo::AnyId(bad));
    EXPECT_NE(w.pcurve(topo::Curve2Id{9, 0}, plane).error().get_if<topo::NotFound>(), nullptr);
}

// A unit square of line pcurves in the parameter plane, run counter-clockwise by forward uses,
// with one degenerate edge at the last corner.
struct SquareLoop {
    topo::Model model;
    topo::record::Loop loop;

    // The unit square with its corner at `at` in the face's (u, v).
    explicit SquareLoop(Vec2 at = {0, 0}) {
        std::vector<Vec2> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (Vec2& c : corners) c = c + at;
        // All five edges start and end at this one vertex, so the shape of the square is in the
        // curves and not in the vertices.
        const topo::VertexId v = model.push_vertex({{0, 0, 0}, 1e-7});
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % 4];
            // The sides have length 1, so the range [0, 1] covers one side exactly, both in space
            // and in the parameter plane.
            const topo::CurveId c = model.add_curve(*geom::Line::make({a.x, a.y, 0}, {b.x - a.x, b.y - a.y, 0}));
            const topo::EdgeId e = model.push_edge({{topo::record::EdgeGeometry::Curve{c, *math::Interval::make(0, 1)}},
                                                    v, v, 1e-7});
            const topo::Curve2Id p = model.add_curve2(*geom::Line2::make(a, b - a));
            loop.coedges.push_back({e, topo::Orientation::Forward, p});
        }
        const topo::EdgeId pole =
            model.push_edge({{topo::record::EdgeGeometry::Degenerate{*math::Interval::make(0, 5)}}, v, v, 1e-7});
        // Runs off from the last corner and does not come back. Counted about the first corner, a
        // run of 5 in u would add (0 * 1 - 1 * 5) / 2 = -2.5, so an area of 1 shows that the
        // degenerate edge is left out.
        const topo::Curve2Id far = model.add_curve2(*geom::Line2::make(corners[3], {5, 0}));
        loop.coedges.push_back({pole, topo::Orientation::Forward, far});
    }
};

TEST(StepGeometry, LoopAreaIsSignedByTheWayTheLoopRuns) {
    SquareLoop s;
    const Writer w = writer(s.model);
    EXPECT_EQ(w.loop_area(s.loop), 1.0);
    topo::record::Loop reversed;
    // Turning a loop round takes both changes, the reverse order of coedges and the flipped
    // orientation; with just one of them the sides would not join end to end.
    for (auto it = s.loop.coedges.rbegin(); it != s.loop.coedges.rend(); ++it)
        reversed.coedges.push_back({it->edge, topo::Orientation::Reversed, it->pcurve});
    EXPECT_EQ(w.loop_area(reversed), -1.0);
    topo::record::Loop dead = s.loop;
    // The dangling pcurve and, below, the dangling edge are tried separately, since both have to
    // resolve before a side can be measured.
    dead.coedges[1].pcurve = topo::Curve2Id{40, 0};
    EXPECT_NE(w.loop_area(dead).error().get_if<topo::NotFound>(), nullptr);
    dead = s.loop;
    dead.coedges[2].edge = topo::EdgeId{40, 0};
    EXPECT_NE(w.loop_area(dead).error().get_if<topo::NotFound>(), nullptr);
}

TEST(StepGeometry, LoopAreaOfALoopFarOutInItsFaceIsItsOwn) {
    // About the origin the shoelace terms are the offset squared and cancel to their rounding.
    for (const Vec2 at : {Vec2{1e8, 1e8}, Vec2{1e12, -1e12}, Vec2{-1e15, 1e15}}) {
        SquareLoop s(at);
        const Writer w = writer(s.model);
        EXPECT_EQ(w.loop_area(s.loop), 1.0) << at.x;
    }
}

}  // namespace
}  // namespace norve::io::step
