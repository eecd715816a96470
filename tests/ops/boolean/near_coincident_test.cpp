// tests/ops/boolean/near_coincident_test.cpp: face pairs whose surfaces cross too nearly tangent
// to decide, and the refusal that names them.
#include "ops/boolean/near_coincident.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geom/region/profile.h"
#include "geom/surface.h"
#include "math/axis.h"
#include "math/frame.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/build.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "support/ops/expect_ok.h"
#include "topo/walk.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using platform::Vec3;

topo::Body cylinder(topo::Model& model, Vec3 origin, Vec3 axis, double radius, double height) {
    math::Meter meter;
    return ok(primitive_cylinder(model, *math::Axis::make(origin, axis), radius, height, meter)).body;
}

// A tube of radius 2 with a bore of radius 1 from z = 0 to 4, and a cylinder of the bore's radius
// standing in it from z = -1, its axis turned by (x, y) across the bore's.
struct InBore {
    topo::Model model;
    std::vector<topo::Body> bodies;
    InBore(double x, double y) {
        math::Meter meter;
        const topo::Body outer = cylinder(model, {0, 0, 0}, {0, 0, 1}, 2, 4);
        bodies.push_back(ok(cut(model, outer, cylinder(model, {0, 0, -1}, {0, 0, 1}, 1, 6), meter)).body);
        bodies.push_back(cylinder(model, {0, 0, -1}, {x, y, 1}, 1, 6));
    }
    std::optional<std::array<topo::FaceId, 2>> near() const {
        math::Meter meter;
        const Interferences paving = ok(pave::build(model, bodies, meter));
        return nearly_coincident(model, paving.pairs);
    }
    bool cylindrical(topo::FaceId id) const {
        const auto face = model.face(id);
        const auto surface = model.surface((*face)->surface);
        return (*surface)->kind() == geom::SurfaceKind::Cylinder;
    }
};

// A quarter elbow, a disc of `radius` 3 from the z axis in the xz plane turned about it, and a
// pipe of that radius plus `wider` standing on its first end disc and running into its tube,
// moved by (x, z): the pipe's wall and the tube are tangent along the disc's rim.
struct OnElbow {
    topo::Model model;
    std::vector<topo::Body> bodies;
    OnElbow(double radius, double x, double z, double wider) {
        math::Meter meter;
        const geom::region::Profile disc{{geom::region::ProfileLoop::Circle{{3, 0}, radius}}, {},
                                         *math::Frame::make({0, 0, 0}, {0, -1, 0}, {1, 0, 0})};
        const math::Axis about_z = *math::Axis::make({0, 0, 0}, {0, 0, 1});
        bodies.push_back(ok(sweep::revolve(model, disc, about_z, std::numbers::pi / 2, meter)).body);
        bodies.push_back(cylinder(model, {3 + x, 0, z}, {0, 1, 0}, radius + wider, 3));
    }
    std::optional<std::array<topo::FaceId, 2>> near() const {
        math::Meter meter;
        const Interferences paving = ok(pave::build(model, bodies, meter));
        return nearly_coincident(model, paving.pairs);
    }
    geom::SurfaceKind kind(topo::FaceId id) const {
        return (*model.surface((*model.face(id))->surface))->kind();
    }
};

struct Turn {
    const char* name;
    double x, y;
};

class NearlyCoincident : public ::testing::TestWithParam<Turn> {};

// Turned by 1e-6 to 1e-10 the walls cross along lines (or are taken as one) at the angle they are
// turned by, far below what the tolerance can decide over the bore's height.
TEST_P(NearlyCoincident, TheBoreAndTheToolsWallTurnedSlightlyAreThePair) {
    const Turn turn = GetParam();
    const InBore t(turn.x, turn.y);
    const auto near = t.near();
    ASSERT_TRUE(near);
    EXPECT_TRUE(t.cylindrical((*near)[0]) && t.cylindrical((*near)[1]));
    const auto named = [](topo::FaceId f) { return topo::Shape(topo::Face{f, topo::Orientation::Forward}).text(); };
    EXPECT_EQ(too_nearly_coincident(t.model, *near).message(), "no closed form for " + named((*near)[0]) +
                                                                   " (cylinder surface) against " + named((*near)[1]) +
                                                                   " (cylinder surface)");
}

INSTANTIATE_TEST_SUITE_P(Turns, NearlyCoincident,
                         ::testing::Values(Turn{"ByAMillionthAlongX", 1e-6, 0}, Turn{"By5e8AlongMinusX", -5e-8, 0},
                                           Turn{"By4e8Diagonally", 4e-8, 4e-8},
                                           Turn{"By1e10Diagonally", 1e-10, 1e-10}),
                         [](const ::testing::TestParamInfo<Turn>& info) { return info.param.name; });

TEST(NearlyCoincident, WallsCrossingSteeplyOrStandingAsOneAreNot) {
    EXPECT_FALSE(InBore(0.1, 0).near()) << "turned by a tenth";
    EXPECT_FALSE(InBore(0, 0).near()) << "the same wall";
    topo::Model model;
    math::Meter meter;
    const std::vector<topo::Body> bodies{ok(primitive_box(model, {0, 0, 0}, {4, 4, 2}, meter)).body,
                                         cylinder(model, {2, 2, -1}, {0, 0, 1}, 1, 4)};
    const Interferences paving = ok(pave::build(model, bodies, meter));
    EXPECT_FALSE(nearly_coincident(model, paving.pairs));
}

struct Placed {
    const char* name;
    double radius, x, z, wider;
    bool near;
};

