// tests/io/step/read/geometry/curve_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "io/step/read/geometry/geometry.h"
#include "support/io/step_geometry.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using geom::nurbs::NurbsCurve;
using platform::Vec3;
using testing::GeometryFile;
using testing::read_ok;
using testing::refusal_text;

// Reads curve entities from small files and checks the shape, source entity, sense and inner point
// that come back, or the refusal. Each test hands instance text, and where needed a length and an
// angle factor, to GeometryFile, then calls curve_at with the referring number, the number to read
// and the nesting depth so far. The tests lean on #1 to #4 without defining them: the origin, two
// directions and a placement equal to the world frame. The last tests leave curve_at aside for
// unit vectors and for cutting unbounded curves to a ball.
bool near(Vec3 a, Vec3 b, double tolerance = 1e-12) { return (a - b).norm() <= tolerance; }

// The result is a reference into c, so the ReadCurve must outlive it. Callers either keep the
// ReadCurve in a variable or copy the shape within the same statement.
template <class T>
const T& shape_of(const ReadCurve& c) {
    // Two lookups are needed because the shape is itself a choice: a kernel curve, which is again
    // one of several kinds, or a Parabola or Hyperbola, which tests fetch with std::get.
    if (const auto* curve = std::get_if<geom::Curve>(&c.shape))
        if (const auto* t = geom::get_if<T>(curve)) return *t;
    throw std::runtime_error("the curve read is of another kind");
}

TEST(StepCurves, LinesAndTheirTrimmedMiddles) {
    const std::string data =
        "#10=VECTOR('',#3,5.);#11=CARTESIAN_POINT('',(1.,2.,3.));#12=LINE('',#11,#10);"
        "#13=TRIMMED_CURVE('',#12,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(2.)),.T.,.PARAMETER.);"
        "#14=TRIMMED_CURVE('',#12,(#11),(PARAMETER_VALUE(2.)),.F.,.CARTESIAN.);";
    const GeometryFile f(data, 2.0);
    const ReadCurve line = read_ok(f.geometry.curve_at(7, 12, 0));
    // The factor of 2 scales the position (1,2,3) to (2,4,6) but leaves the direction a unit
    // vector; the magnitude 5 is not part of the line.
    EXPECT_EQ(shape_of<geom::Line>(line), (geom::Line{{2, 4, 6}, {1, 0, 0}}));
    EXPECT_EQ(line.entity, 12u);
    EXPECT_FALSE(line.inside.has_value());
    EXPECT_FALSE(line.reversed);
    // The middle of 0..2 along a vector of magnitude 5, in a file of lengths times 2.
    const ReadCurve trimmed = read_ok(f.geometry.curve_at(7, 13, 0));
    // The entity is that of the basis line, #12, not of the trim that was asked for.
    EXPECT_EQ(trimmed.entity, 12u);
    // The middle parameter is 1, which is 1 * 5 * 2 = 10 along x from the scaled start at 2, hence
    // 12.
    EXPECT_EQ(trimmed.inside, (Vec3{12, 4, 6}));
    EXPECT_FALSE(trimmed.reversed);
    const ReadCurve by_points = read_ok(f.geometry.curve_at(7, 14, 0));
    // One end is a point and the trim prefers .CARTESIAN., so no middle is computed; the .F. still
    // reverses the sense.
    EXPECT_FALSE(by_points.inside.has_value());
    EXPECT_TRUE(by_points.reversed);
}

