// tests/mesh/mesh_error_test.cpp
#include "mesh/mesh_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using topo::EdgeId;
using topo::FaceId;

// Each row pairs an error with the position of its alternative and its exact message. Checking the
// position too means that reordering the alternatives fails here even when the wording stays the
// same.
TEST(MeshError, WritesEachVariantsText) {
    check::Report report;
    // This single violation supplies the second line of row 6's text; its face prints there as f4
    // and its tolerance as 1e-13.
    report.violations.push_back(
        check::Violation::FaceTolerance{FaceId{4, 0}, 1e-13, {check::ToleranceBound::BelowMinimum{}}});
    // The body's orientation becomes the sign in front of its id: row 4 reverses it and expects
    // -b3, row 6 uses it as it is and expects +b3.
    const topo::Body b3{topo::BodyId{3, 0}};
    struct Case {
        MeshError error;
        std::size_t index;
        std::string text;
    };
    // The fifteen rows reach positions 0 to 12. Position 7 has three rows because they differ only
    // in how the number prints: a whole value, NaN, and 1e-7 written out as 0.0000001.
    const Case cases[] = {
        {MeshError::IndexOutOfRange{8, 8}, 0, "index 8 is out of range for 8 positions"},
        {MeshError::RangeOutOfBounds{2, 1, 12}, 1, "range 2..1 is out of bounds for a list of 12"},
        {MeshError::NonFinitePosition{5}, 2, "position 5 is not finite"},
        {topo::NotFound{FaceId{12, 0}}, 3, "f12 does not resolve in this model"},
        {MeshError::NotInBody{FaceId{7, 1}, b3.reversed()}, 4, "f7g1 is not a face of -b3"},
        {MeshError::WeldMismatch{EdgeId{4, 0}}, 5, "e4 is meshed differently in the parts to weld"},
        {MeshError::InvalidInput{b3, check::share(report)}, 6,
         "+b3 fails the checker:\nF2 f4: tolerance 1e-13 is below Precision::min_tolerance\n"},
        {MeshError::Chord{-1.0}, 7, "chord tolerance -1 is not finite and positive"},
        {MeshError::Chord{std::numeric_limits<double>::quiet_NaN()}, 7,
         "chord tolerance NaN is not finite and positive"},
        {MeshError::Chord{1e-7}, 7, "chord tolerance 0.0000001 is not finite and positive"},
        {MeshError::Face{FaceId{2, 0}, cdt::CdtError::SamePoint{cdt::VertexRef::Interior{0},
                                                                 cdt::VertexRef::Interior{1}}},
         8, "f2: interior point 0 and interior point 1 are the same point"},
        {MeshError::GridTooLarge{FaceId{3, 0}, 1048577}, 9, "f3's interior lattice would need 1048577 points"},
        {MeshError::corners("the faces cover 0 of the 4 face-local vertices"), 10,
         "corner block: the faces cover 0 of the 4 face-local vertices"},
        {MeshError::Internal{"a loop's ring and its index ring differ in length"}, 11,
         "kernel bug: a loop's ring and its index ring differ in length"},
        {math::Interrupted{0, math::StopCause::Budget}, 12, "interrupted: the budget of 0 steps is spent"},
    };
    for (const Case& c : cases) {
        // The expected text labels a failure, since the loop would otherwise not say which row
        // went wrong.
        EXPECT_EQ(c.error.index(), c.index) << c.text;
        EXPECT_EQ(c.error.message(), c.text);
    }
}

}  // namespace
}  // namespace norve::mesh
