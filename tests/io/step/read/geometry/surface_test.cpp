// tests/io/step/read/geometry/surface_test.cpp
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "io/step/read/geometry/geometry.h"
#include "support/io/step_geometry.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::GeometryFile;
using testing::read_ok;
using testing::refusal_text;

// The tolerance is an absolute distance, and a distance equal to it still counts as near.
bool near(Vec3 a, Vec3 b, double tolerance = 1e-12) { return (a - b).norm() <= tolerance; }

const geom::Surface& surface_of(const ReadSurface& s) {
    // The reference returned points into s, so s has to live until the result has been used. A
    // sweep still waiting to be resolved holds no surface here and throws.
    if (const auto* f = std::get_if<ReadSurface::Finished>(&s.kind)) return f->surface;
    throw std::runtime_error("the surface read is not finished");
}

// Returns T by value, so the result stays valid after the ReadSurface passed in is gone. A wrong
// kind throws, which fails the calling test with a message.
template <class T>
T kind_of(const ReadSurface& s) {
    if (const auto* t = geom::get_if<T>(&surface_of(s))) return *t;
    throw std::runtime_error("the surface read is of another kind");
}

// #6 a placement at (1, 2, 3) with z along x.
constexpr const char* kShifted = "#6=CARTESIAN_POINT('',(1.,2.,3.));#7=AXIS2_PLACEMENT_3D('',#6,#3,#5);";

TEST(StepSurfaces, AnalyticSurfacesScaled) {
    const double degree = std::numbers::pi / 180;
    // The last two arguments are the length scale 2 and the angle scale of one degree in radians.
    // Each length in the file must come out doubled, while angles are converted and not doubled.
    const GeometryFile f(std::string(kShifted) +
                             "#10=PLANE('',#7);#11=CYLINDRICAL_SURFACE('',#7,2.);#12=CONICAL_SURFACE('',#4,0.,30.);"
                             "#13=CONICAL_SURFACE('',#4,1.5,45.);#14=SPHERICAL_SURFACE('',#4,3);"
                             "#15=TOROIDAL_SURFACE('',#4,5.,1.);#16=CONICAL_SURFACE('',#4,-0.,30.);",
                         2.0, degree);
    // The placement's point (1, 2, 3) is a length too and lands at (2, 4, 6); its axes keep their
    // unit length.
    const math::Frame shifted = f.geometry.placement(1, 7).value();
    EXPECT_EQ(shifted.origin(), (Vec3{2, 4, 6}));
    const ReadSurface plane = read_ok(f.geometry.surface_at(9, 10, 0));
    EXPECT_EQ(kind_of<geom::Plane>(plane), (geom::Plane{shifted}));
    // entity names the instance the surface was read from, not the 9 passed as the instance that
    // refers to it.
    EXPECT_EQ(plane.entity, 10u);
    EXPECT_FALSE(plane.flipped);
    EXPECT_EQ(kind_of<geom::Cylinder>(read_ok(f.geometry.surface_at(9, 11, 0))), (geom::Cylinder{shifted, 4}));
    const math::Frame world = math::Frame::world();
    // A cone may have radius 0 at its placement, which puts the apex there; a cylinder or sphere
    // of radius 0 is refused in the next test.
    EXPECT_EQ(kind_of<geom::Cone>(read_ok(f.geometry.surface_at(9, 12, 0))), (geom::Cone{world, 0, 30 * degree}));
    // The radius 1.5 doubles to 3, while 45 goes through the angle scale alone.
    EXPECT_EQ(kind_of<geom::Cone>(read_ok(f.geometry.surface_at(9, 13, 0))), (geom::Cone{world, 3, 45 * degree}));
    // A radius of -0. must pass the check for negative radii. The comparison holds for either sign
    // of zero.
    EXPECT_EQ(kind_of<geom::Cone>(read_ok(f.geometry.surface_at(9, 16, 0))).radius, 0.0);
    EXPECT_EQ(kind_of<geom::Sphere>(read_ok(f.geometry.surface_at(9, 14, 0))), (geom::Sphere{world, 6}));
    // Both radii scale: 5 and 1 become 10 and 2.
    EXPECT_EQ(kind_of<geom::Torus>(read_ok(f.geometry.surface_at(9, 15, 0))), (geom::Torus{world, 10, 2}));
}