TEST(StepCurves, TrimmedCirclesInDegrees) {
    // Handed to the file as its angle factor, so that 350. and 10. are read as degrees.
    const double degree = std::numbers::pi / 180;
    const GeometryFile f("#10=CIRCLE('',#4,3.);"
                         "#11=TRIMMED_CURVE('',#10,(PARAMETER_VALUE(350.)),(PARAMETER_VALUE(10.)),.T.,.PARAMETER.);"
                         "#12=TRIMMED_CURVE('',#10,(PARAMETER_VALUE(350.)),(PARAMETER_VALUE(10.)),.F.,.PARAMETER.);"
                         "#13=TRIMMED_CURVE('',#12,(#1),(#1),.F.,.CARTESIAN.);"
                         "#14=ELLIPSE('',#4,4.,2.);"
                         "#15=TRIMMED_CURVE('',#14,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(180.)),.T.,.PARAMETER.);"
                         "#16=TRIMMED_CURVE('',#12,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);",
                         1.0, degree);
    const ReadCurve forward = read_ok(f.geometry.curve_at(7, 11, 0));
    EXPECT_EQ(shape_of<geom::Circle>(forward).radius, 3.0);
    ASSERT_TRUE(forward.inside.has_value());
    // Going forward from 350 to 10 passes through 0, so the end counts as 370 and the middle is
    // 360, at (3,0,0). A plain average would give 180, on the far side.
    EXPECT_TRUE(near(*forward.inside, {3, 0, 0}));
    EXPECT_FALSE(forward.reversed);
    const ReadCurve backward = read_ok(f.geometry.curve_at(7, 12, 0));
    // Against the sense the part runs from 350 down to 10, and its middle is 180, at (-3,0,0).
    EXPECT_TRUE(near(*backward.inside, {-3, 0, 0}));
    EXPECT_TRUE(backward.reversed);
    // A trim by points keeps its basis's middle; each trim against its basis toggles the sense.
    const ReadCurve twice = read_ok(f.geometry.curve_at(7, 13, 0));
    EXPECT_TRUE(near(*twice.inside, {-3, 0, 0}));
    EXPECT_FALSE(twice.reversed);
    EXPECT_EQ(twice.entity, 10u);
    // The middle of 0 to 180 is 90 degrees, where the ellipse meets its second semi-axis, 2 along
    // y.
    EXPECT_TRUE(near(*read_ok(f.geometry.curve_at(7, 15, 0)).inside, {0, 2, 0}));
    // Parameters of a trim over a trim name no point of a line or conic: the middle is dropped.
    const ReadCurve over_trim = read_ok(f.geometry.curve_at(7, 16, 0));
    EXPECT_FALSE(over_trim.inside.has_value());
    EXPECT_TRUE(over_trim.reversed);
}

TEST(StepCurves, ConicsKeepTheKernelsConventions) {
    const GeometryFile f("#10=ELLIPSE('',#4,2.,3.);#11=ELLIPSE('',#4,2.,2.);#12=PARABOLA('',#4,-2.);"
                         "#13=PARABOLA('',#4,0.5);#14=HYPERBOLA('',#4,3.,1.);");
    // semi_axis_2 > semi_axis_1: the major radius lies along the file's y axis.
    const geom::Ellipse tall = shape_of<geom::Ellipse>(read_ok(f.geometry.curve_at(7, 10, 0)));
    // The radii are swapped so that the major one comes first, and the frame takes a quarter turn
    // about z to match: x becomes y, and y becomes -x. Swapping the radii alone would describe a
    // different ellipse.
    EXPECT_EQ(tall.major_radius, 3.0);
    EXPECT_EQ(tall.minor_radius, 2.0);
    EXPECT_TRUE(near(tall.frame.x(), {0, 1, 0}));
    EXPECT_TRUE(near(tall.frame.y(), {-1, 0, 0}));
    EXPECT_EQ(tall.frame.z(), (Vec3{0, 0, 1}));
    const geom::Ellipse round = shape_of<geom::Ellipse>(read_ok(f.geometry.curve_at(7, 11, 0)));
    // Equal semi-axes need no swap, so the frame must come through exactly as it was.
    EXPECT_EQ(round.frame, math::Frame::world());
    EXPECT_EQ(round.major_radius, 2.0);

    const auto parabola = std::get<Parabola>(read_ok(f.geometry.curve_at(7, 12, 0)).shape);
    // A negative focal distance becomes positive by turning the frame half a turn about z, which
    // opens the parabola the other way.
    EXPECT_EQ(parabola.focal_distance, 2.0);
    // The y component is the sine of the double nearest to pi, which is not quite 0. The exact
    // comparison pins down that rounding.
    EXPECT_EQ(parabola.frame.x(), (Vec3{-1, 1.2246467991473532e-16, 0}));
    EXPECT_TRUE(near(parabola.frame.y(), {0, -1, 0}));
    // A positive focal distance leaves the frame untouched.
    EXPECT_EQ(std::get<Parabola>(read_ok(f.geometry.curve_at(7, 13, 0)).shape),
              (Parabola{math::Frame::world(), 0.5}));
    EXPECT_EQ(std::get<Hyperbola>(read_ok(f.geometry.curve_at(7, 14, 0)).shape),
              (Hyperbola{math::Frame::world(), 3.0, 1.0}));
}

