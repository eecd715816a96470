// tests/ops/construct/primitive_cylinder_test.cpp
#include "ops/construct/primitive_cylinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "support/ops/flux_fixture.h"
#include "topo/walk.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using topo::CylinderPart;
using topo::Role;

constexpr double kTurn = 6.283185307179586;

math::Axis axis(Vec3 origin, Vec3 direction) { return *math::Axis::make(origin, direction); }

Made cylinder(topo::Model& model, const math::Axis& a, double radius, double height) {
    math::Meter meter;
    auto made = primitive_cylinder(model, a, radius, height, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

template <class Id>
Id only(const Made& made, CylinderPart part) {
    const auto list = made.provenance.generated_from(Role::cylinder(part));
    if (list.size() != 1) throw std::runtime_error("not one entity");
    return *list[0].id.template get_if<Id>();
}

TEST(PrimitiveCylinder, MakesTheSolidOfItsVolume) {
    struct Case {
        Vec3 origin, direction;
        double radius, height;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 2, 5},
        {{1, 2, 3}, {1, 1, 1}, 0.5, 4},
        {{-3, 0, 7}, {0, -1, 0}, 10, 0.25},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const math::Axis a = axis(c.origin, c.direction);
        const Made made = cylinder(model, a, c.radius, c.height);
        const auto closure = *topo::closure(model, made.body);
        EXPECT_EQ(closure.faces.size(), 3u);
        EXPECT_EQ(closure.edges.size(), 3u);
        EXPECT_EQ(closure.vertices.size(), 2u);
        EXPECT_EQ(closure.shells.size(), 1u);
        EXPECT_EQ((*model.body(made.body.id))->kind, topo::record::BodyKind::Solid);
        const double volume = M_PI * c.radius * c.radius * c.height;
        EXPECT_NEAR(testing::flux_volume(model, made.body), volume, 1e-9 * volume);
        const Vec3 centre = a.at(c.height / 2);
        const Vec3 moment = testing::flux_moment(model, made.body);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR((&moment.x)[k] / volume, (&centre.x)[k], 1e-9) << k;

        // The bottom vertex lies at the radius from the axis, level with its origin; the top one
        // straight above it.
        const Vec3 p0 = (*model.vertex(only<topo::VertexId>(made, CylinderPart::BottomVertex)))->point;
        const Vec3 p1 = (*model.vertex(only<topo::VertexId>(made, CylinderPart::TopVertex)))->point;
        const Vec3 d = p0 - c.origin;
        EXPECT_NEAR(d.dot(a.direction()), 0.0, 1e-15);
        EXPECT_NEAR(d.norm(), c.radius, 1e-14 * c.radius);
        const Vec3 rise = p1 - p0;
        EXPECT_NEAR(rise.dot(a.direction()), c.height, 1e-14 * c.height);
        EXPECT_NEAR((rise - rise.dot(a.direction()) * a.direction()).norm(), 0.0, 1e-14);
    }
}

TEST(PrimitiveCylinder, StandardAxisPlacesTheSeamOnX) {
    topo::Model model;
    const Made made = cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5);
    EXPECT_EQ((*model.vertex(only<topo::VertexId>(made, CylinderPart::BottomVertex)))->point, (Vec3{2, 0, 0}));
    EXPECT_EQ((*model.vertex(only<topo::VertexId>(made, CylinderPart::TopVertex)))->point, (Vec3{2, 0, 5}));
}

