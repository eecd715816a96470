// tests/ops/query/ray_fire_walk_test.cpp: the faces a ray fire reads on its way: an outline's enclosing
// bound, the walls of a plate with holes in order, what a ray keeps of a body until the next write, and
// the walk by outlines against the walk over every face.
#include "ops/query/ray_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "math/axis.h"
#include "math/periodic.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/transform.h"
#include "ops/sweep/extrude.h"
#include "topo/walk.h"
#include "ops/query/face_frame.h"
#include "ops/sweep/revolve.h"
#include "support/expect_near.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"

namespace norve::ops::query {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::expect_near;
using platform::Vec3;

TEST(FaceOutline, AnEnclosingBoundHoldsTheOutlinesBox) {
    // Planes with round and elliptic holes, cylinder walls, a cone, a sphere and a torus.
    topo::Model model;
    math::Meter meter;
    std::vector<topo::Body> bodies{testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body,
                                   testing::made_cylinder(model, {1, 2, 3}, 2, 5).body, testing::holed_plate(model).body};
    using norve::testing::profile;
    const geom::region::ProfileLoop ellipse{geom::region::ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    for (const auto& made : {sweep::extrude(model, norve::testing::disc_with_four_holes(), {0, 0, 1}, 2, meter),
                             sweep::extrude(model, profile(norve::testing::rectangle(3, 2), {ellipse}), {0, 0, 1}, 1, meter)}) {
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    const auto y_axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    const geom::region::ProfileLoop half_disc{geom::region::ProfileLoop::Path{
        {0, -1}, {{geom::region::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {geom::region::ProfileSegment::LineTo{{0, -1}}}}}};
    for (const auto& loop : {norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}}), half_disc, norve::testing::circle({3, 0}, 1)}) {
        auto made = sweep::revolve(model, profile(loop), y_axis, math::kTwoPi, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    // Cylinder walls of part of a turn (a ring revolved by a third and by half a turn), and a
    // whole wall whose axis leans across all three coordinates.
    for (const double angle : {math::kTwoPi / 3, math::kTwoPi / 2}) {
        auto made = sweep::revolve(model, profile(norve::testing::polygon({{1, 0}, {2, 0}, {2, 3}, {1, 3}})), y_axis,
                                   angle, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back(made->body);
    }
    const double half = 0.6;  // half the turn about the axis (1, 2, 2) / 3
    const platform::Quat lean{std::sin(half) / 3, 2 * std::sin(half) / 3, 2 * std::sin(half) / 3, std::cos(half)};
    auto leaning = transform(model, testing::made_cylinder(model, {1, -2, 0.5}, 1.5, 4).body,
                             math::Isometry::from_rotation(lean), meter);
    ASSERT_TRUE(leaning) << leaning.error().message();
    bodies.push_back(leaning->body);
    const double tolerance = model.precision().parametric_tolerance;
    std::size_t bounded = 0, faces = 0;
    for (const topo::Body body : bodies) {
        const topo::Closure closure = topo::closure(model, body).value();
        for (const topo::FaceId face : closure.faces) {
            ++faces;
            const auto built = check::FaceOutline::of(model, face, tolerance);
            ASSERT_TRUE(built) << "face " << face.index;
            const check::FaceOutline& outline = *built;
            const std::optional<math::Aabb> around = check::FaceOutline::enclosing_bounds(model, face, tolerance);
            if (!around) continue;
            ++bounded;
            ASSERT_TRUE(outline.bounds().has_value());
            const math::Aabb& b = *outline.bounds();
            EXPECT_TRUE(around->min.x <= b.min.x && around->min.y <= b.min.y && around->min.z <= b.min.z &&
                        b.max.x <= around->max.x && b.max.y <= around->max.y && b.max.z <= around->max.z)
                << "face " << face.index;
            // Not much larger than the outline's box: the walls and planes it stands for.
            EXPECT_LE((around->max - around->min).norm(), 2.0 * (b.max - b.min).norm() + 1e-6) << "face " << face.index;
        }
    }
    EXPECT_EQ(bounded, faces);
}

TEST(RayFire, RaysThroughAPlateWithHolesMeetEveryWallInOrder) {
    topo::Model model;
    const Made plate = testing::holed_plate(model);
    struct Case {
        const char* name;
        Vec3 origin, direction;
        std::vector<double> t;  // every hit's distance, in order
    };
    // A row of holes crossed 0.2 off their axes meets each wall w from the axis.
    const double w = std::sqrt(0.25 - 0.04);
    const Case cases[] = {
        {"along a row of holes", {-1, 3.2, 1}, {1, 0, 0}, {1, 2 - w, 2 + w, 4 - w, 4 + w, 6 - w, 6 + w, 7}},
        {"along the plate between the rows", {-1, 2, 1}, {1, 0, 0}, {1, 7}},
        {"down through the solid", {2, 2, 5}, {0, 0, -1}, {3, 5}},
        {"down a hole", {3, 3, 5}, {0, 0, -1}, {}},
        {"up through a hole's wall", {3.5 - 1e-3, 3, -1}, {0, 0, 1}, {}},
        {"missing the plate", {-1, 3, 3}, {1, 0, 0}, {}},
        {"back along another row", {7, 0.8, 1}, {-1, 0, 0}, {1, 2 - w, 2 + w, 4 - w, 4 + w, 6 - w, 6 + w, 7}},
    };
    for (const Case& c : cases) {
        const auto hits = ray_fire(model, plate.body, c.origin, c.direction, true);
        ASSERT_TRUE(hits) << c.name << ": " << hits.error().message();
        ASSERT_EQ(hits->size(), c.t.size()) << c.name;
        for (std::size_t k = 0; k < c.t.size(); ++k) {
            EXPECT_NEAR((*hits)[k].t, c.t[k], 1e-9) << c.name << " hit " << k;
            expect_near((*hits)[k].point, c.origin + c.t[k] * c.direction, 1e-9);
            // Every hit lies on a face alone, its normal facing against the ray when it enters.
            EXPECT_EQ((*hits)[k].entity.id.kind(), topo::EntityKind::Face) << c.name << " hit " << k;
            EXPECT_EQ((*hits)[k].normal.dot(c.direction) < 0, k % 2 == 0) << c.name << " hit " << k;
        }
        const auto nearest = ray_fire(model, plate.body, c.origin, c.direction, false).value();
        ASSERT_EQ(nearest.size(), std::min<std::size_t>(1, c.t.size())) << c.name;
        if (!nearest.empty()) {
            EXPECT_EQ(nearest[0], hits->front()) << c.name;
        }
    }
}

// What a ray fire keeps of a body between rays goes with the next write: a box built in an edit
// that is rolled back leaves its ids to the cylinder built next, which the rays then meet, with
// its own three faces rather than the box's six.
TEST(RayFire, WhatARayKeepsOfABodyGoesWithTheNextWrite) {
    topo::Model model;
    const Vec3 origin{-5, 0.5, 1}, along{1, 0, 0};
    std::optional<topo::Body> box;
    const auto undone = model.transaction([&]() -> std::expected<void, OpError> {
        box = testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body;
        const auto hits = ray_fire(model, *box, origin, along, true).value();
        EXPECT_EQ(hits.size(), 2u);
        EXPECT_EQ(ray_fire(model, *box, origin, along, true).value(), hits);
        return std::unexpected(ray_fire(model, *box, origin, {0, 0, 0}, true).error());
    });
    ASSERT_FALSE(undone);
    const Made cylinder = testing::made_cylinder(model, {0, 0, 0}, 1, 2);
    ASSERT_EQ(cylinder.body.id, box->id);
    const auto hits = ray_fire(model, cylinder.body, origin, along, true);
    ASSERT_TRUE(hits) << hits.error().message();
    ASSERT_EQ(hits->size(), 2u);
    const double w = std::sqrt(1 - 0.25);
    EXPECT_NEAR((*hits)[0].t, 5 - w, 1e-12);
    EXPECT_NEAR((*hits)[1].t, 5 + w, 1e-12);
    EXPECT_EQ(*hits, ray_fire_outlined(model, cylinder.body, origin, along, true).value());
}

// Rays at a body from a ring of origins around its box, each aimed at a point of a grid inside
// it, and rays along the axes through the box's corners, where hits fall on edges and vertices:
// each finds what the walk over every face's outline finds, nearest hit and every hit.
TEST(RayFire, FindsWhatTheWalkOverEveryOutlineFinds) {
    topo::Model model;
    math::Meter meter;
    struct Body {
        const char* name;
        topo::Body body;
    };
    std::vector<Body> bodies{{"box", testing::made_box(model, {0, 0, 0}, {4, 3, 2}).body},
                             {"cylinder", testing::made_cylinder(model, {1, 2, 3}, 2, 5).body},
                             {"plate with holes", testing::holed_plate(model).body}};
    using norve::testing::profile;
    const geom::region::ProfileLoop ellipse{geom::region::ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    const auto slab = sweep::extrude(model, profile(norve::testing::rectangle(3, 2), {ellipse}), {0, 0, 1}, 1, meter);
    ASSERT_TRUE(slab) << slab.error().message();
    bodies.push_back({"slab with an elliptic hole", slab->body});
    const auto y_axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    const geom::region::ProfileLoop half_disc{geom::region::ProfileLoop::Path{
        {0, -1}, {{geom::region::ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {geom::region::ProfileSegment::LineTo{{0, -1}}}}}};
    const struct {
        const char* name;
        geom::region::ProfileLoop loop;
    } turned[] = {{"cone", norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}})},
                  {"ball", half_disc},
                  {"torus", norve::testing::circle({3, 0}, 1)}};
    for (const auto& t : turned) {
        auto made = sweep::revolve(model, profile(t.loop), y_axis, math::kTwoPi, meter);
        ASSERT_TRUE(made) << made.error().message();
        bodies.push_back({t.name, made->body});
    }
    std::size_t hits = 0;
    for (const Body& b : bodies) {
        std::optional<math::Aabb> box;
        const topo::Closure closure = topo::closure(model, b.body).value();
        for (const topo::FaceId face : closure.faces) {
            const auto outline = check::FaceOutline::of(model, face, model.precision().parametric_tolerance);
            ASSERT_TRUE(outline && outline->bounds()) << b.name;
            box = box ? box->united(*outline->bounds()) : *outline->bounds();
        }
        ASSERT_TRUE(box) << b.name;
        const Vec3 lo = box->min, hi = box->max, mid = (lo + hi) / 2, size = hi - lo;
        std::vector<std::pair<Vec3, Vec3>> rays;
        for (int k = 0; k < 8; ++k) {
            const double a = 2 * std::numbers::pi * k / 8;
            const Vec3 origin = mid + Vec3{std::cos(a), std::sin(a), 0.3 * (k % 3 - 1)} * (2 * size.norm());
            const Vec3 target = lo + Vec3{size.x * ((k % 4) + 0.5) / 4, size.y * ((k % 3) + 0.5) / 3, size.z * 0.37};
            rays.emplace_back(origin, target - origin);
        }
        for (int axis = 0; axis < 3; ++axis)
            for (const double f : {0.0, 1.0}) {
                // A corner of the box, one unit before it along the axis.
                const Vec3 along{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};
                const Vec3 at = lo + Vec3{size.x * f, size.y * (1 - f), size.z * f};
                rays.emplace_back(at - along * (at.dot(along) - lo.dot(along) + 1), along);
            }
        for (const auto& [origin, direction] : rays)
            for (const bool all : {true, false}) {
                const auto found = ray_fire(model, b.body, origin, direction, all);
                const auto outlined = ray_fire_outlined(model, b.body, origin, direction, all);
                ASSERT_EQ(found.has_value(), outlined.has_value()) << b.name;
                if (!found) {
                    EXPECT_EQ(found.error().message(), outlined.error().message()) << b.name;
                    continue;
                }
                EXPECT_EQ(*found, *outlined) << b.name << " from " << origin.x << ", " << origin.y << ", " << origin.z;
                hits += found->size();
            }
    }
    EXPECT_GT(hits, 100u);
}

}  // namespace
}  // namespace norve::ops::query
