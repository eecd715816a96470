// tests/geom/region/profile_test.cpp
#include "geom/region/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "support/expect_near.h"
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::expect_near;
using Seg = ProfileSegment;
using E = ProfileError;

using norve::testing::numbers::kPi;
// The loop faults below are set against these values: a side of 1e-8 or a via point 5e-8 from its
// chord falls under the 1e-7 for lengths.
const math::Tolerance kTol{1e-7, 1e-12};

Seg line(double u, double v) { return {Seg::LineTo{{u, v}}}; }
Seg arc(Vec2 to, Vec2 via) { return {Seg::ArcTo{to, via}}; }
// `major` is a semi-axis vector from the centre and `minor` a length. The start is not given,
// since it is the end of the segment before, and `ccw` picks which of the two pieces between the
// ends is meant.
Seg ellipse_to(Vec2 to, Vec2 center, Vec2 major, double minor, bool ccw) {
    return {Seg::EllipseTo{to, center, major, minor, ccw}};
}
ProfileLoop path(Vec2 start, std::vector<Seg> segments) { return {ProfileLoop::Path{start, std::move(segments)}}; }
ProfileLoop circle(Vec2 center, double radius) { return {ProfileLoop::Circle{center, radius}}; }
ProfileLoop ellipse(Vec2 center, Vec2 major, double minor) { return {ProfileLoop::Ellipse{center, major, minor}}; }
// The straight-sided loop through the points, closed back to the first; (0, 0) for none.
ProfileLoop polygon(std::vector<Vec2> points) {
    // Without this an empty list would have no points[0] to read. The result is a path with one
    // segment from (0, 0) to itself, which validation refuses for having too few segments.
    if (points.empty()) points.push_back({0, 0});
    std::vector<Seg> segments;
    for (std::size_t i = 1; i < points.size(); ++i) segments.push_back(line(points[i].x, points[i].y));
    // The closing side is a segment of its own, so n points give n segments and the last is
    // numbered n - 1.
    segments.push_back(line(points[0].x, points[0].y));
    return path(points[0], std::move(segments));
}
// Counter-clockwise from the origin for positive w and h, the sense an outer loop keeps when it is
// validated.
ProfileLoop rectangle(double w, double h) { return polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}); }
Profile profile(ProfileLoop outer, std::vector<ProfileLoop> holes = {}) { return {std::move(outer), std::move(holes)}; }
// The angle is in degrees, and the result is relative to the origin.
Vec2 polar(double r, double degrees) { return {r * std::cos(degrees * kPi / 180), r * std::sin(degrees * kPi / 180)}; }

// A plane that is neither the world plane nor axis-aligned, so that every (u, v) ↔ space mapping is
// exercised.
math::Frame tilted() { return testing::frame({1, -2, 3}, {1, 2, 2}, {2, -1, 0}); }

// Gives accepted profiles a text too, so that one string comparison covers both results and a
// failure shows which fault was reported instead.
std::string refusal(const std::expected<std::vector<std::vector<ProfileEdge>>, E>& r) {
    return r ? std::string("accepted") : r.error().message();
}

