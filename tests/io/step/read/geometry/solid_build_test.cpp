// tests/io/step/read/geometry/solid_build_test.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "check/check.h"
#include "io/step/read/geometry/geometry.h"
#include "ops/measure/mass_properties.h"
#include "support/io/step_builds.h"
#include "support/io/step_geometry.h"
#include "support/io/step_solids.h"
#include "topo/walk.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using testing::box_text;
using testing::cone_text;
using testing::cylinder_text;
using testing::GeometryFile;
using testing::halt_text;
using testing::refusal_of;
using testing::role;
using testing::roles_of;
using topology::Solid;

// Builds an undamaged box of side 2 with 3 as the third argument of solid. That number must come
// back as the second argument of role for the faces, edges, vertices, shell and body alike, so a
// build that dropped it and used 0 would fail here.
TEST(StepSolidBuild, ACubeBuildsWithEveryEntityNamedByItsFileEntity) {
    const testing::BoxText box = box_text(2.0);
    const GeometryFile f(box.data);
    topo::Model model;
    math::Meter meter;
    const auto read = f.geometry.solid(model, box.solid, 3, meter);
    ASSERT_TRUE(read.has_value()) << halt_text(read);
    const Solid& solid = *read;

    const auto faces = topo::faces(model, solid.body).value();
    const auto edges = topo::edges(model, solid.body).value();
    const auto vertices = topo::vertices(model, solid.body).value();
    const auto shells = topo::shells(model, solid.body).value();
    ASSERT_EQ(faces.size(), 6u);
    ASSERT_EQ(edges.size(), 12u);
    ASSERT_EQ(vertices.size(), 8u);
    ASSERT_EQ(shells.size(), 1u);

    std::set<std::string> face_roles, edge_roles, vertex_roles;
    // Each face must carry exactly one role, and only then does it enter the set. A set drops
    // duplicates, so two faces sharing a role would leave it smaller than the six expected names;
    // the edge and vertex loops below rely on the same argument.
    for (const topo::Face& face : faces) {
        const auto roles = roles_of(solid.provenance, face);
        ASSERT_EQ(roles.size(), 1u);
        face_roles.insert(*roles.begin());
        // Compared exactly: the box has no gaps to absorb, so the tolerance stays at 1e-7, the
        // same value the gap test below takes as the least a vertex may have.
        EXPECT_EQ(model.face(face.id).value()->tolerance, 1e-7);
    }
    for (const topo::Edge& edge : edges) {
        const auto roles = roles_of(solid.provenance, edge);
        ASSERT_EQ(roles.size(), 1u);
        edge_roles.insert(*roles.begin());
        EXPECT_EQ(model.edge(edge.id).value()->tolerance, 1e-7);
    }
    for (const topo::Vertex& vertex : vertices) {
        const auto roles = roles_of(solid.provenance, vertex);
        ASSERT_EQ(roles.size(), 1u);
        vertex_roles.insert(*roles.begin());
        EXPECT_EQ(model.vertex(vertex.id).value()->tolerance, 1e-7);
    }
    // The expected names come from the ids that box_text reports, so the test does not depend on
    // how the text numbers its entities.
    std::set<std::string> want_faces, want_edges, want_vertices;
    for (const auto id : box.faces) want_faces.insert(role(id, 3));
    for (const auto id : box.edges) want_edges.insert(role(id, 3));
    for (const auto id : box.vertices) want_vertices.insert(role(id, 3));
    EXPECT_EQ(face_roles, want_faces);
    EXPECT_EQ(edge_roles, want_edges);
    EXPECT_EQ(vertex_roles, want_vertices);
    EXPECT_EQ(roles_of(solid.provenance, shells[0]), std::set<std::string>{role(box.shell, 3)});
    EXPECT_EQ(roles_of(solid.provenance, solid.body), std::set<std::string>{role(box.solid, 3)});

    // Each vertex lies where the file put it, on the face whose entity names it.
    for (const topo::Vertex& vertex : vertices) {
        const platform::Vec3 p = model.vertex(vertex.id).value()->point;
        // Exact comparison is meant: the coordinates are copied from the file's numbers 0 and 2,
        // and a build that moved or averaged a vertex would show up as a rounding difference.
        for (const double c : {p.x, p.y, p.z}) EXPECT_TRUE(c == 0.0 || c == 2.0) << c;
    }
}

