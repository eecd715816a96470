// tests/ops/measure/mass_properties_test.cpp
#include "ops/measure/mass_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include "check/check.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "support/ops/profile_fixture.h"

#include "support/expect_near.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "support/ops/staged_cylinder.h"

namespace norve::ops::measure {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using platform::Vec3;
using std::numbers::pi;
using testing::reason_of;
using topo::Orientation;

// Returns a copy of the body's shell uses, so the list stays usable while a test pushes more
// records into the model. The body's id must resolve, because the lookup is dereferenced directly.
std::vector<topo::Shell> box_shells(const topo::Model& model, topo::Body body) {
    return std::vector<topo::Shell>((*model.body(body.id))->shells);
}

// For bodies that are expected to measure. A refusal becomes an exception carrying its message,
// which ends the calling test, since a helper that returns a value cannot use ASSERT. The meter is
// local, so tests that look at ticks call mass_properties themselves.
MassProperties measured(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    auto m = mass_properties(model, body, meter);
    if (!m) throw std::runtime_error(m.error().message());
    return *m;
}

// Uses EXPECT, not ASSERT, so one run reports all the entries that differ, each with its row and
// column.
void expect_matrix_near(const Matrix3& a, const Matrix3& b, double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "entry " << i << ", " << j;
}

TEST(MassProperties, MeasuresABox) {
    topo::Model model;
    // The two points are opposite corners, so the sides are 1, 2 and 3: volume 1·2·3 = 6, area
    // 2·(2 + 3 + 6) = 22, and the centroid at half of the far corner.
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const MassProperties m = measured(model, box.body);
    EXPECT_NEAR(m.volume, 6, 1e-12);
    EXPECT_NEAR(m.area, 22, 1e-12);
    // With V = 6 the diagonal is 6·(4 + 9)/12 = 6.5, 6·(1 + 9)/12 = 5 and 6·(1 + 4)/12 = 2.5. The
    // tensor is taken about the centroid, not the origin.
    expect_near(m.centroid, {0.5, 1, 1.5}, 1e-12);
    // V(b² + c²)/12 and its turns; the products vanish.
    expect_matrix_near(m.inertia, {{{6.5, 0, 0}, {0, 5, 0}, {0, 0, 2.5}}}, 1e-12);
}

TEST(MassProperties, MeasuresACylinderAwayFromTheOrigin) {
    topo::Model model;
    // Radius 1 and height 2, standing on the point (1, 2, 3). The side gives 2π·1·2 = 4π and the
    // two caps π each, so the area is 6π; the centroid lies half the height above the base, at z =
    // 3 + 1 = 4. Being off the origin, the body would show an inertia that was not moved to the
    // centroid.
    const Made cylinder = testing::made_cylinder(model, {1, 2, 3}, 1, 2);
    const MassProperties m = measured(model, cylinder.body);
    EXPECT_NEAR(m.volume, 2 * pi, 1e-12);
    EXPECT_NEAR(m.area, 6 * pi, 1e-12);
    expect_near(m.centroid, {1, 2, 4}, 1e-12);
    // V(3r² + h²)/12 across the axis, Vr²/2 about it.
    const double across = 2 * pi * 7 / 12;
    // Across the axis V(3 + 4)/12 with V = 2π; about the axis, which is z, 2π·1/2 = π.
    expect_matrix_near(m.inertia, {{{across, 0, 0}, {0, across, 0}, {0, 0, pi}}}, 1e-12);
    // Symmetry is compared exactly: mirrored entries must be the same number, not two sums that
    // agree up to rounding.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.inertia[i][j], m.inertia[j][i]);
}

TEST(MassProperties, InertiaAboutMovesTheTensorByTheParallelAxisTheorem) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const MassProperties m = measured(model, box.body);
    // About the centroid the shift is zero, so the tensor must come back unchanged, compared
    // without a tolerance.
    EXPECT_EQ(m.inertia_about(m.centroid), m.inertia);
    // About the corner at the origin: d = −g, t = 3.5.
    const Matrix3 corner = m.inertia_about({0, 0, 0});
    // Moving the tensor from the centroid to a point at offset d adds V·(t·I − d·dᵀ), where t is
    // d's squared length. Here d = (−0.5, −1, −1.5) and t = 0.25 + 1 + 2.25 = 3.5. The first entry
    // becomes 6.5 + 6·(3.5 − 0.25) = 26, and the one beside it 0 − 6·0.5 = −3.
    const double v = m.volume;
    const Vec3 d = -m.centroid;
    const double t = d.dot(d);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(corner[i][j], m.inertia[i][j] + v * ((i == j ? t : 0) - d[i] * d[j]), 1e-12);
    // The box's moments about its corner in closed form: V(b² + c²)/3 and −V·a·b/4.
    EXPECT_NEAR(corner[0][0], 6 * (4 + 9) / 3.0, 1e-11);
    // These closed forms, 26 and −3, do not use the measured volume or centroid, so they catch an
    // error that the formula in the loop would share.
    EXPECT_NEAR(corner[0][1], -6 * 1 * 2 / 4.0, 1e-11);
}