TEST(ProfileError, MessagesNameLoopsSegmentsAndValues) {
    struct Case {
        ProfileError error;
        const char* text;
    };
    // Loops, segments and vertices are numbered from 0, and loop 0 is the outer one. Numbers
    // inside a message are written out, as 0.0000001, while the tolerance's debug text uses an
    // exponent, as 1e-12. A GeomError keeps its own message behind the prefix "profile geometry:
    // ".
    const Case cases[] = {
        {E::NotClosed{0, 0.01}, "loop 0 is not closed: its last segment ends 0.01 from its start"},
        {E::TooFewSegments{3}, "loop 3 has fewer than two segments"},
        {E::ShortSegment{0, 1}, "loop 0, segment 1 is shorter than the tolerance"},
        {E::ViaOnChord{2, 5}, "loop 2, segment 5: the arc's via point is on its chord"},
        {E::DegenerateEllipse{1, 0}, "loop 1, segment 0: the ellipse has a degenerate radius"},
        {E::OffEllipse{0, 1, 1e-7}, "loop 0, segment 1: an end is 0.0000001 off its ellipse"},
        {E::NoArea{4}, "loop 4 encloses no area"},
        {E::SelfCrossing{0, 0, 2}, "loop 0 crosses itself: segments 0 and 2"},
        {E::LoopsCross{1, 2}, "loops 1 and 2 cross"},
        {E::HoleNotInside{1}, "loop 1 is a hole outside the outer loop"},
        {E::NestedHoles{2, 1}, "hole 2 contains hole 1"},
        {E::NonFiniteVertex{1, 3}, "loop 1, vertex 3 is not finite"},
        {E::FarVertex{0, 2}, "loop 0, vertex 2 is too large: its loop's lengths and area would not be numbers"},
        {E::NonFiniteValue{1, 0, "the circle's radius"}, "loop 1, segment 0: the circle's radius is not finite"},
        {E::CoarseVertex{0, 1, 2.0}, "loop 0, vertex 1 is too large for the tolerance: coordinates there are 2 apart"},
        {E::CoarseCurve{0, 2, "the arc", 0.125},
         "loop 0, segment 2: the arc is too large for the tolerance: coordinates there are 0.125 apart"},
        {E(GeomError::InvalidTolerance{{0.0, 1e-12}}),
         "profile geometry: tolerance Tolerance { linear: 0.0, angular: 1e-12 } is not finite and positive"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text);
    // The text is "NaN" whatever spelling the standard library's own formatting would choose.
    EXPECT_EQ(ProfileError(E::NotClosed{0, NAN}).message(), "loop 0 is not closed: its last segment ends NaN from its start");
}

TEST(ProfileText, LoopsAndSegmentsPrintTheirFields) {
    struct Case {
        std::string text, expected;
    };
    // The text can be told apart from integers and keeps signs: 60 prints as 60.0 and -0.0 keeps
    // its minus. Very small and very large values such as 1e-5 and 1e16 turn to an exponent. The
    // values that are not numbers are printed too, so a refused loop can still be shown in a
    // failure.
    const Case cases[] = {
        {circle({5, 3}, 1).debug_text(), "Circle { center: [5.0, 3.0], radius: 1.0 }"},
        {ellipse({0, 0}, {3, 0}, 1).debug_text(), "Ellipse { center: [0.0, 0.0], major: [[3.0, 0.0]], minor_radius: 1.0 }"},
        {path({0, 0}, {line(4, 0), arc({0, 0}, {2, 1})}).debug_text(),
         "Path { start: [0.0, 0.0], segments: [LineTo([4.0, 0.0]), ArcTo { to: [0.0, 0.0], via: [2.0, 1.0] }] }"},
        {ellipse_to({-0.5, 1e-5}, {0, 0}, {1e16, 0}, 2, false).debug_text(),
         "EllipseTo { to: [-0.5, 1e-5], center: [0.0, 0.0], major: [[1e16, 0.0]], minor_radius: 2.0, ccw: false }"},
        {path({NAN, -INFINITY}, {}).debug_text(), "Path { start: [NaN, -inf], segments: [] }"},
        {line(-0.0, 60).debug_text(), "LineTo([-0.0, 60.0])"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ProfileEquality, ComparesKindsAndFloatsByValue) {
    // Values are compared, not bits: the two zeros are equal although their sign bits differ, and
    // a NaN makes a segment unequal even to one written the same way.
    EXPECT_EQ(line(-0.0, 1), line(0.0, 1));
    EXPECT_NE(line(NAN, 0), line(NAN, 0));
    // Both segments end at (1, 1), so only their kind can tell them apart.
    EXPECT_NE(line(1, 1), arc({1, 1}, {1, 1}));
    EXPECT_NE(ellipse_to({1, 0}, {0, 0}, {1, 0}, 1, true), ellipse_to({1, 0}, {0, 0}, {1, 0}, 1, false));
    EXPECT_NE(circle({0, 0}, 2), polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    EXPECT_NE(path({0, 0}, {line(1, 0)}), path({0, 0}, {line(1, 0), line(0, 0)}));
    EXPECT_EQ(profile(rectangle(2, 1), {circle({1, 0.5}, 0.1)}), profile(rectangle(2, 1), {circle({1, 0.5}, 0.1)}));
    EXPECT_NE(profile(rectangle(2, 1)), profile(rectangle(2, 1), {circle({1, 0.5}, 0.1)}));
    // The loops are the same and only the plane differs, which is enough to make two profiles
    // unequal.
    Profile moved = profile(rectangle(2, 1));
    moved.plane = tilted();
    EXPECT_NE(moved, profile(rectangle(2, 1)));
    // One object is compared with itself here, so the comparison must not take a shortcut on
    // identity: the NaN in the centre has to decide.
    const Profile with_nan = profile(circle({NAN, 0}, 1));
    EXPECT_NE(with_nan, with_nan);
}

TEST(ProfileSegment, EndIsTheToPointOfEveryKind) {
    // Each number appears once within its segment, so an end() that read the via point or the
    // centre would show.
    EXPECT_EQ(line(1, 2).end(), (Vec2{1, 2}));
    EXPECT_EQ(arc({3, 4}, {5, 6}).end(), (Vec2{3, 4}));
    EXPECT_EQ(ellipse_to({7, 8}, {9, 10}, {1, 0}, 1, true).end(), (Vec2{7, 8}));
}

TEST(ProfileLoopEdges, RefusesEachLoopFault) {
    const double r = std::sqrt(0.5);
    // `index` is only the number the loop is reported under. It need not match a place in a
    // profile, which lets one test see several loop numbers.
    struct Case {
        ProfileLoop loop;
        std::size_t index;
        const char* text;
    };
    // The cases also fix the order of the checks. In the loop that ends at (0, 1), segment 0 has
    // no length, yet the gap of 1 at the closing is reported. A circle whose centre and radius are
    // both NaN is refused for its centre. Vertex 0 is the start and vertex k + 1 the end of
    // segment k, so a bad end of segment 2 is vertex 3. An ellipse radius of exactly 1e-7 is
    // already degenerate: the limit itself is refused.
    const Case cases[] = {
        {path({0, 0}, {line(0, 0)}), 0, "loop 0 has fewer than two segments"},
        {path({0, 0}, {line(1, 0), line(1, 1), line(0, 0.01)}), 0,
         "loop 0 is not closed: its last segment ends 0.01 from its start"},
        // A vertex that is not a number is named as such, before the closing gap it spoils.
        {path({0, 0}, {line(1, 0), line(1, 1), line(NAN, 0)}), 2, "loop 2, vertex 3 is not finite"},
        {path({0, 0}, {line(1, 0), line(1, INFINITY), line(0, 0)}), 1, "loop 1, vertex 2 is not finite"},
        {path({0, -1e151}, {line(1, 0), line(1, 1), line(0, -1e151)}), 0,
         "loop 0, vertex 0 is too large: its loop's lengths and area would not be numbers"},
        // The closing gap is found before a short segment.
        {path({0, 0}, {line(0, 0), line(1, 1), line(0, 1)}), 0,
         "loop 0 is not closed: its last segment ends 1 from its start"},
        {path({0, 0}, {line(1, 0), line(1, 0), line(0, 1), line(0, 0)}), 0,
         "loop 0, segment 1 is shorter than the tolerance"},
        {path({0, 0}, {line(1, 0), line(1, 1e-8), line(0, 0)}), 1, "loop 1, segment 1 is shorter than the tolerance"},
        {path({0, 0}, {line(2, 0), line(2, 2), arc({0, 0}, {1, 1})}), 0,
         "loop 0, segment 2: the arc's via point is on its chord"},
        {path({0, 0}, {line(2, 0), arc({0, 0}, {1, 5e-8})}), 0, "loop 0, segment 1: the arc's via point is on its chord"},
        {path({0, 0}, {line(2, 0), arc({0, 0}, {NAN, 1})}), 0, "loop 0, segment 1: the arc's via point is not finite"},
        {path({3, 0}, {ellipse_to({0, 1.1}, {0, 0}, {3, 0}, 1, true), line(3, 0)}), 0,
         "loop 0, segment 0: an end is 0.10000000000000009 off its ellipse"},
        {path({0, 0}, {line(3, 0), ellipse_to({0, 1.1}, {0, 0}, {3, 0}, 1, true), line(0, 0)}), 0,
         "loop 0, segment 1: an end is 0.10000000000000009 off its ellipse"},
        // An end at the centre has no unique nearest point: its distance is measured at angle 0.
        {path({0, 0}, {ellipse_to({3, 0}, {0, 0}, {3, 0}, 1, true), line(0, 0)}), 0,
         "loop 0, segment 0: an end is 3 off its ellipse"},
        {path({1, 0}, {ellipse_to({0, 1}, {0, 0}, {1, 0}, 1e-8, true), line(1, 0)}), 0,
         "loop 0, segment 0: the ellipse has a degenerate radius"},
        {path({1, 0}, {ellipse_to({0, 1}, {INFINITY, 0}, {1, 0}, 1, true), line(1, 0)}), 0,
         "loop 0, segment 0: the ellipse's centre is not finite"},
        {path({0, 0}, {line(2, 0), ellipse_to({0, 0}, {1, 0}, {1, NAN}, 1, true)}), 0,
         "loop 0, segment 1: the ellipse's major axis is not finite"},
        {path({1, 0}, {ellipse_to({0, 1}, {0, 0}, {1, 0}, -INFINITY, true), line(1, 0)}), 0,
         "loop 0, segment 0: the ellipse's minor radius is not finite"},
        {circle({0, 0}, 0), 0, "loop 0 encloses no area"},
        {circle({0, 0}, NAN), 0, "loop 0, segment 0: the circle's radius is not finite"},
        {circle({0, 0}, INFINITY), 2, "loop 2, segment 0: the circle's radius is not finite"},
        {circle({0, 0}, -1), 1, "loop 1 encloses no area"},
        {circle({INFINITY, 0}, 1), 0, "loop 0, segment 0: the circle's centre is not finite"},
        {circle({0, NAN}, NAN), 1, "loop 1, segment 0: the circle's centre is not finite"},
        {ellipse({0, 0}, {3, 0}, 1e-7), 0, "loop 0, segment 0: the ellipse has a degenerate radius"},
        {ellipse({0, 0}, {0, 0}, 1), 0, "loop 0, segment 0: the ellipse has a degenerate radius"},
        {ellipse({NAN, 0}, {3, 0}, 1), 3, "loop 3, segment 0: the ellipse's centre is not finite"},
        {ellipse({0, 0}, {INFINITY, 0}, 1), 0, "loop 0, segment 0: the ellipse's major axis is not finite"},
        {ellipse({0, 0}, {r, r}, INFINITY), 0, "loop 0, segment 0: the ellipse's minor radius is not finite"},
    };
    // This profile only lends its method. Each loop is passed in by itself, so the unit circle
    // never influences a result.
    const Profile p = profile(circle({0, 0}, 1));
    for (const Case& c : cases) {
        // Each loop here has one fault to report, so the direction must not change the message:
        // segments keep the numbers they were drawn with even when the loop is built backwards.
        for (const bool reversed : {false, true}) {
            const auto edges = p.loop_edges(c.index, c.loop, reversed, kTol);
            ASSERT_FALSE(edges) << c.loop.debug_text();
            EXPECT_EQ(edges.error().message(), c.text) << c.loop.debug_text() << " reversed " << reversed;
        }
    }
}

TEST(ProfileLoopEdges, ReversedPathReportsTheFirstFaultInItsOwnOrder) {
    // Two short segments: as drawn, segment 1 is met first; reversed, segment 3.
    const ProfileLoop loop = path({0, 0}, {line(1, 0), line(1, 0), line(1, 1), line(1, 1), line(0, 0)});
    const Profile p = profile(loop);
    EXPECT_EQ(p.loop_edges(0, loop, false, kTol).error().message(), "loop 0, segment 1 is shorter than the tolerance");
    // Built backwards, the loop is walked as segments 4, 3, 2, 1, 0. Segment 4 from (1, 1) to (0,
    // 0) is long enough, so segment 3, from (1, 1) to (1, 1), is the first short one.
    EXPECT_EQ(p.loop_edges(0, loop, true, kTol).error().message(), "loop 0, segment 3 is shorter than the tolerance");
}

// Every edge's curve starts at `from` and ends at `to` in space, and its pcurve is the same curve
// seen in the plane's (u, v).
void expect_consistent(const Profile& p, const std::vector<ProfileEdge>& edges) {
    for (const ProfileEdge& e : edges) {
        const std::string what = "loop " + std::to_string(e.loop_index) + " segment " + std::to_string(e.segment);
        // The parameter rises along an edge in either direction. A reversed edge has a reversed
        // curve, not a falling range, so code that walks an edge can go from t0 to t1.
        EXPECT_LT(e.t0, e.t1) << what;
        expect_near(e.curve.point(e.t0), p.plane.to_world({e.from.x, e.from.y, 0}), 1e-9, what + " start");
        expect_near(e.curve.point(e.t1), p.plane.to_world({e.to.x, e.to.y, 0}), 1e-9, what + " end");
        // Nine samples, both ends included. The curve and the pcurve are read at the same t, so
        // they must agree in speed and not merely trace the same shape.
        for (int k = 0; k <= 8; ++k) {
            const double t = e.t0 + (e.t1 - e.t0) * k / 8;
            const Vec2 uv = e.pcurve.point(t);
            expect_near(e.curve.point(t), p.plane.to_world({uv.x, uv.y, 0}), 1e-9, what + " pcurve");
        }
    }
}

TEST(ProfileLoopEdges, EdgesFollowTheirLoopOnAnyPlane) {
    // The loops cover lines, arcs, full circles and ellipses, and elliptic arcs in both senses. In
    // two of them the given semi-axis is the shorter one, which makes the curve's long axis differ
    // from the one drawn.
    const ProfileLoop loops[] = {
        path({0, 0}, {line(2, 0), arc({0, 0}, {1, 1})}),
        path({0, 0}, {line(4, 0), arc({4, 2}, {5, 1}), line(0, 2), arc({0, 0}, {-1, 1})}),
        path({3, 0}, {ellipse_to({0, 1}, {0, 0}, {3, 0}, 1, true), line(0, 0), line(3, 0)}),
        path({3, 0}, {ellipse_to({0, 1}, {0, 0}, {3, 0}, 1, false), line(0, 0), line(3, 0)}),
        path({3, 1}, {ellipse_to({0, 2}, {0, 1}, {0, 1}, 3, true), line(3, 1)}),
        circle({5, 3}, 1),
        ellipse({1, 2}, {1, 1}, 0.5),
        ellipse({1, 2}, {0.5, 0}, 2),
    };
    for (const math::Frame& plane : {math::Frame::world(), tilted()}) {
        for (const ProfileLoop& loop : loops) {
            // A copy for each pass, since the plane belongs to the profile. The loop's (u, v)
            // numbers stay the same while its place in space changes.
            Profile p = profile(loop);
            p.plane = plane;
            for (const bool reversed : {false, true}) {
                // The loop is the profile's outer one but is built as number 2, and every edge
                // must carry the number it was given.
                const auto edges = p.loop_edges(2, loop, reversed, kTol);
                ASSERT_TRUE(edges) << loop.debug_text() << ": " << edges.error().message();
                for (const ProfileEdge& e : *edges) {
                    EXPECT_EQ(e.reversed, reversed);
                    EXPECT_EQ(e.loop_index, 2u);
                }
                expect_consistent(p, *edges);
            }
        }
    }
}

TEST(ProfileLoopEdges, ArcThroughViaIsTheHalfCircleEitherWay) {
    const ProfileLoop loop = path({0, 0}, {line(2, 0), arc({0, 0}, {1, 1})});
    const Profile p = profile(loop);
    const auto ahead = p.loop_edges(0, loop, false, kTol).value();
    // The counts are asserted before the edges are indexed, here and for the reversed loop.
    ASSERT_EQ(ahead.size(), 2u);
    const auto* half = geom::get_if<Circle>(&ahead[1].curve);
    ASSERT_NE(half, nullptr);
    // From (2, 0) over (1, 1) to (0, 0) the three points fix the circle of radius 1 about (1, 0).
    // The arc goes from angle 0 to pi, counter-clockwise, so its normal is +z.
    expect_near(half->frame.origin(), {1, 0, 0}, 1e-15, "centre");
    expect_near(half->frame.z(), {0, 0, 1}, 1e-15, "counter-clockwise");
    EXPECT_DOUBLE_EQ(half->radius, 1.0);
    EXPECT_EQ(ahead[1].t0, 0.0);
    EXPECT_DOUBLE_EQ(ahead[1].t1, kPi);
    EXPECT_EQ(ahead[1].from, (Vec2{2, 0}));
    EXPECT_EQ(ahead[1].segment, 1u);

    // Reversing turns round both the order of the segments and each segment. The arc comes first,
    // now from (0, 0) to (2, 0), and the line last, with their drawn numbers 1 and 0.
    const auto back = p.loop_edges(0, loop, true, kTol).value();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].segment, 1u);
    EXPECT_EQ(back[1].segment, 0u);
    const auto* cw = geom::get_if<Circle>(&back[0].curve);
    ASSERT_NE(cw, nullptr);
    expect_near(cw->frame.z(), {0, 0, -1}, 1e-15, "clockwise");
    EXPECT_EQ(back[0].from, (Vec2{0, 0}));
    EXPECT_EQ(back[0].to, (Vec2{2, 0}));
    EXPECT_DOUBLE_EQ(back[0].t1, kPi);
    // The frame's x axis now points from the centre to (0, 0) and its normal is -z, which leaves
    // the y axis pointing up. A quarter turn along the edge therefore still passes the via point
    // (1, 1). A frame with only the normal flipped would need this check to be caught.
    expect_near(cw->frame.to_world({0, 1, 0}) - cw->frame.origin(), {0, 1, 0}, 1e-15, "over the top");
}

TEST(ProfileLoopEdges, EllipseArcSenseIsCcwExclusiveOrReversed) {
    // The quarter of the ellipse a = 3, b = 1 from (3, 0) to (0, 1), or the other three quarters.
    struct Case {
        bool ccw, reversed;
        // `sweep` depends on `ccw` alone, because going backwards covers the same piece of the
        // ellipse. `normal_z` changes with either flag and returns to +1 when neither or both turn
        // the sense.
        double sweep;
        double normal_z;
    };
    const Case cases[] = {
        {true, false, kPi / 2, 1}, {true, true, kPi / 2, -1}, {false, false, 3 * kPi / 2, -1}, {false, true, 3 * kPi / 2, 1},
    };
    for (const Case& c : cases) {
        const ProfileLoop loop = path({3, 0}, {ellipse_to({0, 1}, {0, 0}, {3, 0}, 1, c.ccw), line(3, 0)});
        const auto edges = profile(loop).loop_edges(0, loop, c.reversed, kTol).value();
        // The path has two segments, so reversing it moves the elliptic arc from the first place
        // to the last.
        const ProfileEdge& e = edges[c.reversed ? 1 : 0];
        ASSERT_EQ(e.segment, 0u);
        const auto* curve = geom::get_if<Ellipse>(&e.curve);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->major_radius, 3.0);
        EXPECT_EQ(curve->minor_radius, 1.0);
        // The quarter runs from (3, 0), at angle 0, to (0, 1), at angle pi/2. The other way round
        // leaves 2 pi - pi/2 = 3 pi/2.
        EXPECT_NEAR(e.t1 - e.t0, c.sweep, 1e-12) << c.ccw << c.reversed;
        EXPECT_EQ(curve->frame.z().z, c.normal_z) << c.ccw << c.reversed;
    }
}

TEST(ProfileLoopEdges, FullLoopsStartAtAngleZero) {
    const Profile p = profile(circle({5, 3}, 1));
    // `a` and `b` are the long and the short radius after sorting. `at_zero` is the point at
    // parameter 0, where the edge both starts and ends, and `x_axis` points to it from the centre.
    struct Case {
        ProfileLoop loop;
        CurveKind kind;
        double a, b;
        Vec2 at_zero;
        Vec3 x_axis;
    };
    // For a semi-axis (1, 0) with the other radius 2, the long axis is the y axis and the edge
    // starts at (0, 2). In the last case the radii differ by 5e-8, less than the tolerance, so the
    // curve becomes a circle of radius 2 + 2.5e-8, but its x axis is still the direction of the
    // longer one.
    const Case cases[] = {
        {circle({5, 3}, 1), CurveKind::Circle, 1, 1, {6, 3}, {1, 0, 0}},
        // The given semi-axis is the shorter one: the long axis is it turned +90 degrees.
        {ellipse({0, 0}, {1, 0}, 2), CurveKind::Ellipse, 2, 1, {0, 2}, {0, 1, 0}},
        {ellipse({1, 1}, {0, 3}, 1), CurveKind::Ellipse, 3, 1, {1, 4}, {0, 1, 0}},
        // Semi-axes within the tolerance of each other: the circle of their mean radius.
        {ellipse({0, 0}, {2, 0}, 2 + 5e-8), CurveKind::Circle, 2 + 2.5e-8, 2 + 2.5e-8, {0, 2 + 2.5e-8}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            const auto edges = p.loop_edges(1, c.loop, reversed, kTol).value();
            ASSERT_EQ(edges.size(), 1u);
            const ProfileEdge& e = edges[0];
            EXPECT_EQ(e.curve.kind(), c.kind) << c.loop.debug_text();
            EXPECT_EQ(e.t0, 0.0);
            // A full loop covers exactly 0 to 2 pi in either sense, with no rounding allowed.
            EXPECT_EQ(e.t1, math::kTwoPi);
            EXPECT_EQ(e.segment, 0u);
            expect_near(e.from, c.at_zero, 1e-15, c.loop.debug_text());
            // Exact equality matters: a closed edge has one vertex, so its two ends must be the
            // same point and not merely near each other.
            EXPECT_EQ(e.from, e.to);
            const math::Frame& frame = e.curve.kind() == CurveKind::Circle ? geom::get<Circle>(e.curve).frame
                                                                            : geom::get<Ellipse>(e.curve).frame;
            expect_near(frame.x(), c.x_axis, 1e-15, c.loop.debug_text());
            // Reversal flips the normal and leaves the x axis as it is, so the loop starts at the
            // same point whichever way it runs.
            EXPECT_EQ(frame.z().z, reversed ? -1.0 : 1.0);
            if (const auto* el = geom::get_if<Ellipse>(&e.curve)) {
                EXPECT_EQ(el->major_radius, c.a);
                EXPECT_EQ(el->minor_radius, c.b);
            } else {
                // A circle has one radius, so `a` and `b` are equal in these cases and either
                // could be compared.
                EXPECT_DOUBLE_EQ(geom::get<Circle>(e.curve).radius, c.a);
            }
        }
    }
}

TEST(ProfileArcAbout, SweepsFromFirstToLastInTheAskedSense) {
    const Profile p = profile(circle({0, 0}, 1));
    struct Case {
        bool ccw;
        Vec2 first, last;
        double sweep;
    };
    // The ends (1, 0) and (0, 1) span a quarter turn counter-clockwise and three quarters
    // clockwise. Swapping both the ends and the sense gives the quarter again, as the last case
    // shows.
    const Case cases[] = {
        {true, {1, 0}, {0, 1}, kPi / 2},
        {false, {1, 0}, {0, 1}, 3 * kPi / 2},
        {true, {1, 0}, {-1, 0}, kPi},
        {false, {0, 1}, {1, 0}, kPi / 2},
    };
    for (const Case& c : cases) {
        const auto a = p.arc_about(c.ccw, {0, 0}, 1, c.first, c.last);
        ASSERT_TRUE(a);
        EXPECT_DOUBLE_EQ(a->sweep, c.sweep);
        // The circle's own x axis points at the first end, so the arc starts at parameter 0 and
        // the sweep is also its last parameter.
        expect_near(a->circle.frame.to_world({1, 0, 0}), {c.first.x, c.first.y, 0}, 1e-15, "first");
        const Vec2 end = Curve2(a->pcurve).point(a->sweep);
        expect_near(end, c.last, 1e-15, "last");
    }
    // (1, 0) and (2, 0) are different points but lie at the same angle from the centre, so nothing
    // tells an empty arc from a full turn. The result is empty and not a guess between them.
    EXPECT_FALSE(p.arc_about(true, {0, 0}, 1, {1, 0}, {2, 0}));  // the radii point the same way
    EXPECT_FALSE(p.arc_about(true, {0, 0}, 1, {0, 0}, {1, 0}));  // no first radius
}

TEST(ProfileEdges, RefusesABadToleranceFirst) {
    // This loop has too few segments and would be refused for that, so a message about the
    // tolerance shows that the tolerance is checked before any loop.
    const Profile broken = profile(path({0, 0}, {line(0, 0)}));
    // Both parts must be finite and above zero. The linear part is tried with zero, a negative
    // value, NaN and infinity, the angular part with zero and NaN.
    const math::Tolerance bad[] = {{0, 1e-12}, {-1e-7, 1e-12}, {NAN, 1e-12}, {INFINITY, 1e-12}, {1e-7, 0}, {1e-7, NAN}};
    for (const math::Tolerance& t : bad) {
        const auto r = broken.edges(t);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "profile geometry: tolerance " + t.debug_text() + " is not finite and positive");
        // The refusal can also be recognised by its kind, so callers need not read the text.
        EXPECT_TRUE(r.error().get_if<E::Geometry>());
    }
}