TEST(StepCurves, PolylinesDropRepeatedPoints) {
    const GeometryFile f("#10=CARTESIAN_POINT('',(1.,0.,0.));#11=CARTESIAN_POINT('',(1.,1.,0.));"
                         "#12=POLYLINE('',(#1,#1,#10,#10,#11));#13=POLYLINE('',(#1,#1));"
                         "#14=POLYLINE('',(#1,#10,#1));#15=POLYLINE('',());");
    // Kept in a variable because the reference taken on the next line points into it.
    const ReadCurve read = read_ok(f.geometry.curve_at(7, 12, 0));
    const NurbsCurve& three = shape_of<NurbsCurve>(read);
    EXPECT_EQ(three.degree(), 1u);
    // Three points of degree 1 need 3 + 1 + 1 = 5 knots, with the end knots doubled so that the
    // curve starts and ends on its outer points.
    EXPECT_EQ(three.knots(), (std::vector<double>{0, 0, 1, 2, 2}));
    EXPECT_EQ(three.control_points(), (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(three.weights(), (std::vector<double>{1, 1, 1}));
    // Only neighbours are dropped: a polyline may come back to a point.
    EXPECT_EQ(shape_of<NurbsCurve>(read_ok(f.geometry.curve_at(7, 14, 0))).control_points().size(), 3u);
    // The count is taken after repeats are dropped: two equal points leave one, which is refused
    // just like the empty list.
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 13, 0)), "#13: a polyline of fewer than two points");
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 15, 0)), "#15: a polyline of fewer than two points");
}

TEST(StepCurves, SplineCurves) {
    const std::string points = "#20=CARTESIAN_POINT('',(1.,0.,0.));#21=CARTESIAN_POINT('',(1.,1.,0.));"
                               "#22=CARTESIAN_POINT('',(0.,1.,0.));";
    // The same spline comes as a simple instance, with a leading name, and as partials, where the
    // degree comes first in B_SPLINE_CURVE and knots and weights sit in records of their own. The
    // positions read therefore depend on the form.
    const GeometryFile f(points +
                         "#10=B_SPLINE_CURVE_WITH_KNOTS('',2,(#20,#21,#22),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),"
                         ".UNSPECIFIED.);"
                         "#11=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(#20,#21,#22),.CIRCULAR_ARC.,.F.,.F.)"
                         "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.)CURVE()GEOMETRIC_REPRESENTATION_ITEM()"
                         "RATIONAL_B_SPLINE_CURVE((1.,0.7071067811865476,1))REPRESENTATION_ITEM(''));"
                         "#12=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(#20,#21,#22),.CIRCULAR_ARC.,.F.,.F.)"
                         "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.)CURVE()"
                         "RATIONAL_B_SPLINE_CURVE((1.,0.7071067811865476,1.,1.)));"
                         "#13=BEZIER_CURVE('',2,(#20,#21,#22),.UNSPECIFIED.,.F.,.F.);"
                         "#14=RATIONAL_B_SPLINE_CURVE('',2,(#20,#21,#22),.UNSPECIFIED.,.F.,.F.,(1.,1.,1.));"
                         "#15=TRIMMED_CURVE('',#10,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.T.,.PARAMETER.);"
                         "#16=B_SPLINE_CURVE_WITH_KNOTS('',2,(#20,#2,#22),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),"
                         ".UNSPECIFIED.);");
    const NurbsCurve plain = shape_of<NurbsCurve>(read_ok(f.geometry.curve_at(7, 10, 0)));
    // Multiplicities (3,3) over knots (0,1) expand to 0,0,0,1,1,1, the 3 + 2 + 1 = 6 knots that
    // three points of degree 2 need.
    EXPECT_EQ(plain, NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, 1, 1}).value());
    const NurbsCurve rational = shape_of<NurbsCurve>(read_ok(f.geometry.curve_at(7, 11, 0)));
    EXPECT_EQ(rational.weights(), (std::vector<double>{1, 0.7071067811865476, 1}));
    // These weights make a quarter of the unit circle. At 0.5 the weighted x is 0.25 + 0.5 *
    // 0.7071 = 0.6036 over a total weight of 0.8536, which gives 0.7071, the point at 45 degrees.
    EXPECT_TRUE(near(rational.eval(0.5).point, {std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2, 0}, 1e-15));
    // A Bezier curve states no knots; the reader supplies 0,0,0,1,1,1 and unit weights, so it
    // equals the plain spline.
    EXPECT_EQ(shape_of<NurbsCurve>(read_ok(f.geometry.curve_at(7, 13, 0))), plain);
    // A trimmed spline has no middle to offer.
    EXPECT_FALSE(read_ok(f.geometry.curve_at(7, 15, 0)).inside.has_value());
    // One weight too many is the NURBS constructor's own refusal.
    const auto too_many = NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                           {1, 0.7071067811865476, 1, 1});
    ASSERT_FALSE(too_many.has_value());
    // The constructor's message is passed on behind the entity number, so the expected text is
    // taken from the constructor, not written out here.
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 12, 0)), "#12: " + too_many.error().message());
    EXPECT_EQ(f.geometry.curve_at(7, 12, 0).error().kind(), RefusalKind::Degenerate);
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 14, 0)),
              "#14: RATIONAL_B_SPLINE_CURVE is outside the subset the reader maps");
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 16, 0)), "#2: is DIRECTION, where CARTESIAN_POINT belongs");
}