TEST(StepSurfaces, Refusals) {
    struct Case {
        std::string data;  // #10 is read
        const char* refusal;
    };
    // The number that opens a refusal is the instance at fault. A missing target is blamed on the
    // instance that refers to it, a target of the wrong type on the target itself, and a bad value
    // on the instance that holds it, even when it is reached through a trimmed surface. A cone's
    // semi-angle is refused at 0, below it, and at the double nearest to pi/2. A torus needs a
    // major radius above its minor one, also when it comes from revolving a circle: centre 1.5
    // from the axis and radius 2 is refused.
    const Case cases[] = {
        {"", "#9: refers to #10, which the file does not define"},
        {"#10=PLANE('',#99);", "#10: refers to #99, which the file does not define"},
        {"#10=PLANE('',#1);", "#1: is CARTESIAN_POINT, where AXIS2_PLACEMENT_3D belongs"},
        {"#10=CYLINDRICAL_SURFACE('',#4,-2.);", "#10: a radius of -2"},
        {"#10=SPHERICAL_SURFACE('',#4,0.);", "#10: a radius of 0"},
        {"#10=CYLINDRICAL_SURFACE('',#4);", "#10: CYLINDRICAL_SURFACE has 2 parameters, fewer than 3"},
        {"#10=CONICAL_SURFACE('',#4,-1.,0.5);", "#10: a radius of -1"},
        {"#10=CONICAL_SURFACE('',#4,1.,0.);", "#10: a semi-angle of 0 rad"},
        {"#10=CONICAL_SURFACE('',#4,1.,-0.5);", "#10: a semi-angle of -0.5 rad"},
        {"#10=CONICAL_SURFACE('',#4,1.,1.5707963267948966);", "#10: a semi-angle of 1.5707963267948966 rad"},
        {"#10=TOROIDAL_SURFACE('',#4,2.,2.);", "#10: a torus of major radius 2 and minor radius 2 crosses its axis"},
        {"#10=TOROIDAL_SURFACE('',#4,2.,3.);", "#10: a torus of major radius 2 and minor radius 3 crosses its axis"},
        {"#10=TOROIDAL_SURFACE('',#4,-2.,1.);", "#10: a major radius of -2"},
        {"#10=TOROIDAL_SURFACE('',#4,2.,0.);", "#10: a minor radius of 0"},
        {"#10=DEGENERATE_TOROIDAL_SURFACE('',#4,1.,2.,.T.);", "#10: a degenerate torus, which Norve does not hold"},
        {"#10=OFFSET_SURFACE('',#11,1.,.F.);#11=PLANE('',#4);", "#10: OFFSET_SURFACE is an offset, which Norve does not hold"},
        {"#10=CURVE_BOUNDED_SURFACE('',#11,(),.T.);#11=PLANE('',#4);",
         "#10: CURVE_BOUNDED_SURFACE is a curve-bounded surface, which Norve does not hold"},
        {"#10=RECTANGULAR_COMPOSITE_SURFACE('',());", "#10: RECTANGULAR_COMPOSITE_SURFACE is a composite, which Norve does not hold"},
        {"#10=(PLANE(#4)SURFACE());", "#10: (PLANE SURFACE) is outside the subset the reader maps"},
        {"#10=RATIONAL_B_SPLINE_SURFACE('',1,1,((#1,#1),(#1,#1)),.UNSPECIFIED.,.F.,.F.,.F.,((1.,1.),(1.,1.)));",
         "#10: RATIONAL_B_SPLINE_SURFACE is outside the subset the reader maps"},
        {"#10=RECTANGULAR_TRIMMED_SURFACE('',#11,0.,1.,0.,1.,.T.,'F');#11=PLANE('',#4);",
         "#10: RECTANGULAR_TRIMMED_SURFACE parameter 8 is not an enumeration"},
        {"#10=RECTANGULAR_TRIMMED_SURFACE('',#11,0.,1.,0.,1.,.T.,.T.);#11=CYLINDRICAL_SURFACE('',#4,-1.);",
         "#11: a radius of -1"},
        // Sweeps that sweep nothing.
        {"#10=SURFACE_OF_LINEAR_EXTRUSION('',#11,#12);#11=LINE('',#1,#12);#12=VECTOR('',#3,1.);",
         "#10: a line extruded along itself"},
        {"#10=SURFACE_OF_LINEAR_EXTRUSION('',#11,#12);#11=CIRCLE('',#4,1.);#12=VECTOR('',#3,1.);",
         "#10: a conic extruded along its own plane"},
        {"#10=SURFACE_OF_LINEAR_EXTRUSION('',#11,#12);#11=CIRCLE('',#4,1.);#12=VECTOR('',#13,1.);"
         "#13=DIRECTION('',(0.,0.,0.));",
         "#12: a vector has no direction"},
        {"#10=SURFACE_OF_REVOLUTION('',#11,#13);#11=LINE('',#1,#12);#12=VECTOR('',#2,1.);"
         "#13=AXIS1_PLACEMENT('',#1,#2);",
         "#10: a line revolved about itself"},
        {"#10=SURFACE_OF_REVOLUTION('',#11,#13);#11=LINE('',#1,#12);#12=VECTOR('',#2,1.);"
         "#13=AXIS1_PLACEMENT('',#1,#14);#14=DIRECTION('',(0.,0.,0.));",
         "#13: an axis has no direction"},
        {"#10=SURFACE_OF_REVOLUTION('',#11,#4);#11=LINE('',#1,#12);#12=VECTOR('',#3,1.);",
         "#4: is AXIS2_PLACEMENT_3D, where AXIS1_PLACEMENT belongs"},
        {"#10=SURFACE_OF_REVOLUTION('',#11,#13);#11=CIRCLE('',#14,2.);#13=AXIS1_PLACEMENT('',#1,$);"
         "#14=AXIS2_PLACEMENT_3D('',#15,#5,#3);#15=CARTESIAN_POINT('',(1.5,0.,0.));",
         "#10: a torus of major radius 1.5 and minor radius 2 crosses its axis"},
        {"#10=SURFACE_OF_REVOLUTION('',#11,#13);#11=OFFSET_CURVE_3D('',#1,1.,.F.,#2);#13=AXIS1_PLACEMENT('',#1,$);",
         "#11: OFFSET_CURVE_3D is an offset, which Norve does not hold"},
    };
    // Each case builds its own file, so the ids from #10 on can be used again from case to case.
    for (const Case& c : cases) {
        const GeometryFile f(c.data);
        // 9 stands for the instance that refers to #10, and it shows up in a refusal when #10
        // itself is missing.
        EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 10, 0)), c.refusal) << c.data;
    }
    const GeometryFile torus("#10=TOROIDAL_SURFACE('',#4,2.,2.);");
    // The refusal is compared as a value as well as by its text: it carries the instance and the
    // two radii as numbers.
    EXPECT_EQ(torus.geometry.surface_at(9, 10, 0).error(), (Refusal::SelfIntersectingTorus{10, 2.0, 2.0}));
}