TEST(ProfileEdges, RefusesInvalidRegions) {
    struct Case {
        const char* what;
        Profile profile;
        const char* text;
    };
    // The two bow-ties differ in area. The symmetric one has lobes that cancel to 0 and is refused
    // for its area, while the lopsided one has signed area -1.5, passes that check and reaches the
    // crossing test, where segments 0 and 2 meet at x = 1. For the three holes, the crossing of
    // loops 1 and 2 is reported before loop 3's place outside, so crossings go ahead of
    // containment.
    const Case cases[] = {
        {"sliver", profile(polygon({{0, 0}, {1, 0}, {0.5, 1e-8}})), "loop 0 encloses no area"},
        {"symmetric bow-tie", profile(polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}})), "loop 0 encloses no area"},
        {"lopsided bow-tie", profile(polygon({{0, 0}, {3, 2}, {3, 0}, {0, 1}})), "loop 0 crosses itself: segments 0 and 2"},
        {"sliver hole", profile(rectangle(10, 6), {polygon({{1, 1}, {2, 1}, {1.5, 1 + 1e-8}})}), "loop 1 encloses no area"},
        {"hole touching at a point", profile(rectangle(10, 6), {polygon({{5, 0}, {6, 1}, {4, 1}})}), "loops 0 and 1 cross"},
        {"hole across the outer loop", profile(rectangle(10, 6), {circle({10, 3}, 1)}), "loops 0 and 1 cross"},
        {"hole outside", profile(rectangle(10, 6), {circle({20, 3}, 1)}), "loop 1 is a hole outside the outer loop"},
        {"hole around the outer loop", profile(rectangle(10, 6), {circle({5, 3}, 100)}),
         "loop 1 is a hole outside the outer loop"},
        {"identical holes", profile(rectangle(10, 6), {circle({3, 3}, 1), circle({3, 3}, 1)}), "loops 1 and 2 cross"},
        {"second hole inside the first", profile(rectangle(10, 6), {circle({3, 3}, 2), circle({3, 3}, 1)}),
         "hole 1 contains hole 2"},
        {"first hole inside the second", profile(rectangle(10, 6), {circle({3, 3}, 1), circle({3, 3}, 2)}),
         "hole 2 contains hole 1"},
        {"crossing holes, later pair outside", profile(rectangle(10, 6), {circle({3, 3}, 1), circle({4, 3}, 1), circle({30, 3}, 1)}),
         "loops 1 and 2 cross"},
        // A loop's own fault in a later loop is found before any region test of an earlier one.
        {"bow-tie outer, open hole", profile(polygon({{0, 0}, {3, 2}, {3, 0}, {0, 1}}), {circle({1, 1}, 0.1), path({0, 0}, {line(1, 0)})}),
         "loop 2 has fewer than two segments"},
        {"sliver outer, short hole segment", profile(polygon({{0, 0}, {1, 0}, {0.5, 1e-8}}), {polygon({{0, 0}, {0, 0}, {1, 1}})}),
         "loop 1, segment 0 is shorter than the tolerance"},
        // Area before crossing, loop by loop: loop 0 crosses itself before loop 1's missing area.
        {"bow-tie outer, sliver hole", profile(polygon({{0, 0}, {3, 2}, {3, 0}, {0, 1}}), {polygon({{1, 1}, {2, 1}, {1.5, 1 + 1e-8}})}),
         "loop 0 crosses itself: segments 0 and 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.profile.edges(kTol)), c.text) << c.what;
}

