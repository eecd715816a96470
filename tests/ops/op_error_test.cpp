// tests/ops/op_error_test.cpp
#include "ops/op_error.h"

#include <gtest/gtest.h>

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using topo::EdgeId;
using topo::EntityId;
using topo::FaceId;
using topo::Orientation;
using topo::Shape;

// Pins down the message and the variant index of operation errors and the text of the reasons
// inside them. The tables build each error from its cause, often by implicit conversion, so they
// also check which variant a failure from geometry, classification, the builder or the meter ends
// up in. The outer variant supplies the start of the message, such as "kernel bug: ", and the
// cause supplies the rest. The report made here has a single violation and serves the cases whose
// message embeds a checker report.
check::Report one_row_report() {
    check::Report report;
    report.violations.push_back(check::Violation::FaceTolerance{FaceId{4, 0}, 1e-13, {check::ToleranceBound::BelowMinimum{}}});
    return report;
}

TEST(OpError, WritesEachVariantsText) {
    // The orientation prints as a sign, + for Forward and - for Reversed. A nonzero second number
    // of an id follows after a g, so EdgeId{7, 1} reads e7g1 while FaceId{3, 0} is just f3.
    const Shape f3{EntityId(FaceId{3, 0}), Orientation::Forward};
    const Shape e7{EntityId(EdgeId{7, 1}), Orientation::Reversed};
    struct Case {
        OpError error;
        // Position of the alternative held, from 0 for InvalidInput to 9 for Interrupted.
        // Reordering the alternatives breaks the table even when every text stays the same.
        std::size_t index;
        std::string text;
    };
    // Entities are listed in parentheses, as in (+f3, -e7g1), and an empty list leaves the
    // parentheses out. An embedded report keeps its closing newline, and an empty one adds nothing
    // after the heading. The faults share index 6 and differ in their text alone.
    const Case cases[] = {
        {OpError::InvalidInput{topo::Body{topo::BodyId{3, 0}}, check::share(one_row_report())}, 0,
         "+b3 fails the checker:\nF2 f4: tolerance 1e-13 is below Precision::min_tolerance\n"},
        {OpError::Unsupported{f3, geom::GeomKind::surface(geom::SurfaceKind::Torus), e7,
                              geom::GeomKind::curve(geom::CurveKind::Nurbs)},
         1, "no closed form for +f3 (torus surface) against -e7g1 (NURBS curve)"},
        {OpError::not_positive("z extent", -3), 2, "degenerate result: z extent must be positive, not -3"},
        {OpError::Degenerate{QueryReason::RayInFace, {f3}}, 2, "degenerate result: the ray lies in the face (+f3)"},
        {OpError::Degenerate{InputReason{InputReason::NoThickness{}}, {f3, e7}}, 2,
         "degenerate result: the result has no thickness (+f3, -e7g1)"},
        {OpError::Degenerate{SweepReason{SweepReason::EllipticSegment{1, 4}}, {}}, 2,
         "degenerate result: loop 1, segment 4 is elliptic, which a revolve does not sweep"},
        {OpError::not_finite("min"), 2, "degenerate result: min is not finite"},
        {geom::region::ProfileError(geom::region::ProfileError::NotClosed{0, 0.01}), 3,
         "the profile is not valid: loop 0 is not closed: its last segment ends 0.01 from its start"},
        {geom::region::ProfileError(geom::region::ProfileError::NestedHoles{2, 1}), 3, "the profile is not valid: hole 2 contains hole 1"},
        {OpError::Tolerance{e7, 1e-7}, 4, "-e7g1 would need tolerance 0.0000001, above the model's maximum"},
        {topo::NotFound{topo::AnyId(topo::Curve2Id{12, 2})}, 5, "p12g2 does not resolve in this model"},
        {OpError::not_found("a box face's role index"), 6, "kernel bug: a box face's role index was not found"},
        {Fault{Fault::SeamWithoutPave{FaceId{1, 0}, FaceId{2, 0}}}, 6,
         "kernel bug: a section edge of f1 and f2 crosses a seam of f1 without a pave there"},
        {Fault{Fault::Split{{SplitFault::PaveAtEnd{EdgeId{5, 0}}}}}, 6,
         "kernel bug: the face arrangement is not a subdivision: a pave on e5 is at its end without being its vertex"},
        {Fault{Fault::UnmatchedPiece{EdgeId{2, 0}, FaceId{9, 0}}}, 6,
         "kernel bug: a piece of e2 lies along the boundary of f9 but matches no piece of it"},
        {Fault{Fault::SegmentNotMade{7}}, 6, "kernel bug: segment 7 was not made"},
        {Fault{Fault::NoNormal{FaceId{2, 0}}}, 6, "kernel bug: f2 has no normal there"},
        {Fault{Fault::Checker{check::share({})}}, 6, "kernel bug: the output fails the checker:\n"},
        {math::FrameError::ZeroAxis, 6,
         std::string("kernel bug: a frame could not be placed: ") + std::string(math::message(math::FrameError::ZeroAxis))},
        {Fault{Fault::Lumps{check::LumpError::NotSolid{topo::BodyId{2, 0}, topo::record::BodyKind::Sheet}}}, 6,
         "kernel bug: the result's shells are not lumps: b2 is a sheet body, and only a solid has lumps"},
        {Fault{Fault::Unlumped{3}}, 6, "kernel bug: the result's shells are not lumps: shell 3 lies in no lump"},
        {Fault{Fault::Classify{check::ClassifyError::Grazed{topo::Body{topo::BodyId{0, 0}}, {0.5, 0, -1}}}}, 6,
         "kernel bug: a point could not be classified: no ray from (0.5, 0, -1) decides +b0: every direction grazed it"},
        {OpError::Unkeyed{{topo::VertexRef{3}}}, 7, "v3 has no key"},
        {OpError::Rejected{{Rejection::AlreadyInModel{{BuildSlot::Shell{2}}}}}, 8,
         "the consumer's body is refused: shell 2 is an entity already in the model"},
        {OpError::Rejected{{Rejection::Check{check::share(one_row_report())}}}, 8,
         "the consumer's body is refused: it fails the checker:\nF2 f4: tolerance 1e-13 is below Precision::min_tolerance\n"},
        {math::Interrupted{3, math::StopCause::Budget}, 9, "interrupted: the budget of 3 steps is spent"},
    };
    for (const Case& c : cases) {
        // Expectations rather than assertions, so one wrong row does not hide the others; the
        // expected text stands in for a row name.
        EXPECT_EQ(c.error.index(), c.index) << c.text;
        EXPECT_EQ(c.error.message(), c.text);
    }
}