TEST(StepSurfaces, TrimmedSurfacesToggleTheirSenseAndNestFifteenDeep) {
    // The last two flags are the senses in u and v. Reversing one direction turns the normal
    // around and reversing both turns it back, so a level toggles flipped exactly when its two
    // flags differ.
    const GeometryFile f("#11=PLANE('',#4);"
                         "#12=RECTANGULAR_TRIMMED_SURFACE('',#11,0.,1.,0.,1.,.F.,.F.);"
                         "#13=RECTANGULAR_TRIMMED_SURFACE('',#11,0.,1.,0.,1.,.T.,.F.);"
                         "#14=RECTANGULAR_TRIMMED_SURFACE('',#11,0.,1.,0.,1.,.F.,.T.);"
                         "#15=RECTANGULAR_TRIMMED_SURFACE('',#13,0.,1.,0.,1.,.T.,.F.);"
                         "#16=RECTANGULAR_TRIMMED_SURFACE('',#15,0.,1.,0.,1.,.T.,.T.);");
    struct Case {
        std::uint64_t id;
        bool flipped;
    };
    // #13 toggles once. #15 lies on #13 and toggles again, which gives false. #16 lies on #15 with
    // both flags .T., so it changes nothing.
    for (const Case c : {Case{12, false}, Case{13, true}, Case{14, true}, Case{15, false}, Case{16, false}}) {
        const ReadSurface s = read_ok(f.geometry.surface_at(9, c.id, 0));
        EXPECT_EQ(s.flipped, c.flipped) << c.id;
        // The entity is the plane at the bottom of the chain, not the trimmed surface that was
        // asked for.
        EXPECT_EQ(s.entity, 11u);
        EXPECT_EQ(kind_of<geom::Plane>(s), (geom::Plane{math::Frame::world()}));
    }
    // #20 .. #35: sixteen trimmed surfaces above the plane, each toggling.
    std::string chain = "#19=PLANE('',#4);";
    // Each level has the flags .T. and .F., so flipped alternates with the depth.
    for (int i = 20; i <= 35; ++i)
        chain += "#" + std::to_string(i) + "=RECTANGULAR_TRIMMED_SURFACE('',#" + std::to_string(i - 1) +
                 ",0.,1.,0.,1.,.T.,.F.);";
    const GeometryFile deep(chain);
    // #34 has fifteen trimmed surfaces above the plane #19, counting itself. Fifteen toggles are
    // an odd number, so the result is flipped.
    const ReadSurface fifteen = read_ok(deep.geometry.surface_at(9, 34, 0));
    EXPECT_TRUE(fifteen.flipped);
    EXPECT_EQ(fifteen.entity, 19u);
    // One level more is too deep. The refusal names #19, the instance that the sixteenth step
    // would have entered, and not #35 where the reading began.
    EXPECT_EQ(refusal_text(deep.geometry.surface_at(9, 35, 0)), "#19: geometry nested too deep to follow");
}

