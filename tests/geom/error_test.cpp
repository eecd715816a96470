/*
 * Pins down the texts and the type structure of the geometry errors: the names of the kinds, the
 * wording for ambiguous places and section faults, and the full messages built from them. It also
 * follows an interruption from a metered computation up into the general geometry error, directly
 * and by way of a fit error. Since whole strings are compared, a change of wording, of number
 * format or of the order of enumerators shows up here.
 */
#include "geom/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <limits>
#include <string>

#include "platform/try.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using nurbs::FitError;

TEST(GeomKind, NamesEveryKind) {
    struct Case {
        GeomKind kind;
        const char* text;
    };
    const Case cases[] = {
        {GeomKind::surface(SurfaceKind::Plane), "plane surface"},
        {GeomKind::surface(SurfaceKind::Cylinder), "cylinder surface"},
        {GeomKind::surface(SurfaceKind::EllipticCylinder), "elliptic cylinder surface"},
        {GeomKind::surface(SurfaceKind::Cone), "cone surface"},
        {GeomKind::surface(SurfaceKind::Sphere), "sphere surface"},
        {GeomKind::surface(SurfaceKind::Torus), "torus surface"},
        {GeomKind::surface(SurfaceKind::Nurbs), "NURBS surface"},
        {GeomKind::curve(CurveKind::Line), "line curve"},
        {GeomKind::curve(CurveKind::Circle), "circle curve"},
        {GeomKind::curve(CurveKind::Ellipse), "ellipse curve"},
        {GeomKind::curve(CurveKind::Nurbs), "NURBS curve"},
        {GeomKind::pcurve(Curve2Kind::Line), "line pcurve"},
        {GeomKind::pcurve(Curve2Kind::Circle), "circle pcurve"},
        {GeomKind::pcurve(Curve2Kind::Ellipse), "ellipse pcurve"},
        {GeomKind::pcurve(Curve2Kind::Nurbs), "NURBS pcurve"},
        {GeomKind::point(), "point"},
    };
    // The family is part of the name, so the same shape reads differently as a curve and as a
    // pcurve.
    for (const auto& c : cases) EXPECT_EQ(c.kind.text(), c.text);
    // The index tells the families apart and is fixed by the order of the variant's alternatives:
    // surface, curve, pcurve, point.
    EXPECT_EQ(GeomKind::surface(SurfaceKind::Nurbs).value.index(), 0u);
    EXPECT_EQ(GeomKind::curve(CurveKind::Line).value.index(), 1u);
    EXPECT_EQ(GeomKind::pcurve(Curve2Kind::Line).value.index(), 2u);
    EXPECT_EQ(GeomKind::point().value.index(), 3u);
    // The shape has the same name in both families, but the kinds must not compare equal.
    EXPECT_NE(GeomKind::curve(CurveKind::Nurbs), GeomKind::pcurve(Curve2Kind::Nurbs));
}

TEST(AmbiguousLocus, TextsInOrder) {
    const char* texts[] = {"the axis", "the centre", "the centre circle", "the plane through the apex",
                           "the major axis inside the evolute", "the surface's medial axis"};
    // The number is cast straight to an enumerator, so the table has to follow the declared order.
    // The bound is written by hand: a new enumerator needs a new text and a larger bound, or it
    // goes untested.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(text(static_cast<AmbiguousLocus>(i)), texts[i]);
}