TEST(ProfileEdges, JudgesHolesByTheTrueCurves) {
    // Circles 0.5 apart whose octagons would meet: the hole reaches 9.5 along 22.5°, where the
    // outer octagon's side lies at 10·cos 22.5° ≈ 9.24.
    const Profile near = profile(circle({0, 0}, 10), {circle(polar(8.5, 22.5), 1)});
    EXPECT_EQ(refusal(near.edges(kTol)), "accepted");
    // The hole lies wholly inside the disc, so the area is that of the curves themselves, 100 pi -
    // pi = 99 pi, within 1e-9. The area of chorded polygons would miss that.
    const auto measured = near.area_and_centroid(kTol).value();
    EXPECT_NEAR(measured.first, 99 * kPi, 1e-9);

    // A D-shaped hole whose arc bulges across the outer loop's slanted side between the points a
    // few chords per arc would sample (at −45°, 0° and 45°, all within the side).
    const Vec2 d = polar(1, 22.5);
    auto on_side = [&](double y) { return Vec2{(9.6 - d.y * y) / d.x, y}; };  // p·d = 9.6
    const ProfileLoop outer = polygon({{-1, -9}, on_side(-9), on_side(12), {-1, 12}});
    const ProfileLoop hole = path(polar(10, -45), {arc(polar(10, 45), polar(10, 0)), line(polar(10, -45).x, polar(10, -45).y)});
    EXPECT_EQ(refusal(profile(outer, {hole}).edges(kTol)), "loops 0 and 1 cross");
    // Moved back by 0.5 the arc stays inside.
    const ProfileLoop inside = path(polar(9.5, -45), {arc(polar(9.5, 45), polar(9.5, 0)), line(polar(9.5, -45).x, polar(9.5, -45).y)});
    // At radius 9.5 the farthest point of the arc is still 0.1 short of the side, so a test that
    // merely widened the arc by a rough margin could refuse this valid hole.
    EXPECT_EQ(refusal(profile(outer, {inside}).edges(kTol)), "accepted");
}

