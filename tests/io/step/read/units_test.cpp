// tests/io/step/read/units_test.cpp
#include "io/step/read/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "io/step/read/parser.h"

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

// Units every test file holds: #1 millimetre, #2 radian, #3 steradian, #5..#7 the inch, #8 and
// #9 the degree, #11 a bare metre.
constexpr const char* kUnits =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));"
    "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));"
    "#3=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());"
    "#5=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#1);"
    "#6=(CONVERSION_BASED_UNIT('INCH',#5)LENGTH_UNIT()NAMED_UNIT(#7));"
    "#7=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);"
    "#8=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.017453292519943295),#2);"
    "#9=(CONVERSION_BASED_UNIT('DEGREE',#8)NAMED_UNIT(#7)PLANE_ANGLE_UNIT());"
    "#11=SI_UNIT(*,$,.METRE.);";

// Parses one test's data together with kUnits and keeps the exchange and the entities made from it
// side by side. Case data numbers its own instances from #20 up, clear of the ids that kUnits
// takes.
struct File {
    part21::Exchange exchange;
    // Must stay declared after exchange: members are initialised in declaration order, and this
    // initialiser reads exchange.instances.
    Entities entities{exchange.instances};

    explicit File(const std::string& data) : exchange(parse_or_throw(data)) {}
    // A default copy would carry entities made from another File's exchange. Deleting the copy
    // also stops the implicit move, so a File stays where it was built.
    File(const File&) = delete;

    // Wraps the data in a complete exchange file, with a header and one DATA section. It is static
    // because the constructor calls it to make the first member, before entities exists. A syntax
    // error in the data throws and so fails the test at once, instead of passing for a refusal of
    // the units.
    static part21::Exchange parse_or_throw(const std::string& data) {
        auto r = part21::parse("ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
                               "FILE_SCHEMA(('X'));ENDSEC;DATA;" + std::string(kUnits) + data + "ENDSEC;END-ISO-10303-21;");
        if (!r) throw std::runtime_error(r.error().message());
        // The move is spelled out because *r is not a local variable by name, so a plain return
        // would copy the exchange.
        return std::move(*r);
    }
};

// A context #20 assigning `units` (and `uncertainties` when given).
std::string context(const std::string& units, const std::string& uncertainties = "") {
    // Builds one complex instance with its parts in alphabetical order. With units "#6,#2" the
    // middle part reads GLOBAL_UNIT_ASSIGNED_CONTEXT((#6,#2)).
    std::string out = "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)";
    // Without uncertainties the whole part is left out, rather than written with an empty list.
    if (!uncertainties.empty()) out += "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((" + uncertainties + "))";
    return out + "GLOBAL_UNIT_ASSIGNED_CONTEXT((" + units + "))REPRESENTATION_CONTEXT('',''));";
}

// Flattens a result to one string, so a refusal can be compared in a single expectation. A read
// that wrongly succeeds shows up as "ok" against the expected text.
template <class T>
std::string text(const std::expected<T, Refusal>& r) {
    return r ? "ok" : r.error().message();
}

// The expected length is millimetres per file unit over millimetres per unit read in: a metre read
// in feet gives 1000 / 304.8, and an inch read in inches gives 25.4 / 25.4 = 1.
TEST(StepUnits, LengthScalesIntoTheReadsUnit) {
    struct Case {
        const char* units;
        LengthUnit read_in;
        double length;
    };
    const Case cases[] = {
        {"#1,#2", LengthUnit::Millimetre, 1.0},      {"#1,#2", LengthUnit::Inch, 1.0 / 25.4},
        {"#1,#2", LengthUnit::Metre, 0.001},          {"#1,#2", LengthUnit::Micrometre, 1000.0},
        {"#1,#2", LengthUnit::Centimetre, 0.1},       {"#6,#2", LengthUnit::Millimetre, 25.4},
        {"#6", LengthUnit::Inch, 25.4 / 25.4},        {"#11", LengthUnit::Foot, 1000.0 / 304.8},
        {"#3,#2,#6,#1", LengthUnit::Millimetre, 25.4},  // the solid angle is ignored, the first length counts
    };
    for (const Case& c : cases) {
        const File f(context(c.units));
        const auto u = Units::of_context(f.entities, 20, c.read_in);
        ASSERT_TRUE(u.has_value()) << c.units << ": " << u.error().message();
        // Compared exactly, not within a tolerance, so a change in how the scale is rounded also
        // fails here.
        EXPECT_EQ(u->length, c.length) << c.units << " " << static_cast<int>(c.read_in);
        // A context by itself brings no placement. The tests further down that need one set the
        // field by hand.
        EXPECT_FALSE(u->placement.has_value());
    }
}