TEST(SectionFault, TextsInOrder) {
    const char* texts[] = {
        "the surfaces are tangent along a curve",
        "a ruling of one surface lies on the other",
        "three or more turning points within the tolerance of one another",
        "tube circles of the torus lie along the other surface with more of the section",
        "turning points of the section that cannot be told apart",
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(text(static_cast<SectionFault>(i)), texts[i]);
}

TEST(GeomError, Messages) {
    const GeomKind plane = GeomKind::surface(SurfaceKind::Plane);
    const GeomKind nurbs = GeomKind::surface(SurfaceKind::Nurbs);
    const GeomKind line = GeomKind::curve(CurveKind::Line);
    // One stop record is used twice below: as an error of its own and wrapped in a fit error,
    // where the text gains the prefix "fit: ".
    const math::Interrupted stop{3, math::StopCause::Budget};
    struct Case {
        GeomError error;
        std::string message;
    };
    // Numbers are written in two styles. Tolerances keep a decimal point or an exponent (0.0,
    // 1e-12, NaN), while coordinates and parameters are plain decimals, so 1e-7 becomes 0.0000001
    // and 0 has no point.
    const Case cases[] = {
        {GeomError::Unsupported{plane, nurbs}, "no closed form for plane surface against NURBS surface"},
        {GeomError::Degenerate{GeomKind::curve(CurveKind::Nurbs), "3 weights for 4 control points"},
         "degenerate NURBS curve: 3 weights for 4 control points"},
        {GeomError::Degenerate{GeomKind::point(), "a non-finite point"}, "degenerate point: a non-finite point"},
        {GeomError::InvalidTolerance{{0.0, 1e-12}},
         "tolerance Tolerance { linear: 0.0, angular: 1e-12 } is not finite and positive"},
        {GeomError::InvalidTolerance{{std::numeric_limits<double>::quiet_NaN(), 1.0}},
         "tolerance Tolerance { linear: NaN, angular: 1.0 } is not finite and positive"},
        {GeomError::Ambiguous{{0, 0, 1}, GeomKind::surface(SurfaceKind::Sphere), AmbiguousLocus::Centre},
         "projection of {0, 0, 1} onto a sphere surface is ambiguous: the point is on the centre"},
        {GeomError::Ambiguous{{0.5, -2, 1e-7}, GeomKind::surface(SurfaceKind::EllipticCylinder),
                              AmbiguousLocus::Evolute},
         "projection of {0.5, -2, 0.0000001} onto a elliptic cylinder surface is ambiguous: the point is on "
         "the major axis inside the evolute"},
        {GeomError::AmbiguousUv{{1, 2.5}, GeomKind::pcurve(Curve2Kind::Circle), AmbiguousLocus::Centre},
         "projection of {1, 2.5} onto a circle pcurve is ambiguous: the point is on the centre"},
        {GeomError::NotOnSurface{line, 0.25, 0.001, plane},
         "the line curve at t = 0.25 is 0.001 from the plane surface, outside the tolerance"},
        {GeomError::ThroughSingularity{GeomKind::curve(CurveKind::Circle), GeomKind::surface(SurfaceKind::Cone), 1.5},
         "the circle curve runs through a singular point of the cone surface at t = 1.5: split the range there"},
        {GeomError::DegenerateSection{GeomKind::surface(SurfaceKind::Torus), plane, SectionFault::TangentAlongCurve},
         "the section of the torus surface and the plane surface is degenerate: the surfaces are tangent along a "
         "curve"},
        {GeomError::Fit{FitError::Diverged{0.5, 4096}},
         "fit: the fit still deviates by 0.5 with 4096 spans, the most it may use"},
        {GeomError(stop), "interrupted: the budget of 3 steps is spent"},
        {GeomError(FitError(stop)), "fit: interrupted: the budget of 3 steps is spent"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
    // An interruption converts to its own alternative, the tenth, and is not folded into the fit
    // error, although a fit error can hold one as well.
    EXPECT_EQ(GeomError(stop).value.index(), 9u);
    EXPECT_TRUE(GeomError(FitError::NonFinite{1}).is<GeomError::Fit>());
}

TEST(FitError, Messages) {
    struct Case {
        FitError error;
        std::string message;
    };
    // Degree 26 is one past the inclusive upper end. Negative zero keeps its sign in the text and
    // is refused, since it is not greater than zero. A stop by the caller's poll is worded
    // differently from a spent budget.
    const Case cases[] = {
        {FitError::Degenerate{"degree 26 is not in 1..=25"}, "cannot fit: degree 26 is not in 1..=25"},
        {FitError::InvalidTolerance{-0.0}, "fit tolerance -0 is not positive"},
        {FitError::NonFinite{0.125}, "the curve or its deviation is not finite at t = 0.125"},
        {FitError::Diverged{1e-7, 4096}, "the fit still deviates by 0.0000001 with 4096 spans, the most it may use"},
        {FitError(math::Interrupted{2, math::StopCause::Poll}), "interrupted by the caller's poll after 2 steps"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

// Fails on purpose, with a count and a cause that the test below can recognise.
std::expected<int, math::Interrupted> stopped() { return std::unexpected(math::Interrupted{7, math::StopCause::Poll}); }

std::expected<int, GeomError> rises() {
    // The macro yields the value or returns early with the error. The two functions have different
    // error types, so the early return must also convert the interruption into a geometry error;
    // here it is taken each time, and the last line is not reached.
    const int v = NORVE_TRY(stopped());
    return v;
}

TEST(GeomError, AMeterStopRisesUnchanged) {
    const auto r = rises();
    ASSERT_FALSE(r.has_value());
    // The pointer taken in the next line is null for another alternative, so the type is asserted
    // before it is followed.
    ASSERT_TRUE(r.error().is<GeomError::Interrupted>());
    // Both the step count and the cause must survive the conversion.
    EXPECT_EQ(r.error().get_if<GeomError::Interrupted>()->record, (math::Interrupted{7, math::StopCause::Poll}));
}

}  // namespace
}  // namespace norve::geom
