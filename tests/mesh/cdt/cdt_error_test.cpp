/*
 * Checks how triangulation errors name their places and how they read as text. A Fail knows points
 * by one running index; named() turns it into a CdtError by looking that index up in the polygon
 * starts, so messages speak of a polygon and a point or of an interior point. Interruptions and
 * broken invariants travel in the same CdtError.
 */
#include "mesh/cdt/cdt_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace norve::mesh::cdt {
namespace NORVE_TEST_NAMESPACE {

TEST(CdtRefs, ShowTheirTexts) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {VertexRef(VertexRef::Polygon{0, 2}).text(), "polygon 0 point 2"},
        {VertexRef(VertexRef::Polygon{12, 0}).text(), "polygon 12 point 0"},
        {VertexRef(VertexRef::Interior{3}).text(), "interior point 3"},
        {(SegmentRef{0, 2}).text(), "polygon 0 segment 2"},
        {(SegmentRef{4, 17}).text(), "polygon 4 segment 17"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(CdtRefs, NamePointIndicesThroughTheStarts) {
    // Polygons of 3, 4 and 5 points, then interior points.
    const std::vector<std::size_t> starts{0, 3, 7, 12};
    struct Case {
        std::size_t index;
        VertexRef expected;
    };
    // starts[i] is the first index of polygon i, and the last entry is where the interior points
    // begin. Index 6 lies in 3..6, so it is point 6 - 3 = 3 of polygon 1, and 20 is interior point
    // 20 - 12 = 8. The starts cannot tell whether an interior index is too large.
    const Case cases[] = {
        {0, VertexRef::Polygon{0, 0}},  {2, VertexRef::Polygon{0, 2}},  {3, VertexRef::Polygon{1, 0}},
        {6, VertexRef::Polygon{1, 3}},  {7, VertexRef::Polygon{2, 0}},  {11, VertexRef::Polygon{2, 4}},
        {12, VertexRef::Interior{0}},   {20, VertexRef::Interior{8}},
    };
    for (const auto& c : cases) EXPECT_EQ(VertexRef::of(c.index, starts), c.expected) << "index " << c.index;
    // No polygons: every point is an interior point.
    const std::vector<std::size_t> none{0};
    EXPECT_EQ(VertexRef::of(4, none), VertexRef(VertexRef::Interior{4}));
}

TEST(CdtError, ShowsEachTextWithItsValues) {
    struct Case {
        CdtError error;
        std::string expected;
    };
    // The number in math::Interrupted is worded by its cause: the size of the budget for Budget,
    // the steps done so far for Poll.
    const Case cases[] = {
        {CdtError::NonFinite{VertexRef::Polygon{0, 1}}, "polygon 0 point 1 is not finite"},
        {CdtError::NonFinite{VertexRef::Interior{5}}, "interior point 5 is not finite"},
        {CdtError::TooFewPoints{3, 2}, "polygon 3 has 2 distinct points, fewer than three"},
        {CdtError::SamePoint{VertexRef::Polygon{0, 1}, VertexRef::Interior{0}},
         "polygon 0 point 1 and interior point 0 are the same point"},
        {CdtError::SameSegment{SegmentRef{0, 0}, SegmentRef{1, 2}},
         "polygon 0 segment 0 and polygon 1 segment 2 are the same segment"},
        {CdtError::Crosses{SegmentRef{1, 0}, SegmentRef{0, 3}}, "polygon 1 segment 0 crosses polygon 0 segment 3"},
        {CdtError::LiesOn{VertexRef::Interior{0}, SegmentRef{0, 2}}, "interior point 0 lies on polygon 0 segment 2"},
        {CdtError::Internal{Invariant::FanOpen}, "kernel bug: the fan around a vertex is open"},
        {CdtError(math::Interrupted{3, math::StopCause::Budget}), "interrupted: the budget of 3 steps is spent"},
        {CdtError(math::Interrupted{7, math::StopCause::Poll}), "interrupted by the caller's poll after 7 steps"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.expected);
}

// Pins positions in the variant: an alternative inserted before the end shifts the later ones and
// fails here, even though the messages stay the same.
TEST(CdtError, VariantsKeepTheirOrder) {
    EXPECT_EQ(CdtError(CdtError::NonFinite{VertexRef::Interior{0}}).value.index(), 0u);
    EXPECT_EQ(CdtError(CdtError::TooFewPoints{0, 0}).value.index(), 1u);
    EXPECT_EQ(CdtError(CdtError::LiesOn{VertexRef::Interior{0}, {}}).value.index(), 5u);
    EXPECT_EQ(CdtError(CdtError::Internal{Invariant::FanOpen}).value.index(), 6u);
    EXPECT_EQ(CdtError(math::Interrupted{}).value.index(), 7u);
}

TEST(CdtError, EveryInternalTextIsItsOwn) {
    // The list follows the order of the Invariant enumerators, since each entry is matched by
    // casting its position.
    const std::vector<std::string> expected{
        "an edge is not in the triangle it was looked up in",
        "a segment crosses the bounding triangle's boundary",
        "a retriangulated edge matches nothing",
        "a segment leaves its start through no triangle",
        "a vertex's triangle does not contain it",
        "the fan around a vertex is open",
        "the fan around a vertex does not close",
        "a pseudo-polygon's triangle is not counter-clockwise",
        "a flip across the boundary",
        "a point is in no triangle of the bounding triangle",
        "a point lies on the bounding triangle's boundary",
        "a triangle with three zero signs",
        "the bounding triangle's corner has no triangle",
        "the constraints do not close: two winding numbers for one triangle",
    };
    // A new enumerator counted in kInvariantCount needs its text here too. Stopping on a mismatch
    // also keeps expected[i] in range.
    ASSERT_EQ(expected.size(), kInvariantCount);
    for (std::size_t i = 0; i < kInvariantCount; ++i) {
        const auto invariant = static_cast<Invariant>(i);
        EXPECT_EQ(text(invariant), expected[i]);
        EXPECT_EQ(CdtError(CdtError::Internal{invariant}).message(), "kernel bug: " + expected[i]);
    }
}

TEST(Fail, IsNamedWithAndWithoutContext) {
    const std::vector<std::size_t> starts{0, 4, 8};  // two squares, then interior points
    // Passed as the context, the segment being worked on when the failure arose; a Fail itself
    // holds only what was met.
    const SegmentRef inserting{1, 3};
    struct Case {
        Fail fail;
        std::optional<SegmentRef> context;
        CdtError expected;
    };
    // With these starts index 5 is polygon 1 point 1 and index 9 is interior point 1. Crosses puts
    // the context segment first and the one it met second, SameSegment the other way round.
    // Without a context the met segment fills both places. LiesOn and Broken carry nothing from
    // the context into the result.
    const Case cases[] = {
        {Fail::Duplicate{2, 5}, std::nullopt,
         CdtError::SamePoint{VertexRef::Polygon{0, 2}, VertexRef::Polygon{1, 1}}},
        {Fail::Duplicate{1, 9}, std::nullopt, CdtError::SamePoint{VertexRef::Polygon{0, 1}, VertexRef::Interior{1}}},
        {Fail::LiesOn{8, SegmentRef{0, 2}}, std::nullopt, CdtError::LiesOn{VertexRef::Interior{0}, SegmentRef{0, 2}}},
        {Fail::LiesOn{6, SegmentRef{0, 1}}, inserting, CdtError::LiesOn{VertexRef::Polygon{1, 2}, SegmentRef{0, 1}}},
        {Fail::Crosses{SegmentRef{0, 1}}, inserting, CdtError::Crosses{inserting, SegmentRef{0, 1}}},
        {Fail::Crosses{SegmentRef{0, 1}}, std::nullopt, CdtError::Crosses{SegmentRef{0, 1}, SegmentRef{0, 1}}},
        {Fail::SameSegment{SegmentRef{0, 0}}, inserting, CdtError::SameSegment{SegmentRef{0, 0}, inserting}},
        {Fail::SameSegment{SegmentRef{0, 0}}, std::nullopt,
         CdtError::SameSegment{SegmentRef{0, 0}, SegmentRef{0, 0}}},
        {Fail::Broken{Invariant::ThreeZeroSigns}, inserting, CdtError::Internal{Invariant::ThreeZeroSigns}},
    };
    for (const auto& c : cases) {
        const CdtError named = c.fail.named(starts, c.context);
        EXPECT_EQ(named, c.expected) << named.message() << " / " << c.expected.message();
    }
}

}  // namespace
}  // namespace norve::mesh::cdt
