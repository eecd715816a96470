// tests/ops/blend/stripe_test.cpp
#include "ops/blend/stripe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "math/periodic.h"
#include "ops/construct/primitive_box.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/sweep/extrude.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using math::kHalfPi;
using platform::Vec2;
using platform::Vec3;
using testing::BlendOn;
using testing::edge_between;
using testing::ok;
using testing::unit_box;
using topo::EdgeId;

// Builds small solids, asks stripe for the blend along one of their edges, and compares the result
// with distances and angles worked out by hand. BlendOn wraps a model, a body and a blend size,
// supplying the ctx that stripe reads and the view whose recorded uses fix the order of the two
// sides. The helpers turn faces and edges back into planes and lines, so contacts can be measured
// independently of the stripe. Later tests cover refusals and the errors they name, then the
// smaller geometry functions on plain inputs.
topo::Body extruded(topo::Model& model, ProfileLoop loop) {
    math::Meter meter;
    return ok(sweep::extrude(model, norve::testing::profile(std::move(loop)), {0, 0, 1}, 1, meter)).body;
}

// An L: the unit square's neighbours along x and y, so the edge at (1, 1) is concave.
topo::Body ell(topo::Model& model) {
    return extruded(model, norve::testing::polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
}

// Half a disc of radius 1 on y ≥ 0: its edges at (±1, 0) run between the flat side and the round one.
topo::Body half_disc(topo::Model& model) {
    // Each segment starts where the previous one ended, so the arc back to (-1, 0) closes the
    // loop.
    return extruded(model, ProfileLoop{ProfileLoop::Path{
                               {-1, 0}, {{ProfileSegment::LineTo{{1, 0}}}, {ProfileSegment::ArcTo{{-1, 0}, {0, 1}}}}}});
}

// The plane a face lies on.
math::Frame plane_of(const topo::Model& model, topo::FaceId face) {
    // Meant for planar faces only: neither the lookups nor the surface kind is checked here.
    return geom::get<geom::Plane>(**model.surface((*model.face(face))->surface)).frame;
}

// The frame's local z is the signed height above the plane; taking its size makes the side
// irrelevant.
double to_plane(const math::Frame& plane, Vec3 p) { return std::abs(plane.to_local(p).z); }

// The distance of p from the line through o along the unit d.
double to_line(Vec3 o, Vec3 d, Vec3 p) { return (p - o - (p - o).dot(d) * d).norm(); }

const geom::Line& line_of(const geom::Curve& c) { return std::get<geom::Line>(c); }

// Serves edges that carry a straight curve. The pointer from curve() is dereferenced untested, and
// std::get throws for another kind of curve.
geom::Line edge_line(const topo::Model& model, EdgeId edge) {
    return std::get<geom::Line>(**model.curve(*(*model.edge(edge))->geometry.curve()));
}

TEST(Stripe, FilletOfABoxEdgeRollsABallInside) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    const double r = 0.25;
    const BlendOn on(model, box, r);
    for (const EdgeId edge : ok(topo::closure(model, box)).edges) {
        const Stripe s = ok(stripe(on.ctx, edge));
        const geom::Line line = edge_line(model, edge);
        const auto* arc = std::get_if<StripeSection::Arc>(&s.section.value);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->radius, r);
        EXPECT_NEAR(s.angle, kHalfPi, 1e-15);
        // For a fillet the band's u is the angle around the cylinder, so its width equals the turn
        // between the contacts.
        EXPECT_EQ(s.span, s.angle);
        EXPECT_TRUE(s.convex);
        EXPECT_FALSE(s.on_cylinder);
        EXPECT_EQ(s.direction, line.direction);
        const auto& cylinder = geom::get<geom::Cylinder>(s.surface);
        EXPECT_EQ(cylinder.radius, r);
        EXPECT_EQ(cylinder.frame.z(), line.direction);
        // Across the edge (the axes the edge does not run along) the centre lies inside the box.
        const double centre[] = {arc->centre.x, arc->centre.y, arc->centre.z};
        const double along[] = {line.direction.x, line.direction.y, line.direction.z};
        for (int k = 0; k < 3; ++k) {
            // The component along the edge says only where the section was taken, so it is left
            // out. Comparing with exact zero works because box edges are parallel to the axes. For
            // the edge y = 0, z = 1 the other two components are 0.25 and 0.75.
            if (along[k] != 0) continue;
            EXPECT_TRUE(centre[k] > 0 && centre[k] < 1) << edge.text() << " axis " << k;
        }
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(s.faces[i], s.uses[i].face);
            const math::Frame plane = plane_of(model, s.faces[i]);
            EXPECT_NEAR(to_plane(plane, arc->centre), r, 1e-15);
            const geom::Line& contact = line_of(s.contact_lines[i]);
            EXPECT_EQ(contact.direction, line.direction);
            EXPECT_NEAR(to_plane(plane, contact.origin), 0.0, 1e-15);
            // A ball in a right-angled corner touches each face at r from the edge, since r /
            // tan(45 degrees) = r. Other dihedrals would give another distance.
            EXPECT_NEAR(to_line(line.origin, line.direction, contact.origin), r, 1e-15);
            // Side 0 is where u starts and side 1 where it ends, which ties the order of
            // contact_lines to the band's own parameter.
            EXPECT_NEAR(ok(band_u(s, contact.origin)), i == 0 ? 0.0 : s.span, 1e-15);
        }
        // The section turns positively about the direction from side 0 to side 1.
        const Vec3 u0 = line_of(s.contact_lines[0]).origin - arc->centre;
        const Vec3 u1 = line_of(s.contact_lines[1]).origin - arc->centre;
        // The cross product points along the direction only if the turn from u0 to u1 is positive
        // and less than half a turn; swapped sides would make it negative.
        EXPECT_GT(u0.cross(u1).dot(s.direction), 0.0) << edge.text();
        EXPECT_EQ(s.vertices[0], (*model.edge(edge))->start);
        EXPECT_EQ(s.vertices[1], (*model.edge(edge))->end);
        // Just before side 0 the band's u is slightly negative, not near a full turn.
        const Vec3 before = arc->centre + std::cos(-0.01) * u0 + std::sin(-0.01) * s.direction.cross(u0);
        EXPECT_NEAR(ok(band_u(s, before)), -0.01, 1e-12);
    }
}