TEST(StepSurfaces, ExtrusionsOfLinesAndConics) {
    // #11 is a line along x and #15 the same line reversed by its trim. #13 sweeps along y, #14
    // along z and #21 against z. #17 leans from z towards y and has length 2, which must not
    // affect the surface's frame or radii.
    const GeometryFile f(
        "#11=LINE('',#1,#12);#12=VECTOR('',#3,1.);#13=VECTOR('',#5,1.);#14=VECTOR('',#2,1.);"
        "#15=TRIMMED_CURVE('',#11,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.F.,.PARAMETER.);"
        "#16=DIRECTION('',(0.,0.6,0.8));#17=VECTOR('',#16,2.);#18=CIRCLE('',#4,2.);#19=DIRECTION('',(0.,0.,-1.));"
        "#21=VECTOR('',#19,1.);#22=ELLIPSE('',#4,3.,1.);"
        "#30=SURFACE_OF_LINEAR_EXTRUSION('',#11,#13);#31=SURFACE_OF_LINEAR_EXTRUSION('',#15,#13);"
        "#32=SURFACE_OF_LINEAR_EXTRUSION('',#18,#14);#33=SURFACE_OF_LINEAR_EXTRUSION('',#18,#21);"
        "#34=SURFACE_OF_LINEAR_EXTRUSION('',#18,#17);#35=SURFACE_OF_LINEAR_EXTRUSION('',#22,#14);");
    // A line along x moved along y: the plane whose normal is x × y, reversed with the line.
    const geom::Plane plane = kind_of<geom::Plane>(read_ok(f.geometry.surface_at(9, 30, 0)));
    EXPECT_EQ(plane.frame.z(), (Vec3{0, 0, 1}));
    EXPECT_EQ(plane.frame.x(), (Vec3{1, 0, 0}));
    const ReadSurface against = read_ok(f.geometry.surface_at(9, 31, 0));
    // With the line reversed the normal is -x × y = -z. The plane's own frame is turned round, so
    // flipped stays false and the reversal is not counted twice.
    EXPECT_EQ(kind_of<geom::Plane>(against).frame.z(), (Vec3{0, 0, -1}));
    EXPECT_FALSE(against.flipped);
    // A surface made from a sweep reports the sweep's instance, not that of the line it was made
    // from.
    EXPECT_EQ(against.entity, 31u);
    // A circle along its normal: a cylinder, outward when the sweep runs along +z.
    const ReadSurface up = read_ok(f.geometry.surface_at(9, 32, 0));
    EXPECT_EQ(kind_of<geom::Cylinder>(up).radius, 2.0);
    // The cylinder's axis follows the direction of the sweep, not the normal of the circle's
    // placement.
    EXPECT_EQ(kind_of<geom::Cylinder>(up).frame.z(), (Vec3{0, 0, 1}));
    EXPECT_FALSE(up.flipped);
    const ReadSurface down = read_ok(f.geometry.surface_at(9, 33, 0));
    EXPECT_EQ(kind_of<geom::Cylinder>(down).frame.z(), (Vec3{0, 0, -1}));
    // The file's normal is the curve's tangent crossed with the sweep. At (2, 0, 0) the tangent is
    // +y, so sweeping along +z gives y × z = +x, outward, and sweeping along -z gives -x, inward.
    // A cylinder's own normal points outward, so the second case has to be flagged.
    EXPECT_TRUE(down.flipped);
    // At an angle phi to the normal (cos phi = 0.8), the section across the sweep is an ellipse
    // of radii r and r cos phi.
    const geom::EllipticCylinder slanted = kind_of<geom::EllipticCylinder>(read_ok(f.geometry.surface_at(9, 34, 0)));
    // The diameter along x is at right angles to the sweep and keeps its radius of 2. The diameter
    // across it is foreshortened to 2 · 0.8 = 1.6.
    EXPECT_NEAR(slanted.major_radius, 2.0, 1e-15);
    EXPECT_NEAR(slanted.minor_radius, 1.6, 1e-15);
    EXPECT_TRUE(near(slanted.frame.z(), {0, 0.6, 0.8}));
    // An ellipse looks the same with its major axis reversed, so either sign of x is accepted.
    EXPECT_TRUE(near(slanted.frame.x(), {1, 0, 0}) || near(slanted.frame.x(), {-1, 0, 0}));
    const geom::EllipticCylinder oval = kind_of<geom::EllipticCylinder>(read_ok(f.geometry.surface_at(9, 35, 0)));
    // Sweeping an ellipse along its own normal leaves the section as it is, so the radii 3 and 1
    // carry over exactly.
    EXPECT_EQ(oval.major_radius, 3.0);
    EXPECT_EQ(oval.minor_radius, 1.0);
}

