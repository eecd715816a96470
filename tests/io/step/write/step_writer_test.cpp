// tests/io/step/write/step_writer_test.cpp
#include "io/step/write/writer.h"

#include <gtest/gtest.h>

#include "platform/fault.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

// Checks the text a STEP Writer puts around a body's geometry, with the strings here as the exact
// expected output. Writer::make hands out the first 21 entity numbers: #1 to #19 and #21 have
// their text at once, while #20, the shape representation, stays reserved until set fills it.
// Entity #n sits at entities()[n - 1]. Further numbers come from reserve or push, starting at 22,
// and finish turns the list into the file once no number is left reserved.
const char* const kFixed[] = {
    "#1 = APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n",
    "#2 = APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n",
    "#3 = PRODUCT_CONTEXT('',#1,'mechanical');\n",
    "#4 = PRODUCT('norve','norve','',(#3));\n",
    "#5 = PRODUCT_DEFINITION_FORMATION('','',#4);\n",
    "#6 = PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n",
    "#7 = PRODUCT_DEFINITION('design','',#5,#6);\n",
    "#8 = PRODUCT_DEFINITION_SHAPE('','',#7);\n",
    "#9 = PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#4));\n",
    "#10 = ( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );\n",
    "#11 = ( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );\n",
    "#12 = ( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );\n",
    "#13 = UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.0000001),#10,'distance_accuracy_value','confusion "
    "accuracy');\n",
    "#14 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#13)) "
    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12)) REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and "
    "UNCERTAINTY') );\n",
    "#15 = ( GEOMETRIC_REPRESENTATION_CONTEXT(2) PARAMETRIC_REPRESENTATION_CONTEXT() REPRESENTATION_CONTEXT('2D "
    "SPACE','') );\n",
    "#16 = AXIS2_PLACEMENT_3D('',#17,#18,#19);\n",
    "#17 = CARTESIAN_POINT('',(0.,0.,0.));\n",
    "#18 = DIRECTION('',(0.,0.,1.));\n",
    "#19 = DIRECTION('',(1.,0.,0.));\n",
};

// Ends by opening the DATA section, so an expected file is this text, then the entity lines in
// number order, then the closing ENDSEC.
const char* const kHeader =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('Norve B-Rep'),'2;1');\n"
    "FILE_NAME('','',(''),(''),'Norve','Norve','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n";

// Joins the lines #1 to #upto. The loop has no bound check, so upto may be at most 19, the number
// of entries in kFixed.
std::string fixed_lines(std::size_t upto) {
    std::string out;
    for (std::size_t i = 0; i < upto; ++i) out += kFixed[i];
    return out;
}

TEST(StepWriter, DocumentFrameByteForByte) {
    const topo::Model model;
    auto w = Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->entities().size(), 21u);
    // Index 19 is #20: its number is taken but its text is still empty.
    EXPECT_EQ(w->entities()[19], "");
    EXPECT_EQ(w->reserve(), 22u);
    EXPECT_EQ(w->push("CARTESIAN_POINT('',(1.,2.,3.))"), 23u);
    // #22 was reserved without a text so that it can refer to #23, which is pushed after it.
    // finish writes by number and not by the order of the set calls, so #20 comes out ahead of #22
    // although it is set last.
    w->set(22, "MANIFOLD_SOLID_BREP('',#23)");
    w->set(Writer::kShapeRepresentation, "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22),#14)");
    const std::string text = std::move(*w).finish();
    EXPECT_EQ(text, std::string(kHeader) + fixed_lines(19) +
                        "#20 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22),#14);\n"
                        "#21 = SHAPE_DEFINITION_REPRESENTATION(#8,#20);\n"
                        "#22 = MANIFOLD_SOLID_BREP('',#23);\n"
                        "#23 = CARTESIAN_POINT('',(1.,2.,3.));\n"
                        "ENDSEC;\nEND-ISO-10303-21;\n");
}

TEST(StepWriter, UncertaintyIsTheModelsToleranceAndTheNameIsEscaped) {
    math::Precision p = math::Precision::DEFAULT;
    // Differs from the 0.0000001 that a default model puts in #13, so the text checked below can
    // only come from this model's precision.
    p.default_tolerance = 0.001;
    const auto model = topo::Model::make(p);
    ASSERT_TRUE(model.has_value());
    auto w = Writer::make(*model, {topo::FaceId{2, 0}}, topo::BodyId{0, 0}, "Bob's \xc3\xa9");
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->entities()[3], "PRODUCT('Bob''s \\X4\\000000E9\\X0\\','Bob''s \\X4\\000000E9\\X0\\','',(#3))");
    EXPECT_EQ(w->entities()[12],
              "UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.001),#10,'distance_accuracy_value','confusion accuracy')");
    EXPECT_EQ(w->faces(), (std::set<topo::FaceId>{topo::FaceId{2, 0}}));
}

TEST(StepWriter, NumbersNeverHandedOutAreBrokenInvariants) {
    const topo::Model model;
    auto w = Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    ASSERT_TRUE(w.has_value());
    // The numbers in use here are 1 to 21, so 0 lies below the first and 22 just past the last.
    EXPECT_THROW(w->set(0, "X"), InternalFault);
    EXPECT_THROW(w->set(22, "X"), InternalFault);
    // #20 is still reserved.
    EXPECT_THROW((void)std::move(*w).finish(), InternalFault);
}

}  // namespace
}  // namespace norve::io::step