TEST(StepUnits, AnglesAndUncertainties) {
    const File radians(context("#1,#2"));
    EXPECT_EQ(Units::of_context(radians.entities, 20, LengthUnit::Millimetre)->angle, 1.0);
    // With no angle unit in the list the angle scale falls back to 1, the same as for radians. A
    // missing length unit is refused instead, as the Refusals test shows.
    const File none(context("#1"));
    EXPECT_EQ(Units::of_context(none.entities, 20, LengthUnit::Millimetre)->angle, 1.0);
    EXPECT_FALSE(Units::of_context(none.entities, 20, LengthUnit::Millimetre)->uncertainty.has_value());
    // The degree stands before the millimetre here, so the length unit is found wherever it is in
    // the list.
    const File degrees(context("#9,#1"));
    EXPECT_EQ(Units::of_context(degrees.entities, 20, LengthUnit::Millimetre)->angle, 0.017453292519943295);
    // 0.01 mm, 0.0005 inch = 0.0127 mm, and a radian measure that is skipped.
    const File uncertain("#30=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.01),#1,'','');"
                         "#31=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.0005),#6,'','');"
                         "#32=UNCERTAINTY_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.000001),#2,'','');" +
                         context("#1,#2", "#31,#32,#30"));
    // The list order is 0.0127 mm, the angle, then 0.01 mm, and 0.01 is expected, so the first
    // length measure is not simply taken.
    EXPECT_EQ(Units::of_context(uncertain.entities, 20, LengthUnit::Millimetre)->uncertainty, 0.01);
    // The expected value divides by 1000 because the comparison is exact: multiplying by a rounded
    // 0.001 can land on a neighbouring double.
    EXPECT_EQ(Units::of_context(uncertain.entities, 20, LengthUnit::Metre)->uncertainty, 0.01 * (1.0 / 1.0) / 1000.0);
    // The context's own unit is the millimetre and the measure's is the inch. The measure is
    // scaled by its own unit, giving 0.0005 * 25.4 = 0.0127 mm.
    const File inch_only("#31=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.0005),#6,'','');" + context("#1", "#31"));
    EXPECT_EQ(Units::of_context(inch_only.entities, 20, LengthUnit::Millimetre)->uncertainty, 0.0005 * 25.4);
}

// A Unit holds a kind, a factor and a power of ten. The power is kept apart from the factor, so an
// SI prefix adds no rounding of its own.
TEST(StepUnits, UnitsOfEveryForm) {
    struct Case {
        const char* data;  // #40 is read
        Unit unit;
    };
    // An SI name of METRE, RADIAN or STERADIAN settles the kind even when the neighbouring part
    // says otherwise: a PLANE_ANGLE_UNIT in kilometres is a Length. GRAM settles nothing here, and
    // the LENGTH_UNIT part decides. The foot has no kind part and takes Length from the inch it
    // converts from; its factor is 12 * 25.4 and the power -3 comes from the millimetre
    // underneath. An entity that is no known unit yields Other at size 1 and is not refused.
    const Case cases[] = {
        {"#40=SI_UNIT(*,.MILLI.,.METRE.);", {UnitKind::Length, 1.0, -3}},
        {"#40=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));", {UnitKind::Length, 1.0, -3}},
        {"#40=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT(.KILO.,.METRE.));", {UnitKind::Length, 1.0, 3}},
        {"#40=(LENGTH_UNIT()SI_UNIT($,.RADIAN.));", {UnitKind::PlaneAngle, 1.0, 0}},
        {"#40=(NAMED_UNIT(*)SI_UNIT(.MICRO.,.STERADIAN.)SOLID_ANGLE_UNIT());", {UnitKind::Other, 1.0, -6}},
        {"#40=(LENGTH_UNIT()SI_UNIT(.EXA.,.GRAM.));", {UnitKind::Length, 1.0, 18}},
        {"#40=(CONVERSION_BASED_UNIT('FOOT',#41)NAMED_UNIT(#7));#41=LENGTH_MEASURE_WITH_UNIT(12,#6);",
         {UnitKind::Length, 12 * 25.4, -3}},
        {"#40=SOMETHING_ELSE(1);", {UnitKind::Other, 1.0, 0}},
    };
    for (const Case& c : cases) {
        const File f(c.data);
        // The 99 stands for the instance that refers to the unit, the id a refusal can name; #40
        // is the unit read.
        const auto u = unit(f.entities, 99, 40);
        ASSERT_TRUE(u.has_value()) << c.data << ": " << u.error().message();
        EXPECT_EQ(*u, c.unit) << c.data;
    }
    EXPECT_EQ(si_prefix("ATTO"), -18);
    EXPECT_EQ(si_prefix("DECA"), 1);
    // Prefixes match in upper case, and an unknown one gives nullopt instead of a power of 0,
    // which would pass for no prefix.
    EXPECT_EQ(si_prefix("milli"), std::nullopt);
}