TEST(StepSurfaces, RevolutionsOfLinesAndCircles) {
    // #11 is an axis through the origin whose direction is left out and so defaults to z. #12 runs
    // along z, #13 along x. #19 and #20 trim one and the same line on opposite sides of the axis,
    // and #24, the direction -y, sets up the circles so that their planes contain the axis.
    const GeometryFile f(
        "#11=AXIS1_PLACEMENT('',#1,$);#12=VECTOR('',#2,1.);#13=VECTOR('',#3,1.);"
        "#14=CARTESIAN_POINT('',(2.,0.,0.));#15=LINE('',#14,#12);"
        "#16=TRIMMED_CURVE('',#15,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.F.,.PARAMETER.);"
        "#17=CARTESIAN_POINT('',(1.,0.,0.));#18=LINE('',#17,#13);"
        "#19=TRIMMED_CURVE('',#18,(PARAMETER_VALUE(1.)),(PARAMETER_VALUE(3.)),.T.,.PARAMETER.);"
        "#20=TRIMMED_CURVE('',#18,(PARAMETER_VALUE(-5.)),(PARAMETER_VALUE(-3.)),.T.,.PARAMETER.);"
        "#21=DIRECTION('',(1.,0.,1.));#22=VECTOR('',#21,1.);#23=LINE('',#17,#22);"
        "#24=DIRECTION('',(0.,-1.,0.));#25=AXIS2_PLACEMENT_3D('',#1,#24,#3);#26=CIRCLE('',#25,3.);"
        "#27=CARTESIAN_POINT('',(5.,0.,0.));#28=AXIS2_PLACEMENT_3D('',#27,#24,#3);#29=CIRCLE('',#28,1.);"
        "#30=SURFACE_OF_REVOLUTION('',#15,#11);#31=SURFACE_OF_REVOLUTION('',#16,#11);"
        "#32=SURFACE_OF_REVOLUTION('',#19,#11);#33=SURFACE_OF_REVOLUTION('',#20,#11);"
        "#34=SURFACE_OF_REVOLUTION('',#23,#11);#35=SURFACE_OF_REVOLUTION('',#26,#11);"
        "#36=SURFACE_OF_REVOLUTION('',#29,#11);"
        "#37=CARTESIAN_POINT('',(0.,3.,0.));#38=LINE('',#37,#13);#39=SURFACE_OF_REVOLUTION('',#38,#11);");
    // A line parallel to the axis: a cylinder, outward, turned inward with the line.
    const ReadSurface cylinder = read_ok(f.geometry.surface_at(9, 30, 0));
    EXPECT_EQ(kind_of<geom::Cylinder>(cylinder).radius, 2.0);
    // The frame's x points from the axis to the line, so u = 0 lies on the line that was revolved.
    EXPECT_EQ(kind_of<geom::Cylinder>(cylinder).frame.x(), (Vec3{1, 0, 0}));
    EXPECT_FALSE(cylinder.flipped);
    // #16 is the same line with its sense reversed. The cylinder is the same shape, but the file's
    // normal now points inward.
    EXPECT_TRUE(read_ok(f.geometry.surface_at(9, 31, 0)).flipped);
    // A line across the axis: a plane whose file normal depends on the side the trim keeps.
    const ReadSurface outer = read_ok(f.geometry.surface_at(9, 32, 0));
    // The line is x = 1 + t, so the trim 1 to 3 keeps x from 2 to 4. There the turn moves points
    // along +y, and y × x = -z is opposite to the frame's z, hence flipped.
    EXPECT_EQ(kind_of<geom::Plane>(outer).frame.z(), (Vec3{0, 0, 1}));
    // The plane's origin is where the axis meets it, not the line's own point (1, 0, 0).
    EXPECT_EQ(kind_of<geom::Plane>(outer).frame.origin(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(outer.flipped);
    // The trim -5 to -3 keeps x from -4 to -2. On that side the turn moves points along -y, and -y
    // × x = +z agrees with the frame.
    EXPECT_FALSE(read_ok(f.geometry.surface_at(9, 33, 0)).flipped);
    // An oblique line: a cone with its apex where the line meets the axis.
    const geom::Cone cone = kind_of<geom::Cone>(read_ok(f.geometry.surface_at(9, 34, 0)));
    // The line runs along (1, 0, 1), which makes 45 degrees with the z axis.
    EXPECT_NEAR(cone.half_angle, std::numbers::pi / 4, 1e-15);
    // The cone's radius changes with v by sin(half_angle), so it shrinks to 0 at this v. The line
    // through (1, 0, 0) along (1, 0, 1) meets the axis at (0, 0, -1), where the apex has to be.
    const double apex_v = -cone.radius / std::sin(cone.half_angle);
    EXPECT_TRUE(near(geom::Surface(cone).point(0.0, apex_v), {0, 0, -1}));
    // A circle about a diameter: a sphere; off the axis: a torus, both outward.
    const ReadSurface sphere = read_ok(f.geometry.surface_at(9, 35, 0));
    EXPECT_EQ(kind_of<geom::Sphere>(sphere).radius, 3.0);
    EXPECT_EQ(kind_of<geom::Sphere>(sphere).frame.origin(), (Vec3{0, 0, 0}));
    // With its normal along -y the circle runs from +x towards +z. At (3, 0, 0) the turn goes
    // along +y, and y × z = +x points outward, so neither the sphere nor the torus is flipped.
    EXPECT_FALSE(sphere.flipped);
    const ReadSurface torus = read_ok(f.geometry.surface_at(9, 36, 0));
    // The circle's centre is 5 from the axis and its radius is 1; these become the major and minor
    // radius.
    EXPECT_EQ(kind_of<geom::Torus>(torus), (geom::Torus{math::Frame::world(), 5, 1}));
    EXPECT_FALSE(torus.flipped);
    // A line skew to the axis stays a revolution.
    const ReadSurface skew = read_ok(f.geometry.surface_at(9, 39, 0));
    // The line through (0, 3, 0) along x passes the z axis at a distance of 3 without meeting it,
    // so it sweeps neither a cylinder, a cone nor a plane.
    const auto* deferred = std::get_if<ReadSurface::Revolution>(&skew.kind);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->axis, (Vec3{0, 0, 1}));
    // The curve keeps the id of the line, so it can still be told apart from #39, the surface
    // itself.
    EXPECT_EQ(deferred->curve.entity, 38u);
    EXPECT_FALSE(skew.flipped);
}

TEST(StepSurfaces, SweepsOfOtherCurvesWaitForTheBall) {
    // #23 is a spline from (1, 0, 0) to (1, 0, 2) bulging to x = 2, and #24 is the same curve with
    // its sense reversed. #33 is a parabola, which has no ends of its own.
    const GeometryFile f(
        "#11=AXIS1_PLACEMENT('',#1,#2);#12=VECTOR('',#2,1.);"
        "#20=CARTESIAN_POINT('',(1.,0.,0.));#21=CARTESIAN_POINT('',(2.,0.,1.));#22=CARTESIAN_POINT('',(1.,0.,2.));"
        "#23=B_SPLINE_CURVE_WITH_KNOTS('',2,(#20,#21,#22),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.UNSPECIFIED.);"
        "#24=TRIMMED_CURVE('',#23,(#20),(#22),.F.,.CARTESIAN.);"
        "#30=SURFACE_OF_REVOLUTION('',#24,#11);#31=SURFACE_OF_LINEAR_EXTRUSION('',#23,#32);#32=VECTOR('',#5,1.);"
        "#33=PARABOLA('',#4,1.);#34=SURFACE_OF_LINEAR_EXTRUSION('',#33,#12);");
    // The ball gives the region the surface must cover. An extrusion has no natural length and a
    // parabola no natural end, so neither can become a NURBS surface until such a bound is known.
    const Ball ball{{0, 0, 1}, 3};
    const ReadSurface revolved = read_ok(f.geometry.surface_at(9, 30, 0));
    ASSERT_NE(std::get_if<ReadSurface::Revolution>(&revolved.kind), nullptr);
    EXPECT_TRUE(revolved.flipped);  // the curve's reversal
    const geom::Surface turned = read_ok(revolved.resolve(ball));
    ASSERT_NE(std::get_if<geom::nurbs::NurbsSurface>(&turned), nullptr);
    // u is the angle of the turn. At v = 0 the curve is still at its own start (1, 0, 0), and a
    // quarter turn takes that to (0, 1, 0). The reversal is carried by flipped and not by running
    // the curve backwards.
    EXPECT_TRUE(near(turned.point(std::numbers::pi / 2, 0), {0, 1, 0}));
    const ReadSurface extruded = read_ok(f.geometry.surface_at(9, 31, 0));
    ASSERT_NE(std::get_if<ReadSurface::Extrusion>(&extruded.kind), nullptr);
    EXPECT_FALSE(extruded.flipped);
    const geom::Surface slab = read_ok(extruded.resolve(ball));
    const auto* nurbs = std::get_if<geom::nurbs::NurbsSurface>(&slab);
    ASSERT_NE(nurbs, nullptr);
    // The extrusion reaches past the ball on both sides: the farthest control point (2 from the
    // centre) plus the radius.
    const double reach = 2.0 + 3;
    // v runs along the sweep. The farthest control point is (2, 0, 1), at distance 2 from the
    // centre (0, 0, 1), so the surface reaches 2 + 3 = 5 each way and its two ends are 10 apart.
    EXPECT_NEAR((slab.point(0, nurbs->domain().v.hi) - slab.point(0, nurbs->domain().v.lo)).norm(), 2 * reach, 1e-12);
    // A parabola is bounded to the ball before it is swept.
    const ReadSurface parabola = read_ok(f.geometry.surface_at(9, 34, 0));
    const geom::Surface trough = read_ok(parabola.resolve(ball));
    const auto* bounded = std::get_if<geom::nurbs::NurbsSurface>(&trough);
    ASSERT_NE(bounded, nullptr);
    // The bounded curve has to start on or outside the ball; a start inside would leave part of
    // the ball without surface.
    EXPECT_GE((trough.point(bounded->domain().u.lo, 0) - ball.centre).norm(), ball.radius);
    // The file is a temporary and is gone after this statement, so the plane read from it has to
    // stand on its own.
    const ReadSurface plane = read_ok(GeometryFile("#10=PLANE('',#4);").geometry.surface_at(9, 10, 0));
    // A finished surface does not depend on the ball, and resolve returns it unchanged.
    EXPECT_EQ(read_ok(plane.resolve(ball)), geom::Surface(geom::Plane{math::Frame::world()}));
}

TEST(StepSurfaces, SplineSurfaces) {
    // A net of three rows in u by two columns in v. The point (1, 1, 1) is raised so that the
    // surface is not flat.
    const std::string net = "#20=CARTESIAN_POINT('',(0.,0.,0.));#21=CARTESIAN_POINT('',(0.,1.,0.));"
                            "#22=CARTESIAN_POINT('',(1.,0.,0.));#23=CARTESIAN_POINT('',(1.,1.,1.));"
                            "#24=CARTESIAN_POINT('',(2.,0.,0.));#25=CARTESIAN_POINT('',(2.,1.,0.));";
    // #10 is a plain surface and #11 the same net with weights. Each instance from #12 to #18
    // spoils one thing: the weights, the shape of the net, what it holds, or its size against the
    // degree.
    const GeometryFile f(
        net +
        "#10=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,((#20,#21),(#22,#23),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);"
        "#11=(BOUNDED_SURFACE()B_SPLINE_SURFACE(2,1,((#20,#21),(#22,#23),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.)"
        "B_SPLINE_SURFACE_WITH_KNOTS((3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.)GEOMETRIC_REPRESENTATION_ITEM()"
        "RATIONAL_B_SPLINE_SURFACE(((1,1.),(0.5,0.5),(1.,1)))REPRESENTATION_ITEM('')SURFACE());"
        "#12=(B_SPLINE_SURFACE(2,1,((#20,#21),(#22,#23),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.)BEZIER_SURFACE()"
        "RATIONAL_B_SPLINE_SURFACE(((1.,1.),(1.,1.))));"
        "#13=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,((#20,#21),(#22,#23),#24),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);"
        "#14=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,((#20,#21),(#22),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);"
        "#15=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,((#20,#21),(#22,$),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);"
        "#16=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,(),.UNSPECIFIED.,.F.,.F.,.F.,(3,3),(2,2),(0.,1.),(0.,1.),"
        ".UNSPECIFIED.);"
        "#17=B_SPLINE_SURFACE_WITH_KNOTS('',2,2,((#20,#21),(#22,#23),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);"
        "#18=B_SPLINE_SURFACE_WITH_KNOTS('',2,1,((#20,#21),(#22,#2),(#24,#25)),.UNSPECIFIED.,.F.,.F.,.F.,"
        "(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);");
    // The net is stored row after row, so the v index runs fastest; another order would give a
    // different surface from the same points.
    const std::vector<Vec3> points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
    const auto plain = geom::nurbs::NurbsSurface::make({2, 1}, {{{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}}}, points,
                                                       std::vector<double>(6, 1.0));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(surface_of(read_ok(f.geometry.surface_at(9, 10, 0))), geom::Surface(*plain));
    const auto rational = std::get<geom::nurbs::NurbsSurface>(surface_of(read_ok(f.geometry.surface_at(9, 11, 0))));
    // The weights follow the same row order as the points, which pairs the two 0.5 values with the
    // middle row.
    EXPECT_EQ(rational.weights(), (std::vector<double>{1, 1, 0.5, 0.5, 1, 1}));
    // Two rows of two weights make 4, where the net has 6 points.
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 12, 0)), "#12: weights that do not match the net");
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 13, 0)), "#13: a control net that is not a list of rows");
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 14, 0)), "#14: a control net whose rows differ in length");
    // An omitted point has no instance to blame, so the refusal names the surface. In #18 the
    // entry does refer to an instance, #2, and the refusal names that one.
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 15, 0)), "#15: a control net of something but points");
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 16, 0)), "#16: 0 control points for degree 2");
    // Three rows are enough for degree 2 in u, but two columns are not enough for degree 2 in v,
    // which needs at least 3.
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 17, 0)), "#17: 2 control points for degree 2");
    EXPECT_EQ(refusal_text(f.geometry.surface_at(9, 18, 0)), "#2: is DIRECTION, where CARTESIAN_POINT belongs");
}