// Moved across the rim, the surfaces taken as tangent along it turn apart there by about the move
// over the radius and cross beside it; placed on the rim, or only made wider (the walls parallel
// a tolerance apart), they do not turn apart.
TEST(NearlyCoincident, APipeTangentToAnElbowAlongItsRimIsThePairWhereTheyTurnApartThere) {
    for (const Placed& p : {Placed{"raised by the tolerance", 0.8, 0, 1e-7, 0, true},
                            Placed{"raised by the tolerance, radius 0.5", 0.5, 0, 1e-7, 0, true},
                            Placed{"moved along x by the tolerance, radius 1.2", 1.2, 1e-7, 0, 0, true},
                            Placed{"lowered by 1e-10", 0.8, 0, -1e-10, 0, true},
                            Placed{"on the rim", 0.8, 0, 0, 0, false},
                            Placed{"on the rim, radius 1.2", 1.2, 0, 0, 0, false},
                            Placed{"wider by the tolerance", 0.8, 0, 0, 1e-7, false}}) {
        const OnElbow t(p.radius, p.x, p.z, p.wider);
        const auto near = t.near();
        ASSERT_EQ(near.has_value(), p.near) << p.name;
        if (!near) continue;
        EXPECT_EQ(t.kind((*near)[0]), geom::SurfaceKind::Torus) << p.name;
        EXPECT_EQ(t.kind((*near)[1]), geom::SurfaceKind::Cylinder) << p.name;
    }
}

struct Grazing {
    const char* name;
    double radius, x, z;
    bool grazing;
};

// Moved two or three tolerances across the rim, the tube's wall and the pipe's cross along
// sections that end where the rims cross, as nearly tangent there as the move over the radius;
// on the rim they touch along it and no section edge ends there.
TEST(NearlyCoincident, ASectionEdgeEndingWhereTheSurfacesCrossNearlyTangentFlagsItsPair) {
    for (const Grazing& g : {Grazing{"moved along x by 3e-7", 0.8, 3e-7, 0, true},
                             Grazing{"raised by 2e-7", 0.8, 0, 2e-7, true},
                             Grazing{"raised by 3e-7, radius 1.2", 1.2, 0, 3e-7, true},
                             Grazing{"on the rim", 0.8, 0, 0, false}}) {
        const OnElbow t(g.radius, g.x, g.z, 0);
        math::Meter meter;
        const Interferences paving = ok(pave::build(t.model, t.bodies, meter));
        const auto grazing = grazing_section_end(t.model, paving);
        ASSERT_EQ(grazing.has_value(), g.grazing) << g.name;
        if (!grazing) continue;
        EXPECT_EQ(t.kind((*grazing)[0]), geom::SurfaceKind::Torus) << g.name;
        EXPECT_EQ(t.kind((*grazing)[1]), geom::SurfaceKind::Cylinder) << g.name;
    }
    topo::Model model;
    math::Meter meter;
    const std::vector<topo::Body> bodies{ok(primitive_box(model, {0, 0, 0}, {4, 4, 2}, meter)).body,
                                         cylinder(model, {2, 2, -1}, {0, 0, 1}, 1, 4)};
    EXPECT_FALSE(grazing_section_end(model, ok(pave::build(model, bodies, meter)))) << "a cylinder through a box";
}

TEST(NearlyCoincident, OnlyAnInternalFaultIsRefusedAsThePairs) {
    const InBore t(4e-8, 4e-8);
    const auto near = t.near();
    ASSERT_TRUE(near);
    const OpError fault = OpError::not_found("a node");
    EXPECT_TRUE(std::holds_alternative<OpError::Unsupported>(refused_near(t.model, near, fault).variant()));
    EXPECT_TRUE(std::holds_alternative<OpError::Internal>(refused_near(t.model, std::nullopt, fault).variant()));
    const OpError degenerate = OpError::not_positive("radius", -1.0);
    EXPECT_EQ(refused_near(t.model, near, degenerate).message(), degenerate.message());
}

// The result of a boolean with such a pair is checked in full before it stands, and that check,
// as long as the boolean, stops as the rest of the call does: it asks the poll as it judges each
// face, and a stop at any of those asks ends the call as the interruption, the model as it was.
TEST(NearlyCoincident, TheFullCheckOfAResultWithThePairAsksThePollAndAStopThereEndsTheCall) {
    InBore t(1e-6, 0);
    ASSERT_TRUE(t.near());
    const topo::Lengths before = t.model.lengths();
    // Asks made once the result body is built into the model the call runs on, which only the
    // check and the last step make.
    const topo::Model* watched = &t.model;
    const auto built = [&] { return watched->lengths()[topo::IdKind::Body] != before[topo::IdKind::Body]; };
    std::size_t asks = 0;
    auto counting = [&] {
        asks += built() ? 1 : 0;
        return false;
    };
    topo::Model copy = t.model.clone();
    watched = &copy;
    math::Meter counted(std::nullopt, math::Poll(counting));
    const topo::Body made = ok(cut(copy, t.bodies[0], t.bodies[1], counted)).body;
    const auto faces = topo::faces(copy, made);
    ASSERT_TRUE(faces);
    watched = &t.model;
    EXPECT_GT(asks, faces->size()) << "the check asks at least once per face of the result, then the last step once";
    for (std::size_t stop_at = 1; stop_at <= asks; ++stop_at) {
        std::size_t seen = 0;
        auto stopping = [&] { return built() && ++seen >= stop_at; };
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto stopped = cut(t.model, t.bodies[0], t.bodies[1], meter);
        ASSERT_FALSE(stopped) << "stop at " << stop_at;
        EXPECT_TRUE(std::holds_alternative<OpError::Interrupted>(stopped.error().variant()))
            << "stop at " << stop_at << ": " << stopped.error().message();
        EXPECT_EQ(t.model.lengths(), before) << "stop at " << stop_at;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