TEST(MassProperties, RefusesWhatIsNotASolidWithPositiveVolume) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::Body sheet = testing::square_sheet(model);
    // A body of kind Solid with no shells gets past the test of its kind and has to be refused
    // later, for its volume of 0.
    const topo::Body no_shells{model.push_body({topo::record::BodyKind::Solid, {}, {}, {}}), Orientation::Forward};

    math::Meter meter;
    // Using the box reversed turns its faces inward, so the signed volume is −6. Only the start of
    // the text is compared, as the digits after the minus sign depend on rounding.
    const auto reversed = mass_properties(model, box.body.reversed(), meter);
    ASSERT_FALSE(reversed);
    EXPECT_TRUE(reason_of(reversed.error()).starts_with("the enclosed volume must be positive, not -"))
        << reason_of(reversed.error());
    // The error names the body as it was passed in, with its reversed orientation, not the forward
    // use of the same record.
    EXPECT_EQ(std::get<OpError::Degenerate>(reversed.error().variant()).entities,
              std::vector<topo::Shape>{topo::Shape(box.body.reversed())});

    // A meter of its own, because the shared one already holds the ticks of the reversed box and
    // could not show that the sheet is refused without any work.
    math::Meter untouched;
    const auto not_solid = mass_properties(model, sheet, untouched);
    ASSERT_FALSE(not_solid);
    EXPECT_EQ(not_solid.error().message(), "degenerate result: the body is not a solid (" + topo::text(sheet) + ")");
    EXPECT_EQ(untouched.count(), 0u);

    const auto empty = mass_properties(model, no_shells, meter);
    ASSERT_FALSE(empty);
    // Zero is refused like a negative volume; a centroid would need a division by it.
    EXPECT_EQ(reason_of(empty.error()), "the enclosed volume must be positive, not 0");

    // An index five past the body pushed last resolves to nothing. The result must be Unresolved,
    // so a missing body is told apart from one that is there but degenerate.
    const topo::Body stale{topo::BodyId{no_shells.id.index + 5, 0}, Orientation::Forward};
    EXPECT_NE(mass_properties(model, stale, meter).error().get_if<OpError::Unresolved>(), nullptr);
}

TEST(MassProperties, TicksThreeTimesPerFaceUse) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    math::Meter meter;
    ASSERT_TRUE(mass_properties(model, box.body, meter));
    // Six faces at three ticks each.
    EXPECT_EQ(meter.count(), 18u);
    // The budgets cover no work at all, one tick short of a full round over the six faces, exactly
    // one and two rounds, and one tick short of the whole. At 6 and 12 the stop falls on the first
    // tick of the next round, so the check is not limited to the middle of a round.
    for (const std::uint64_t budget : {0u, 5u, 6u, 12u, 17u}) {
        math::Meter short_meter(budget);
        const auto stopped = mass_properties(model, box.body, short_meter);
        ASSERT_FALSE(stopped) << budget;
        EXPECT_NE(stopped.error().get_if<OpError::Interrupted>(), nullptr) << budget;
    }
    // A budget equal to the need is enough: the 18th tick is still allowed, and only a further one
    // would interrupt.
    math::Meter enough(18);
    EXPECT_TRUE(mass_properties(model, box.body, enough));
}