TEST(Stripe, ChamferOfABoxEdgeCutsBackBothFaces) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    const double d = 0.25;
    const BlendOn on(model, box, d, BlendKind::Chamfer);
    for (const EdgeId edge : ok(topo::closure(model, box)).edges) {
        const Stripe s = ok(stripe(on.ctx, edge));
        const geom::Line line = edge_line(model, edge);
        EXPECT_TRUE(std::holds_alternative<StripeSection::Chord>(s.section.value));
        // A chamfer's span is a length, here 0.25 times the root of 2 or about 0.354, whereas its
        // angle is still that between the faces. Code that reads span has to know which section it
        // holds.
        EXPECT_NEAR(s.span, d * std::sqrt(2.0), 1e-15);
        EXPECT_NEAR(s.angle, kHalfPi, 1e-15);
        const math::Frame& chord = geom::get<geom::Plane>(s.surface).frame;
        // The chord plane's origin sits on the first contact line, so u is measured from side 0
        // here as well.
        EXPECT_EQ(chord.origin(), line_of(s.contact_lines[0]).origin);
        for (std::size_t i = 0; i < 2; ++i) {
            const geom::Line& contact = line_of(s.contact_lines[i]);
            EXPECT_NEAR(to_plane(plane_of(model, s.faces[i]), contact.origin), 0.0, 1e-15);
            EXPECT_NEAR(to_line(line.origin, line.direction, contact.origin), d, 1e-15);
            EXPECT_NEAR(to_plane(chord, contact.origin), 0.0, 1e-15);
            // Moving 0.3 along the stripe must leave u unchanged, since u measures only across the
            // band.
            EXPECT_NEAR(ok(band_u(s, contact.origin + 0.3 * s.direction)), i == 0 ? 0.0 : s.span, 1e-15);
        }
    }
}