TEST(OpError, BuilderRefusalIsAKernelBugWithItsText) {
    const topo::BuildError refusal = topo::BuildError::NoFace{};
    // The implicit conversion is what is tested: a bare builder refusal has to arrive as Internal.
    const OpError e = refusal;
    ASSERT_NE(e.get_if<OpError::Internal>(), nullptr);
    // The tail is taken from the refusal itself, so rewording the builder's message does not break
    // this test; only the prefix is fixed here.
    EXPECT_EQ(e.message(), "kernel bug: the builder refused: " + refusal.message());
    // The same refusal wrapped in Rejected is put down to the consumer's body and not to the
    // kernel.
    const OpError r = OpError::Rejected{{Rejection::Build{refusal}}};
    EXPECT_EQ(r.message(), "the consumer's body is refused: the builder refused it: " + refusal.message());
}

TEST(OpError, GeometryAndClassificationFailuresAreKernelBugsButAStopStaysOne) {
    const geom::GeomError degenerate =
        geom::GeomError::Degenerate{geom::GeomKind::surface(geom::SurfaceKind::Cone), "non-finite frame"};
    const check::ClassifyError grazed = check::ClassifyError::Grazed{topo::Body{topo::BodyId{0, 0}}, {0.5, 0, -1}};
    // A failed lookup inside a classification. Converted on its own, NotFound has index 5; wrapped
    // in a ClassifyError it counts as a kernel bug, index 6.
    const check::ClassifyError lost = topo::NotFound{topo::AnyId(FaceId{3, 0})};
    // A stop caused by the poll after 4 steps, to be carried inside a geometry error below.
    const math::Interrupted stop{4, math::StopCause::Poll};
    struct Case {
        const char* name;
        OpError error;
        std::size_t index;
        std::string text;
    };
    // A geometry error normally becomes a kernel bug with a prefix. One that holds a stop is
    // unwrapped to Interrupted instead, index 9, and its message gets no prefix, so a caller can
    // tell a cancelled run from a failed one.
    const Case cases[] = {
        {"a geometry query", degenerate, 6, "kernel bug: a geometry query failed: " + degenerate.message()},
        {"a stopped geometry query", geom::GeomError(stop), 9, stop.message()},
        {"a classification", grazed, 6, "kernel bug: a point could not be classified: " + grazed.message()},
        {"a classifier's lookup", lost, 6,
         "kernel bug: a point could not be classified: f3 does not resolve in this model"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.index(), c.index) << c.name;
        EXPECT_EQ(c.error.message(), c.text) << c.name;
    }
    // Equal text would not prove that the record survived, so the step count and the cause are
    // compared as well.
    EXPECT_EQ(OpError(geom::GeomError(stop)).get_if<OpError::Interrupted>()->record, stop);
}

TEST(Reason, GroupTextsFollowTheirCatalogue) {
    struct Case {
        Reason reason;
        const char* text;
    };
    // Groups whose reasons can carry data are built from an alternative, while those that are
    // plain enumerators convert directly. NotPositive prints the name and number it was given
    // without judging them.
    const Case cases[] = {
        {InputReason{InputReason::ShellsTouch{}},
         "the result's shells would touch along an edge or at a vertex, which a solid does not hold"},
        {InputReason{InputReason::NotSolid{}}, "the body is not a solid"},
        {InputReason{InputReason::NotPositive{"radius", 0.5}}, "radius must be positive, not 0.5"},
        {SweepReason{SweepReason::ExtrudeDirection{}}, "the extrude direction is not the profile plane's normal"},
        {BooleanReason::RepeatedOperand, "a body is an operand of the boolean twice"},
        {BlendReason::CornerNotCovered, "the corner at the edge's end is one the blend's closed forms do not cover"},
        {OffsetReason::SelfIntersects, "the offset body's faces run into each other"},
        {ShellReason::OpeningDragged, "the opening is tangent to a wall whose offset would drag it"},
        {QueryReason::NotMeasurable, "only a point, a vertex, an edge, a face or a solid has a distance"},
        {SplitReason::NoCrossing, "the plane does not cross the body, so one side would be empty"},
    };
    // A reason's own text has no "degenerate result: " in front; OpError adds that when it wraps
    // the reason.
    for (const Case& c : cases) EXPECT_EQ(c.reason.text(), c.text);
    // This index counts the groups within Reason, starting at 0, and is unrelated to the 6 that
    // stands for Internal in OpError.
    EXPECT_EQ(Reason(QueryReason::RayInFace).variant().index(), 6u);
}

}  // namespace
}  // namespace norve::ops