TEST(MassProperties, AFaceThatCannotBeIntegratedRefusesTheBodyWithTheCheckersReport) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    // The shell's record is copied, so the box stays as it was and the new shell can be built from
    // its faces.
    const topo::record::Shell shell = **model.shell(topo::shells(model, box.body)->at(0).id);
    const topo::record::Face& any = **model.face(shell.faces.at(0).id);
    // A face whose one loop has no coedges: nothing bounds its region.
    const topo::FaceId hollow = model.push_face({any.surface, {topo::record::Loop{}}, 1e-7});
    // Six sound faces plus the hollow one, so the refusal can come only from the added face.
    topo::record::Shell with_hollow = shell;
    with_hollow.faces.push_back({hollow, Orientation::Forward});
    const topo::Body body{
        model.push_body({topo::record::BodyKind::Solid, {{model.push_shell(with_hollow), Orientation::Forward}}, {}, {}}),
        Orientation::Forward};

    math::Meter meter;
    const auto refused = mass_properties(model, body, meter);
    ASSERT_FALSE(refused);
    // The error type matters here: a face that cannot be integrated gives InvalidInput with the
    // checker's report attached, not Degenerate, which is kept for results such as a volume that
    // is not positive.
    const auto* invalid = refused.error().get_if<OpError::InvalidInput>();
    ASSERT_NE(invalid, nullptr) << refused.error().message();
    EXPECT_EQ(invalid->body, body);
    ASSERT_NE(invalid->report, nullptr);
    // The message opens with the body's own text, so a reader of a log can tell which body the
    // report below it belongs to.
    EXPECT_TRUE(refused.error().message().starts_with(topo::text(body) + " fails the checker:\n"));
    EXPECT_FALSE(invalid->report->text().empty());
}

