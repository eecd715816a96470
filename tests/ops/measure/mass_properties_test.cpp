// tests/ops/measure/mass_properties_test.cpp
#include "ops/measure/mass_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/expect_near.h"
#include "support/query_fixture.h"
#include "support/sheet_fixture.h"

namespace norve::ops::measure {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using platform::Vec3;
using std::numbers::pi;
using testing::reason_of;
using topo::Orientation;

MassProperties measured(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    auto m = mass_properties(model, body, meter);
    if (!m) throw std::runtime_error(m.error().message());
    return *m;
}

void expect_matrix_near(const Matrix3& a, const Matrix3& b, double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "entry " << i << ", " << j;
}

TEST(MassProperties, MeasuresABox) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const MassProperties m = measured(model, box.body);
    EXPECT_NEAR(m.volume, 6, 1e-12);
    EXPECT_NEAR(m.area, 22, 1e-12);
    expect_near(m.centroid, {0.5, 1, 1.5}, 1e-12);
    // V(b² + c²)/12 and its turns; the products vanish.
    expect_matrix_near(m.inertia, {{{6.5, 0, 0}, {0, 5, 0}, {0, 0, 2.5}}}, 1e-12);
}

TEST(MassProperties, MeasuresACylinderAwayFromTheOrigin) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {1, 2, 3}, 1, 2);
    const MassProperties m = measured(model, cylinder.body);
    EXPECT_NEAR(m.volume, 2 * pi, 1e-12);
    EXPECT_NEAR(m.area, 6 * pi, 1e-12);
    expect_near(m.centroid, {1, 2, 4}, 1e-12);
    // V(3r² + h²)/12 across the axis, Vr²/2 about it.
    const double across = 2 * pi * 7 / 12;
    expect_matrix_near(m.inertia, {{{across, 0, 0}, {0, across, 0}, {0, 0, pi}}}, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.inertia[i][j], m.inertia[j][i]);
}

TEST(MassProperties, InertiaAboutMovesTheTensorByTheParallelAxisTheorem) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const MassProperties m = measured(model, box.body);
    EXPECT_EQ(m.inertia_about(m.centroid), m.inertia);
    // About the corner at the origin: d = −g, t = 3.5.
    const Matrix3 corner = m.inertia_about({0, 0, 0});
    const double v = m.volume;
    const Vec3 d = -m.centroid;
    const double t = d.dot(d);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(corner[i][j], m.inertia[i][j] + v * ((i == j ? t : 0) - d[i] * d[j]), 1e-12);
    // The box's moments about its corner in closed form: V(b² + c²)/3 and −V·a·b/4.
    EXPECT_NEAR(corner[0][0], 6 * (4 + 9) / 3.0, 1e-11);
    EXPECT_NEAR(corner[0][1], -6 * 1 * 2 / 4.0, 1e-11);
}

TEST(MassProperties, RefusesWhatIsNotASolidWithPositiveVolume) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::Body sheet = testing::square_sheet(model);
    const topo::Body no_shells{model.push_body({topo::record::BodyKind::Solid, {}, {}, {}}), Orientation::Forward};

    math::Meter meter;
    const auto reversed = mass_properties(model, box.body.reversed(), meter);
    ASSERT_FALSE(reversed);
    EXPECT_TRUE(reason_of(reversed.error()).starts_with("the enclosed volume must be positive, not -"))
        << reason_of(reversed.error());
    EXPECT_EQ(std::get<OpError::Degenerate>(reversed.error().variant()).entities,
              std::vector<topo::Shape>{topo::Shape(box.body.reversed())});

    math::Meter untouched;
    const auto not_solid = mass_properties(model, sheet, untouched);
    ASSERT_FALSE(not_solid);
    EXPECT_EQ(not_solid.error().message(), "degenerate result: the body is not a solid (" + topo::text(sheet) + ")");
    EXPECT_EQ(untouched.count(), 0u);

    const auto empty = mass_properties(model, no_shells, meter);
    ASSERT_FALSE(empty);
    EXPECT_EQ(reason_of(empty.error()), "the enclosed volume must be positive, not 0");

    const topo::Body stale{topo::BodyId{no_shells.id.index + 5, 0}, Orientation::Forward};
    EXPECT_NE(mass_properties(model, stale, meter).error().get_if<OpError::Unresolved>(), nullptr);
}

TEST(MassProperties, TicksThreeTimesPerFaceUse) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    math::Meter meter;
    ASSERT_TRUE(mass_properties(model, box.body, meter));
    EXPECT_EQ(meter.count(), 18u);
    for (const std::uint64_t budget : {0u, 5u, 6u, 12u, 17u}) {
        math::Meter short_meter(budget);
        const auto stopped = mass_properties(model, box.body, short_meter);
        ASSERT_FALSE(stopped) << budget;
        EXPECT_NE(stopped.error().get_if<OpError::Interrupted>(), nullptr) << budget;
    }
    math::Meter enough(18);
    EXPECT_TRUE(mass_properties(model, box.body, enough));
}

TEST(MassProperties, AFaceThatCannotBeIntegratedRefusesTheBodyWithTheCheckersReport) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::record::Shell shell = **model.shell(topo::shells(model, box.body)->at(0).id);
    const topo::record::Face& any = **model.face(shell.faces.at(0).id);
    // A face whose one loop has no coedges: nothing bounds its region.
    const topo::FaceId hollow = model.push_face({any.surface, {topo::record::Loop{}}, 1e-7});
    topo::record::Shell with_hollow = shell;
    with_hollow.faces.push_back({hollow, Orientation::Forward});
    const topo::Body body{
        model.push_body({topo::record::BodyKind::Solid, {{model.push_shell(with_hollow), Orientation::Forward}}, {}, {}}),
        Orientation::Forward};

    math::Meter meter;
    const auto refused = mass_properties(model, body, meter);
    ASSERT_FALSE(refused);
    const auto* invalid = refused.error().get_if<OpError::InvalidInput>();
    ASSERT_NE(invalid, nullptr) << refused.error().message();
    EXPECT_EQ(invalid->body, body);
    ASSERT_NE(invalid->report, nullptr);
    EXPECT_TRUE(refused.error().message().starts_with(topo::text(body) + " fails the checker:\n"));
    EXPECT_FALSE(invalid->report->text().empty());
}

}  // namespace
}  // namespace norve::ops::measure