TEST(PrimitiveCylinder, AddsGeometryInItsOrder) {
    topo::Model model;
    cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5);
    EXPECT_EQ(kTurn, 2 * M_PI);
    // Wall, bottom plane, top plane.
    const auto wall = geom::get<geom::Cylinder>(**model.surface(topo::SurfaceId{0, 0}));
    EXPECT_EQ(wall.radius, 2.0);
    EXPECT_EQ(wall.frame, math::Frame::world());
    EXPECT_EQ(std::get<geom::Plane>(**model.surface(topo::SurfaceId{1, 0})).frame, math::Frame::world());
    const auto top = std::get<geom::Plane>(**model.surface(topo::SurfaceId{2, 0})).frame;
    EXPECT_EQ(top.origin(), (Vec3{0, 0, 5}));
    EXPECT_EQ(top.z(), (Vec3{0, 0, 1}));
    EXPECT_FALSE(model.contains(topo::SurfaceId{3, 0}));

    // Bottom circle, seam, top circle.
    EXPECT_EQ(geom::get<geom::Circle>(**model.curve(topo::CurveId{0, 0})).frame.origin(), (Vec3{0, 0, 0}));
    const auto seam = std::get<geom::Line>(**model.curve(topo::CurveId{1, 0}));
    EXPECT_EQ(seam.origin, (Vec3{2, 0, 0}));
    EXPECT_EQ(seam.direction, (Vec3{0, 0, 1}));
    EXPECT_EQ(geom::get<geom::Circle>(**model.curve(topo::CurveId{2, 0})).frame.origin(), (Vec3{0, 0, 5}));
    EXPECT_FALSE(model.contains(topo::CurveId{3, 0}));

    // Two pcurves after each curve: the first use's, then the second's.
    struct Line2Case {
        std::uint32_t index;
        Vec2 origin, direction;
    };
    const Line2Case lines[] = {
        {0, {0, 0}, {1, 0}}, {2, {kTurn, 0}, {0, 1}}, {3, {0, 0}, {0, 1}}, {4, {0, 5}, {1, 0}},
    };
    for (const Line2Case& c : lines) {
        const auto l = std::get<geom::Line2>(**model.curve2(topo::Curve2Id{c.index, 0}));
        EXPECT_EQ(l.origin, c.origin) << "p" << c.index;
        EXPECT_EQ(l.direction, c.direction) << "p" << c.index;
    }
    for (std::uint32_t index : {1u, 5u}) {
        const geom::Curve2 pcurve = **model.curve2(topo::Curve2Id{index, 0});
        const auto* circle = pcurve.get_if<geom::Circle2>();
        ASSERT_NE(circle, nullptr) << "p" << index;
        EXPECT_EQ(circle->radius, 2.0);
        EXPECT_EQ(circle->frame, math::Frame2::identity());
    }
    EXPECT_FALSE(model.contains(topo::Curve2Id{6, 0}));
}

TEST(PrimitiveCylinder, WallLoopEnclosesTheWholeRectangle) {
    topo::Model model;
    const double height = 5;
    const Made made = cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, height);
    const auto* wall = *model.face(only<topo::FaceId>(made, CylinderPart::Wall));
    const topo::EdgeId seam = only<topo::EdgeId>(made, CylinderPart::Seam);
    ASSERT_EQ(wall->loops.size(), 1u);
    std::set<std::pair<topo::Orientation, double>> seam_uses;
    double area = 0.0;  // shoelace sum over the loop's pcurve ends, in loop order
    for (const auto& coedge : wall->loops[0].coedges) {
        const auto& range = (*model.edge(coedge.edge))->geometry.range();
        const auto& pcurve = **model.curve2(coedge.pcurve);
        const bool forward = coedge.orientation == topo::Orientation::Forward;
        const Vec2 a = pcurve.point(forward ? range.lo() : range.hi());
        const Vec2 b = pcurve.point(forward ? range.hi() : range.lo());
        area += a.cross(b) / 2;
        if (coedge.edge == seam) seam_uses.emplace(coedge.orientation, pcurve.point(range.lo()).x);
    }
    EXPECT_EQ(seam_uses, (std::set<std::pair<topo::Orientation, double>>{{topo::Orientation::Forward, kTurn},
                                                                          {topo::Orientation::Reversed, 0.0}}));
    EXPECT_NEAR(area, kTurn * height, 1e-12);
}

