// tests/io/step/read/read_outcomes_test.cpp: the roots a read refuses and the outcome rules: units,
// placements, refused solids beside good ones, and the full check of a read solid.
#include "io/step/read/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/step/read/parser.h"
#include "io/step/write/write.h"
#include "math/axis.h"
#include "math/reflection.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/measure/mass_properties.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "support/io/step_builds.h"
#include "support/io/step_reads.h"
#include "support/numbers.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using platform::Vec3;
using testing::box;
using testing::box_text;
using testing::centroid;
using testing::counts;
using testing::Counts;
using testing::outcome_text;
using testing::read_ok;
using testing::replaced;
using testing::role;
using testing::roles_of;
using testing::volume;
using testing::with_entities;
using testing::written;

// ---------------------------------------------------------------------------------------------
// Roots and the outcome rules.

// The read of `text` into a fresh model, which keeps only the bodies read.
struct Outcome {
    Read read;
    std::size_t bodies = 0;
};

Outcome read_fresh(const std::string& text) {
    topo::Model model;
    Outcome out{read_ok(model, text), 0};
    out.bodies = topo::bodies(model).size();
    return out;
}

TEST(StepRead, UnsupportedRootsAreRefusedNamingTheirDescription) {
    const std::string text = box_text();
    struct Case {
        const char* name;
        std::string text;
        std::string what;
        std::optional<double> uncertainty = 1e-7;
    };
    const Case cases[] = {
        {"faceted", replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "FACETED_BREP"},
        {"complex faceted",
         replaced(text, "#22 = MANIFOLD_SOLID_BREP('',#23)", "#22 = ( FACETED_BREP('',#23) SOLID_MODEL() )"),
         "(FACETED_BREP SOLID_MODEL)"},
        {"shell-based surface model", replaced(text, "MANIFOLD_SOLID_BREP(", "SHELL_BASED_SURFACE_MODEL("),
         "SHELL_BASED_SURFACE_MODEL"},
        {"tessellated solid", replaced(text, "MANIFOLD_SOLID_BREP(", "TESSELLATED_SOLID("), "TESSELLATED_SOLID"},
        {"only in constructive geometry",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "#20 = ADVANCED_BREP_SHAPE_REPRESENTATION(",
                  "#20 = CONSTRUCTIVE_GEOMETRY_REPRESENTATION("),
         "FACETED_BREP in a CONSTRUCTIVE_GEOMETRY_REPRESENTATION"},
        {"in constructive geometry and another representation",
         with_entities(
             replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("),
                      "#20 = ADVANCED_BREP_SHAPE_REPRESENTATION(", "#20 = CONSTRUCTIVE_GEOMETRY_REPRESENTATION("),
             "#9000 = SHAPE_REPRESENTATION('',(#22),#14);"),
         "FACETED_BREP"},
        // The first rule wins over a missing context and over refused units.
        {"listed by no representation",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "(#16,#22),#14)", "(#16),#14)"),
         "FACETED_BREP", std::nullopt},
        {"in a context without a length unit",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))",
                  "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))"),
         "FACETED_BREP", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = read_fresh(c.text);
        ASSERT_FALSE(o.read.solids.empty());
        for (const ReadSolid& s : o.read.solids) {
            EXPECT_EQ(s.file_id, 22u);
            ASSERT_FALSE(s.outcome);
            EXPECT_EQ(s.outcome.error(), Refusal(Refusal::Unsupported{22, c.what}));
            // The context's units, when they read, are read before the refusal: their uncertainty stays.
            EXPECT_EQ(s.uncertainty, c.uncertainty);
        }
        EXPECT_EQ(o.bodies, 0u);
    }
}

TEST(StepRead, AComplexInstanceWithASolidPartialIsRead) {
    const std::string text = replaced(box_text(), "#22 = MANIFOLD_SOLID_BREP('',#23)",
                                      "#22 = ( MANIFOLD_SOLID_BREP('',#23) SOLID_MODEL() )");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    EXPECT_TRUE(o.read.solids[0].outcome) << outcome_text(o.read.solids[0]);
    EXPECT_EQ(o.bodies, 1u);
}

TEST(StepRead, ASolidNoRepresentationListsHasNoUnits) {
    const std::string text = replaced(box_text(), "(#16,#22),#14)", "(#16),#14)");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    const ReadSolid& s = o.read.solids[0];
    EXPECT_EQ(s.outcome.error(),
              Refusal(Refusal::Malformed{22, "no representation holds the solid, so it has no units"}));
    EXPECT_EQ(s.uncertainty, std::nullopt);
    EXPECT_EQ(o.bodies, 0u);
}