TEST(StepSurfaces, ReadAtAPlacementTheDefaultAxisTurnsToo) {
    // #11 leaves its direction out and #13 gives z explicitly. The two revolutions are otherwise
    // the same, so they must agree after the move as well; a default z applied after the turn
    // would leave #17 pointing along z.
    const testing::StepFile f(std::string(testing::kWorld) +
                              "#11=AXIS1_PLACEMENT('',#12,$);#12=CARTESIAN_POINT('',(0.,0.,1.));"
                              "#13=AXIS1_PLACEMENT('',#12,#2);#14=VECTOR('',#2,1.);#15=CARTESIAN_POINT('',(2.,0.,0.));"
                              "#16=LINE('',#15,#14);#17=SURFACE_OF_REVOLUTION('',#16,#11);"
                              "#18=SURFACE_OF_REVOLUTION('',#16,#13);");
    // A quarter turn about x takes z to -y; then a move of 10 along x.
    const double h = std::numbers::sqrt2 / 2;
    // h is both the sine and the cosine of 45 degrees, half the quarter turn. The first four
    // numbers are the rotation, with its x component first and the scalar part last.
    const Geometry placed(f.entities, Units{}, math::Isometry({h, 0, 0, h}, {10, 0, 0}));
    for (const std::uint64_t id : {17u, 18u}) {
        const geom::Cylinder c = kind_of<geom::Cylinder>(read_ok(placed.surface_at(9, id, 0)));
        EXPECT_TRUE(near(c.frame.z(), {0, -1, 0})) << id;
        // The axis point (0, 0, 1) moves to (10, -1, 0) and the axis then runs along -y. The
        // line's origin (2, 0, 0) moves to (12, 0, 0), whose foot on that axis is (10, 0, 0), at a
        // distance of 2, the radius.
        EXPECT_TRUE(near(c.frame.origin(), {10, 0, 0})) << id;  // the foot of the moved line's origin
        EXPECT_NEAR(c.radius, 2.0, 1e-14) << id;
    }
}

}  // namespace
}  // namespace norve::io::step::reader::geometry

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