TEST(StepSolidBuild, SmallGapsBecomeTolerancesAndGapsPastTheCapAreRefused) {
    // The unit box's cap is 0.0004 times its ball's radius (√3 / 2).
    {
        // The shift of 1e-4 fits under the cap, 0.0004 * 0.8660 = about 3.46e-4, so the solid is
        // read and the gap has to appear as tolerance.
        const testing::BoxText box = box_text(1.0, {.corner = 7, .shift = {1e-4, 0, 0}});
        const GeometryFile f(box.data);
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, box.solid, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        double largest = 0.0;
        const auto vertices = topo::vertices(model, read->body).value();
        for (const topo::Vertex& v : vertices) {
            const double t = model.vertex(v.id).value()->tolerance;
            EXPECT_GE(t, 1e-7);
            largest = std::max(largest, t);
        }
        // The largest vertex tolerance must cover the whole shift and still respect the cap, so it
        // lies between 1e-4 and about 3.46e-4.
        EXPECT_GE(largest, 1e-4);
        EXPECT_LE(largest, 0.0004 * std::sqrt(3.0) / 2);
    }
    // A box of side 1000 has a cap of 0.01 (the model's largest tolerance).
    {
        // Scaled by size alone the cap would be 0.0004 * 866.03 = about 0.346, and a gap of 0.02
        // would pass. The fixed limit of 0.01 is the smaller of the two and decides, so this shift
        // is refused.
        const testing::BoxText box = box_text(1000.0, {.corner = 7, .shift = {0.02, 0, 0}});
        const GeometryFile f(box.data);
        const std::optional<Refusal> refusal = refusal_of(f, box.solid);
        ASSERT_TRUE(refusal.has_value());
        const auto* gap = refusal->get_if<Refusal::Gap>();
        ASSERT_NE(gap, nullptr) << refusal->message();
        EXPECT_EQ(gap->cap, 0.01);
        // The equals sign restricts the search to the record that defines the entity; without it a
        // reference to the id, or a longer id that starts with the same digits, could match first.
        EXPECT_NEAR(gap->gap, 0.02, 1e-9);
        // The moved vertex, or an edge that meets it.
        const std::string named = "#" + std::to_string(gap->entity) + "=";
        const std::string record = box.data.substr(box.data.find(named), box.data.find(';', box.data.find(named)) -
                                                                             box.data.find(named));
        // Either entity is accepted, so the test does not fix which of them the build measures
        // first. The comma after the id keeps a longer id with the same leading digits from
        // matching.
        EXPECT_TRUE(gap->entity == box.vertices[7] ||
                    record.find("#" + std::to_string(box.vertices[7]) + ",") != std::string::npos)
            << record;
    }
}

TEST(StepSolidBuild, ARefusalWhileGatheringTouchesNoModelAndOneInTheBuildIsRolledBack) {
    const testing::BoxText box = box_text(2.0);
    {
        const GeometryFile f(box.data + "#5000=MANIFOLD_SOLID_BREP('',#5001);");
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, 5000, 0, meter);
        EXPECT_EQ(halt_text(read), "#5000: refers to #5001, which the file does not define");
        // The missing reference is found before any step is charged, so the count is still zero.
        EXPECT_EQ(meter.count(), 0u);
    }
    {
        // The vertex point of corner 0 names a direction.
        std::string data = box.data;
        const std::string point = "VERTEX_POINT('',#" + std::to_string(box.points[0]) + ")";
        // The vertex point now refers to an entity that exists but has the wrong type, unlike the
        // case above, where the reference has no target at all. The closing bracket in the
        // searched text keeps a longer id from matching.
        data.replace(data.find(point), point.size(), "VERTEX_POINT('',#100)");
        const GeometryFile f(data);
        const std::optional<Refusal> refusal = refusal_of(f, box.solid);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message(), "#100: is DIRECTION, where CARTESIAN_POINT belongs");
    }
}

