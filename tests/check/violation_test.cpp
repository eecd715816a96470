// tests/check/violation_test.cpp
#include "check/violation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "check/classify/classify_error.h"
#include "check/classify/lump_error.h"
#include "check/report.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using V = Violation;
using topo::Curve2Id;
using topo::SurfaceId;

// Each entry turns a row struct into a Violation and checks its text: code, entity, then a
// sentence, with no newline at the end. An id prints its letter and index, plus its generation
// after g when that is not 0, as in p12g2 and s0g1. Lower-case s is a shell, capital S a surface.
TEST(Violation, WritesCodeEntityAndRowText) {
    struct Case {
        Violation v;
        const char* text;
    };
    const ToleranceBound below{ToleranceBound::BelowMinimum{}};
    // Two number styles occur. Tolerances and distances print with an exponent (250 as 2.5e2, 0.0
    // as 0e0), while curve parameters, periods and volumes print as plain decimals (1e-7 as
    // 0.0000001), keeping the sign of -0.0. PcurveOffCurve takes t before the distance but prints
    // the distance first. LoopsIntersect given the same loop twice reads as a loop that intersects
    // itself.
    const Case cases[] = {
        {V::FaceTolerance{FaceId{4, 0}, 1e-13, below}, "F2 f4: tolerance 1e-13 is below Precision::min_tolerance"},
        {V::Unresolved{FaceId{3, 0}, Reference(SurfaceId{7, 0})}, "M1 f3: references S7, which does not resolve"},
        {V::Unresolved{EdgeId{1, 0}, Reference(Curve2Id{12, 2})}, "M1 e1: references p12g2, which does not resolve"},
        {V::NotIndexed{VertexId{2, 0}, EdgeId{5, 0}}, "M2 v2: referenced by e5 but absent from the adjacency index"},
        {V::NonFinite{ShellId{1, 0}, Quantity::Parameter}, "M3 s1: non-finite parameter"},
        {V::VertexTolerance{VertexId{1, 0}, 250, {ToleranceBound::AboveMaximum{}}},
         "V1 v1: tolerance 2.5e2 is above Precision::max_tolerance"},
        {V::EdgeTolerance{EdgeId{0, 0}, 1e-7, {ToleranceBound::Neighbour{FaceId{2, 0}, 0.0}}},
         "E5 e0: tolerance 1e-7 is out of order with f2 at 0e0"},
        {V::VertexOffEdge{VertexId{0, 0}, EdgeId{3, 0}, NAN}, "V2 v0: e3's curve ends NaN away"},
        {V::VertexOffFace{VertexId{0, 0}, FaceId{3, 0}, 0.0}, "V3 v0: f3's surface at the pcurve end is 0e0 away"},
        {V::EdgeRange{EdgeId{9, 0}}, "E1 e9: no curve or an invalid range"},
        {V::EdgeEnds{EdgeId{1, 0}, {EndMismatch::OpenWithOneVertex{VertexId{2, 0}, 0.5}}},
         "E2 e1: open curve (ends 5e-1 apart) but one vertex, v2"},
        {V::EdgeEnds{EdgeId{1, 0}, {EndMismatch::ClosedWithTwoVertices{VertexId{2, 0}, VertexId{3, 0}}}},
         "E2 e1: closed curve but two vertices, v2 and v3"},
        {V::EdgeUnused{EdgeId{1, 0}}, "E3 e1: used by no coedge and not a free edge"},
        {V::PcurveOffCurve{EdgeId{1, 0}, FaceId{2, 0}, 1e-7, 2e-3},
         "E4 e1: pcurve on f2 is 2e-3 off the curve at t = 0.0000001"},
        {V::DegenerateEdge{EdgeId{1, 0}, {DegenerateFault::TwoVertices{}}}, "E6 e1: degenerate edge with two vertices"},
        {V::DegenerateEdge{EdgeId{1, 0}, {DegenerateFault::NotSingular{FaceId{0, 0}, 1.5}}},
         "E6 e1: f0's surface is not singular along the pcurve (extent 1.5e0)"},
        {V::Seam{EdgeId{1, 0}, FaceId{2, 0}, {SeamFault::SameOrientation{}}},
         "E7 e1: used twice by a loop of f2 in the same orientation"},
        {V::Seam{EdgeId{1, 0}, FaceId{2, 0}, {SeamFault::PeriodMismatch{-0.0, 6.283185307179586}}},
         "E7 e1: seam on f2: pcurves differ by -0 where the period is 6.283185307179586"},
        {V::EdgeSelfIntersects{EdgeId{1, 0}, 0.25, 1}, "E8 e1: self-intersects at t = 0.25 and t = 1"},
        {V::LoopOpen{FaceId{2, 0}, 1, {LoopBreak::Empty{}}}, "L1 f2: loop 1 is empty"},
        {V::LoopOpen{FaceId{2, 0}, 1, {LoopBreak::Between{3}}}, "L1 f2: loop 1 breaks after coedge 3"},
        {V::PcurveGap{FaceId{2, 0}, 0, 4, 1e-9}, "L2 f2: loop 0: pcurves jump 1e-9 in (u, v) after coedge 4"},
        {V::EdgeReusedInFace{FaceId{2, 0}, EdgeId{8, 0}}, "L3 f2: uses e8 more than once without a seam"},
        {V::LoopNesting{FaceId{2, 0}, {NestingFault::ZeroArea{1}}}, "L4 f2: loop 1 has zero signed area"},
        {V::LoopNesting{FaceId{2, 0}, {NestingFault::NoOuter{}}}, "L4 f2: no outer loop"},
        {V::LoopNesting{FaceId{2, 0}, {NestingFault::MultipleOuter{{0, 3}}}}, "L4 f2: several outer loops: [0, 3]"},
        {V::LoopNesting{FaceId{2, 0}, {NestingFault::MultipleOuter{{}}}}, "L4 f2: several outer loops: []"},
        {V::LoopNesting{FaceId{2, 0}, {NestingFault::HoleOutside{2}}}, "L4 f2: hole loop 2 lies outside every outer loop"},
        {V::LoopsIntersect{FaceId{2, 0}, 1, 1}, "L5 f2: loop 1 intersects itself"},
        {V::LoopsIntersect{FaceId{2, 0}, 0, 1}, "L5 f2: loops 0 and 1 intersect"},
        {V::FaceMalformed{FaceId{2, 0}, {FaceFault::NoLoops{}}}, "F1 f2: no loops"},
        {V::FaceMalformed{FaceId{2, 0}, {FaceFault::PcurveOutsideDomain{0, 2}}},
         "F1 f2: loop 0 coedge 2: pcurve leaves the surface's domain"},
        {V::FaceUsedTwice{ShellId{0, 0}, FaceId{2, 0}}, "S1 s0: uses f2 twice"},
        {V::EdgeUses{ShellId{0, 0}, EdgeId{4, 0}, {EdgeUseFault::Count{3}}}, "S2 s0: e4 is used by 3 coedge(s)"},
        {V::EdgeUses{ShellId{0, 0}, EdgeId{4, 0}, {EdgeUseFault::Orientation{}}},
         "S2 s0: e4's uses do not pair with opposite orientation"},
        {V::ShellDisconnected{ShellId{0, 0}, 2}, "S3 s0: 2 edge-connected components"},
        {V::ShellOpen{ShellId{0, 0}, EdgeId{4, 0}}, "S4 s0: open at e4, which has one coedge"},
        {V::FacesIntersect{ShellId{0, 1}, FaceId{1, 0}, FaceId{5, 0}}, "S5 s0g1: f1 and f5 intersect away from their shared edges"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::Overlap{{ShellId{1, 0}, ShellId{4, 0}}}}}, "B1 b0: shells s1 and s4 meet"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::NoShells{}}}, "B1 b0: solid with no shell"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::NoOuter{}}}, "B1 b0: no outer shell"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::VoidOutside{ShellId{2, 0}}}}, "B1 b0: void s2 is inside no shell"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::VoidInVoid{ShellId{2, 0}, ShellId{3, 0}}}}, "B1 b0: void s2 is inside void s3"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::OuterInOuter{ShellId{2, 0}, ShellId{3, 0}}}},
         "B1 b0: outer shell s2 is inside outer shell s3 with no void between"},
        {V::ShellNesting{BodyId{0, 0}, {ShellNestingFault::InsideOut{ShellId{2, 0}}}},
         "B1 b0: s2 encloses no volume, so it is neither outer nor void"},
        {V::NonPositiveVolume{BodyId{1, 0}, -2.5}, "B2 b1: encloses volume -2.5"},
        {V::WireMalformed{BodyId{1, 0}, {WireFault::HasShell{ShellId{0, 0}}}}, "B3 b1: wire body lists shell s0"},
        {V::WireMalformed{BodyId{1, 0}, {WireFault::VertexOverused{VertexId{3, 0}, 3}}}, "B3 b1: v3 is used by 3 free edges"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.text(), c.text);
}