TEST(ProfileEdges, OrientsOuterCounterClockwiseAndHolesClockwise) {
    // Goes up the left side first, which is clockwise, so the validation has to turn this outer
    // loop round.
    const ProfileLoop clockwise = polygon({{0, 0}, {0, 3}, {4, 3}, {4, 0}});
    const auto rebuilt = profile(clockwise).edges(kTol).value();
    ASSERT_EQ(rebuilt.size(), 1u);
    ASSERT_EQ(rebuilt[0].size(), 4u);
    // A loop turned round lists its segments from last to first. Each keeps its drawn number, so
    // an edge can still be traced back to the sketch.
    const std::size_t order[] = {3, 2, 1, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rebuilt[0][k].segment, order[k]);
        EXPECT_TRUE(rebuilt[0][k].reversed);
    }
    // Segment 3 runs (4, 0) → (0, 0) as drawn; rebuilt it runs back from (0, 0).
    EXPECT_EQ(rebuilt[0][0].from, (Vec2{0, 0}));
    EXPECT_EQ(rebuilt[0][0].to, (Vec2{4, 0}));

    // A loop that already runs the right way is left alone: same order, and no edge marked
    // reversed.
    const auto as_drawn = profile(rectangle(4, 3)).edges(kTol).value();
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(as_drawn[0][k].segment, k);
        EXPECT_FALSE(as_drawn[0][k].reversed);
    }

    // A full circle is built counter-clockwise, so as a hole it is turned, with its normal
    // pointing to -z.
    const auto plate = profile(rectangle(10, 6), {circle({5, 3}, 1), polygon({{1, 1}, {1, 2}, {2, 2}, {2, 1}})}).edges(kTol).value();
    ASSERT_EQ(plate.size(), 3u);
    ASSERT_EQ(plate[1].size(), 1u);
    EXPECT_TRUE(plate[1][0].reversed);
    EXPECT_EQ(geom::get<Circle>(plate[1][0].curve).frame.z().z, -1.0);
    // The square hole was drawn clockwise already.
    for (const ProfileEdge& e : plate[2]) EXPECT_FALSE(e.reversed);
}