TEST(PrimitiveCylinder, CapsFaceOutward) {
    topo::Model model;
    const Made made = cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5);
    struct Case {
        CylinderPart part;
        topo::Orientation orientation;
        double outward_z;
    };
    const Case cases[] = {
        {CylinderPart::BottomCap, topo::Orientation::Reversed, -1},
        {CylinderPart::TopCap, topo::Orientation::Forward, 1},
        {CylinderPart::Wall, topo::Orientation::Forward, 0},
    };
    const auto uses = *topo::faces(model, made.body);
    for (const Case& c : cases) {
        const topo::FaceId id = only<topo::FaceId>(made, c.part);
        const auto use = std::find_if(uses.begin(), uses.end(), [&](const topo::Face& f) { return f.id == id; });
        ASSERT_NE(use, uses.end());
        EXPECT_EQ(use->orientation, c.orientation) << topo::text(c.part);
        const auto& surface = **model.surface((*model.face(id))->surface);
        const Vec3 n = *surface.normal(0.5, 0.5);
        const double sign = c.orientation == topo::Orientation::Forward ? 1 : -1;
        EXPECT_EQ(sign * n.z, c.outward_z) << topo::text(c.part);
    }
}

TEST(PrimitiveCylinder, NamesEveryEntityByItsRoleOnce) {
    topo::Model model;
    const Made made = cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5);
    std::vector<CylinderPart> parts;
    for (const auto& [origin, list] : made.provenance.generated()) {
        ASSERT_NE(origin.role(), nullptr);
        parts.push_back(*origin.role()->cylinder_part());
        EXPECT_EQ(list.size(), 1u) << origin.role()->text();
    }
    EXPECT_EQ(parts, (std::vector<CylinderPart>{CylinderPart::Body, CylinderPart::Shell, CylinderPart::Wall,
                                                CylinderPart::BottomCap, CylinderPart::TopCap, CylinderPart::BottomRim,
                                                CylinderPart::TopRim, CylinderPart::Seam, CylinderPart::BottomVertex,
                                                CylinderPart::TopVertex}));
    EXPECT_TRUE(made.provenance.modified().empty());
    EXPECT_EQ(made.provenance.generated_from(Role::cylinder(CylinderPart::Body))[0], topo::Shape(made.body));

    // The roles name the entities they say: the seam is the line, the rims the circles at each end.
    auto curve_of = [&](CylinderPart part) -> geom::Curve {
        return **model.curve(*(*model.edge(only<topo::EdgeId>(made, part)))->geometry.curve());
    };
    EXPECT_TRUE(std::holds_alternative<geom::Line>(curve_of(CylinderPart::Seam)));
    EXPECT_EQ(geom::get<geom::Circle>(curve_of(CylinderPart::BottomRim)).frame.origin().z, 0.0);
    EXPECT_EQ(geom::get<geom::Circle>(curve_of(CylinderPart::TopRim)).frame.origin().z, 5.0);
    const auto* wall = *model.face(only<topo::FaceId>(made, CylinderPart::Wall));
    EXPECT_TRUE(geom::holds<geom::Cylinder>(**model.surface(wall->surface)));
    const auto* top = *model.face(only<topo::FaceId>(made, CylinderPart::TopCap));
    EXPECT_EQ(std::get<geom::Plane>(**model.surface(top->surface)).frame.origin().z, 5.0);
}

TEST(PrimitiveCylinder, RefusesBadExtentsBeforeTouchingTheModel) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double radius, height;
        const char* message;
    };
    const Case cases[] = {
        {0, 5, "degenerate result: radius must be positive, not 0"},
        {2, -1, "degenerate result: height must be positive, not -1"},
        {NAN, 5, "degenerate result: radius is not finite"},
        {0, -1, "degenerate result: radius must be positive, not 0"},
        {-inf, NAN, "degenerate result: radius is not finite"},
        {2, inf, "degenerate result: height is not finite"},
        {-0.5, 5, "degenerate result: radius must be positive, not -0.5"},
        {1e-7, 5, "degenerate result: the result has no thickness"},
        {2, 1e-8, "degenerate result: the result has no thickness"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const auto before = model.lengths();
        math::Meter meter(0);  // the checks come before the tick
        const auto made = primitive_cylinder(model, axis({0, 0, 0}, {0, 0, 1}), c.radius, c.height, meter);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error().message(), c.message);
        ASSERT_NE(made.error().get_if<OpError::Degenerate>(), nullptr);
        EXPECT_TRUE(made.error().get_if<OpError::Degenerate>()->entities.empty());
        EXPECT_EQ(model.lengths(), before);
    }
    topo::Model model;
    math::Meter meter;
    EXPECT_TRUE(primitive_cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 1.0000002e-7, 1.0000002e-7, meter));
}

