/*
 * Checks that a classifier places a point inside, outside or on the boundary of a solid.
 * `classify` first looks for a vertex, edge or face within tolerance of the point and, finding
 * none, falls back on ray casting, which tries a fixed table of directions and abandons those that
 * graze the solid. Tests compare `classify` with known answers for simple shapes, and call `cast`
 * directly where the ray stage is wanted alone. To single out one direction, `grazing` pushes
 * planes into the model that spoil the others, and `with` then builds the classifier over them and
 * the solid's faces.
 */
#include "check/classify/classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "geom/surface.h"
#include "math/axis.h"
#include "math/frame.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "topo/walk.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using Kind = Location::Kind;

// One solid in a model, and what a test may add beside it.
struct Solid {
    topo::Model model;
    // A handle (id and orientation) into `model`, so it means nothing without that model.
    topo::Body body;

    static Solid unit_cube() {
        Solid s;
        math::Meter meter;
        s.body = ops::primitive_box(s.model, {0, 0, 0}, {1, 1, 1}, meter).value().body;
        return s;
    }
    // Radius 1 about the z axis, from z = 0 to z = 2.
    static Solid cylinder() {
        Solid s;
        math::Meter meter;
        const math::Axis axis = math::Axis::make({0, 0, 0}, {0, 0, 1}).value();
        s.body = ops::primitive_cylinder(s.model, axis, 1.0, 2.0, meter).value().body;
        return s;
    }

    // The faces reached from the body. Those pushed by `grazing` belong to the model but to no
    // shell of the body, so they are not in this list and `with` has to add them.
    std::vector<topo::FaceId> faces() const { return topo::closure(model, body).value().faces; }

    // A face on a plane through `point` with no loops (so no domain box: a candidate of every
    // ray), for each direction of the classifier's table except those in `keep`: the plane holds
    // its direction, so the ray from `point` along it lies in the face's surface and is abandoned,
    // while the kept directions cross every such plane at the point itself, outside its domain.
    std::vector<topo::FaceId> grazing(Vec3 point, std::initializer_list<int> keep) {
        std::vector<topo::FaceId> out;
        for (int k = 0; k < 8; ++k) {
            if (std::find(keep.begin(), keep.end(), k) != keep.end()) continue;
            const Vec3 d = Classifier::kDirections[k];
            // The cross product of d with a trial vector w is perpendicular to d, so a plane with
            // that normal contains d. Several w are tried because one may be parallel to d (d
            // along x and w = (1, 0, 0) give a zero normal) or may give a plane that a kept
            // direction also runs along.
            for (const Vec3 w : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, -1, 2}}) {
                const Vec3 n = d.cross(w);
                bool across = n.norm() > 0.1;
                for (const int j : keep) {
                    const Vec3 e = Classifier::kDirections[j];
                    // Dividing out both lengths, this asks that the sine of the angle between e
                    // and the plane exceed 0.1, about 5.7 degrees. A kept ray then crosses the
                    // plane plainly and is not spoiled by a near-tangent meeting.
                    across = across && std::abs(n.dot(e)) > 0.1 * n.norm() * e.norm();
                }
                if (!across) continue;
                const geom::Surface plane = geom::Plane{math::Frame::from_z(point, n).value()};
                out.push_back(model.push_face({model.add_surface(plane), {}, 1e-7}));
                // One plane is enough to spoil direction k; the remaining trial vectors are not
                // needed.
                break;
            }
        }
        // A direction for which none of the four trial vectors served would stay usable and could
        // decide in place of the kept ones, so the count is checked here. It holds for distinct
        // indices from 0 to 7 in `keep`.
        EXPECT_EQ(out.size(), 8 - keep.size());
        return out;
    }

    // The classifier over the solid's faces and `more`.
    Classifier with(const std::vector<topo::FaceId>& more) const {
        std::vector<topo::FaceId> all = faces();
        all.insert(all.end(), more.begin(), more.end());
        // The face list settles what is searched, not the body: over an empty list even the cube's
        // centre is outside. The body is what a grazing error names.
        return Classifier::over(model, body, all);
    }
};