TEST(StepRead, AContextWithoutALengthUnitRefusesEverySolidInIt) {
    topo::Model source;
    const std::string text =
        replaced(written(source, {box(source), box(source, {5, 5, 5}, {6, 6, 6})}),
                 "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))", "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 2u);
    for (const ReadSolid& s : o.read.solids) {
        EXPECT_EQ(s.outcome.error(), Refusal(Refusal::NoLengthUnit{14}));
        EXPECT_EQ(s.uncertainty, std::nullopt);
    }
    EXPECT_EQ(o.bodies, 0u);
}

// The box's representation #20 placed in an assembly #9000 (in the same context #14) by one
// relationship per frame origin in `at`, from the box's frame #16.
std::string placed_box(const std::string& text, const std::vector<Vec3>& at) {
    std::string data = "#9000 = SHAPE_REPRESENTATION('',(#16),#14);";
    for (std::size_t i = 0; i < at.size(); ++i) {
        const std::string n = std::to_string(9100 + 10 * i);
        const auto num = [&](int k) { return "#" + std::to_string(9100 + 10 * i + k); };
        data += num(1) + " = CARTESIAN_POINT('',(" + std::to_string(at[i].x) + "," + std::to_string(at[i].y) + "," +
                std::to_string(at[i].z) + "));";
        data += num(2) + " = AXIS2_PLACEMENT_3D(''," + num(1) + ",#18,#19);";
        data += num(3) + " = ITEM_DEFINED_TRANSFORMATION('','',#16," + num(2) + ");";
        data += "#" + n +
                " = (REPRESENTATION_RELATIONSHIP('','',#20,#9000)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" +
                num(3) + ")SHAPE_REPRESENTATION_RELATIONSHIP());";
    }
    return with_entities(text, data);
}

TEST(StepRead, ASolidPlacedThreeTimesReadsThreeBodies) {
    const std::string text = placed_box(box_text(), {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 3u);
    std::set<topo::BodyId> bodies;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ReadSolid& s = r.solids[i];
        EXPECT_EQ(s.file_id, 22u);
        EXPECT_EQ(s.instance, i);
        ASSERT_TRUE(s.outcome) << outcome_text(s);
        bodies.insert(s.outcome->body.id);
        EXPECT_NEAR(volume(model, s.outcome->body), 6.0, 1e-9);
        // Each body's roles carry its own placement number.
        EXPECT_EQ(roles_of(s.outcome->provenance, topo::Shape(s.outcome->body)), (std::set{role(22, i)}));
        EXPECT_NEAR(centroid(model, s.outcome->body).x, 10.0 * (i + 1) + 0.5, 1e-9);
    }
    EXPECT_EQ(bodies.size(), 3u);
    ASSERT_EQ(r.products.roots.size(), 1u);
}

TEST(StepRead, RefusedUnitsWinOverARefusedPlacement) {
    // The relationship's transformation is of a kind the reader does not place by.
    std::string text =
        replaced(placed_box(box_text(), {{10, 0, 0}}), "#9103 = ITEM_DEFINED_TRANSFORMATION('','',#16,#9102)",
                 "#9103 = FUNCTIONALLY_DEFINED_TRANSFORMATION('','')");
    const Refusal placement =
        Refusal::Unsupported{9103, "FUNCTIONALLY_DEFINED_TRANSFORMATION as an assembly's placement"};
    {
        const Outcome o = read_fresh(text);
        ASSERT_EQ(o.read.solids.size(), 1u);
        EXPECT_EQ(o.read.solids[0].outcome.error(), placement);
        EXPECT_EQ(o.read.solids[0].uncertainty, std::optional<double>(1e-7));
        ASSERT_EQ(o.read.products.roots.size(), 1u);
        ASSERT_EQ(o.read.products.roots[0].children.size(), 1u);
        EXPECT_EQ(o.read.products.roots[0].children[0].placement, assembly::Transform(std::unexpected(placement)));
    }
    text = replaced(text, "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))", "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    EXPECT_EQ(o.read.solids[0].outcome.error(), Refusal(Refusal::NoLengthUnit{14}));
    EXPECT_EQ(o.read.solids[0].uncertainty, std::nullopt);
}

TEST(StepRead, RefusedSolidsNeverHideAGoodOne) {
    topo::Model source;
    std::string text =
        written(source, {box(source), box(source, {5, 5, 5}, {6, 6, 6}), box(source, {9, 9, 9}, {10, 11, 12})});
    // The first solid becomes faceted; the second's first vertex moves far off its edges, which
    // its build refuses only after it has added entities to the model.
    text = replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP(");
    const std::size_t second = text.find("MANIFOLD_SOLID_BREP(");
    const std::size_t vertex = text.find("VERTEX_POINT('',#", second);
    const std::string point = "#" + text.substr(vertex + 17, text.find(')', vertex) - vertex - 17) + " = ";
    text = replaced(text, point + "CARTESIAN_POINT('',(5.,5.,5.))", point + "CARTESIAN_POINT('',(5.,5.,5.3))");
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 3u);
    EXPECT_EQ(r.solids[0].outcome.error(), Refusal(Refusal::Unsupported{22, "FACETED_BREP"}));
    ASSERT_FALSE(r.solids[1].outcome);
    EXPECT_EQ(r.solids[1].outcome.error().kind(), RefusalKind::Gap) << r.solids[1].outcome.error().message();
    ASSERT_TRUE(r.solids[2].outcome) << outcome_text(r.solids[2]);
    EXPECT_LT(r.solids[0].file_id, r.solids[1].file_id);
    EXPECT_LT(r.solids[1].file_id, r.solids[2].file_id);
    EXPECT_EQ(topo::bodies(model), (std::vector<topo::Body>{r.solids[2].outcome->body}));
    EXPECT_NEAR(volume(model, r.solids[2].outcome->body), 6.0, 1e-9);
    // Nothing of the refused solids stays: the model holds exactly what reading the good solid
    // alone makes.
    topo::Model alone_source, alone;
    read_ok(alone, written(alone_source, {box(alone_source, {9, 9, 9}, {10, 11, 12})}));
    EXPECT_EQ(model.lengths(), alone.lengths());
}

// A file of the solid `solid`, written after `kWorld` (tests/support/io/step_geometry.h), in a
// millimetre context.
std::string file_of(const std::string& entities, int solid) {
    return "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
           "FILE_SCHEMA(('X'));ENDSEC;DATA;" +
           std::string(testing::kWorld) + entities +
           "#900=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));#901=(GEOMETRIC_REPRESENTATION_CONTEXT(3)"
           "GLOBAL_UNIT_ASSIGNED_CONTEXT((#900))REPRESENTATION_CONTEXT('',''));"
           "#902=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#" +
           std::to_string(solid) + "),#901);ENDSEC;END-ISO-10303-21;";
}

TEST(StepRead, ASolidThatFailsTheFullCheckIsRefusedAndLeavesNothing) {
    // The box with every face and every bound written against its surface and its loop: each face
    // agrees with its neighbours, so the build's fast check passes the body, but the shell
    // encloses a negative volume, which the full check's B rows refuse.
    std::string text;
    std::istringstream lines(box_text());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ADVANCED_FACE(") != std::string::npos || line.find("FACE_OUTER_BOUND(") != std::string::npos)
            line = replaced(line, ",.T.);", ",.F.);");
        text += line + "\n";
    }
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 1u);
    ASSERT_FALSE(r.solids[0].outcome);
    const auto* invalid = std::get_if<Refusal::Invalid>(&r.solids[0].outcome.error().variant());
    ASSERT_NE(invalid, nullptr) << outcome_text(r.solids[0]);
    std::vector<std::string_view> codes;
    for (const check::Violation& v : invalid->report.violations) codes.push_back(v.code());
    EXPECT_EQ(codes, (std::vector<std::string_view>{"B1", "B2"}));
    const std::string text_of = outcome_text(r.solids[0]);
    EXPECT_TRUE(text_of.starts_with("#22: the solid read fails the checker:\nB1 b0: no outer shell\n")) << text_of;
    EXPECT_EQ(model.lengths(), topo::Model().lengths());
}

TEST(StepRead, ADoubleConesFaceThroughItsApexIsOneBandOfBothCones) {
    // The hourglass, its seam straight through the apex or bent there: two cones of height 1 on
    // unit circles, 2 pi / 3 together, a body the full check passes.
    for (const std::optional<double> turn :
         {std::optional<double>{}, std::optional<double>{0.5}, std::optional<double>{-2.0}}) {
        SCOPED_TRACE(turn ? std::to_string(*turn) : "straight");
        topo::Model model;
        const Read r = read_ok(model, file_of(testing::hourglass_text(turn), 29));
        ASSERT_EQ(r.solids.size(), 1u);
        ASSERT_TRUE(r.solids[0].outcome) << outcome_text(r.solids[0]);
        const topo::Body body = r.solids[0].outcome->body;
        EXPECT_NEAR(volume(model, body), 2.0 * M_PI / 3.0, 1e-12);
        const Counts made = counts(model, body);
        EXPECT_EQ(made.faces, 3u);
        EXPECT_EQ(made.vertices, 3u);
        // The circles and the seam's two pieces, with a degenerate edge at each pass of a bent seam.
        EXPECT_EQ(made.edges, turn ? 6u : 4u);
    }
}

TEST(StepRead, AFileWithoutSolidsReadsNothing) {
    const std::string text = replaced(box_text(), "MANIFOLD_SOLID_BREP(", "SOLID_MODEL(");
    topo::Model model;
    const topo::Lengths before = model.lengths();
    const Read r = read_ok(model, text);
    EXPECT_TRUE(r.solids.empty());
    // The product stays, holding nothing.
    ASSERT_EQ(r.products.roots.size(), 1u);
    EXPECT_TRUE(r.products.roots[0].solids.empty());
    EXPECT_EQ(model.lengths(), before);
}


}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader
