// tests/io/step/read/refusal_test.cpp
#include "io/step/read/refusal.h"

#include <gtest/gtest.h>

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

check::Report report_with_no_ray() {
    check::Report r;
    r.unchecked.push_back(check::Unchecked::NoRay{topo::BodyId{1, 0}, topo::ShellId{3, 0}});
    return r;
}

TEST(StepRefusal, TextsKindsAndEntities) {
    struct Case {
        Refusal refusal;
        const char* text;
        RefusalKind kind;
    };
    const Case cases[] = {
        {Refusal::NoLengthUnit{4}, "#4: the context declares no length unit", RefusalKind::NoLengthUnit},
        {Refusal::Offset{5, "OFFSET_SURFACE"}, "#5: OFFSET_SURFACE is an offset, which Norve does not hold",
         RefusalKind::Offset},
        {Refusal::Composite{6, "COMPOSITE_CURVE"}, "#6: COMPOSITE_CURVE is a composite, which Norve does not hold",
         RefusalKind::Composite},
        {Refusal::CurveBounded{7, "CURVE_BOUNDED_SURFACE"},
         "#7: CURVE_BOUNDED_SURFACE is a curve-bounded surface, which Norve does not hold", RefusalKind::CurveBounded},
        {Refusal::DegenerateTorus{8}, "#8: a degenerate torus, which Norve does not hold", RefusalKind::DegenerateTorus},
        {Refusal::SelfIntersectingTorus{9, 2.0, 3.0}, "#9: a torus of major radius 2 and minor radius 3 crosses its axis",
         RefusalKind::SelfIntersectingTorus},
        {Refusal::Unsupported{10, "FACETED_BREP"}, "#10: FACETED_BREP is outside the subset the reader maps",
         RefusalKind::Unsupported},
        {Refusal::Degenerate{11, "a circle of radius 0"}, "#11: a circle of radius 0", RefusalKind::Degenerate},
        {Refusal::Topology{12, "an edge used three times"}, "#12: an edge used three times", RefusalKind::Topology},
        {Refusal::Pcurve{13, 14, "no fit"}, "#13 on face #14: no fit", RefusalKind::Pcurve},
        {Refusal::OpenLoop{15, 16, 17}, "#15: its bound #16 jumps in (u, v) at vertex #17, not along a singular row",
         RefusalKind::OpenLoop},
        {Refusal::Gap{18, 0.25, 1e21}, "#18: a gap of 0.25 past the cap of 1000000000000000000000", RefusalKind::Gap},
        {Refusal::Invalid{19, {}}, "#19: the solid read fails the checker:\n", RefusalKind::Invalid},
        {Refusal::Malformed{18446744073709551615u, "bad"}, "#18446744073709551615: bad", RefusalKind::Malformed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.refusal.message(), c.text);
        EXPECT_EQ(c.refusal.kind(), c.kind) << c.text;
    }
    EXPECT_EQ(Refusal(Refusal::Gap{18, 1e-7, 0.01}).message(), "#18: a gap of 0.0000001 past the cap of 0.01");
    EXPECT_EQ(Refusal(Refusal::Pcurve{13, 14, "x"}).entity(), 13u);
    EXPECT_EQ(Refusal(Refusal::OpenLoop{15, 16, 17}).entity(), 15u);
    const Refusal invalid = Refusal::Invalid{19, report_with_no_ray()};
    EXPECT_EQ(invalid.message(), "#19: the solid read fails the checker:\n" + report_with_no_ray().text());
    EXPECT_NE(report_with_no_ray().text(), "");
}

TEST(StepRefusal, KindNamesInTheirOwnOrder) {
    const char* const names[] = {"NoLengthUnit", "Malformed",  "Offset",      "Composite", "CurveBounded",
                                 "DegenerateTorus", "SelfIntersectingTorus", "Unsupported", "Degenerate",
                                 "Topology",     "Pcurve",     "OpenLoop",    "Gap",       "Invalid"};
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(name(static_cast<RefusalKind>(i)), names[i]);
    EXPECT_EQ(static_cast<int>(Refusal(Refusal::Malformed{1, ""}).kind()), 1);
    EXPECT_EQ(Refusal(Refusal::Malformed{1, ""}).index(), 13u);
}

TEST(StepRefusal, EqualityComparesEveryField) {
    EXPECT_EQ(Refusal(Refusal::Gap{1, 0.5, 1.0}), Refusal(Refusal::Gap{1, 0.5, 1.0}));
    EXPECT_NE(Refusal(Refusal::Gap{1, 0.5, 1.0}), Refusal(Refusal::Gap{1, 0.75, 1.0}));
    EXPECT_NE(Refusal(Refusal::Gap{1, 0.5, 1.0}), Refusal(Refusal::Gap{2, 0.5, 1.0}));
    EXPECT_NE(Refusal(Refusal::Degenerate{1, "x"}), Refusal(Refusal::Topology{1, "x"}));  // same text, other variant
    EXPECT_EQ(Refusal(Refusal::Invalid{3, report_with_no_ray()}), Refusal(Refusal::Invalid{3, report_with_no_ray()}));
    EXPECT_NE(Refusal(Refusal::Invalid{3, report_with_no_ray()}), Refusal(Refusal::Invalid{3, {}}));
    EXPECT_NE(Refusal(Refusal::Invalid{3, {}}), Refusal(Refusal::Invalid{4, {}}));
    const Refusal original = Refusal::Invalid{3, report_with_no_ray()};
    const Refusal copy = original;  // whole, report included
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.get_if<Refusal::Invalid>()->report.unchecked.size(), 1u);
}

}  // namespace
}  // namespace norve::io::step::reader