TEST(StepCurves, SurfaceCurvesStandForTheir3DCurveWithinSixteenLevels) {
    // #29 .. #44 is a chain of 16 surface curves above the line #12.
    std::string chain = "#10=VECTOR('',#3,1.);#12=LINE('',#1,#10);#29=SURFACE_CURVE('',#12,(),.CURVE_3D.);";
    // Alternating the names takes the chain through SURFACE_CURVE, SEAM_CURVE and
    // INTERSECTION_CURVE, which are all followed alike.
    for (int i = 30; i <= 44; ++i)
        chain += "#" + std::to_string(i) + "=" + (i % 2 == 0 ? "SEAM_CURVE" : "INTERSECTION_CURVE") + "('',#" +
                 std::to_string(i - 1) + ",(),.CURVE_3D.);";
    const GeometryFile f(chain);
    const ReadCurve two = read_ok(f.geometry.curve_at(7, 30, 0));  // #30, #29, then the line at depth 2
    EXPECT_EQ(two.entity, 12u);
    EXPECT_EQ(shape_of<geom::Line>(two), (geom::Line{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(read_ok(f.geometry.curve_at(7, 43, 0)).entity, 12u);  // the line at depth 15
    // One link more puts the line at depth 16, and the refusal names the line, #12, where
    // following stopped, not the #44 asked for.
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 44, 0)), "#12: geometry nested too deep to follow");
    // Starting at a given depth isolates the limit from the chain: 16 is refused and 15 still
    // read, even for a line that nests nothing further.
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 12, 16)), "#12: geometry nested too deep to follow");
    EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 12, 15)), "ok");
}