TEST(MassProperties, RefusesEveryKindButSolidBeforeIntegrating) {
    topo::Model model;
    const Made box = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    // The other kinds reuse the box's closed shells, which would measure as a solid. Only the kind
    // can therefore cause the refusal, and a count of 0 shows that it comes before integration
    // starts.
    const auto shells = box_shells(model, box.body);
    for (const topo::record::BodyKind kind :
         {topo::record::BodyKind::Sheet, topo::record::BodyKind::Wire, topo::record::BodyKind::General}) {
        const topo::Body body{model.push_body({kind, shells, {}, {}}), Orientation::Forward};
        math::Meter meter;
        const auto refused = mass_properties(model, body, meter);
        ASSERT_FALSE(refused);
        EXPECT_EQ(reason_of(refused.error()), "the body is not a solid");
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(MassProperties, CountsEveryUseOfAFaceWithItsShellsOrientation) {
    topo::Model model;
    const Made outer = testing::made_box(model, {0, 0, 0}, {4, 4, 4});
    const Made inner = testing::made_box(model, {1, 1, 1}, {2, 2, 2});
    // The uses are taken from both boxes and put together in one body, so the faces are shared by
    // id and not built again.
    const auto outer_shell = box_shells(model, outer.body).at(0);
    const auto inner_shell = box_shells(model, inner.body).at(0);

    // The inner box's shell used reversed is a cavity.
    const topo::Body hollow{model.push_body({topo::record::BodyKind::Solid,
                                             {outer_shell, {inner_shell.id, topo::reversed(inner_shell.orientation)}},
                                             {},
                                             {}}),
                            Orientation::Forward};
    // The cavity subtracts from the volume, 64 − 1 = 63, but adds to the area, 96 + 6 = 102:
    // orientation gives the volume its sign and leaves the area positive. The centroid is the
    // difference of the first moments over 63, about 2.008, pushed slightly away from the cavity
    // centred at 1.5.
    const MassProperties m = measured(model, hollow);
    EXPECT_NEAR(m.volume, 63, 1e-12);
    EXPECT_NEAR(m.area, 96 + 6, 1e-12);
    const double g = (64 * 2 - 1 * 1.5) / 63;
    expect_near(m.centroid, {g, g, g}, 1e-12);

    // A shell used twice counts twice: twice the volume, area and inertia about the same centroid.
    const topo::Body doubled{
        model.push_body({topo::record::BodyKind::Solid, {outer_shell, outer_shell}, {}, {}}), Orientation::Forward};
    // Doubling both the volume and the first moments leaves their quotient, the centroid, where it
    // was. The inertia gets the wider tolerance because its entries are larger: 64·(16 + 16)/12 is
    // about 171.
    const MassProperties once = measured(model, outer.body), twice = measured(model, doubled);
    EXPECT_NEAR(twice.volume, 2 * once.volume, 1e-12);
    EXPECT_NEAR(twice.area, 2 * once.area, 1e-12);
    expect_near(twice.centroid, once.centroid, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(twice.inertia[i][j], 2 * once.inertia[i][j], 1e-10);

    // A face listed twice in one shell has two entries: the top of the (1, 2, 3) box adds its
    // share of the volume about the box's centre, 1.5 × 2 / 3, and its area 2 once more.
    const Made small = testing::made_box(model, {0, 0, 0}, {1, 2, 3});
    topo::record::Shell shell = **model.shell(box_shells(model, small.body).at(0).id);
    const topo::Face top = testing::box_face(small, topo::Coord::Z, topo::Side::Max);
    // The search goes by id alone; the entry found brings along the orientation it has in this
    // shell, so its second use counts with the same sign as the first.
    const auto first_use = std::find_if(shell.faces.begin(), shell.faces.end(),
                                        [&](const topo::Face& f) { return f.id == top.id; });
    ASSERT_NE(first_use, shell.faces.end());
    // push_back accepts an element of the same vector, but it may move the storage, so first_use
    // must not be used after this line.
    shell.faces.push_back(*first_use);
    const topo::Body repeated{
        model.push_body({topo::record::BodyKind::Solid, {{model.push_shell(shell), Orientation::Forward}}, {}, {}}),
        Orientation::Forward};
    // 6 + 1 = 7 and 22 + 2 = 24. The extra 1 holds only for integrals taken about the box's
    // centre, where the top is 1.5 away. In a closed shell the choice of point cancels out, but a
    // repeated face leaves the shell unbalanced: taken about the origin, the top would add 3·2/3 =
    // 2.
    const MassProperties r = measured(model, repeated);
    EXPECT_NEAR(r.volume, 7, 1e-12);
    EXPECT_NEAR(r.area, 24, 1e-12);
}

TEST(MassProperties, AFaceThatCannotBeIntegratedOnABodyTheFastCheckerPassesNamesItsShell) {
    // A cone whose apex edge, degenerate, has an empty range: nothing bounds the side face's
    // region, yet no fast row looks at the range of a degenerate edge.
    topo::Model model;
    math::Meter meter;
    const auto cone = sweep::revolve(model, norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}})),
                                     *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter);
    ASSERT_TRUE(cone) << cone.error().message();
    // The records are copied and rebuilt from the bottom up: edge, face, shell, then body. Each
    // new record needs the id of the one below it, so the pushes cannot change order.
    topo::record::Body body = **model.body(cone->body.id);
    ASSERT_EQ(body.shells.size(), 1u);
    topo::record::Shell shell = **model.shell(body.shells[0].id);
    bool emptied = false;
    // A reference into the copied shell, so that the new face's id can be written into it below.
    for (topo::Face& use : shell.faces) {
        topo::record::Face face = **model.face(use.id);
        for (topo::record::Loop& loop : face.loops)
            for (topo::record::Coedge& coedge : loop.coedges) {
                topo::record::Edge edge = **model.edge(coedge.edge);
                if (!edge.geometry.is_degenerate()) continue;
                const double lo = edge.geometry.range().lo();
                // Both ends are set to the old lower bound. The edge stays degenerate and keeps a
                // valid range, but one of zero length.
                edge.geometry = topo::record::EdgeGeometry::Degenerate{*math::Interval::make(lo, lo)};
                coedge.edge = model.push_edge(edge);
                emptied = true;
            }
        // Only the first face with such an edge is replaced; the inner loops finish first, so all
        // of that face's degenerate edges are emptied before the face is pushed.
        if (emptied) {
            use.id = model.push_face(face);
            break;
        }
    }
    // Without this the test could pass over an untouched cone, which would not exercise the
    // refusal at all.
    ASSERT_TRUE(emptied);
    body.shells[0].id = model.push_shell(shell);
    const topo::Body broken{model.push_body(body), cone->body.orientation};
    // The premise of the test: the fast checker finds no violation, so the refusal has to explain
    // itself by other means than a violation.
    ASSERT_TRUE(check::check(model, broken, check::Level::Fast).violations.empty());

    math::Meter measure_meter;
    const auto refused = mass_properties(model, broken, measure_meter);
    ASSERT_FALSE(refused);
    const auto* invalid = refused.error().get_if<OpError::InvalidInput>();
    ASSERT_NE(invalid, nullptr) << refused.error().message();
    ASSERT_NE(invalid->report, nullptr);
    // With no violation to show, the report lists the volume of this shell as unchecked. The ids
    // are those of the rebuilt body and shell, and the text is still not empty.
    EXPECT_TRUE(invalid->report->violations.empty());
    const std::vector<check::Unchecked> expected{check::Unchecked::Volume{broken.id, body.shells[0].id}};
    EXPECT_EQ(invalid->report->unchecked, expected);
    EXPECT_FALSE(invalid->report->text().empty());
}