TEST(StepUnits, ConversionsNestSevenDeep) {
    // #50 is an inch; #51.. each a unit of 1 of the one before.
    const auto chain = [](int conversions) {
        std::string out;
        // Units take the even ids and their measures the odd ones. For i = 1, unit #52 converts by
        // measure #53, which is 1 of #50; for i = 2, #54 converts by #55, which is 1 of #52.
        for (int i = 1; i < conversions; ++i) {
            const int n = 50 + 2 * i;
            out += "#" + std::to_string(n) + "=(CONVERSION_BASED_UNIT('U',#" + std::to_string(n + 1) + ")LENGTH_UNIT());";
            out += "#" + std::to_string(n + 1) + "=MEASURE_WITH_UNIT(1,#" + std::to_string(n - 2) + ");";
        }
        // The inch is itself a conversion, which is why the loop adds one fewer than asked for.
        out += "#50=(CONVERSION_BASED_UNIT('INCH',#5)LENGTH_UNIT());";
        // Also returns the id of the outermost unit, where the read starts: 50 + 2 * 6 = 62 for
        // seven conversions and 64 for eight.
        return std::pair{out, static_cast<std::uint64_t>(50 + 2 * (conversions - 1))};
    };
    const auto [seven, top7] = chain(7);
    const File ok(seven);
    // Every added step has the factor 1, so the size stays that of the inch however long the chain
    // is.
    EXPECT_EQ(unit(ok.entities, 1, top7).value(), (Unit{UnitKind::Length, 25.4, -3}));
    const auto [eight, top8] = chain(8);
    const File deep(eight);
    // The refusal names #1, the referring id passed in, and not one of the nested units.
    EXPECT_EQ(text(unit(deep.entities, 1, top8)), "#1: a unit converted from units nested too deep to follow");
}