// A bilinear-by-quadratic net closed in v over clamped knots: a half cylinder and its mirror,
// with the last column `gap` away from the first.
geom::Surface nearly_closed(double gap) {
    // The points go in row by row: seven along v at z = 0, then the same seven at z = 2, which
    // makes 14 and matches the number of weights.
    std::vector<Vec3> points;
    for (const double z : {0.0, 2.0})
        for (const Vec3 p : {Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{-1, 1, 0}, Vec3{-1, 0, 0}, Vec3{-1, -1, 0},
                             Vec3{1, -1, 0}, Vec3{1, gap, 0}})
            points.push_back(p + Vec3{0, 0, z});
    // The lengths follow from count + degree + 1: 2 + 1 + 1 = 4 in u and 7 + 2 + 1 = 10 in v. The
    // end knots are repeated degree + 1 times, so the surface starts and ends exactly on its first
    // and last columns and the gap between them is the gap at the seam.
    std::array<std::vector<double>, 2> knots{std::vector<double>{0, 0, 1, 1}, {0, 0, 0, 1, 1, 2, 2, 3, 3, 3}};
    return geom::Surface(
        geom::nurbs::NurbsSurface::make({1, 2}, std::move(knots), std::move(points), std::vector<double>(14, 1.0)).value());
}

TEST(StepSurfaces, ANetClosedWithinTheToleranceIsMadeClosedAndNoOtherChanges) {
    struct Case {
        const char* name;
        double gap;
        bool closed;
    };
    // The gaps 0.9e-8 and 1.1e-8 sit just either side of the tolerance 1e-8 used below.
    const Case cases[] = {
        {"closed to rounding already", 0.0, true},
        {"seam rows 1e-13 apart", 1e-13, true},
        {"seam rows just inside the tolerance", 0.9e-8, true},
        {"seam rows past the tolerance", 1.1e-8, false},
        {"an open net", 0.5, false},
    };
    for (const Case& c : cases) {
        const geom::Surface before = nearly_closed(c.gap);
        // For a gap of 0 the distance check at the end of the loop allows no movement, so such a
        // surface must still give exactly the same points.
        const geom::Surface after = closed_within(before, 1e-8);
        const auto& nurbs = std::get<geom::nurbs::NurbsSurface>(after);
        EXPECT_EQ(nurbs.closure()[1].has_value(), c.closed) << c.name;
        // The two ends in u are the rows at z = 0 and z = 2, far apart, so u must stay open
        // whatever happens in v.
        EXPECT_FALSE(nurbs.closure()[0].has_value()) << c.name;
        if (!c.closed) {
            // Past the tolerance the surface must come back equal as a whole, not merely close to
            // what it was.
            EXPECT_EQ(after, before) << c.name;
        }
        // The surface moves by no more than its seam rows were apart.
        for (const double u : {0.0, 0.4, 1.0})
            for (const double v : {0.0, 1.5, 2.7, 3.0})
                EXPECT_LE((after.point(u, v) - before.point(u, v)).norm(), c.gap) << c.name;
    }
    // A surface of another kind comes back as it was.
    const geom::Surface plane(geom::Plane{math::Frame::world()});
    // The tolerance is large here to show that a plane is passed through because of its kind and
    // not because of a measured gap.
    EXPECT_EQ(closed_within(plane, 1.0), plane);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::geometry