std::string where(Vec3 p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

TEST(Classifier, InsideAndOutsideOfACubeAndACylinder) {
    struct Case {
        Vec3 point;
        Kind kind;
    };
    const Solid cube = Solid::unit_cube();
    // None of these points is on the boundary. The nearest, (0.5, 0.5, 1.001), is 0.001 above the
    // top face, which must already be too far for the tolerance to catch it.
    const Case cube_cases[] = {
        {{0.5, 0.5, 0.5}, Kind::Inside},  {{0.1, 0.9, 0.2}, Kind::Inside}, {{2, 0.5, 0.5}, Kind::Outside},
        {{-1, 1, 0.5}, Kind::Outside},    {{0.5, 0.5, 1.001}, Kind::Outside},
        // On the plane of the top face, the foot outside the face: decided by the rays.
        {{1.5, 0.5, 1}, Kind::Outside},   {{-3, -3, -3}, Kind::Outside},
    };
    const Classifier box = Classifier::of_body(cube.model, cube.body).value();
    for (const Case& c : cube_cases) {
        const auto got = box.classify(c.point);
        ASSERT_TRUE(got) << where(c.point) << ": " << got.error().message();
        EXPECT_EQ(got->kind, c.kind) << where(c.point);
    }

    const Solid cyl = Solid::cylinder();
    // (-0.7, -0.7) is about 0.990 from the axis and so just inside the radius of 1, while (0.8,
    // 0.8) is about 1.131 away: outside the cylinder, yet within the square around it, so a box
    // test alone would get it wrong.
    const Case cylinder_cases[] = {
        {{0, 0, 1}, Kind::Inside},      {{0.5, 0.3, 1.9}, Kind::Inside},   {{-0.7, -0.7, 0.1}, Kind::Inside},
        {{2, 0, 1}, Kind::Outside},     {{0.8, 0.8, 1}, Kind::Outside},    {{0, 0, 3}, Kind::Outside},
        {{0, 0, -0.5}, Kind::Outside},  {{-5, 1, 1}, Kind::Outside},
    };
    const Classifier round = Classifier::of_body(cyl.model, cyl.body).value();
    for (const Case& c : cylinder_cases) {
        const auto got = round.classify(c.point);
        ASSERT_TRUE(got) << where(c.point) << ": " << got.error().message();
        EXPECT_EQ(got->kind, c.kind) << where(c.point);
        // Gathering every face instead of the tree's candidates changes nothing.
        const auto all = round.cast(c.point, false);
        ASSERT_TRUE(all);
        // `Cast` also has Undecided, so this demands a verdict from the rays as well as the right
        // side.
        EXPECT_EQ(*all, c.kind == Kind::Inside ? Cast::Inside : Cast::Outside) << where(c.point);
    }
}

// Parity, not orientation, decides: in a block with a cavity the cavity is outside.
TEST(Classifier, ACavityIsOutsideItsBlock) {
    topo::Model model;
    math::Meter meter;
    topo::record::Body solid{topo::record::BodyKind::Solid, {}, {}, {}};
    // lo = 0 gives the outer box from 0 to 3, and lo = 1 the inner box from 1 to 2.
    for (const double lo : {0.0, 1.0}) {
        const double hi = 3.0 - lo;
        const topo::Body b = ops::primitive_box(model, {lo, lo, lo}, {hi, hi, hi}, meter).value().body;
        // The shells are taken over unchanged, so the inner box keeps the face orientations of a
        // solid standing alone. From (1.5, 1.5, 1.5) a ray leaves the inner box and then the outer
        // one: two crossings, an even number, hence outside.
        for (const topo::Shell& shell : (*model.body(b.id))->shells) solid.shells.push_back(shell);
    }
    const topo::Body block{model.push_body(std::move(solid)), topo::Orientation::Forward};
    const Classifier c = Classifier::of_body(model, block).value();
    // Six faces from each box.
    EXPECT_EQ(c.faces().size(), 12u);
    struct Case {
        Vec3 point;
        Kind kind;
    };
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, Kind::Inside},  {{2.5, 1.5, 1.5}, Kind::Inside},  {{1.5, 1.5, 1.5}, Kind::Outside},
        {{1.2, 1.7, 1.9}, Kind::Outside}, {{3.5, 1.5, 1.5}, Kind::Outside}, {{1.5, 0.25, 2.9}, Kind::Inside},
    };
    for (const Case& k : cases) {
        const auto got = c.classify(k.point);
        ASSERT_TRUE(got) << where(k.point) << ": " << got.error().message();
        EXPECT_EQ(got->kind, k.kind) << where(k.point);
    }
}