TEST(Stripe, FilletOfAConcaveEdgeCentresOutsideTheMaterial) {
    topo::Model model;
    const topo::Body body = ell(model);
    const double r = 0.25;
    const BlendOn on(model, body, r);
    const Stripe s = ok(stripe(on.ctx, edge_between(model, body, {1, 1, 0}, Vec3{1, 1, 1})));
    EXPECT_FALSE(s.convex);
    EXPECT_NEAR(s.angle, kHalfPi, 1e-15);
    const Vec3 centre = std::get<StripeSection::Arc>(s.section.value).centre;
    // The faces x = 1 and y = 1 bound the notch, so a ball touching both from the empty side is
    // centred at (1.25, 1.25).
    EXPECT_NEAR(centre.x, 1 + r, 1e-15);
    EXPECT_NEAR(centre.y, 1 + r, 1e-15);
    for (std::size_t i = 0; i < 2; ++i) {
        // From the centre the contact lies against the face's outward normal.
        const math::Frame plane = plane_of(model, s.faces[i]);
        // A planar face has one normal throughout, so the place at which it is asked for does not
        // matter.
        const Vec3 outward = ok(on.view->outward(model, s.faces[i], {0.5, 0.5}));
        const Vec3 u = (line_of(s.contact_lines[i]).origin - centre) / r;
        // The sum vanishes only when u is exactly opposite to the outward normal. On a convex edge
        // the ball sits in the material and u would equal that normal.
        EXPECT_NEAR((u + outward).norm(), 0.0, 1e-15);
        EXPECT_NEAR(to_plane(plane, line_of(s.contact_lines[i]).origin), 0.0, 1e-15);
    }
}

TEST(Stripe, FilletBetweenAPlaneAndACylinderTouchesBoth) {
    topo::Model model;
    const topo::Body body = half_disc(model);
    const double r = 0.2;
    const BlendOn on(model, body, r);
    for (const double x : {-1.0, 1.0}) {
        const Stripe s = ok(stripe(on.ctx, edge_between(model, body, {x, 0, 0}, Vec3{x, 0, 1})));
        EXPECT_TRUE(s.on_cylinder);
        EXPECT_TRUE(s.convex);
        const Vec3 centre = std::get<StripeSection::Arc>(s.section.value).centre;
        const auto radial = [](Vec3 p) { return std::hypot(p.x, p.y); };
        EXPECT_NEAR(centre.y, r, 1e-15) << x;
        // The ball touches the round side from within, so its centre is 1 - 0.2 = 0.8 from the
        // axis. With y = 0.2 this puts x at about 0.775 either side of zero.
        EXPECT_NEAR(radial(centre), 1 - r, 1e-15) << x;
        for (std::size_t i = 0; i < 2; ++i) {
            const Vec3 contact = line_of(s.contact_lines[i]).origin;
            // Which face comes first follows the edge's uses, so each contact is allowed to lie on
            // the flat side or the round one.
            const bool on_plane = std::abs(contact.y) < 1e-12;
            EXPECT_TRUE(on_plane || std::abs(radial(contact) - 1) < 1e-12) << x << " side " << i;
            EXPECT_NEAR((contact - centre).norm(), r, 1e-15);
            EXPECT_NEAR(ok(band_u(s, contact)), i == 0 ? 0.0 : s.span, 1e-12);
        }
        // The corner is not square here: the contacts are about 104 degrees apart as seen from the
        // centre. Only the bounds that hold for a proper corner are checked.
        EXPECT_GT(s.angle, 0.0);
        EXPECT_LT(s.angle, math::kPi);
    }
}