// Each row is read as context #20. The id that opens the refusal is part of what is tested: it
// tells whether the context, the unit or the measure is blamed.
TEST(StepUnits, Refusals) {
    struct Case {
        std::string data;
        const char* refusal;
    };
    // A bad unit refuses the context even when #1 has already given a length, so the list is read
    // past the first match. The scale rows rest on the range of doubles: 1e300 * 1e10 and 1e300 *
    // 1e300 pass the largest double, about 1.8e308, and become inf, while 1e-320 with the power
    // -18 falls below the smallest and becomes 0.
    const Case cases[] = {
        {"#20=GEOMETRIC_REPRESENTATION_CONTEXT(3);", "#20: the context declares no length unit"},
        {context("#2,#9,#3"), "#20: the context declares no length unit"},
        {context("#1,#45") + "#45=SI_UNIT(.MILLI.);", "#45: SI_UNIT has no prefix and name"},  // a unit in the list
        {context("#2,#45") + "#45=SI_UNIT(*,.FOO.,.METRE.);", "#45: the SI prefix .FOO. is not one"},
        {context("#45") + "#45=SI_UNIT(.MILLI.,$);", "#45: SI_UNIT parameter 2 is not an enumeration"},
        {context("#45") + "#45=SI_UNIT(.MILLI.,'METRE');", "#45: SI_UNIT parameter 2 is not an enumeration"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT()LENGTH_UNIT());", "#45: CONVERSION_BASED_UNIT has no factor"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X','Y')LENGTH_UNIT());",
         "#45: CONVERSION_BASED_UNIT parameter 2 is not a reference"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(0.,#1);",
         "#45: a conversion factor of 0"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(-2.5,#1);",
         "#45: a conversion factor of -2.5"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(2.,#99);",
         "#45: refers to #99, which the file does not define"},  // the unit that converts names it
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(.T.,#1);",
         "#46: a measure whose value is not a number"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(1.,$);",
         "#46: a measure whose unit is not a reference"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=LENGTH_MEASURE(1.);",
         "#46: is LENGTH_MEASURE, where a measure with unit belongs"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#47)LENGTH_UNIT());",
         "#45: refers to #47, which the file does not define"},
        {context("#45") + "#45=(LENGTH_UNIT()NAMED_UNIT(*));", "#45: (LENGTH_UNIT NAMED_UNIT) is a unit with no size"},
        {context("#99"), "#20: refers to #99, which the file does not define"},
        {"#20=(GLOBAL_UNIT_ASSIGNED_CONTEXT()X());", "#20: GLOBAL_UNIT_ASSIGNED_CONTEXT has 0 parameters, fewer than 1"},
        {"#20=(GLOBAL_UNIT_ASSIGNED_CONTEXT(#1)X());", "#20: GLOBAL_UNIT_ASSIGNED_CONTEXT parameter 1 is not a list"},
        {"#20=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,$))X());",
         "#20: GLOBAL_UNIT_ASSIGNED_CONTEXT parameter 1 is not a list of references"},
        {context("#1", "#1"), "#1: is (LENGTH_UNIT NAMED_UNIT SI_UNIT), where a measure with unit belongs"},
        {context("#1", "#60") + "#60=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.),#61,'','');",
         "#60: refers to #61, which the file does not define"},
        // An uncertainty of zero, below it, or carried past the doubles by its unit refuses its
        // context, whichever measure of the list it is.
        {context("#1", "#30,#60") + "#30=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.01),#1,'','');"
                                    "#60=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.),#1,'','');",
         "#20: the uncertainty 0 is not finite and positive"},
        {context("#1", "#60") + "#60=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(-0.001),#1,'','');",
         "#20: the uncertainty -0.001 is not finite and positive"},
        {context("#1", "#60") + "#60=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E300),#61,'','');"
                                "#61=(CONVERSION_BASED_UNIT('X',#62)LENGTH_UNIT());#62=MEASURE_WITH_UNIT(1.E10,#1);",
         "#20: the uncertainty inf is not finite and positive"},
        // Scales past the doubles are refused before any point is scaled.
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(1.E300,#47);"
                          "#47=(CONVERSION_BASED_UNIT('Y',#48)LENGTH_UNIT());#48=MEASURE_WITH_UNIT(1.E300,#1);",
         "#45: the unit's scale inf is not finite and positive"},
        {context("#45") + "#45=(CONVERSION_BASED_UNIT('X',#46)LENGTH_UNIT());#46=MEASURE_WITH_UNIT(1.E-320,#47);"
                          "#47=SI_UNIT(*,.ATTO.,.METRE.);",
         "#45: the unit's scale 0 is not finite and positive"},
    };
    for (const Case& c : cases) {
        const File f(c.data);
        EXPECT_EQ(text(Units::of_context(f.entities, 20, LengthUnit::Millimetre)), c.refusal) << c.data;
    }
    // Nothing refers to the context being read, so a missing one is named both as the referrer and
    // as the target.
    const File missing("");
    EXPECT_EQ(text(Units::of_context(missing.entities, 77, LengthUnit::Millimetre)),
              "#77: refers to #77, which the file does not define");
}

TEST(StepUnits, PointsDirectionsAndPlacements) {
    // The points and directions come first, then placements that combine them: #70 to #73 have a
    // usable location, and #74 to #76 each fail on the location or the parameter count. The last
    // coordinate of #60 is the integer 3, which must be read as a number too.
    const File f("#60=CARTESIAN_POINT('',(1.,2.,3));#61=DIRECTION('',(0.,0.,2.));#62=DIRECTION('',(1.,0.,0.));"
                 "#63=CARTESIAN_POINT('',(1.,2.));#64=DIRECTION('',(1.,2.,3.,4.));#65=DIRECTION('',(0.,0.,0.));"
                 "#70=AXIS2_PLACEMENT_3D('',#60,$,$);#71=AXIS2_PLACEMENT_3D('',#60,#62,$);"
                 "#72=AXIS2_PLACEMENT_3D('',#60,#65,$);#73=AXIS2_PLACEMENT_3D('',#60,#61,#62);"
                 "#74=AXIS2_PLACEMENT_3D('',$,$,$);#75=AXIS2_PLACEMENT_3D('',#60);#76=AXIS2_PLACEMENT_3D('',#61,$,$);" +
                 context("#1"));
    // Filled by hand instead of from a context, so the scale of 2 shows directly in the results:
    // (1, 2, 3) becomes (2, 4, 6).
    Units u;
    u.length = 2.0;
    EXPECT_EQ(u.point(f.entities, 1, 60).value(), (Vec3{2, 4, 6}));
    EXPECT_EQ(u.direction(f.entities, 1, 61).value(), (Vec3{0, 0, 2}));  // neither scaled nor normalised
    EXPECT_EQ(text(u.point(f.entities, 1, 63)), "#63: a point of 2 coordinates in a 3D context");
    EXPECT_EQ(text(u.direction(f.entities, 1, 64)), "#64: a direction of 4 ratios in a 3D context");
    EXPECT_EQ(text(u.point(f.entities, 1, 61)), "#61: is DIRECTION, where CARTESIAN_POINT belongs");
    // An instance that does not exist is blamed on its referrer, here #5. One that exists but has
    // the wrong shape is blamed itself, as in the lines above.
    EXPECT_EQ(text(u.point(f.entities, 5, 99)), "#5: refers to #99, which the file does not define");

    // Both directions of #70 are $, so the frame takes the default z (0, 0, 1) and x (1, 0, 0).
    const math::Frame plain = u.placement_frame(f.entities, 1, 70).value();
    EXPECT_EQ(plain.origin(), (Vec3{2, 4, 6}));
    EXPECT_EQ(plain.z(), (Vec3{0, 0, 1}));
    EXPECT_EQ(plain.x(), (Vec3{1, 0, 0}));
    // The axis of #71 is (1, 0, 0), parallel to the default x, which therefore cannot serve as the
    // reference direction. The frame must fall back to y instead of being refused.
    const math::Frame retried = u.placement_frame(f.entities, 1, 71).value();
    EXPECT_EQ(retried.z(), (Vec3{1, 0, 0}));
    EXPECT_EQ(retried.x(), (Vec3{0, 1, 0}));
    // The zero vector #65 reads as a direction without complaint; it is forming the frame that
    // fails, so the placement #72 is named.
    EXPECT_EQ(text(u.placement_frame(f.entities, 1, 72)),
              "#72: no frame: " + std::string(math::message(math::FrameError::ZeroAxis)));
    // The location is required, while the two directions after it may be $.
    EXPECT_EQ(text(u.placement_frame(f.entities, 1, 74)), "#74: AXIS2_PLACEMENT_3D parameter 2 is not a reference");
    EXPECT_EQ(text(u.placement_frame(f.entities, 1, 75)), "#75: AXIS2_PLACEMENT_3D has 2 parameters, fewer than 3");
    EXPECT_EQ(text(u.placement_frame(f.entities, 1, 76)), "#61: is DIRECTION, where CARTESIAN_POINT belongs");

    // A quarter turn about z: the defaults turn like the file's own directions.
    Units turned = u;
    const double h = std::numbers::sqrt2 / 2;
    // The quaternion has its scalar last: (0, 0, h, h) is a turn of 90 degrees about z. The shift
    // of 10 is in units already scaled, since the placement applies after the length scale.
    turned.placement = math::Isometry({0, 0, h, h}, {10, 0, 0});
    const math::Frame by_default = turned.placement_frame(f.entities, 1, 70).value();
    // #73 spells out the same axes that #70 leaves to the defaults, with z given as (0, 0, 2). The
    // two frames are then compared exactly, so both must take the same path through the turn.
    const math::Frame given = turned.placement_frame(f.entities, 1, 73).value();
    // h is rounded, so the turned vectors are not exactly on the axes.
    const auto near = [](Vec3 a, Vec3 b) { return (a - b).norm() < 1e-14; };
    EXPECT_TRUE(near(by_default.z(), {0, 0, 1}));
    EXPECT_TRUE(near(by_default.x(), {0, 1, 0}));
    EXPECT_EQ(by_default.x(), given.x());
    EXPECT_EQ(by_default.z(), given.z());
    // (2, 4, 6) turns to (-4, 2, 6) and is then moved by 10 in x.
    EXPECT_TRUE(near(by_default.origin(), {10 - 4, 2, 6}));
    // A direction is turned but not moved: the shift of 10 must not appear in it.
    EXPECT_TRUE(near(turned.direction(f.entities, 1, 62).value(), {0, 1, 0}));
}

// Reduces a frame to its origin and passes a refusal through unchanged, so a placement fits in the
// same table as the points.
std::expected<Vec3, Refusal> origin_of(const std::expected<math::Frame, Refusal>& frame) {
    if (!frame) return std::unexpected(frame.error());
    return frame->origin();
}

TEST(StepUnits, PointsAndDirectionsCarriedPastTheDoublesAreRefused) {
    // The values sit close to the largest double, about 1.797e308. The first point is 1e308
    // inches, or 2.54e309 mm, which overflows by scaling alone; #61 is 7e306 inches, or 1.778e308
    // mm, which still fits.
    const File f("#60=CARTESIAN_POINT('',(1.E308,0.,0.));#61=CARTESIAN_POINT('',(7.E306,-2.,0.));"
                 "#62=DIRECTION('',(1.E308,1.E308,0.));#63=AXIS2_PLACEMENT_3D('',#61,$,$);"
                 "#64=AXIS2_PLACEMENT_3D('',#65,#62,$);#65=CARTESIAN_POINT('',(0.,0.,0.));" +
                 context("#6"));
    const Units inch = Units::of_context(f.entities, 20, LengthUnit::Millimetre).value();
    // The other numbers in this test depend on this exact scale, so nothing after it is worth
    // checking if it differs.
    ASSERT_EQ(inch.length, 25.4);
    Units pushed = inch;
    // No turn, only a shift. The scaled x of #61 fits by itself, but 1.778e308 + 1.7e308 does not,
    // so the check has to come after the placement as well as the scaling.
    pushed.placement = math::Isometry({0, 0, 0, 1}, {1.7e308, 0, 0});
    Units turned = inch;
    const double h = std::numbers::sqrt2 / 2;
    turned.placement = math::Isometry({0, 0, h, h}, {0, 0, 0});
    struct Case {
        std::expected<Vec3, Refusal> read;
        const char* refusal;
    };
    // The last row reaches #61 through placement #63 and must give the same refusal as reading the
    // point directly.
    const Case cases[] = {
        {inch.point(f.entities, 1, 60), "#60: a point scaled and placed at {inf, 0, 0}, past the range of doubles"},
        {pushed.point(f.entities, 1, 61), "#61: a point scaled and placed at {inf, -50.8, 0}, past the range of doubles"},
        {origin_of(pushed.placement_frame(f.entities, 1, 63)),
         "#61: a point scaled and placed at {inf, -50.8, 0}, past the range of doubles"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.read), c.refusal);
    // Turning a finite direction can pass the doubles on the way; the frame is not attempted.
    for (const std::string& refusal :
         {text(turned.direction(f.entities, 1, 62)), text(turned.placement_frame(f.entities, 1, 64))}) {
        // Just the start and the end are compared, leaving open the digits of x, which depend on
        // rounding in the turn.
        EXPECT_TRUE(refusal.starts_with("#62: a direction turned to {-1")) << refusal;
        EXPECT_TRUE(refusal.ends_with(", inf, 0}, past the range of doubles")) << refusal;
    }
    // The file's own numbers are all finite; 7e306 inches are still a point in millimetres.
    EXPECT_EQ(inch.point(f.entities, 1, 61).value(), (Vec3{7e306 * 25.4, -50.8, 0}));
}

}  // namespace
}  // namespace norve::io::step::reader