TEST(StepCurves, Refusals) {
    struct Case {
        std::string data;  // #10 is read
        const char* refusal;
        // Factor on the file's lengths. It also shows that sizes are checked after scaling: -2 is
        // reported as -4 under a factor of 2, and 1.E300 overflows to inf under 1e10.
        double length = 1.0;
    };
    // A refusal names the instance at fault, which may lie below the #10 asked for: a short VECTOR
    // is reported as #11. In the overflowing trim, the middle parameter 5e299 times the magnitude
    // 1e300 is inf, and inf times the zero y and z of the direction is NaN.
    const Case cases[] = {
        {"", "#7: refers to #10, which the file does not define"},
        {"#10=LINE('',#1,#99);", "#10: refers to #99, which the file does not define"},
        {"#10=LINE('',#1,#11);#11=VECTOR('');", "#11: VECTOR has 1 parameters, fewer than 2"},
        {"#10=LINE('',#1,#11);#11=VECTOR('',5.,1.);", "#11: VECTOR parameter 2 is not a reference"},
        {"#10=LINE('',#1,#11);#11=VECTOR('',#12,1.);#12=DIRECTION('',(0.,0.,0.));", "#11: a vector has no direction"},
        {"#10=LINE('',#1,#2);", "#2: is DIRECTION, where VECTOR belongs"},
        {"#10=CIRCLE('',#4,-2.);", "#10: a radius of -2"},
        {"#10=CIRCLE('',#4,-2.);", "#10: a radius of -4", 2.0},
        {"#10=CIRCLE('',#4,0.);", "#10: a radius of 0"},
        {"#10=CIRCLE('',#4,1.E300);", "#10: a radius of inf", 1e10},
        {"#10=CIRCLE('',#1,1.);", "#1: is CARTESIAN_POINT, where AXIS2_PLACEMENT_3D belongs"},
        {"#10=ELLIPSE('',#4,1.,-1.);", "#10: a semi-axis of -1"},
        {"#10=HYPERBOLA('',#4,1.,0.);", "#10: a semi-imaginary axis of 0"},
        {"#10=PARABOLA('',#4,0.);", "#10: a focal distance of 0"},
        {"#10=PARABOLA('',#4,1.E300);", "#10: a focal distance of inf", 1e10},
        {"#10=PARABOLA('',#4,$);", "#10: PARABOLA parameter 3 is not a number"},
        {"#10=TRIMMED_CURVE('',#11,(),(),'T',.PARAMETER.);#11=LINE('',#1,#12);#12=VECTOR('',#3,1.);",
         "#10: TRIMMED_CURVE parameter 5 is not an enumeration"},
        {"#10=TRIMMED_CURVE('',#11,(),(),.T.,.PARAMETER.);", "#10: refers to #11, which the file does not define"},
        {"#10=TRIMMED_CURVE('',#11,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.E300)),.T.,.PARAMETER.);"
         "#11=LINE('',#1,#12);#12=VECTOR('',#3,1.E300);",
         "#10: a trimmed part whose middle lies at {inf, NaN, NaN}, past the range of doubles"},
        {"#10=OFFSET_CURVE_3D('',#1,1.,.F.,#2);", "#10: OFFSET_CURVE_3D is an offset, which Norve does not hold"},
        {"#10=COMPOSITE_CURVE('',(),.F.);", "#10: COMPOSITE_CURVE is a composite, which Norve does not hold"},
        {"#10=TRIMMED_CURVE('',#11,(),(),.T.,.PARAMETER.);#11=(BOUNDED_CURVE()COMPOSITE_CURVE((),.F.)CURVE());",
         "#11: (BOUNDED_CURVE COMPOSITE_CURVE CURVE) is a composite, which Norve does not hold"},
        {"#10=PCURVE('',#1,#2);", "#10: PCURVE is outside the subset the reader maps"},
        {"#10=(CIRCLE(#4,1.)CURVE());", "#10: (CIRCLE CURVE) is outside the subset the reader maps"},
        {"#10=SURFACE_CURVE('',$,(),.CURVE_3D.);", "#10: SURFACE_CURVE parameter 2 is not a reference"},
    };
    for (const Case& c : cases) {
        // Each row gets a file of its own, since the rows define #10 to #12 differently.
        const GeometryFile f(c.data, c.length);
        EXPECT_EQ(refusal_text(f.geometry.curve_at(7, 10, 0)), c.refusal) << c.data;
    }
}

TEST(StepCurves, VectorsAreUnitWhateverTheirRatios) {
    // The squares of 3.E200 overflow to inf and those of 3.E-200 vanish to 0, so a length taken
    // straight from the squares would spoil both directions. Both are 3:4:5 triangles and must
    // come out as 0.6 and 0.8.
    const GeometryFile f("#10=VECTOR('',#11,1.);#11=DIRECTION('',(3.E200,4.E200,0.));"
                         "#12=VECTOR('',#13,1.);#13=DIRECTION('',(0.,3.E-200,4.E-200));#14=VECTOR('',#3,0.);");
    EXPECT_TRUE(near(f.geometry.vector(7, 10).value(), {0.6, 0.8, 0}, 1e-15));
    EXPECT_TRUE(near(f.geometry.vector(7, 12).value(), {0, 0.6, 0.8}, 1e-15));
    EXPECT_EQ(f.geometry.vector(7, 14).value(), (Vec3{1, 0, 0}));  // the magnitude is not read
    // The text passed in becomes the subject of the message. Zero, NaN and infinite vectors share
    // one refusal, as none of them can be scaled to length 1.
    EXPECT_EQ(refusal_text(unit(9, {0, 0, 0}, "an axis")), "#9: an axis has no direction");
    EXPECT_EQ(refusal_text(unit(9, {NAN, 0, 0}, "an axis")), "#9: an axis has no direction");
    EXPECT_EQ(refusal_text(unit(9, {INFINITY, 0, 0}, "an axis")), "#9: an axis has no direction");
}