TEST(Stripe, RefusesWhatItCannotBlend) {
    struct Case {
        const char* name;
        std::function<topo::Body(topo::Model&)> body;
        Vec3 from;
        // Left empty for a closed edge, which has no second end point to look it up by.
        std::optional<Vec3> to;
        BlendKind kind;
        double value;
        const char* message;
        bool names_faces;
    };
    // The bottom side is bent at (1, lift), and the edge under test rises from there. With lift 0
    // its faces are coplanar; with 1e-8 they differ by about 2e-8 radians. The inner lambda copies
    // lift because it outlives this call.
    const auto flat = [](double lift) -> std::function<topo::Body(topo::Model&)> {
        return [lift](topo::Model& m) {
            return extruded(m, norve::testing::polygon({{0, 0}, {1, lift}, {2, 0}, {2, 1}, {0, 1}}));
        };
    };
    const char* tangent = "degenerate result: the edge's faces meet at a tangent dihedral, which has no corner to blend";
    // The ball of radius 1 cannot fit in the half disc: its centre would need y = 1 and yet lie 0
    // from the axis. The same edge accepts radius 0.2 in the fillet test above.
    const Case cases[] = {
        {"coplanar faces", flat(0), {1, 0, 0}, Vec3{1, 0, 1}, BlendKind::Fillet, 0.1, tangent, true},
        {"a sag within the tolerance", flat(1e-8), {1, 1e-8, 0}, Vec3{1, 1e-8, 1}, BlendKind::Fillet, 1, tangent, true},
        {"a chamfer against a cylinder", [](topo::Model& m) { return half_disc(m); }, {1, 0, 0}, Vec3{1, 0, 1}, BlendKind::Chamfer, 0.1,
         "no closed form for", true},
        {"a ball wider than the shaft", [](topo::Model& m) { return half_disc(m); }, {1, 0, 0}, Vec3{1, 0, 1}, BlendKind::Fillet, 1.0,
         "degenerate result: the blend leaves its face through an edge that is not the corner's own", true},
        {"a closed edge", [](topo::Model& m) {
             math::Meter meter;
             return ok(primitive_cylinder(m, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1, 2, meter)).body;
         },
         {1, 0, 2}, std::nullopt, BlendKind::Fillet, 0.1, "kernel bug: an open edge, a closed one being a ring was not found",
         false},
        {"an edge of one use", [](topo::Model& m) { return testing::square_sheet(m); }, {0, 0, 0}, Vec3{1, 0, 0},
         BlendKind::Fillet, 0.1, "kernel bug: two uses of the blended edge was not found", false},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = c.body(model);
        const BlendOn on(model, body, c.value, c.kind);
        const EdgeId edge = edge_between(model, body, c.from, c.to);
        const auto refused = stripe(on.ctx, edge);
        ASSERT_FALSE(refused) << c.name;
        // Only the start of the message is compared, since the text for an unsupported pair goes
        // on to name the shapes involved.
        EXPECT_EQ(refused.error().message().rfind(c.message, 0), 0u) << c.name << ": " << refused.error().message();
        if (!c.names_faces) continue;
        // The faces must be named in the order of the edge's uses, which is also the order of a
        // stripe's sides.
        const auto& uses = on.view->uses.at(edge);
        std::vector<topo::Shape> named;
        // A degenerate result lists the edge and then its two faces, while an unsupported one has
        // just the pair a and b. Dropping the edge lets one loop check both forms.
        if (const auto* d = refused.error().get_if<OpError::Degenerate>()) {
            named = d->entities;
            ASSERT_EQ(named.size(), 3u) << c.name;
            EXPECT_EQ(named[0], (topo::Shape{edge, topo::Orientation::Forward})) << c.name;
            named.erase(named.begin());
        } else {
            const auto& u = *refused.error().get_if<OpError::Unsupported>();
            named = std::vector<topo::Shape>{u.a, u.b};
            // The chamfer against a cylinder is the case in this table that gets here, with the
            // plane as the first use.
            EXPECT_EQ(u.a_kind.text(), "plane surface") << c.name;
            EXPECT_EQ(u.b_kind.text(), "cylinder surface") << c.name;
        }
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(named[i], (topo::Shape{uses[i].face, topo::Orientation::Forward})) << c.name;
    }
}

TEST(Stripe, RefusesACurvedEdge) {
    // A cylinder's rim cut at its seam and opposite is an open circle: no closed form for it
    // against its first face.
    topo::Model model;
    math::Meter meter;
    const topo::Body cylinder = ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1, 2, meter)).body;
    const EdgeId rim = edge_between(model, cylinder, {1, 0, 2});
    // The whole rim is closed and would be refused as a ring before its curve mattered. Splitting
    // it at half a turn gives an open arc, so the refusal is about the circle itself.
    const testing::Split split = testing::split_edge(model, cylinder, rim, math::kPi);
    const BlendOn on(model, split.body, 0.1);
    const auto refused = stripe(on.ctx, split.low);
    ASSERT_FALSE(refused);
    const auto& u = *refused.error().get_if<OpError::Unsupported>();
    // The pair here is the edge and its first face, unlike the chamfer refusal, which pairs the
    // two faces.
    EXPECT_EQ(u.a, (topo::Shape{split.low, topo::Orientation::Forward}));
    EXPECT_EQ(u.a_kind.text(), "circle curve");
    EXPECT_EQ(u.b, (topo::Shape{on.view->uses.at(split.low)[0].face, topo::Orientation::Forward}));
}

