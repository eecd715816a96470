/*
 * Checks the value types behind topology records without building a model: edge geometry and its
 * curve setter, cloning of body records, the texts of lookup and precision errors, and the genus
 * worked out from entity counts. The error texts are compared in full, so a change to id or number
 * formatting shows up here as well.
 */
#include "topo/entity.h"

#include <gtest/gtest.h>

#include "math/precision.h"
#include "topo/build/euler.h"
#include "topo/error.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

TEST(BodyKind, Texts) {
    using enum record::BodyKind;
    EXPECT_EQ(record::text(Solid), "solid");
    EXPECT_EQ(record::text(Sheet), "sheet");
    EXPECT_EQ(record::text(Wire), "wire");
    EXPECT_EQ(record::text(General), "general");
}

// `curve()` returns a null pointer for a degenerate edge, so callers must test it before
// dereferencing. Both kinds carry a range, and equal ranges do not make them equal.
TEST(EdgeGeometry, RangeAndCurveOfBothVariants) {
    const math::Interval r = *math::Interval::make(0.5, 2.0);
    const record::EdgeGeometry curve = record::EdgeGeometry::Curve{CurveId{3, 1}, r};
    const record::EdgeGeometry degenerate = record::EdgeGeometry::Degenerate{r};
    EXPECT_FALSE(curve.is_degenerate());
    ASSERT_NE(curve.curve(), nullptr);
    EXPECT_EQ(*curve.curve(), (CurveId{3, 1}));
    EXPECT_TRUE(degenerate.is_degenerate());
    EXPECT_EQ(degenerate.curve(), nullptr);
    EXPECT_EQ(curve.range(), r);
    EXPECT_EQ(degenerate.range(), r);
    EXPECT_NE(curve, degenerate);
}

// A curve edge's curve is renumbered through a setter that refuses the id naming no slot, so a
// curve edge cannot turn degenerate past the constructor's check; a degenerate edge has no
// curve to set.
TEST(EdgeGeometry, SettingACurveKeepsTheKind) {
    const math::Interval r = *math::Interval::make(0.5, 2.0);
    record::EdgeGeometry curve = record::EdgeGeometry::Curve{CurveId{3, 1}, r};
    curve.set_curve(CurveId{7, 2});
    ASSERT_NE(curve.curve(), nullptr);
    EXPECT_EQ(*curve.curve(), (CurveId{7, 2}));
    // The refusal must come before any write: the edge still holds c7g2 afterwards.
    EXPECT_THROW(curve.set_curve(record::EdgeGeometry::kNoCurve), InternalFault);
    EXPECT_FALSE(curve.is_degenerate());
    EXPECT_EQ(*curve.curve(), (CurveId{7, 2}));
    record::EdgeGeometry degenerate = record::EdgeGeometry::Degenerate{r};
    EXPECT_THROW(degenerate.set_curve(CurveId{7, 2}), InternalFault);
    EXPECT_TRUE(degenerate.is_degenerate());
    EXPECT_EQ(curve.range(), r);
}

TEST(BodyRecord, CloneIsEqualAndIndependent) {
    // Every list is filled, so a clone that dropped one would fail the equality check.
    record::Body b{record::BodyKind::General,
                   {Shell{{1, 0}, Orientation::Reversed}},
                   {Edge{{2, 3}, Orientation::Forward}},
                   {VertexId{4, 0}, VertexId{5, 1}}};
    record::Body c = b.clone();
    EXPECT_EQ(c, b);
    // One list grows and another is emptied in the clone; the source keeps its one shell and two
    // free vertices, so no storage is shared.
    c.shells.push_back(Shell{{9, 0}, Orientation::Forward});
    c.free_vertices.clear();
    EXPECT_EQ(b.shells.size(), 1u);
    EXPECT_EQ(b.free_vertices.size(), 2u);
    EXPECT_EQ(record::Body{}.clone(), record::Body{});
}

TEST(NotFound, TextsAndDebug) {
    const NotFound curve{CurveId{5, 2}};
    EXPECT_EQ(curve.message(), "c5g2 does not resolve in this model");
    // Wrapping leaves the message unchanged, while `debug()` adds the name of the wrapped error
    // around it.
    EXPECT_EQ(TopoError(curve).message(), "c5g2 does not resolve in this model");
    EXPECT_EQ(curve.debug(), "NotFound { id: Geometry(Curve(CurveId { index: 5, generation: 2 })) }");
    const NotFound face{FaceId{12, 0}};
    EXPECT_EQ(face.message(), "f12 does not resolve in this model");
    EXPECT_EQ(face.debug(), "NotFound { id: Entity(Face(FaceId { index: 12, generation: 0 })) }");
    EXPECT_EQ(TopoError(face).debug(),
              "NotFound(NotFound { id: Entity(Face(FaceId { index: 12, generation: 0 })) })");
}

TEST(TopoError, PrecisionTextCarriesTheRefusedValues) {
    // The error only carries the values it is given and does not judge them, so even the default
    // precision can be wrapped.
    const TopoError e(math::Precision::DEFAULT);
    EXPECT_EQ(e.message(),
              "precision is inconsistent: Precision { default_tolerance: 1e-7, min_tolerance: 1e-12, "
              "max_tolerance: 0.01, angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 }");
    ASSERT_NE(e.precision(), nullptr);
    EXPECT_EQ(*e.precision(), math::Precision::DEFAULT);
    // An error holds one alternative, and the accessor for the other gives null.
    EXPECT_EQ(e.not_found(), nullptr);
    math::Precision p = math::Precision::DEFAULT;
    // Large values print as `2e16`, without the plus sign that standard C++ stream formatting
    // would add.
    p.min_tolerance = 2e16;
    EXPECT_EQ(TopoError(p).debug(),
              "Precision(Precision { default_tolerance: 1e-7, min_tolerance: 2e16, max_tolerance: 0.01, "
              "angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 })");
}

// Each expected genus follows from N = v - e + f - (l - f) and genus = s - N / 2, with the half
// rounded down. The box gives N = 8 - 12 + 6 - 0 = 2 and genus 1 - 1 = 0; the through-hole gives N
// = 16 - 24 + 10 - 2 = 0 and genus 1. The counts are unsigned but N can be negative, so the
// arithmetic has to be signed. Plain integer division truncates toward zero and would turn -1 / 2
// into 0, where -1 is needed.
TEST(EulerLine, GenusFromCounts) {
    struct Case { std::uint64_t v, e, f, l, s; std::int64_t genus; };
    const Case cases[] = {
        {8, 12, 6, 6, 1, 0},     // box
        {16, 24, 10, 12, 1, 1},  // box with one square through-hole
        {2, 1, 1, 1, 1, 0},      // two vertices, one curved edge, one face, one loop, one shell
        {4, 4, 1, 1, 1, 1},      // open square sheet: N = 1 halves to 0
        {2, 3, 0, 0, 0, 1},      // two vertices, three edges: N = -1 halves to -1, not 0
        {0, 0, 0, 0, 0, 0},      // empty
        {16, 24, 12, 12, 2, 0},  // two disjoint boxes
        {0, 5, 0, 0, 0, 3},      // N = -5 halves to -3
    };
    for (const auto& c : cases) {
        const EulerLine line = EulerLine::from_counts(c.v, c.e, c.f, c.l, c.s);
        // Compares the stored counts as well as the genus; the vertex and edge counts label a
        // failing case.
        EXPECT_EQ(line, (EulerLine{c.v, c.e, c.f, c.l, c.s, c.genus})) << c.v << " " << c.e;
    }
}

}  // namespace
}  // namespace norve::topo