TEST(ProfileAreaAndCentroid, IntegratesTheRegionWithHolesTakenOut) {
    const double r = 1.0;
    struct Case {
        const char* what;
        Profile profile;
        double area;
        Vec2 centroid;
    };
    // Holes are subtracted from the area and from the moments. For the 4 by 4 square without a
    // unit square centred at (1.5, 1.5), each centroid coordinate is (16 * 2 - 1 * 1.5) / 15 =
    // 30.5 / 15. The tilted ellipse has a long radius of sqrt(8) from its axis (2, 2). The plate
    // drawn clockwise must give the same positive area as the one drawn the other way.
    const Case cases[] = {
        {"plate with a hole", profile(rectangle(10, 6), {circle({5, 3}, 1)}), 60 - kPi, {5, 3}},
        {"plate drawn clockwise", profile(polygon({{0, 0}, {0, 6}, {10, 6}, {10, 0}}), {circle({5, 3}, 1)}), 60 - kPi, {5, 3}},
        {"off-centre hole", profile(rectangle(4, 4), {polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}})}), 15, {30.5 / 15, 30.5 / 15}},
        {"half disc", profile(path({0, 0}, {line(2, 0), arc({0, 0}, {1, 1})})), kPi * r * r / 2, {1, 4 / (3 * kPi)}},
        {"tilted ellipse", profile(ellipse({1, 2}, {2, 2}, 1)), kPi * std::sqrt(8.0), {1, 2}},
        {"elliptic quarter", profile(path({3, 0}, {ellipse_to({0, 1}, {0, 0}, {3, 0}, 1, true), line(0, 0), line(3, 0)})),
         3 * kPi / 4, {4 * 3 / (3 * kPi), 4 / (3 * kPi)}},
    };
    for (const Case& c : cases) {
        const auto measured = c.profile.area_and_centroid(kTol);
        // The values are read through the result below, so a refusal ends the test here and shows
        // its message.
        ASSERT_TRUE(measured) << c.what << ": " << measured.error().message();
        EXPECT_NEAR(measured->first, c.area, 1e-9) << c.what;
        expect_near(measured->second, c.centroid, 1e-9, c.what);
    }
}

