// tests/io/step/read/geometry/geometry_test.cpp
#include "io/step/read/geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/io/step_text.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::refusal_text;
using testing::StepFile;

// An inch context #20 with a point, a direction and a placement to read through it.
constexpr const char* kInchFile =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));"
    "#5=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#1);"
    "#6=(CONVERSION_BASED_UNIT('INCH',#5)LENGTH_UNIT()NAMED_UNIT(*));"
    "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#6))REPRESENTATION_CONTEXT('',''));"
    "#30=CARTESIAN_POINT('',(1.,2.,0.));#31=DIRECTION('',(1.,0.,0.));#32=AXIS2_PLACEMENT_3D('',#30,$,$);";

TEST(StepGeometry, ReadsThroughACopyOfTheContextsUnitsAtItsPlacement) {
    const StepFile f(kInchFile);
    const Units context = Units::of_context(f.entities, 20, LengthUnit::Millimetre).value();
    const double h = std::numbers::sqrt2 / 2;
    const math::Isometry quarter({0, 0, h, h}, {100, 0, 0});  // a quarter turn about z, then 100 along x

    const Geometry placed(f.entities, context, quarter);
    EXPECT_FALSE(context.placement.has_value());  // the context's own units stay unplaced
    ASSERT_TRUE(placed.units().placement.has_value());
    EXPECT_EQ(placed.units().length, 25.4);
    EXPECT_EQ(&placed.entities(), &f.entities);
    const auto near = [](Vec3 a, Vec3 b) { return (a - b).norm() < 1e-12; };
    EXPECT_TRUE(near(placed.point(1, 30).value(), {100 - 2 * 25.4, 25.4, 0}));
    EXPECT_TRUE(near(placed.direction(1, 31).value(), {0, 1, 0}));
    const math::Frame frame = placed.placement(1, 32).value();
    EXPECT_TRUE(near(frame.origin(), {100 - 2 * 25.4, 25.4, 0}));
    EXPECT_TRUE(near(frame.x(), {0, 1, 0}));

    // Without a placement the solid is read where it lies, whatever the units carried.
    Units carried = context;
    carried.placement = quarter;
    const Geometry in_place(f.entities, carried, std::nullopt);
    EXPECT_FALSE(in_place.units().placement.has_value());
    EXPECT_EQ(in_place.point(1, 30).value(), (Vec3{25.4, 50.8, 0}));
    EXPECT_EQ(in_place.direction(1, 31).value(), (Vec3{1, 0, 0}));
    EXPECT_EQ(refusal_text(in_place.point(7, 31)), "#31: is DIRECTION, where CARTESIAN_POINT belongs");
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