// A plate [0, 6]² × [0, 2] with a 3 × 3 grid of holes of radius 0.5 about (1 + 2i, 1 + 2j).
topo::Body holed_plate(topo::Model& model) {
    math::Meter meter;
    const topo::Body plate = ops::primitive_box(model, {0, 0, 0}, {6, 6, 2}, meter).value().body;
    std::vector<topo::Body> tools;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The tool runs from z = -1 to z = 3, one unit past the plate on both sides, so its
            // caps do not coincide with the plate's top and bottom.
            const math::Axis axis = math::Axis::make({1.0 + 2 * i, 1.0 + 2 * j, -1}, {0, 0, 1}).value();
            tools.push_back(ops::primitive_cylinder(model, axis, 0.5, 4, meter).value().body);
        }
    return ops::boolean::cut_many(model, plate, tools, meter).value().body;
}

// Building the domains on demand answers every point as building them all does: inside, outside,
// on a vertex, an edge or a face (the holes' walls and rims among them), grazed directions, and
// the points level with the faces; a point far from the body builds no domain at all.
TEST(Classifier, OnDemandAnswersAsBuildingEveryDomain) {
    topo::Model model;
    math::Meter meter;
    const math::Axis axis = math::Axis::make({8, 1, 0}, {0, 0, 1}).value();
    // The three bodies share one model but stand apart: the box ends at x = -1, the plate covers x
    // from 0 to 6, and the cylinder starts at x = 7. Each classifier must look at its own body
    // alone.
    const topo::Body bodies[] = {holed_plate(model), ops::primitive_box(model, {-3, 0, 0}, {-1, 1, 1}, meter).value().body,
                                 ops::primitive_cylinder(model, axis, 1.0, 2.0, meter).value().body};
    std::vector<Vec3> points;
    // 256 points, with x and y running from -0.5 to 6.57 and z at -0.25, 0.55, 1.35 and 2.15. The
    // lowest and highest layers lie below and above the plate, the two between pass through it.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 4; ++k) points.push_back({-0.5 + 1.01 * i, -0.5 + 1.01 * j, -0.25 + 0.8 * k});
    // Chosen to touch the bodies exactly: for the hole about (1, 1), (1.5, 1, 1) is on its wall,
    // (1.5, 1, 2) on its rim and (1, 1, 1) on its axis, while (0, 0, 0) is a corner of the plate.
    const Vec3 special[] = {{1.5, 1, 1},  {1, 1, 1},   {1, 1, 2},    {1.5, 1, 2},  {0, 0, 0}, {6, 6, 2},
                            {3, 0, 0},    {3, 3, 2},   {-1, 3, 2},   {3, -1, 1},   {5, 5, 0}, {3.5, 3, 1},
                            {-2, 0.5, 1}, {-1, 1, 0.5}, {-4, 0.5, 0.5}, {9, 1, 1},  {8, 1, 2}, {8, 1, 1},
                            {7, 1, 1},    {10, 1, 1},  {8, 2, 0.5},  {8, 3, 1}};
    points.insert(points.end(), std::begin(special), std::end(special));
    std::size_t answers = 0;
    for (const topo::Body body : bodies) {
        const Classifier every = Classifier::of_body(model, body).value();
        // One on-demand classifier serves the whole list of points, so its answers must not depend
        // on which domains the earlier points caused to be built.
        const Classifier on_demand = Classifier::of_body_on_demand(model, body).value();
        EXPECT_EQ(on_demand.faces(), every.faces());
        EXPECT_EQ(on_demand.margin(), every.margin());
        for (const Vec3 p : points) {
            const auto want = every.classify(p);
            const auto got = on_demand.classify(p);
            // Failing is part of the agreement: where one classifier gives an error the other must
            // too, with the same message.
            ASSERT_EQ(got.has_value(), want.has_value()) << where(p);
            if (!want) {
                EXPECT_EQ(got.error().message(), want.error().message()) << where(p);
                continue;
            }
            EXPECT_EQ(*got, *want) << where(p);
            ++answers;
        }
    }
    // Guards against a comparison that passes because most points fail alike. There are 256 + 22 =
    // 278 points and three bodies, 834 answers at best, and more than 780 must be real ones.
    EXPECT_GT(answers, 3 * 260u);
    // A new classifier is needed, since those in the loop have already met points near the plate.
    // (3, 3, 5) is three units above it.
    const Classifier far = Classifier::of_body_on_demand(model, bodies[0]).value();
    EXPECT_EQ(far.classify({3, 3, 5}).value().kind, Kind::Outside);
    EXPECT_TRUE(far.domains().empty());
    EXPECT_EQ(Classifier::of_body(model, bodies[0]).value().domains().size(), far.faces().size());
}