TEST(ProfileAreaAndCentroid, ATinyProfileStillHasItsCentroid) {
    // 1e-18 is far below 2^-49, yet the square is no degenerate region at its own scale.
    const Profile tiny = profile(polygon({{1e-9, 1e-9}, {2e-9, 1e-9}, {2e-9, 2e-9}, {1e-9, 2e-9}}));
    // The tolerance is tightened along with the shape: the sides are 1e-9 long and would count as
    // too short under kTol's 1e-7.
    const auto measured = tiny.area_and_centroid({1e-12, 1e-12}).value();
    // The bounds are scaled down as well. 1e-30 is one part in 1e12 of the area, whereas the 1e-9
    // used above would accept 0 as the answer.
    EXPECT_NEAR(measured.first, 1e-18, 1e-30);
    expect_near(measured.second, {1.5e-9, 1.5e-9}, 1e-21, "centroid");
}

TEST(ProfileAreaAndCentroid, PassesRefusalsOn) {
    // With no points the helper makes a loop of one segment, so this refusal comes from the loop
    // itself, while the next comes from the tolerance. Both must arrive with the same text that
    // edges gives.
    EXPECT_EQ(profile(polygon({})).area_and_centroid(kTol).error().message(), "loop 0 has fewer than two segments");
    EXPECT_EQ(profile(rectangle(1, 1)).area_and_centroid({1e-7, INFINITY}).error().message(),
              "profile geometry: tolerance Tolerance { linear: 1e-7, angular: inf } is not finite and positive");
}

}  // namespace
}  // namespace norve::geom::region
