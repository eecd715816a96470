// tests/ops/blend/contacts_test.cpp
#include "ops/blend/contacts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/periodic.h"
#include "ops/construct/primitive_box.h"
#include "ops/sweep/extrude.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using topo::EdgeId;

// A unit box's edge along x at y = 0, z = 1, or an edge of half a disc between its flat and round
// sides, with the stripe along it.
struct Striped {
    // Members are built in declaration order, so the model must come before the body that is made
    // in it. Destruction runs the other way: the blend context goes while the model it was built
    // on still exists.
    topo::Model model;
    topo::Body body;
    EdgeId edge;
    std::unique_ptr<BlendOn> on;
    Stripe s;

    Striped(bool round, BlendKind kind = BlendKind::Fillet) : body(make(model, round)) {
        edge = round ? edge_between(model, body, {1, 0, 0}, Vec3{1, 0, 1}) : edge_between(model, body, {0, 0, 1}, Vec3{1, 0, 1});
        on = std::make_unique<BlendOn>(model, body, 0.2, kind);
        s = ok(stripe(on->ctx, edge));
    }

    static topo::Body make(topo::Model& model, bool round) {
        math::Meter meter;
        if (!round) return ok(primitive_box(model, {0, 0, 0}, {1, 1, 1}, meter)).body;
        // The flat side runs from (-1, 0) to (1, 0) and the arc returns to the start through (0,
        // 1), which closes the outline. The sides meet at (1, 0), where the constructor looks for
        // the upright edge.
        const ProfileLoop half{ProfileLoop::Path{
            {-1, 0}, {{ProfileSegment::LineTo{{1, 0}}}, {ProfileSegment::ArcTo{{-1, 0}, {0, 1}}}}}};
        return ok(sweep::extrude(model, norve::testing::profile(half), {0, 0, 1}, 1, meter)).body;
    }

    // The edge's range, the same on both contact lines.
    std::array<std::array<double, 2>, 2> ends() const {
        // The first index is the end of the stripe, the second the side, so side i runs from
        // element [0][i] to element [1][i].
        const auto& range = (*model.edge(edge))->geometry.range();
        return {{{range.lo(), range.lo()}, {range.hi(), range.hi()}}};
    }
};

// At one parameter a contact must give the same point three ways: by its curve in space, by its
// pcurve on the face and by its pcurve on the blend surface. The sample at 0.3 catches a pcurve
// that has the right ends but runs between them at another speed.
TEST(StripeContacts, BoundTheContactLinesOnTheirFacesAndTheBlend) {
    for (const bool round : {false, true}) {
        for (const BlendKind kind : {BlendKind::Fillet, BlendKind::Chamfer}) {
            if (round && kind == BlendKind::Chamfer) continue;
            Striped st(round, kind);
            math::Meter meter;
            const auto ends = st.ends();
            const std::array<Contact, 2> made = ok(contacts(st.model, st.s, ends, 23, meter, 1e-12));
            // Both contacts together cost one step of the meter, not one for each side or sample.
            EXPECT_EQ(meter.count(), 1u);
            for (std::size_t i = 0; i < 2; ++i) {
                const Contact& c = made[i];
                EXPECT_EQ(c.face, st.s.faces[i]);
                EXPECT_EQ(c.curve, st.s.contact_lines[i]);
                EXPECT_EQ(c.range, (std::array<double, 2>{ends[0][i], ends[1][i]}));
                EXPECT_EQ(c.tolerance, st.s.tolerance);
                const geom::Surface face = **st.model.surface((*st.model.face(c.face))->surface);
                for (double f : {0.0, 0.3, 1.0}) {
                    const double t = c.range[0] + f * (c.range[1] - c.range[0]);
                    const platform::Vec2 uv = c.on_face.point(t);
                    EXPECT_NEAR((face.point(uv.x, uv.y) - c.curve.point(t)).norm(), 0.0, 1e-12);
                    const platform::Vec2 ub = c.on_blend.point(t);
                    EXPECT_NEAR((st.s.surface.point(ub.x, ub.y) - c.curve.point(t)).norm(), 0.0, 1e-12);
                    // Side 0 lies at u = 0 on the blend surface, side 1 at u = span.
                    EXPECT_NEAR(ub.x, i == 0 ? 0.0 : st.s.span, 1e-12) << round;
                }
                // The contact's pcurve lies in the turn of u of the face's own boundary.
                if (!round || !geom::holds<geom::Cylinder>(face)) continue;
                // The fillet's ball of radius 0.2 has its centre 0.8 from the cylinder's axis and
                // 0.2 from the flat side, so it touches the round side asin(0.2 / 0.8), about 0.25
                // rad, away from the edge. The bound of 0.5 allows that shift but not a whole turn
                // of about 6.28.
                const auto own = *st.model.curve2(st.s.uses[i].pcurve);
                EXPECT_NEAR(c.on_face.point(c.range[0]).x, own->point(c.range[0]).x, 0.5);
            }
        }
    }
}