TEST(StepCurves, BoundedCurvesCoverTheBall) {
    const Ball ball{{1, 2, 3}, 10};
    const auto line = ReadCurve{std::nullopt, geom::Curve(geom::Line{{0, 0, 0}, {1, 0, 0}}), 9, false};
    const NurbsCurve segment = read_ok(line.bounded(std::nullopt, ball));
    // The centre lies sqrt(1 + 4 + 9) from the line's origin, so no point of the ball is further
    // from that origin than 10 + sqrt(14). The line has unit speed, so parameters from -m to m
    // reach past the ball both ways.
    const double m = 10 + std::sqrt(14.0);
    EXPECT_EQ(segment.knots(), (std::vector<double>{-m, -m, m, m}));
    EXPECT_EQ(segment.control_points(), (std::vector<Vec3>{{-m, 0, 0}, {m, 0, 0}}));
    // Along a direction the distances are measured across it.
    const NurbsCurve slanted = read_ok(line.bounded(Vec3{0, 1, 0}, ball));
    // Seen along y, the centre's offset (1,2,3) counts only as (1,3), which is sqrt(10) instead of
    // sqrt(14).
    EXPECT_EQ(slanted.knots().back(), 10 + std::sqrt(10.0));
    // Seen along its own direction the line is a single point, so no parameter takes it out of the
    // ball.
    EXPECT_EQ(refusal_text(line.bounded(Vec3{1, 0, 0}, ball)), "#9: a curve that stays within the part at every parameter");

    const auto circle = ReadCurve{std::nullopt, geom::Curve(geom::Circle{math::Frame::world(), 2}), 9, false};
    const NurbsCurve whole = NurbsCurve::circle(math::Frame::world(), 2, 0, 2 * std::numbers::pi).value();
    // A circle is closed and already bounded: it comes back whole, and the ball plays no part,
    // even one a million away.
    EXPECT_EQ(read_ok(circle.bounded(std::nullopt, ball)), whole);
    EXPECT_EQ(read_ok(circle.bounded(Vec3{0, 0, 1}, Ball{{1e6, 0, 0}, 0.5})), whole);

    // The ends of bounded parabolas and hyperbolas lie outside the ball.
    const std::vector<ReadCurve> conics = {
        {std::nullopt, Parabola{math::Frame::world(), 0.5}, 9, false},
        {std::nullopt, Parabola{math::Frame::world(), 40}, 9, false},
        {std::nullopt, Hyperbola{math::Frame::world(), 3, 1}, 9, false},
        {std::nullopt, Hyperbola{math::Frame::world(), 0.01, 20}, 9, false},
    };
    for (const ReadCurve& conic : conics) {
        const NurbsCurve c = read_ok(conic.bounded(std::nullopt, ball));
        EXPECT_GE((c.eval(c.domain_start()).point - ball.centre).norm(), ball.radius);
        EXPECT_GE((c.eval(c.domain_end()).point - ball.centre).norm(), ball.radius);
        // The domain must keep a positive length; a single point outside the ball would pass the
        // two distance checks.
        EXPECT_LT(c.domain_start(), c.domain_end());
    }
    const double r = std::numbers::sqrt2 / 2;
    // Equal semi-axes put an asymptote along (r,r,0). Seen that way, the point at parameter t lies
    // sqrt(2) * e^-t from the asymptote, which shrinks towards 0, so that end never leaves the
    // ball.
    const ReadCurve flat{std::nullopt, Hyperbola{math::Frame::world(), 2, 2}, 9, false};
    EXPECT_EQ(refusal_text(flat.bounded(Vec3{r, r, 0}, ball)), "#9: a curve that stays within the part at every parameter");
    // A NaN radius gives no usable range of parameters. The interval's own error comes back behind
    // the entity number, instead of a curve with NaN knots.
    EXPECT_EQ(refusal_text(conics[0].bounded(std::nullopt, Ball{{0, 0, 0}, NAN})),
              "#9: " + math::IntervalError::nan_end().message());
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