TEST(PrimitiveCylinder, RefusesPointsThatOverflowBeforeTouchingTheModel) {
    struct Case {
        Vec3 origin, direction;
        double radius, height;
        const char* message;
    };
    const Case cases[] = {
        {{0, 0, 1e308}, {0, 0, 1}, 1, 1e308, "degenerate result: top centre is not finite"},
        {{1e308, 0, 0}, {0, 0, 1}, 1e308, 1, "degenerate result: bottom vertex is not finite"},
        // Along the frame's x and z at once, only the top vertex goes past the largest double.
        {{0, 0, 0}, {1, 0, 1}, 1.5e308, 1.5e308, "degenerate result: top vertex is not finite"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const auto before = model.lengths();
        math::Meter meter;
        const auto made = primitive_cylinder(model, axis(c.origin, c.direction), c.radius, c.height, meter);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error().message(), c.message);
        EXPECT_EQ(model.lengths(), before);
    }
}

// A rod so long, or a disc so wide, that the rounding of coordinates across it passes its thinnest
// extent is checked in full under the call's meter and refused as having no thickness where that
// fails; a cylinder so wide that its rims' ends at 0 and 2π stand apart by more than the tolerance
// is made again with its tolerance raised, and refused as needing a tolerance only past the
// model's maximum. Every refusal leaves the model as it was.
TEST(PrimitiveCylinder, RefusesACylinderTheRoundingAcrossItBreaksAndRollsBack) {
    const std::string thin = "degenerate result: the result has no thickness";
    const std::string wide = "the radius would need tolerance ";
    struct Case {
        double radius, height;
        std::string refusal;  // the message or its start; empty for a cylinder the full check passes
    };
    const Case cases[] = {
        {1, 1e300, thin},   {1, 2.7e154, thin}, {5e299, 1, thin},    {1.5e308, 1, thin}, {1e150, 1e150, wide},
        {5e13, 5e13, wide}, {1e9, 1, wide},     {1e13, 1e13, wide},  {1, 1e15, ""},      {1e8, 1, ""},
    };
    topo::Model model;
    cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 1, 1);
    for (const Case& c : cases) {
        const std::string what = "radius " + std::to_string(c.radius) + " height " + std::to_string(c.height);
        const auto before = model.lengths();
        math::Meter meter;
        const auto made = primitive_cylinder(model, axis({0, 0, 0}, {0, 0, 1}), c.radius, c.height, meter);
        // The check ran under the call's meter: more than the one tick.
        EXPECT_GT(meter.count(), 1u) << what;
        if (c.refusal.empty()) {
            ASSERT_TRUE(made) << what << ": " << made.error().message();
            EXPECT_TRUE(check::check(model, made->body, check::Level::Full).violations.empty()) << what;
            continue;
        }
        ASSERT_FALSE(made) << what;
        EXPECT_TRUE(made.error().message().starts_with(c.refusal)) << what << ": " << made.error().message();
        EXPECT_EQ(model.lengths(), before) << what;
    }
}