TEST(StepSolidBuild, ASolidThatFailsTheFastCheckIsRefusedAndLeavesNothingInTheModel) {
    const testing::BoxText box = box_text(2.0, {.bounds_reversed = true});
    const GeometryFile f(box.data);
    const std::optional<Refusal> refusal = refusal_of(f, box.solid);
    ASSERT_TRUE(refusal.has_value());
    const auto* invalid = refusal->get_if<Refusal::Invalid>();
    ASSERT_NE(invalid, nullptr) << refusal->message();
    // The refusal names the solid itself, not a face or a bound, and carries the check's report
    // with at least one violation.
    EXPECT_EQ(invalid->entity, box.solid);
    EXPECT_FALSE(invalid->report.violations.empty());
}

TEST(StepSolidBuild, AtTheFullLevelASolidFailingAFastRowIsRefusedAsAtTheFastLevelForTheSameSteps) {
    // The read checks at the full level; a body the fast level refuses must give the fast report
    // and charge no check step, so that a budget enough for the build alone ends in the refusal.
    const testing::BoxText box = box_text(2.0, {.bounds_reversed = true});
    const GeometryFile f(box.data);
    std::uint64_t steps = 0;
    std::optional<Refusal> fast;
    {
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, box.solid, 0, meter, check::Level::Fast);
        ASSERT_FALSE(read.has_value());
        ASSERT_NE(read.error().refused(), nullptr) << halt_text(read);
        ASSERT_NE(read.error().refused()->get_if<Refusal::Invalid>(), nullptr) << halt_text(read);
        // Copied out because read ends with this block, while the refusal is compared in the loop
        // below.
        fast = *read.error().refused();
        steps = meter.count();
    }
    // Without a budget, an equal count shows that the full level charged nothing extra. With a
    // budget of exactly the fast run's steps, one further step would end in an interruption, and
    // refused() would then be null.
    for (const std::optional<std::uint64_t> budget : {std::optional<std::uint64_t>{}, std::optional{steps}}) {
        SCOPED_TRACE(budget ? std::to_string(*budget) : "no budget");
        topo::Model model;
        const topo::Lengths before = model.lengths();
        math::Meter meter(budget);
        const auto read = f.geometry.solid(model, box.solid, 0, meter, check::Level::Full);
        ASSERT_FALSE(read.has_value());
        ASSERT_NE(read.error().refused(), nullptr) << halt_text(read);
        EXPECT_EQ(*read.error().refused(), *fast);
        EXPECT_EQ(read.error().refused()->message(), fast->message());
        EXPECT_EQ(meter.count(), steps);
        EXPECT_EQ(model.lengths(), before);
    }
}

TEST(StepSolidBuild, AFaceOnAnInwardPlaneIsBuiltReversedInItsShell) {
    using Inward = testing::BoxForm::Inward;
    // No is the control, with all six faces forward. In the other two forms only the first face
    // may turn, so its role is used to pick it out.
    for (const Inward inward : {Inward::No, Inward::SameSense, Inward::Wrapped}) {
        const testing::BoxText box = box_text(2.0, {.inward = inward});
        const GeometryFile f(box.data);
        topo::Model model;
        math::Meter meter;
        const auto read = f.geometry.solid(model, box.solid, 0, meter);
        ASSERT_TRUE(read.has_value()) << halt_text(read);
        const auto shells = topo::shells(model, read->body).value();
        ASSERT_EQ(shells.size(), 1u);
        // Read from the shell's own list, since the orientation under test is the one with which
        // the shell uses each face.
        const auto& faces = model.shell(shells[0].id).value()->faces;
        ASSERT_EQ(faces.size(), 6u);
        for (const topo::Face& face : faces) {
            const bool first = roles_of(read->provenance, face) == std::set<std::string>{role(box.faces[0], 0)};
            const bool reversed = first && inward != Inward::No;
            EXPECT_EQ(face.orientation, reversed ? topo::Orientation::Reversed : topo::Orientation::Forward)
                << "inward " << int(inward);
        }
    }
}