// Code, level and row number follow from the row type alone, so default-built rows are enough
// here.
TEST(Violation, CodesLevelsAndTheFastMask) {
    // These are E8, L5, S5, B1 and B2, the same five rows whose bits are cleared in the mask
    // below.
    const Violation rows[] = {
        V::EdgeSelfIntersects{}, V::LoopsIntersect{}, V::FacesIntersect{}, V::ShellNesting{}, V::NonPositiveVolume{},
    };
    for (const Violation& v : rows) {
        EXPECT_FALSE(v.fast()) << v.code();
        EXPECT_EQ(v.level(), "full");
    }
    EXPECT_EQ(Violation(V::Unresolved{}).code(), "M1");
    EXPECT_EQ(Violation(V::WireMalformed{}).code(), "B3");
    // Row numbers start at 0, so 28 is the last of the 29 rows the mask covers.
    EXPECT_EQ(Violation(V::WireMalformed{}).row(), 28u);
    EXPECT_EQ(Violation(V::FaceTolerance{}).level(), "fast");
    std::uint32_t mask = 0;
    // Counting M1 to M3, V1 to V3, E1 to E8, L1 to L5, F1 and F2, S1 to S5 and B1 to B3 from 0
    // puts E8 at 3 + 3 + 8 - 1 = 13, L5 at 18, S5 at 25, and B1 and B2 at 26 and 27. A row
    // inserted among them shifts the later numbers, and this list must follow.
    for (std::uint32_t i : {13u, 18u, 25u, 26u, 27u}) mask |= 1u << i;
    // ~mask also sets bits 29 to 31, which belong to no row; keeping the low 29 bits drops them.
    EXPECT_EQ(Violation::kFastMask, (~mask) & ((1u << 29) - 1));
}

TEST(Violation, FloatsCompareByValueSoNaNIsNeverEqual) {
    // Equality reaches the volume as a plain double, and NaN differs from itself, so this
    // violation is unequal even to itself. A search by == cannot find such a row.
    const Violation a = V::NonPositiveVolume{BodyId{0, 0}, NAN};
    EXPECT_NE(a, a);
    EXPECT_EQ(Violation(V::NonPositiveVolume{BodyId{0, 0}, 1}), Violation(V::NonPositiveVolume{BodyId{0, 0}, 1}));
    // debug spells out the struct name, the field names and both parts of an id, including the
    // generation 0 that text leaves out. A fault without fields prints as its bare name, as the
    // next check shows.
    EXPECT_EQ(a.debug(), "NonPositiveVolume { body: BodyId { index: 0, generation: 0 }, volume: NaN }");
    EXPECT_EQ(Violation(V::LoopNesting{FaceId{1, 0}, {NestingFault::NoOuter{}}}).debug(),
              "LoopNesting { face: FaceId { index: 1, generation: 0 }, fault: NoOuter }");
}

// The rows start out of order in entity, code and fields. Vertices sort before faces, and within
// one entity the codes run alphabetically: M3, V1, V2 under v1 and F2, L1, M1 under f2.
TEST(Report, OrdersByEntityThenCodeThenFields) {
    const FaceId f{2, 0};
    std::vector<Violation> rows = {
        V::Unresolved{f, Reference(SurfaceId{1, 0})},
        V::LoopOpen{f, 0, {LoopBreak::Empty{}}},
        V::FaceTolerance{f, 1e-13, {ToleranceBound::BelowMinimum{}}},
        V::VertexOffEdge{VertexId{1, 0}, EdgeId{3, 0}, 1e-3},
        V::VertexOffEdge{VertexId{1, 0}, EdgeId{2, 0}, 1e-2},
        V::VertexOffEdge{VertexId{1, 0}, EdgeId{2, 0}, 1e-4},
        V::VertexTolerance{VertexId{1, 0}, 1.0, {ToleranceBound::AboveMaximum{}}},
        V::NonFinite{VertexId{1, 0}, Quantity::Coordinate},
    };
    // order gives a three-way result, so "comes before" is the test that it is less than 0.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Violation& a, const Violation& b) { return Report::order(a, b) < 0; });
    std::vector<std::string> codes;
    for (const auto& r : rows) codes.push_back(std::string(r.code()) + " " + r.entity().text());
    EXPECT_EQ(codes, (std::vector<std::string>{"M3 v1", "V1 v1", "V2 v1", "V2 v1", "V2 v1", "F2 f2", "L1 f2", "M1 f2"}));
    // The three V2 rows tie on entity and code, so their fields decide in turn: e2 before e3, then
    // 1e-4 before 1e-2. The e3 row comes last although its distance, 1e-3, lies between the other
    // two.
    EXPECT_EQ(rows[2].get_if<V::VertexOffEdge>()->distance, 1e-4);
    EXPECT_EQ(rows[4].get_if<V::VertexOffEdge>()->edge, (EdgeId{3, 0}));

    // A NaN leaves the fields unordered; the debug texts decide, and the order stays total.
    const Violation nan = V::NonPositiveVolume{BodyId{0, 0}, NAN};
    const Violation one = V::NonPositiveVolume{BodyId{0, 0}, 1};
    // order calls the NaN row equivalent to itself although == calls it unequal. Sorting relies on
    // this, because std::stable_sort needs a strict weak ordering.
    EXPECT_EQ(Report::order(nan, nan), std::weak_ordering::equivalent);
    // The two debug texts agree up to the volume, where the digit 1 sorts before the N of NaN, so
    // the NaN row is the greater one.
    EXPECT_EQ(Report::order(nan, one), nan.debug() < one.debug() ? std::weak_ordering::less : std::weak_ordering::greater);
    // Swapping the arguments must reverse the answer, so the expected value is built as the
    // opposite of the result above.
    EXPECT_EQ(Report::order(one, nan), 0 > Report::order(nan, one) ? std::weak_ordering::greater : std::weak_ordering::less);
}