TEST(StripeContacts, OnACylinderKeepTheTurnOfUOfTheFacesBoundary) {
    // A disc's segment beyond the chord x = cos 0.5, extruded: its round side runs across u = 0 of
    // its cylinder, so one of the two edges between the chord and the round side has its pcurve
    // a turn away from where the contact's own pcurve would fall.
    topo::Model model;
    // The corners lie at the angles -0.5 and 0.5 of the unit circle. Counted from 0 to a full
    // turn, the low one would be at about 5.78, which is the ambiguity the test is after.
    const platform::Vec2 low{std::cos(0.5), -std::sin(0.5)}, high{std::cos(0.5), std::sin(0.5)};
    const ProfileLoop segment{ProfileLoop::Path{
        low, {{ProfileSegment::ArcTo{high, {1, 0}}}, {ProfileSegment::LineTo{low}}}}};
    math::Meter meter;
    const topo::Body body = ok(sweep::extrude(model, norve::testing::profile(segment), {0, 0, 1}, 1, meter)).body;
    const BlendOn on(model, body, 0.05);
    for (const platform::Vec2 corner : {low, high}) {
        const EdgeId edge = edge_between(model, body, {corner.x, corner.y, 0}, Vec3{corner.x, corner.y, 1});
        const Stripe s = ok(stripe(on.ctx, edge));
        const auto& range = (*model.edge(edge))->geometry.range();
        const std::array<Contact, 2> made =
            ok(contacts(model, s, {{{range.lo(), range.lo()}, {range.hi(), range.hi()}}}, 23, meter, 1e-12));
        // The test does not assume which side of the stripe is the round one. Only one of the two
        // faces is a cylinder, so when side 0 is not, side 1 must be.
        const std::size_t round = s.on_cylinder && geom::holds<geom::Cylinder>(
                                                       **model.surface((*model.face(s.faces[0]))->surface))
                                      ? 0
                                      : 1;
        const double mid = range.lo() / 2 + range.hi() / 2;
        const auto own = *model.curve2(s.uses[round].pcurve);
        // With radius 0.05 the ball touches the cylinder at acos((cos 0.5 + 0.05) / 0.95), about
        // 0.22, which is 0.28 from the edge at 0.5. A bound of 1.0 leaves room for that and still
        // fails on a turn's difference.
        EXPECT_NEAR(made[round].on_face.point(mid).x, own->point(mid).x, 1.0) << corner.y;
    }
}

TEST(StripeContacts, RefuseAContactThatLeavesItsFace) {
    Striped st(false);
    const double lo = st.ends()[0][0], hi = st.ends()[1][0];
    const double mid = lo / 2 + hi / 2;
    struct Case {
        const char* name;
        std::array<std::array<double, 2>, 2> ends;
        std::uint64_t samples;
        std::optional<std::size_t> side;  // the face named, none for a success
    };
    const double nan = std::nan("");
    // Each row spoils one side and leaves the other running from lo to hi, so the face named in
    // the error is unambiguous. In the last two rows side 0 starts 0.8 before an edge of length 1:
    // its middle is at lo + 0.1, still on the face, so a single sample accepts what 23 samples
    // refuse.
    const Case cases[] = {
        {"the ends meet on side 1", {{{lo, mid}, {hi, mid + 1e-8}}}, 23, 1},
        {"reversed on side 0", {{{hi, lo}, {lo, hi}}}, 23, 0},
        {"not a number", {{{nan, lo}, {hi, hi}}}, 23, 0},
        {"beyond the face, sampled", {{{lo - 0.8, lo}, {hi, hi}}}, 23, 0},
        {"beyond the face, only the middle sampled", {{{lo - 0.8, lo}, {hi, hi}}}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto made = contacts(st.model, st.s, c.ends, c.samples, meter, 1e-12);
        if (!c.side) {
            EXPECT_TRUE(made) << c.name;
            continue;
        }
        ASSERT_FALSE(made) << c.name;
        const auto* refused = made.error().get_if<OpError::Degenerate>();
        ASSERT_NE(refused, nullptr) << c.name;
        EXPECT_EQ(refused->reason.text(), "the blend leaves its face through an edge that is not the corner's own");
        // The blended edge comes first, then the face of the side that failed.
        EXPECT_EQ(refused->entities, (std::vector<topo::Shape>{{st.edge, topo::Orientation::Forward},
                                                              {st.s.faces[*c.side], topo::Orientation::Forward}}))
            << c.name;
    }
    // These ends are good ones, so only the exhausted meter can make the call fail.
    math::Meter spent(0);
    EXPECT_TRUE(contacts(st.model, st.s, st.ends(), 23, spent, 1e-12).error().is<OpError::Interrupted>());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