TEST(Classifier, BoundaryAnswersTheVertexThenTheEdgeThenTheFace) {
    const Solid cube = Solid::unit_cube();
    const Classifier c = Classifier::of_body(cube.model, cube.body).value();
    // Uses EXPECT throughout because the lambda returns a value, and gtest's ASSERT macros only
    // work in functions returning void.
    const auto at = [&](Vec3 p) {
        const auto got = c.classify(p);
        EXPECT_TRUE(got) << where(p);
        EXPECT_EQ(got->kind, Kind::Boundary) << where(p);
        EXPECT_EQ(got->shape.orientation, topo::Orientation::Forward);
        return got->shape.id;
    };

    // 2e-8 above the corner, so the match is by tolerance and not by equal coordinates. Three
    // edges and three faces meet here as well, and the vertex must win over them.
    const topo::EntityId corner = at({1, 1, 1 + 2e-8});
    ASSERT_NE(corner.get_if<topo::VertexId>(), nullptr);
    EXPECT_EQ((*cube.model.vertex(*corner.get_if<topo::VertexId>()))->point, (Vec3{1, 1, 1}));

    const topo::EntityId edge = at({0.5, 0, 0});
    ASSERT_NE(edge.get_if<topo::EdgeId>(), nullptr);
    const auto* e = *cube.model.edge(*edge.get_if<topo::EdgeId>());
    const Vec3 a = (*cube.model.vertex(e->start))->point, b = (*cube.model.vertex(e->end))->point;
    // The cube's coordinates are 0 or 1, so nothing can cancel: a zero sum means both ends have y
    // = z = 0, which singles out the edge along x.
    EXPECT_EQ(a.y + b.y + a.z + b.z, 0.0);

    const topo::EntityId top = at({0.25, 0.75, 1});
    ASSERT_NE(top.get_if<topo::FaceId>(), nullptr);
    const auto* face = *cube.model.face(*top.get_if<topo::FaceId>());
    // Of the cube's six planes only z = 1 holds this point, so a distance of zero identifies the
    // top face.
    EXPECT_EQ((*cube.model.surface(face->surface))->project({0.25, 0.75, 1}).value().distance, 0.0);

    // `on` alone: nothing near the centre.
    EXPECT_EQ(c.on({0.5, 0.5, 0.5}).value(), std::nullopt);
}

// Which direction decides shows by grazing all the others on purpose.
TEST(Classifier, AbandonsEveryDirectionThatGrazesTheBoundary) {
    struct Case {
        const char* name;
        bool cube;
        Vec3 point;
        std::initializer_list<int> keep;  // the only directions left to decide
        // True takes the candidate faces from the box tree, false gathers every face.
        bool tree;
        std::optional<Cast> verdict;      // none: every direction abandoned
    };
    // Some cases work in pairs. From (-1, 1, 0.5) the cast is undecided with direction 0 alone and
    // answers Outside once direction 1 is kept too, so the second ray made the decision. The
    // tangent case at z = 3 gathers every face, so that the cylinder's side is examined even if
    // the tree would leave it out.
    const Case cases[] = {
        {"cube centre: the first ray decides", true, {0.5, 0.5, 0.5}, {0}, true, Cast::Inside},
        {"level with y = 1: the first ray runs in the face's plane", true, {-1, 1, 0.5}, {0}, true, std::nullopt},
        {"level with y = 1: the second ray meets no box", true, {-1, 1, 0.5}, {0, 1}, true, Cast::Outside},
        {"through a corner: On at three faces", true, {-1, -1, -1}, {3}, true, std::nullopt},
        {"tangent inside the side's domain", false, {-5, 1, 1}, {0}, true, std::nullopt},
        {"tangent outside the side's domain passes", false, {-5, 1, 3}, {0}, false, Cast::Outside},
        {"from the axis the first ray meets the seam", false, {0, 0, 1}, {0}, true, std::nullopt},
        {"from the axis the second ray crosses once", false, {0, 0, 1}, {0, 1}, true, Cast::Inside},
    };
    for (const Case& c : cases) {
        // A fresh solid for each case, because `grazing` adds faces to its model.
        Solid s = c.cube ? Solid::unit_cube() : Solid::cylinder();
        const Classifier classifier = s.with(s.grazing(c.point, c.keep));
        const auto got = classifier.cast(c.point, c.tree);
        ASSERT_TRUE(got) << c.name << ": " << got.error().message();
        EXPECT_EQ(*got, c.verdict.value_or(Cast::Undecided)) << c.name;
    }
}