TEST(StepSolidBuild, EdgesOnOneLineShareOneModelCurve) {
    // Halving one edge of the box turns 12 edges into 13 and 8 vertices into 9, while the number
    // of lines stays 12.
    const testing::BoxText box = box_text(2.0, {.halved = true});
    const GeometryFile f(box.data);
    topo::Model model;
    math::Meter meter;
    const auto read = f.geometry.solid(model, box.solid, 0, meter);
    ASSERT_TRUE(read.has_value()) << halt_text(read);
    const auto edges = topo::edges(model, read->body).value();
    ASSERT_EQ(edges.size(), 13u);
    EXPECT_EQ(topo::vertices(model, read->body).value().size(), 9u);
    std::map<std::string, topo::CurveId> curve_of;
    std::set<topo::CurveId> curves;
    for (const topo::Edge& edge : edges) {
        const topo::CurveId curve = *model.edge(edge.id).value()->geometry.curve();
        curves.insert(curve);
        for (const std::string& r : roles_of(read->provenance, edge)) curve_of[r] = curve;
    }
    EXPECT_EQ(curves.size(), 12u);
    // Checked first because operator[] inserts a default id for a missing role, and two missing
    // roles would then compare equal.
    ASSERT_TRUE(curve_of.contains(role(box.edges[0], 0)));
    ASSERT_TRUE(curve_of.contains(role(box.edges[12], 0)));
    EXPECT_EQ(curve_of[role(box.edges[0], 0)], curve_of[role(box.edges[12], 0)]);
}

TEST(StepSolidBuild, ABudgetThatRunsOutEndsTheSolidInterruptedAndLeavesTheModelAsItWas) {
    // Stops land in the edge pass, both face passes, pcurve fits, seams, bands and splits.
    struct Case {
        std::string data;
        std::uint64_t solid;
        // A lower bound on the steps of a complete build; for the box it is 48, so budgets 0 to 47
        // must all be interrupted. A pass that stopped charging the meter could fall below it.
        std::uint64_t fewest;
    };
    const testing::BoxText box = box_text(2.0);
    const Case cases[] = {
        // Twelve edges, six faces twice, and a use of each of four edges per face at the least.
        {box.data, box.solid, 12 + 12 + 24},
        {cone_text(), 29, 1 + 4 + 2},
        {cylinder_text("0.5403023058681398,0.8414709848078965,1."), 43, 2 + 6 + 4},
    };
    for (const Case& c : cases) {
        const GeometryFile f(c.data);
        std::optional<std::uint64_t> enough;
        // Raising the budget by one each time puts a stop at every step of the build in turn,
        // until the first budget that suffices. The upper limit only ends the loop if none does.
        for (std::uint64_t budget = 0; budget < 100000 && !enough; ++budget) {
            // A fresh model for each budget, so that nothing left by one attempt can hide in the
            // lengths compared for the next.
            topo::Model model;
            const topo::Lengths before = model.lengths();
            math::Meter meter(budget);
            const auto read = f.geometry.solid(model, c.solid, 0, meter);
            if (read) {
                enough = budget;
                break;
            }
            const math::Interrupted* stop = read.error().interrupted();
            ASSERT_NE(stop, nullptr) << "solid #" << c.solid << ", budget " << budget << ": " << halt_text(read);
            // The meter stops exactly at its budget, neither a step early nor a step late; with a
            // budget of 0 the very first step ends the build.
            EXPECT_EQ(stop->steps, budget);
            EXPECT_EQ(stop->cause, math::StopCause::Budget);
            ASSERT_EQ(model.lengths(), before) << "solid #" << c.solid << ", budget " << budget;
        }
        ASSERT_TRUE(enough.has_value()) << "solid #" << c.solid;
        EXPECT_GE(*enough, c.fewest) << "solid #" << c.solid;
    }
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