TEST(IntegrateFaces, GivesEachIntegrandTheSameSumInATableOfAnySize) {
    topo::Model model;
    const Made cylinder = testing::made_cylinder(model, {1, 2, 3}, 1, 2);
    const topo::Body body = cylinder.body;
    // Each entry pairs a face with the sign of its use, 1 for forward and −1 for reversed. The
    // lone shell's own orientation is not folded in here.
    FaceList faces;
    for (const topo::Face& use : (**model.shell(box_shells(model, body).at(0).id)).faces)
        faces.push_back({use.id, use.orientation == Orientation::Forward ? 1.0 : -1.0});
    // Deliberately not the centroid, which is (1, 2, 4), so the first moments do not vanish and
    // the comparison has real numbers in it.
    const Vec3 about{0.5, 1.5, 2.5};
    math::Meter meter;
    const std::vector<double> first = integrate_faces(model, body, faces, about, FIRST, meter).value();
    const std::vector<double> second = integrate_faces(model, body, faces, about, SECOND, meter).value();
    // Ten integrands: more than one pass over the nodes takes.
    std::vector<Integrand> all(FIRST.begin(), FIRST.end());
    all.insert(all.end(), SECOND.begin(), SECOND.end());
    // The order of the table fixes the order of the results: FIRST's sums, then SECOND's. They
    // must match exactly, so splitting a table into several passes may not change how a sum is
    // added up.
    const std::vector<double> together = integrate_faces(model, body, faces, about, all, meter).value();
    std::vector<double> apart = first;
    apart.insert(apart.end(), second.begin(), second.end());
    EXPECT_EQ(together, apart);
    // Three calls, one tick per face in each: the cost in ticks does not grow with the number of
    // integrands, even for the table of ten.
    EXPECT_EQ(meter.count(), 3 * faces.size());
    EXPECT_TRUE(integrate_faces(model, body, faces, about, {}, meter).value().empty());

    const double area = face_area(model, body, faces, meter).value();
    // Exact equality ties face_area to the area in the mass properties: the two have to add the
    // same terms in the same order.
    EXPECT_EQ(area, measured(model, body).area);
    EXPECT_NEAR(area, 6 * pi, 1e-12);
}

TEST(MassProperties, RefusesACentroidThatIsNotFinite) {
    // A thin rod so long that the squares of its coordinates about its middle overflow: its volume
    // is finite, its first moments are not numbers. The primitive refuses a rod that long, as the
    // rounding along it passes its width: it is staged directly.
    topo::Model model;
    // Half the length is 1.35e154, whose square is about 1.82e308, just above the largest double,
    // about 1.80e308. The volume, π·2.7e154, is far below that limit, so the check on the volume
    // passes and the one on the centroid has to catch the body.
    const topo::Body rod = testing::staged_cylinder(model, *math::Axis::make({0, 0, 0}, {1, 0, 0}), 1, 2.7e154);
    math::Meter meter;
    const auto refused = mass_properties(model, rod, meter);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "degenerate result: the centroid is not finite (" + topo::text(rod) + ")");
    // Refused before the second pass: one tick per face.
    EXPECT_EQ(meter.count(), 3u);
}

TEST(MassProperties, RefusesAnInertiaThatIsNotFinite) {
    // Boxes whose volume, area and centroid are finite, with coordinates about their middle so
    // large that the cubes of the second moments overflow; the shorter one still measures.
    struct Case {
        const char* name;
        // The corner opposite the origin. For a length a with unit sides the largest moment is
        // about a³/12: at 1e100 it is about 8e298 and fits in a double, at 1e104 it is about 8e310
        // and does not.
        Vec3 hi;
        bool refused;
    };
    const Case cases[] = {
        {"1e100 long", {1e100, 1, 1}, false},
        {"1e104 long", {1e104, 1, 1}, true},
        {"1e104 tall", {1, 1, 1e104}, true},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const Made box = testing::made_box(model, {0, 0, 0}, c.hi);
        math::Meter meter;
        // The local name hides the helper measured(), which would throw on the refusals this loop
        // wants to look at.
        const auto measured = mass_properties(model, box.body, meter);
        if (!c.refused) {
            ASSERT_TRUE(measured) << c.name << ": " << measured.error().message();
            for (const auto& row : measured->inertia)
                for (const double entry : row) EXPECT_TRUE(std::isfinite(entry)) << c.name;
            continue;
        }
        ASSERT_FALSE(measured) << c.name;
        EXPECT_EQ(measured.error().message(),
                  "degenerate result: the inertia is not finite (" + topo::text(box.body) + ")")
            << c.name;
        // The refusal comes after the whole measurement: three ticks per face use.
        EXPECT_EQ(meter.count(), 18u) << c.name;
    }
}

}  // namespace
}  // namespace norve::ops::measure