// A point on a face with its foot inside the domain: every ray either lies in the face's plane or
// meets it at the point itself, so no direction decides.
TEST(Classifier, AHitAtThePointItselfAbandonsTheDirection) {
    const Solid cube = Solid::unit_cube();
    // `cast` is called directly below because `classify` would find the top face first and never
    // reach the rays.
    const Classifier c = Classifier::of_body(cube.model, cube.body).value();
    for (const bool tree : {true, false}) {
        EXPECT_EQ(c.cast({0.5, 0.5, 1}, tree).value(), Cast::Undecided) << tree;
    }
}

TEST(Classifier, WhatOneHitDoesToItsDirection) {
    using D = DomainSide;
    using M = geom::MeetKind;
    constexpr double kTol = 1e-3;
    struct Case {
        const char* name;
        double t, tolerance;
        DomainSide side;
        geom::MeetKind kind;
        HitEffect effect;
    };
    // Hits outside the face's domain, or behind the point by more than the tolerance, pass. Within
    // the tolerance of the point, both limits included, a hit inside or on the domain's edge
    // abandons the direction. Farther ahead only a clean crossing inside counts; a tangent or an
    // edge hit abandons. Comparisons with NaN are false, and such a hit is expected to pass, not
    // to abandon.
    const Case cases[] = {
        {"ahead, crossing inside", 2.0, kTol, D::Inside, M::Crossing, HitEffect::Crossing},
        {"ahead, tangent inside", 2.0, kTol, D::Inside, M::Tangent, HitEffect::Abandon},
        {"ahead, on the boundary band", 2.0, kTol, D::On, M::Crossing, HitEffect::Abandon},
        {"ahead, outside", 2.0, kTol, D::Outside, M::Tangent, HitEffect::Pass},
        {"at the point, inside", 0.0, kTol, D::Inside, M::Crossing, HitEffect::Abandon},
        {"at the point, at minus the tolerance, on", -kTol, kTol, D::On, M::Crossing, HitEffect::Abandon},
        {"at the point, at the tolerance, inside", kTol, kTol, D::Inside, M::Crossing, HitEffect::Abandon},
        {"at the point, outside", 0.0, kTol, D::Outside, M::Crossing, HitEffect::Pass},
        {"behind, inside", -2.0, kTol, D::Inside, M::Crossing, HitEffect::Pass},
        {"a parameter that is not a number", NAN, kTol, D::Inside, M::Crossing, HitEffect::Pass},
        {"a tolerance that is not a number", 2.0, NAN, D::Inside, M::Crossing, HitEffect::Pass},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit_effect(c.t, c.tolerance, c.side, c.kind), c.effect) << c.name;
    }
}

TEST(Classifier, GrazingEveryDirectionIsAnError) {
    Solid s = Solid::unit_cube();
    const Vec3 p{0.5, 0, -1};
    // With nothing kept, all eight directions get a plane through p. Those planes have no loops,
    // so p is in none of their domains and the boundary test does not answer before the rays.
    const Classifier c = s.with(s.grazing(p, {}));
    const auto got = c.classify(p);
    ASSERT_FALSE(got);
    const auto* grazed = std::get_if<ClassifyError::Grazed>(&got.error().variant());
    ASSERT_NE(grazed, nullptr);
    EXPECT_EQ(grazed->point, p);
    EXPECT_EQ(grazed->body, s.body);
    EXPECT_EQ(got.error().message(),
              "no ray from (0.5, 0, -1) decides " + topo::text(s.body) + ": every direction grazed it");
}