TEST(Stripe, RefusesAnEllipticEdge) {
    // Half a disc's prism cut by a plane tilted 20 degrees about x: the cut meets the round side in
    // half an ellipse.
    topo::Model model;
    math::Meter meter;
    const topo::Body body = half_disc(model);
    const topo::Body slab = ok(primitive_box(model, {-3, -3, 0}, {3, 3, 4}, meter)).body;
    // A rotation quaternion holds the sine and cosine of half the angle, so 10 degrees here turns
    // the slab by 20.
    const double half = 10.0 * math::kPi / 180.0;
    // The shift lifts the slab's lower face to z = 0.6 + y tan(20 degrees). Over the half disc
    // that runs from 0.6 to about 0.964, so the cut stays between the prism's ends at 0 and 1.
    const math::Isometry tilt = math::Isometry({std::sin(half), 0, 0, std::cos(half)}, {0, 0, 0.6});
    const topo::Body tool = ok(transform(model, slab, tilt, meter)).body;
    const topo::Body cut = ok(boolean::cut(model, body, tool, meter)).body;
    const BlendOn on(model, cut, 0.1);
    std::optional<EdgeId> elliptic;
    // An edge may have no curve, so the pointer is tested before its kind is looked at.
    for (const EdgeId e : ok(topo::closure(model, cut)).edges)
        if (const auto* c = (*model.edge(e))->geometry.curve(); c && geom::holds<geom::Ellipse>(**model.curve(*c)))
            elliptic = e;
    ASSERT_TRUE(elliptic);
    const auto refused = stripe(on.ctx, *elliptic);
    ASSERT_FALSE(refused);
    const auto* u = refused.error().get_if<OpError::Unsupported>();
    ASSERT_NE(u, nullptr) << refused.error().message();
    const topo::FaceId first = on.view->uses.at(*elliptic)[0].face;
    // Reading the kind from the model keeps the expected message right whether the flat cut or the
    // round side is the first use.
    const std::string first_kind = (*model.surface((*model.face(first))->surface))->geom_kind().text();
    const std::string edge_text = topo::Shape(*elliptic, topo::Orientation::Forward).text();
    const std::string face_text = topo::Shape(first, topo::Orientation::Forward).text();
    EXPECT_EQ(refused.error().message(),
              "no closed form for " + edge_text + " (ellipse curve) against " + face_text + " (" + first_kind + ")");
}

TEST(StripeGeometry, LinesCrossAtTheirClosestPoints) {
    struct Case {
        Vec3 p1, d1, p2, d2;
        std::optional<std::array<double, 2>> t;
    };
    // The lines need not meet: in the first case they pass 1 apart in z, and the answer is the
    // parameter of the closest point on each, 2 and 1. The second pair does meet, at (1, 0, 3).
    // Parallel lines have no single closest pair, whether they run the same way or opposite ways.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 1}, {0, 1, 0}, std::array<double, 2>{2, 1}},
        {{1, 0, 0}, {0, 0, 1}, {0, 0, 3}, {1, 0, 0}, std::array<double, 2>{3, 1}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, std::nullopt},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_cross(c.p1, c.d1, c.p2, c.d2, 1e-9), c.t);
}

TEST(StripeGeometry, ChordNeedsAPositiveLength) {
    // The offset (3, 4, 0) has length 5, which gives the unit direction (0.6, 0.8, 0) and the
    // range 0 to 5.
    const auto [line, range] = ok(chord({1, 1, 1}, {4, 5, 1}, 0.5));
    EXPECT_EQ(line, geom::Curve(geom::Line{{1, 1, 1}, {0.6, 0.8, 0}}));
    EXPECT_EQ(range, (std::array<double, 2>{0, 5}));
    // The first point is exactly 0.5 away, equal to the tolerance, and still fails: the length has
    // to exceed it.
    for (const Vec3 q : {Vec3{1.5, 1, 1}, Vec3{1, 1, 1}}) {
        const auto failed = chord({1, 1, 1}, q, 0.5);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), "kernel bug: a segment of positive length was not found");
    }
}