// Far from the origin the placed rims and seam round in steps wider than the radius or height:
// a body that would evaluate flat is refused, and the model keeps what it held.
TEST(PrimitiveCylinder, RefusesAPlacementThatRoundsFlatAndRollsBack) {
    struct Case {
        Vec3 origin, direction;
        double radius, height;
        bool refused;
    };
    const Case cases[] = {
        {{1e16, 0, 0}, {0, 0, 1}, 1, 1, true},      // x rounds to one value; y keeps 2
        {{0, -1e16, 0}, {0, 0, 1}, 1, 1, true},
        {{0, 0, 1e16}, {0, 0, 1}, 1, 1, true},      // the top rim rounds onto the bottom one
        {{1e16, 1e16, 0}, {1, 1, 0}, 1, 1, true},   // tilted: x and y each round to one value
        {{3e20, 0, 0}, {0, 1, 0}, 1e3, 1e6, true},  // rounded in steps of 65536
        {{1e16, 0, 0}, {0, 0, 1}, 8, 1, false},     // coarse steps of 2, not flat
        {{1e15, -1e15, 1e15}, {0, 0, 1}, 1, 1, false},
        {{3e20, 0, 0}, {0, 1, 0}, 1e6, 1e3, false},
    };
    topo::Model model;
    cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 1, 1);
    for (const Case& c : cases) {
        const auto before = model.lengths();
        math::Meter meter;
        const auto made = primitive_cylinder(model, axis(c.origin, c.direction), c.radius, c.height, meter);
        const std::string what = "at x " + std::to_string(c.origin.x) + " radius " + std::to_string(c.radius);
        if (!c.refused) {
            EXPECT_TRUE(made) << what;
            continue;
        }
        ASSERT_FALSE(made) << what;
        EXPECT_EQ(made.error().message(), "degenerate result: the result has no thickness");
        EXPECT_EQ(model.lengths(), before) << what;
    }
}

// On a tilted axis far out the top centre and the vertices round off the wall's own ends: the
// vertices carry a tolerance that covers the top vertex's offset, and a cylinder that would need
// more than the model's maximum is refused with the model as it was.
TEST(PrimitiveCylinder, CoversOrRefusesTheRoundingOffItsTiltedAxis) {
    struct Case {
        double out;
        bool refused;
    };
    const Case cases[] = {{1e9, false}, {1e12, false}, {1e14, false}, {1e15, true}};
    topo::Model model;
    cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 1, 1);
    for (const Case& c : cases) {
        const std::string what = "at " + std::to_string(c.out);
        const math::Axis tilted = axis({c.out, -c.out, c.out}, {1, 1, 1});
        const auto before = model.lengths();
        math::Meter meter;
        const auto made = primitive_cylinder(model, tilted, 1, 2, meter);
        if (c.refused) {
            ASSERT_FALSE(made) << what;
            EXPECT_NE(made.error().get_if<OpError::Tolerance>(), nullptr) << what;
            EXPECT_TRUE(made.error().message().starts_with("the axis origin would need tolerance ")) << what;
            EXPECT_EQ(model.lengths(), before) << what;
            continue;
        }
        ASSERT_TRUE(made) << what << ": " << made.error().message();
        const auto top = only<topo::VertexId>(*made, CylinderPart::TopVertex);
        const topo::record::Vertex& vertex = **model.vertex(top);
        const math::Frame frame = *math::Frame::from_z(tilted.origin(), tilted.direction());
        // Where the wall puts the top vertex, with the far origin taken out before rounding (the
        // offset measured here may differ from the kernel's in its last bits).
        const Vec3 moved = vertex.point - tilted.origin();
        const Vec3 off = moved - (frame.x() + 2.0 * frame.z());
        EXPECT_LE(off.norm(), vertex.tolerance * (1.0 + 1e-9)) << what;
        EXPECT_TRUE(check::check(model, made->body, check::Level::Full).violations.empty()) << what;
    }
}

TEST(PrimitiveCylinder, SpentBudgetStopsAtTheOneTick) {
    topo::Model model;
    cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 1, 1);
    const auto before = model.lengths();
    math::Meter meter(0);
    const auto made = primitive_cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5, meter);
    ASSERT_FALSE(made);
    ASSERT_NE(made.error().get_if<OpError::Interrupted>(), nullptr);
    EXPECT_EQ(made.error().message(), "interrupted: the budget of 0 steps is spent");
    EXPECT_EQ(model.lengths(), before);

    math::Meter one(1);
    EXPECT_TRUE(primitive_cylinder(model, axis({0, 0, 0}, {0, 0, 1}), 2, 5, one));
    EXPECT_EQ(one.count(), 1u);
}

}  // namespace
}  // namespace norve::ops