TEST(Classifier, OverNoFacesEverythingIsOutside) {
    const Solid cube = Solid::unit_cube();
    const Classifier none = Classifier::over(cube.model, cube.body, {});
    // The huge coordinates show that with no faces even an extreme point gets a plain answer and
    // no error.
    for (const Vec3 p : {Vec3{0.5, 0.5, 0.5}, Vec3{0, 0, 0}, Vec3{1e300, -1e300, 0}}) {
        EXPECT_EQ(none.classify(p).value(), Location::outside()) << where(p);
    }
    EXPECT_EQ(none.margin(), 0.0);
    EXPECT_TRUE(none.tree().nodes().empty());
}

TEST(Classifier, MarginIsTheLargestToleranceOfTheFacesThatResolve) {
    Solid s = Solid::unit_cube();
    const geom::Surface plane = geom::Plane{};
    const topo::FaceId loose = s.model.push_face({s.model.add_surface(plane), {}, 0.25});
    // A NaN tolerance must not enter the maximum. It comes first in the lists below, where a
    // careless running maximum would be most likely to keep it.
    const topo::FaceId odd = s.model.push_face({s.model.add_surface(plane), {}, NAN});
    const topo::FaceId dead{999, 0};
    EXPECT_EQ(Classifier::over(s.model, s.body, {odd, dead}).margin(), 0.0);
    EXPECT_EQ(Classifier::over(s.model, s.body, {odd, loose, dead}).margin(), 0.25);
    // The loose faces are in the model but not in the body, so the count stays at six and the
    // margin far below 0.25.
    const Classifier whole = Classifier::of_body(s.model, s.body).value();
    EXPECT_EQ(whole.faces().size(), 6u);
    EXPECT_TRUE(std::is_sorted(whole.faces().begin(), whole.faces().end()));
    EXPECT_EQ(whole.domains().size(), 6u);
    EXPECT_GT(whole.margin(), 0.0);
    EXPECT_LT(whole.margin(), 1e-3);
}

TEST(Classifier, FailuresRiseAsTheirOwnVariants) {
    Solid s = Solid::unit_cube();
    const topo::FaceId dead{999, 0};
    // A face that does not resolve: the boundary test reports it.
    const auto missing = Classifier::over(s.model, s.body, {dead}).classify({5, 5, 5});
    ASSERT_FALSE(missing);
    const auto* not_found = std::get_if<topo::NotFound>(&missing.error().variant());
    ASSERT_NE(not_found, nullptr);
    EXPECT_EQ(not_found->id, topo::AnyId(dead));
    // The ray cast meets it too, as a face without a box.
    EXPECT_FALSE(Classifier::over(s.model, s.body, {dead}).cast({5, 5, 5}, true));

    // A face tolerance the intersection refuses, and a point that makes no ray.
    const geom::Surface far_plane = geom::Plane{math::Frame::from_z({0, 0, 10}, {0, 0, 1}).value()};
    // The plane is at z = 10, far from the cube's centre, so the boundary test finds nothing there
    // and the failure comes from the ray's intersection with this zero-tolerance face.
    const topo::FaceId zero = s.model.push_face({s.model.add_surface(far_plane), {}, 0.0});
    const auto refused = s.with({zero}).classify({0.5, 0.5, 0.5});
    ASSERT_FALSE(refused);
    EXPECT_NE(std::get_if<geom::GeomError>(&refused.error().variant()), nullptr);
    const auto nan = Classifier::of_body(s.model, s.body).value().classify({NAN, 0.5, 0.5});
    ASSERT_FALSE(nan);
    EXPECT_NE(std::get_if<geom::GeomError>(&nan.error().variant()), nullptr);

    const topo::Body gone{topo::BodyId{55, 0}, topo::Orientation::Forward};
    const auto no_body = Classifier::of_body(s.model, gone);
    ASSERT_FALSE(no_body);
    // `of_body` fails with the missing id directly, not wrapped in the variant that `classify` and
    // `cast` errors carry.
    EXPECT_EQ(no_body.error().id, topo::AnyId(gone.id));
}

}  // namespace
}  // namespace norve::check
