// tests/io/step/read/geometry/spline_test.cpp
#include "io/step/read/geometry/spline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/io/step_text.h"

namespace norve::io::step::reader::geometry {
namespace NORVE_TEST_NAMESPACE {

using testing::refusal_text;
using testing::StepFile;

// The spline of instance #1 of `data`, read for `directions`.
std::expected<Spline, Refusal> spline_of(const StepFile& f, std::size_t directions = 1) {
    // The lookup result is dereferenced at once, so the text behind f has to define instance #1.
    // `directions` is 1 for a curve and 2 for a surface.
    return Spline::of(1, *f.entities.instances().find(1), directions);
}

// The knots of instance #1 along `direction` for degree p and n control points, or the refusal.
std::expected<std::vector<double>, Refusal> knots_of(const std::string& data, std::size_t p, std::size_t n,
                                                     std::size_t directions = 1, std::size_t direction = 0) {
    const StepFile f(data);
    // read_ok unwraps the spline first, so a refusal that comes back to the caller is one raised
    // by s.knots. Refusals of Spline::of are tested through spline_of instead.
    const Spline s = testing::read_ok(spline_of(f, directions));
    return s.knots(direction, p, n);
}

// Each expected vector has n + p + 1 values, the length a knot vector needs for n control points
// of degree p. For p = 3 and n = 6 that is 10.
TEST(StepSpline, KnotsOfEveryForm) {
    struct Case {
        std::string data;
        // Degree and count are handed to knots directly instead of being taken from the text,
        // which is why most of the texts can leave their control point list empty.
        std::size_t p, n;
        std::vector<double> knots;
    };
    // Uniform knots step by 1 from -p, so p = 2 starts at -2. Quasi-uniform knots repeat each end
    // p + 1 times and step by 1 between. A Bézier of 7 points and degree 3 has (7 - 1) / 3 = 2
    // pieces, so its inner knot 1 appears three times. The multiplicities (1,3,3,1) over -1, 0, 1,
    // 2 expand to -1,0,0,0,1,1,1,2, and the lone end values then take their neighbours' values 0
    // and 1.
    const Case cases[] = {
        {"#1=UNIFORM_CURVE('',2,(#9,#9,#9,#9),.UNSPECIFIED.,.F.,.F.);", 2, 4, {-2, -1, 0, 1, 2, 3, 4}},
        {"#1=QUASI_UNIFORM_CURVE('',3,(),.UNSPECIFIED.,.F.,.F.);", 3, 6, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
        {"#1=QUASI_UNIFORM_CURVE('',1,(),.UNSPECIFIED.,.F.,.F.);", 1, 2, {0, 0, 1, 1}},
        {"#1=BEZIER_CURVE('',3,(),.UNSPECIFIED.,.F.,.F.);", 3, 7, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}},
        {"#1=BEZIER_CURVE('',2,(),.UNSPECIFIED.,.F.,.F.);", 2, 3, {0, 0, 0, 1, 1, 1}},
        // One stray outer value at each end is clamped; explicit knots otherwise stay as written.
        {"#1=B_SPLINE_CURVE_WITH_KNOTS('',3,(),.UNSPECIFIED.,.F.,.F.,(1,3,3,1),(-1.,0.,1.,2.),.UNSPECIFIED.);", 3, 4,
         {0, 0, 0, 0, 1, 1, 1, 1}},
        {"#1=B_SPLINE_CURVE_WITH_KNOTS('',2,(),.UNSPECIFIED.,.F.,.F.,(3,1,3),(0.,0.5,2),.UNSPECIFIED.);", 2, 4,
         {0, 0, 0, 0.5, 2, 2, 2}},
        {"#1=B_SPLINE_CURVE_WITH_KNOTS('',2,(),.UNSPECIFIED.,.F.,.F.,(1,1,1,1,1,1,1),(0.,1.,2.,3.,4.,5.,6.),"
         ".UNSPECIFIED.);",
         2, 4, {0, 1, 2, 3, 4, 5, 6}},
        // A complex instance keeps its knots part's lists first.
        {"#1=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(),.UNSPECIFIED.,.F.,.F.)"
         "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,4.),.UNSPECIFIED.)CURVE());",
         2, 3, {0, 0, 0, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        const auto k = knots_of(c.data, c.p, c.n);
        // A refusal has to end the test here, because the next line dereferences k.
        ASSERT_TRUE(k.has_value()) << c.data << ": " << k.error().message();
        EXPECT_EQ(*k, c.knots) << c.data;
    }
}

TEST(StepSpline, SurfaceKnotsPerDirection) {
    // Both multiplicity lists come before both value lists: (2,2) goes with (0.,1.) for direction
    // 0, and (3,3) with (-1.,5.) for direction 1.
    const std::string simple =
        "#1=B_SPLINE_SURFACE_WITH_KNOTS('',1,2,(),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(3,3),(0.,1.),(-1.,5.),"
        ".UNSPECIFIED.);";
    // The same surface with its degrees and its knots in separate parts; it must expand to the
    // same two vectors.
    const std::string complex =
        "#1=(BOUNDED_SURFACE()B_SPLINE_SURFACE(1,2,(),.UNSPECIFIED.,.F.,.F.,.F.)"
        "B_SPLINE_SURFACE_WITH_KNOTS((2,2),(3,3),(0.,1.),(-1.,5.),.UNSPECIFIED.)SURFACE());";
    for (const std::string& data : {simple, complex}) {
        EXPECT_EQ(knots_of(data, 1, 2, 2, 0).value(), (std::vector<double>{0, 0, 1, 1})) << data;
        EXPECT_EQ(knots_of(data, 2, 3, 2, 1).value(), (std::vector<double>{-1, -1, -1, 5, 5, 5})) << data;
    }
    const StepFile f("#1=QUASI_UNIFORM_SURFACE('',3,2,(),.UNSPECIFIED.,.F.,.F.,.F.);");
    const Spline s = spline_of(f, 2).value();
    EXPECT_EQ(s.form, SplineForm::QuasiUniform);
    EXPECT_EQ(s.degrees[0], 3u);
    EXPECT_EQ(s.degrees[1], 2u);
    // The name string comes first in a simple record, so the spline's own parameters start at
    // index 1.
    EXPECT_EQ(s.first, 1u);
    EXPECT_FALSE(s.rational.has_value());
}

TEST(StepSpline, RecordsOfSimpleAndComplexInstances) {
    // Degree 25 is the highest the reader accepts. The weights mix an integer, a real and a typed
    // measure, and the three forms must all read as plain numbers.
    const StepFile f("#1=(BOUNDED_CURVE()B_SPLINE_CURVE(25,(),.UNSPECIFIED.,.F.,.F.)"
                     "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,4.),.UNSPECIFIED.)CURVE()"
                     "RATIONAL_B_SPLINE_CURVE((1,2.,LENGTH_MEASURE(3.))));");
    const Spline s = spline_of(f).value();
    EXPECT_EQ(s.form, SplineForm::WithKnots);
    EXPECT_EQ(s.degrees[0], 25u);
    EXPECT_EQ(s.first, 0u);
    // In a complex instance the knots part opens directly with its multiplicities, hence index 0.
    EXPECT_EQ(s.knots_at, 0u);
    EXPECT_EQ(s.record.record().name, "B_SPLINE_CURVE");
    EXPECT_EQ(s.knot_record->record().name, "B_SPLINE_CURVE_WITH_KNOTS");
    ASSERT_TRUE(s.rational.has_value());
    EXPECT_EQ(Spline::weights(s.rational, 1).value(), (std::vector<double>{1, 2, 3}));
    // Without a rational part the call succeeds and holds nullopt, so a caller can tell a spline
    // without weights from a refused one.
    EXPECT_EQ(Spline::weights(std::nullopt, 1).value(), std::nullopt);

    const StepFile simple("#1=B_SPLINE_CURVE_WITH_KNOTS('',3,(),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.);");
    const Spline t = spline_of(simple).value();
    EXPECT_EQ(t.first, 1u);
    // Six parameters precede the multiplicities here: the name, the degree, the points and three
    // flags. knots_at therefore counts from 0, unlike the parameter numbers in refusals.
    EXPECT_EQ(t.knots_at, 6u);
    EXPECT_EQ(t.degrees[0], 3u);

    // A surface's weight table is read row after row.
    const StepFile surface("#1=(B_SPLINE_SURFACE(1,1,(),.UNSPECIFIED.,.F.,.F.,.F.)BEZIER_SURFACE()"
                           "RATIONAL_B_SPLINE_SURFACE(((1,0.5),(2.,0.25))));");
    const Spline u = spline_of(surface, 2).value();
    EXPECT_EQ(u.form, SplineForm::Bezier);
    EXPECT_EQ(Spline::weights(u.rational, 1).value(), (std::vector<double>{1, 0.5, 2, 0.25}));
}

// These refusals come from Spline::of itself, before knots are asked for.
TEST(StepSpline, Refusals) {
    struct Case {
        std::string data;
        std::size_t directions;
        const char* refusal;
    };
    // The degree is checked per direction, so the surface of degrees 2 and 30 is refused for its
    // second one. A real such as 2. is not accepted as a degree even though its value is whole.
    const Case cases[] = {
        {"#1=(BOUNDED_CURVE()B_SPLINE_CURVE_WITH_KNOTS((4,4),(0.,1.),.UNSPECIFIED.));", 1,
         "#1: a complex B-spline with no B_SPLINE_CURVE"},
        {"#1=B_SPLINE_CURVE('',3,(),.UNSPECIFIED.,.F.,.F.);", 1, "#1: B_SPLINE_CURVE gives no knots"},
        {"#1=(B_SPLINE_SURFACE(1,1,(),.UNSPECIFIED.,.F.,.F.,.F.)SURFACE());", 2,
         "#1: (B_SPLINE_SURFACE SURFACE) gives no knots"},
        {"#1=UNIFORM_CURVE('',0,(),.UNSPECIFIED.,.F.,.F.);", 1,
         "#1: a B-spline of degree 0, where Norve holds 1 to 25 is outside the subset the reader maps"},
        {"#1=UNIFORM_CURVE('',26,(),.UNSPECIFIED.,.F.,.F.);", 1,
         "#1: a B-spline of degree 26, where Norve holds 1 to 25 is outside the subset the reader maps"},
        {"#1=UNIFORM_CURVE('',-3,(),.UNSPECIFIED.,.F.,.F.);", 1,
         "#1: a B-spline of degree -3, where Norve holds 1 to 25 is outside the subset the reader maps"},
        {"#1=UNIFORM_CURVE('',2.,(),.UNSPECIFIED.,.F.,.F.);", 1, "#1: UNIFORM_CURVE parameter 2 is not an integer"},
        {"#1=UNIFORM_SURFACE('',2,30,(),.UNSPECIFIED.,.F.,.F.,.F.);", 2,
         "#1: a B-spline of degree 30, where Norve holds 1 to 25 is outside the subset the reader maps"},
    };
    for (const Case& c : cases) {
        const StepFile f(c.data);
        EXPECT_EQ(refusal_text(spline_of(f, c.directions)), c.refusal) << c.data;
    }
}

TEST(StepSpline, KnotRefusals) {
    // The fixed prefix holds six parameters, so the multiplicities are parameter 7 and the knot
    // values parameter 8, the numbers the refusals below quote.
    const auto with_knots = [](const char* lists) {
        return std::string("#1=B_SPLINE_CURVE_WITH_KNOTS('',3,(),.UNSPECIFIED.,.F.,.F.,") + lists + ",.UNSPECIFIED.);";
    };
    struct Case {
        std::string data;
        std::size_t p, n;
        const char* refusal;
    };
    // Degree 3 needs at least 4 control points, and a Bézier of degree 3 needs 4, 7, 10 and so on,
    // so 6 fails. Multiplicities (3,3) give 6 knots where 4 + 3 + 1 = 8 are needed. (5,3) does add
    // up to 8, but a multiplicity above p + 1 = 4 is refused all the same.
    const Case cases[] = {
        {"#1=UNIFORM_CURVE('',3,(),.UNSPECIFIED.,.F.,.F.);", 3, 3, "#1: 3 control points for degree 3"},
        {"#1=BEZIER_CURVE('',3,(),.UNSPECIFIED.,.F.,.F.);", 3, 6,
         "#1: a B\u00e9zier of 6 control points, not whole pieces of degree 3"},
        {with_knots("(3,3),(0.,1.)"), 3, 4, "#1: 6 knots for 4 control points of degree 3"},
        {with_knots("(4,4),(0.,1.,2.)"), 3, 4, "#1: knot values and multiplicities of different counts"},
        {with_knots("(4,0,4),(0.,1.,2.)"), 3, 4, "#1: a knot multiplicity of 0"},
        {with_knots("(5,3),(0.,1.)"), 3, 4, "#1: a knot multiplicity of 5"},
        {with_knots("(4,-1,4),(0.,1.,2.)"), 3, 4, "#1: a knot multiplicity of -1"},
        {with_knots("(4,4.),(0.,1.)"), 3, 4, "#1: B_SPLINE_CURVE_WITH_KNOTS parameter 7 is not a list of integers"},
        {with_knots("(4,4),(0.,$)"), 3, 4, "#1: B_SPLINE_CURVE_WITH_KNOTS parameter 8 is not a list of numbers"},
        {"#1=B_SPLINE_CURVE_WITH_KNOTS('',3,(),.UNSPECIFIED.,.F.,.F.,(4,4));", 3, 4,
         "#1: B_SPLINE_CURVE_WITH_KNOTS has 7 parameters, fewer than 8"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_text(knots_of(c.data, c.p, c.n)), c.refusal) << c.data;
}

TEST(StepSpline, WeightRefusals) {
    struct Case {
        const char* rational;
        const char* refusal;
    };
    const Case cases[] = {
        {"RATIONAL_B_SPLINE_CURVE()", "#1: no weights"},
        {"RATIONAL_B_SPLINE_CURVE(1.)", "#1: RATIONAL_B_SPLINE_CURVE parameter 1 is not a list"},
        {"RATIONAL_B_SPLINE_CURVE((1.,$))", "#1: a weight that is not a number"},
        {"RATIONAL_B_SPLINE_CURVE(((1.,'x')))", "#1: a weight that is not a number"},
    };
    for (const Case& c : cases) {
        const StepFile f(std::string("#1=(B_SPLINE_CURVE(1,(),.UNSPECIFIED.,.F.,.F.)UNIFORM_CURVE()") + c.rational + ");");
        // The spline itself reads without complaint; the rational part's contents are checked when
        // weights is called.
        const Spline s = spline_of(f).value();
        EXPECT_EQ(refusal_text(Spline::weights(s.rational, 1)), c.refusal) << c.rational;
    }
}

}  // namespace
}  // namespace norve::io::step::reader::geometry