TEST(StripeGeometry, PlacedShiftsByWholePeriodsInU) {
    // The curve keeps u = 0.5 along its whole length, so the shift depends on the target and the
    // period alone.
    const geom::Curve2 pcurve(*geom::Line2::make({0.5, 0}, {0, 1}));
    struct Case {
        std::optional<double> period;
        double target, shift;
    };
    // The shift is the whole number of periods that brings u nearest the target; with no period it
    // is 0, however far away the target is. In the last case the target is 6.0 away, one and a
    // half periods of 4, and the tie goes to two periods, giving 8.
    const Case cases[] = {
        {math::kTwoPi, 0.5 + math::kTwoPi + 0.2, math::kTwoPi}, {math::kTwoPi, 0.5 - 2 * math::kTwoPi, -2 * math::kTwoPi},
        {math::kTwoPi, 1.0, 0}, {std::nullopt, 100.0, 0}, {4.0, 0.5 + 6.0, 8.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placed(pcurve, c.period, 0.7, c.target), geom::Curve2(*geom::Line2::make({0.5 + c.shift, 0}, {0, 1})))
            << c.target;
}

TEST(StripeGeometry, PlaceMovesOnlyAnArcsCurves) {
    topo::Model model;
    const topo::Body box = unit_box(model);
    const EdgeId edge = edge_between(model, box, {0, 0, 1}, Vec3{1, 0, 1});
    const geom::Curve2 pcurve(*geom::Line2::make({0.5, 0}, {0, 1}));
    const Stripe arc = ok(stripe(BlendOn(model, box, 0.1).ctx, edge));
    EXPECT_EQ(arc.place(pcurve, 0, 0.5 + math::kTwoPi), pcurve.translated({math::kTwoPi, 0}));
    const Stripe flat = ok(stripe(BlendOn(model, box, 0.1, BlendKind::Chamfer).ctx, edge));
    // A chamfer lies on a plane, where u does not repeat, so a shift by a full turn would move the
    // curve to a different place.
    EXPECT_EQ(flat.place(pcurve, 0, 0.5 + math::kTwoPi), pcurve);
}

TEST(StripeGeometry, OnSideOfFaceSamplesTheInteriorOnly) {
    // A line across the unit square's face z = 1 from u = −0.9 to 1.9 (x = u there): its middle is
    // inside, its ends outside.
    topo::Model model;
    const topo::Body box = unit_box(model);
    topo::FaceId top{};
    // The point (0.5, 0.5, 1) lies on the plane of the top face alone; the box's other faces are
    // at least 0.5 away.
    for (topo::FaceId f : ok(topo::closure(model, box)).faces)
        if (to_plane(plane_of(model, f), {0.5, 0.5, 1}) == 0.0) top = f;
    const math::Frame plane = plane_of(model, top);
    // The face's own axes need not match the world's x and y, so both ends are taken into its
    // frame before the line is built.
    const Vec3 a = plane.to_local({-0.9, 0.5, 1}), b = plane.to_local({1.9, 0.5, 1});
    const geom::Curve2 across(*geom::Line2::make({a.x, a.y}, {b.x - a.x, b.y - a.y}));
    const double end = Vec2{b.x - a.x, b.y - a.y}.norm();
    struct Case {
        double t0, t1;
        std::uint64_t samples;
        check::DomainSide side;
        bool answer;
    };
    // The line is 2.8 long. One sample falls at x = 0.5, inside, and asking for none gives the
    // same answer. Three evenly spaced ones reach x = -0.2 and 1.2, outside, whereas two at the
    // thirds land near 0.03 and 0.97, both inside. The first quarter ends at x = -0.2, so it is
    // wholly outside.
    const Case cases[] = {
        {0, end, 1, check::DomainSide::Inside, true},  {0, end, 0, check::DomainSide::Inside, true},
        {0, end, 3, check::DomainSide::Inside, false}, {0, end, 2, check::DomainSide::Outside, false},
        {0, end / 4, 5, check::DomainSide::Outside, true}, {0, end / 4, 5, check::DomainSide::Inside, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ok(on_side_of_face(model, top, across, c.side, c.t0, c.t1, c.samples)), c.answer) << c.samples;
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