TEST(Report, TextAndUncheckedEntries) {
    EXPECT_EQ(Report{}.text(), "");
    using G = geom::SurfaceKind;
    // Face ids and surface kinds are paired by position: f2 is the plane and f5 the torus. In the
    // text a ? after the code sets an undecided entry apart from a violation.
    const Unchecked faces = Unchecked::FacesMeet{ShellId{0, 0}, {FaceId{2, 0}, FaceId{5, 0}}, {G::Plane, G::Torus}};
    const Unchecked ray = Unchecked::NoRay{BodyId{1, 0}, ShellId{3, 0}};
    const Unchecked shells = Unchecked::ShellsMeet{BodyId{1, 0}, {FaceId{1, 0}, FaceId{4, 0}}, {G::EllipticCylinder, G::Nurbs}};
    EXPECT_EQ(faces.text(), "S5? s0: f2 (plane) against f5 (torus) is not decided");
    EXPECT_EQ(ray.text(), "B1? b1: no ray from s3 could be classified");
    EXPECT_EQ(shells.text(), "B1? b1: f1 (elliptic cylinder) against f4 (NURBS), of two shells, is not decided");

    Report report;
    // The face row is put before the edge row, which is not sorted order. The text checked below
    // keeps it that way, so with_unchecked leaves the violations as they were given.
    report.violations = {V::LoopOpen{FaceId{2, 0}, 1, {LoopBreak::Empty{}}}, V::EdgeUnused{EdgeId{1, 0}}};
    // Five entries go in and three come out, since the list is sorted and equal entries are
    // merged. The report is moved in and handed back, so the result has to be assigned.
    report = std::move(report).with_unchecked({shells, faces, ray, faces, shells});
    ASSERT_EQ(report.unchecked.size(), 3u);
    EXPECT_EQ(report.unchecked[0], faces);  // shell entities before body entities
    EXPECT_EQ(report.unchecked[1], ray);    // then variant index on one body
    EXPECT_EQ(report.unchecked[2], shells);
    // Violations come first, then the undecided entries, with a newline after each line including
    // the last.
    EXPECT_EQ(report.text(),
              "L1 f2: loop 1 is empty\nE3 e1: used by no coedge and not a free edge\n" + faces.text() + "\n" +
                  ray.text() + "\n" + shells.text() + "\n");
    Report other = report;
    EXPECT_EQ(other, report);
    // Equality takes in euler too: setting it to a default EulerLine already makes the reports
    // differ.
    other.euler = topo::EulerLine{};
    EXPECT_NE(other, report);
}

