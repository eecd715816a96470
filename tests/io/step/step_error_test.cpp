// tests/io/step/step_error_test.cpp
#include "io/step/step_error.h"

#include <gtest/gtest.h>

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using topo::record::BodyKind;

// Checks which alternative each error is held as, besides its text.
TEST(StepError, WritesEachVariantsText) {
    // An id is written as a letter and its index, and its generation is added when it is not zero:
    // b2 here, f8g1 in the test below. A Body also carries a sign for its orientation, so this one
    // reads +b2 and its reverse -b2.
    const topo::Body b2{topo::BodyId{2, 0}};
    struct Case {
        StepError error;
        std::size_t index;
        std::string text;
    };
    // The expected lump text is built from LumpError's own message, so that row fixes the "+b2: "
    // in front and not the wording after it.
    const Case cases[] = {
        {topo::NotFound{topo::BodyId{9, 0}}, 0, "b9 does not resolve in this model"},
        {StepError::Unsupported{Unsupported::Kind{BodyKind::Sheet}, b2}, 1, "+b2: a sheet body has no STEP form yet"},
        {StepError::Unsupported{Unsupported::DegenerateLoop{topo::FaceId{4, 0}, 1}, b2.reversed()}, 1,
         "-b2: loop 1 of f4 has only degenerate edges, which STEP cannot hold"},
        {StepError::Unsupported{Unsupported::EdgeUses{topo::EdgeId{7, 0}, 3}, b2}, 1,
         "+b2: e7 has 3 uses; a SURFACE_CURVE holds at most two"},
        {StepError::Lump{check::LumpError{check::LumpError::NotSolid{topo::BodyId{2, 0}, BodyKind::Sheet}}, b2}, 2,
         "+b2: " + check::LumpError{check::LumpError::NotSolid{topo::BodyId{2, 0}, BodyKind::Sheet}}.message()},
        {StepError::NonFinite{topo::VertexId{3, 0}}, 3, "v3: a non-finite number cannot be written"},
        {StepError::NoBodies{}, 4, "no bodies to write"},
        {StepError::Tree{assembly::TreeError::CyclicProduct{5}}, 5, "product 5 holds itself"},
        {math::Interrupted{2, math::StopCause::Poll}, 6, "interrupted by the caller's poll after 2 steps"},
    };
    for (const Case& c : cases) {
        // Fixes the order of the alternatives, so inserting or moving one fails here even if the
        // texts stay right.
        EXPECT_EQ(c.error.index(), c.index) << c.text;
        EXPECT_EQ(c.error.message(), c.text);
    }
    // By itself an Unsupported does not know its body; the "+b2: " in the table above is added by
    // StepError.
    EXPECT_EQ(Unsupported(Unsupported::Kind{BodyKind::General}).message(), "a general body has no STEP form yet");
    EXPECT_EQ(Unsupported(Unsupported::Kind{BodyKind::Wire}).message(), "a wire body has no STEP form yet");
}

TEST(StepError, TreeErrorTextsQuoteNames) {
    using assembly::TreeError;
    struct Case {
        TreeError error;
        std::string text;
    };
    // Names come out in double quotes with quotes, backslashes, tabs and line breaks escaped, so a
    // message stays on one line whatever a product is called. Products and bodies known by number
    // are written plainly.
    const Case cases[] = {
        {TreeError::MissingBody{"wheel", 3, 2}, "\"wheel\" holds solid 3, but only 2 bodies were given"},
        {TreeError::SharedBody{1}, "body 1 is held by two products"},
        {TreeError::Placement{"arm", "the axis is not finite"}, "the placement of \"arm\" cannot be written: the axis is not finite"},
        {TreeError::ColourRange{"say \"hi\"\\"}, "\"say \\\"hi\\\"\\\\\" has a colour outside [0, 1]"},
        {TreeError::ColourWithoutSolid{"a\tb\nc\rd"}, "\"a\\tb\\nc\\rd\" has a colour and no solid to carry it"},
        {TreeError::ConflictingProduct{4}, "product 4 is named by two occurrences that differ"},
        {TreeError::CyclicProduct{6}, "product 6 holds itself"},
        {TreeError::ForeignFace{topo::FaceId{8, 1}, 2}, "f8g1 is no face of the body 2 written"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text);
    // The length 5 is needed because the string starts with a NUL, where a plain literal would
    // end. Control bytes are escaped, the valid two-byte character c3 a9 passes through as it is,
    // and the lone ff, which is not UTF-8, is written as its byte value.
    EXPECT_EQ(assembly::quoted(std::string("\0\x1b\xc3\xa9\xff", 5)), "\"\\0\\u{1b}\xc3\xa9\\u{ff}\"");
}

}  // namespace
}  // namespace norve::io::step