TEST(Report, AVolumeEntrySortsAfterTheOtherEntriesOfItsBody) {
    using G = geom::SurfaceKind;
    // The three entries for b1 share the code B1, so their kind breaks the tie: NoRay, ShellsMeet,
    // then Volume. The shell index does not matter across kinds, as volume names s2 and still
    // comes after ray with s3.
    const Unchecked volume = Unchecked::Volume{BodyId{1, 0}, ShellId{2, 0}};
    const Unchecked ray = Unchecked::NoRay{BodyId{1, 0}, ShellId{3, 0}};
    const Unchecked shells = Unchecked::ShellsMeet{BodyId{1, 0}, {FaceId{1, 0}, FaceId{4, 0}}, {G::Plane, G::Nurbs}};
    // The body is compared before the kind, so this Volume entry of b0 comes first of all despite
    // its shell index of 9.
    const Unchecked earlier = Unchecked::Volume{BodyId{0, 0}, ShellId{9, 0}};
    EXPECT_EQ(volume.code(), "B1");
    EXPECT_EQ(volume.entity(), topo::EntityId(BodyId{1, 0}));
    EXPECT_EQ(volume.text(), "B1? b1: the volume s2 encloses cannot be integrated");
    // volume is passed twice and kept once.
    const Report report = Report{}.with_unchecked({volume, shells, earlier, ray, volume});
    EXPECT_EQ(report.unchecked, (std::vector<Unchecked>{earlier, ray, shells, volume}));
}

TEST(ServiceErrors, ClassifyAndLumpTexts) {
    // The body here is an oriented use, so it prints with its sign as +b0. The point prints as
    // plain decimals.
    EXPECT_EQ(ClassifyError(ClassifyError::Grazed{topo::Body{BodyId{0, 0}}, {0.5, 0, -1}}).message(),
              "no ray from (0.5, 0, -1) decides +b0: every direction grazed it");
    // A failed lookup is carried inside the ClassifyError and supplies the whole message.
    EXPECT_EQ(ClassifyError(topo::NotFound{topo::AnyId(FaceId{12, 0})}).message(), "f12 does not resolve in this model");
    EXPECT_EQ(LumpError(LumpError::NotSolid{BodyId{2, 0}, topo::record::BodyKind::Sheet}).message(),
              "b2 is a sheet body, and only a solid has lumps");
    EXPECT_EQ(LumpError(LumpError::Volume{BodyId{2, 0}, ShellId{1, 0}}).message(),
              "b2: the volume s1 encloses cannot be integrated");
    // The ending repeats the wording of the B1 row for the same fault, without its code.
    EXPECT_EQ(LumpError(LumpError::NoNest{BodyId{2, 0}, {ShellNestingFault::NoOuter{}}}).message(),
              "b2: the shells do not nest: no outer shell");
    const Unchecked ray = Unchecked::NoRay{BodyId{2, 0}, ShellId{3, 0}};
    // Entries appear as given, so the repeated ray is printed twice, unlike in with_unchecked. A
    // semicolon follows each entry, the last one included.
    EXPECT_EQ(LumpError(LumpError::Undecided{BodyId{2, 0}, {ray, ray}}).message(),
              "b2: the nesting is undecided: " + ray.text() + "; " + ray.text() + ";");
}

}  // namespace
}  // namespace norve::check
