// tests/ops/face_domain_bodies_test.cpp: face domains of the faces of made bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/interior_point.h"
#include "geom/region/side_index.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/geom/band_lists.h"
#include "topo/walk.h"
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using check::DomainSide;
using check::FaceDomain;
using check::ShiftedSide;
using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::math::kTwoPi;

// Builds boxes and cylinders and checks the domains of their faces, each a region in the surface's
// (u, v) parameters bounded by polygons. A test finds a face through the body's closure or through
// the one entity its provenance lists for a role, and FaceDomain::of turns it into a domain to
// query. Polygon areas, side answers, space boxes and boundary entities are compared with values
// known from the dimensions. The last two tests follow the side index, built on demand and shared
// between copies, through simultaneous first queries and through a move.
Made made_box(topo::Model& model, Vec3 min, Vec3 max) {
    math::Meter meter;
    return primitive_box(model, min, max, meter).value();
}

Made made_cylinder(topo::Model& model, Vec3 origin, Vec3 direction, double radius, double height) {
    math::Meter meter;
    return primitive_cylinder(model, math::Axis::make(origin, direction).value(), radius, height, meter).value();
}

// Throws unless the provenance lists exactly one entity for the role, so a test cannot go on with
// an arbitrary pick. Id has to be the kind of entity the role names, because the result of get_if
// is dereferenced untested.
template <class Id>
Id only(const Made& made, topo::Role role) {
    const auto list = made.provenance.generated_from(role);
    if (list.size() != 1) throw std::runtime_error("not one entity");
    return *list[0].id.template get_if<Id>();
}

// The comparisons are closed, so a point on the box's surface counts as inside.
bool inside(const math::Aabb& box, Vec3 p) {
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
           p.z <= box.max.z;
}

// The mean of the corners, not the centroid of the area. It lies inside for the convex polygons
// used here, rectangles and near-circular discs; a polygon without points would divide by zero.
Vec2 centre(const geom::region::Polygon2& polygon) {
    Vec2 sum{0, 0};
    for (const Vec2 p : polygon.points()) sum = sum + p;
    return sum / static_cast<double>(polygon.points().size());
}

TEST(FaceDomainOfBodies, EveryBoxFace) {
    topo::Model model;
    const Made box = made_box(model, {0, 0, 0}, {1, 2, 3});
    const auto closure = topo::closure(model, box.body).value();
    const double tol = model.precision().parametric_tolerance;
    double total_area = 0.0;
    for (const topo::FaceId id : closure.faces) {
        const FaceDomain d = FaceDomain::of(model, id, tol).value();
        ASSERT_EQ(d.polygons().size(), 1u);
        const geom::region::Polygon2& polygon = d.polygons()[0];
        ASSERT_EQ(polygon.points().size(), 4u);
        // Box edges are straight, so their polygon follows them exactly and has no sag.
        EXPECT_EQ(polygon.sag(), 0.0);
        const double area = std::abs(polygon.signed_area());
        total_area += area;
        EXPECT_EQ(d.edges().size(), 4u);
        // The stored loops run counter-clockwise in their plane's parameters.
        EXPECT_GT(polygon.signed_area(), 0.0);

        const Vec2 mid = centre(polygon);
        // A plane has no period, so the shift is zero for every answer here.
        EXPECT_EQ(d.side(mid), (ShiftedSide{DomainSide::Inside, {0, 0}}));
        EXPECT_TRUE(d.winds_around(mid));
        EXPECT_EQ(d.side(polygon.points()[0]), (ShiftedSide{DomainSide::On, {0, 0}}));
        // The offset is about 14 long, while the largest face of this box, 2 by 3, has a diagonal
        // of about 3.6, so the point is outside whichever way the parameters run.
        EXPECT_EQ(d.side(mid + Vec2{10, 10}), (ShiftedSide{DomainSide::Outside, {0, 0}}));
        EXPECT_FALSE(d.winds_around(mid + Vec2{10, 10}));
        const auto clear = geom::region::interior_point(d.polygons(), 0.25);
        ASSERT_TRUE(clear);
        EXPECT_EQ(d.side(*clear).side, DomainSide::Inside);

        // Space box: around every vertex of the face, within the body's box grown a little.
        ASSERT_TRUE(d.bounds());
        const math::Aabb body_box{{-1e-6, -1e-6, -1e-6}, {1 + 1e-6, 2 + 1e-6, 3 + 1e-6}};
        // Both corners within the grown box put the whole of the bounds within it. The 1e-6 leaves
        // room for a small margin in the bounds.
        EXPECT_TRUE(inside(body_box, d.bounds()->min) && inside(body_box, d.bounds()->max));
        const Vec3 centre_point = d.surface().point(mid.x, mid.y);
        for (const topo::EdgeId e : d.edges()) {
            const auto* edge = *model.edge(e);
            const Vec3 start = (*model.vertex(edge->start))->point, end = (*model.vertex(edge->end))->point;
            EXPECT_TRUE(inside(*d.bounds(), start));
            // The start point lies on the vertex and also on the edges that meet there; the vertex
            // has to win over them.
            EXPECT_EQ(d.boundary_entity(model, start).value(),
                      topo::Shape(topo::Vertex{edge->start, topo::Orientation::Forward}));
            // The mean of the end points lies on the edge only because box edges are straight.
            EXPECT_EQ(d.boundary_entity(model, (start + end) / 2.0).value(),
                      topo::Shape(topo::Edge{e, topo::Orientation::Forward}));
        }
        // A point in the middle of the face is a successful query with an empty answer, not an
        // error.
        EXPECT_EQ(d.boundary_entity(model, centre_point).value(), std::nullopt);
    }
    // 2 * (1*2 + 2*3 + 3*1) = 22. Parameter areas add up to the area in space because the planes'
    // parameters measure true lengths.
    EXPECT_DOUBLE_EQ(total_area, 22.0);
    EXPECT_EQ(check::discretise_faces(model, closure.faces).size(), 6u);
}

TEST(FaceDomainOfBodies, CylinderWallAcrossItsPeriod) {
    topo::Model model;
    const double radius = 2, height = 5;
    const Made cyl = made_cylinder(model, {0, 0, 0}, {0, 0, 1}, radius, height);
    const topo::FaceId wall_id = only<topo::FaceId>(cyl, topo::Role::cylinder(topo::CylinderPart::Wall));
    const FaceDomain wall = FaceDomain::of(model, wall_id, model.precision().parametric_tolerance).value();
    ASSERT_EQ(wall.polygons().size(), 1u);
    // The wall unrolls to a rectangle 2π wide and 5 high, about 31.4. This is area in parameters,
    // where u is an angle, so the radius of 2 does not enter.
    EXPECT_NEAR(wall.polygons()[0].signed_area(), kTwoPi * height, 1e-9);
    EXPECT_EQ(wall.uv_box(), (geom::ParamBox{{0, kTwoPi}, {0, height}}));
    EXPECT_EQ(wall.edges().size(), 3u);  // the seam (used twice) and the two rims

    struct Case {
        const char* name;
        Vec2 uv;
        ShiftedSide side;
    };
    // The expected shift is what must be added to the query to bring it into the stored polygon: u
    // = 3π needs -2π to reach π. Both seam copies, u = 0 and u = 2π, are sides of that polygon and
    // need none. The height has no period, so v = 6 is simply outside.
    const Case cases[] = {
        {"middle", {kPi, 2.5}, {DomainSide::Inside, {0, 0}}},
        {"one period beyond", {kPi + kTwoPi, 2.5}, {DomainSide::Inside, {-kTwoPi, 0}}},
        {"one period below", {kPi - kTwoPi, 2.5}, {DomainSide::Inside, {kTwoPi, 0}}},
        {"on the seam", {0, 2.5}, {DomainSide::On, {0, 0}}},
        {"on the seam's other copy", {kTwoPi, 2.5}, {DomainSide::On, {0, 0}}},
        {"on the top rim", {1, height}, {DomainSide::On, {0, 0}}},
        {"above the wall", {1, height + 1}, {DomainSide::Outside, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(wall.side(c.uv), c.side) << c.name;

    ASSERT_TRUE(wall.bounds());
    // Two points on opposite sides of the wall, one on each rim, so the box must cover the full
    // width of the curved surface. The next check keeps it from being loosely large.
    EXPECT_TRUE(inside(*wall.bounds(), {radius, 0, 0}) && inside(*wall.bounds(), {-radius, 0, height}));
    EXPECT_LT(wall.bounds()->max.x, radius + 1e-6);

    const topo::EdgeId seam = only<topo::EdgeId>(cyl, topo::Role::cylinder(topo::CylinderPart::Seam));
    const topo::EdgeId top = only<topo::EdgeId>(cyl, topo::Role::cylinder(topo::CylinderPart::TopRim));
    const topo::VertexId top_vertex = only<topo::VertexId>(cyl, topo::Role::cylinder(topo::CylinderPart::TopVertex));
    // The seam runs at u = 0, and 2.5 is half the height, well away from both rim vertices.
    const Vec3 seam_mid = wall.surface().point(0, 2.5);
    EXPECT_EQ(wall.boundary_entity(model, seam_mid).value(), topo::Shape(topo::Edge{seam, topo::Orientation::Forward}));
    // At u = π the point is opposite the seam, so the rim is the only edge near it.
    EXPECT_EQ(wall.boundary_entity(model, wall.surface().point(kPi, height)).value(),
              topo::Shape(topo::Edge{top, topo::Orientation::Forward}));
    // This vertex ends the seam and closes the top rim, and again the vertex is reported rather
    // than either edge.
    EXPECT_EQ(wall.boundary_entity(model, (*model.vertex(top_vertex))->point).value(),
              topo::Shape(topo::Vertex{top_vertex, topo::Orientation::Forward}));
    EXPECT_EQ(wall.boundary_entity(model, wall.surface().point(kPi, 2.5)).value(), std::nullopt);
}

TEST(FaceDomainOfBodies, CylinderCapsAreDiscs) {
    topo::Model model;
    // An axis off the origin and along no coordinate direction, so the caps lie in a general
    // plane.
    const Made cyl = made_cylinder(model, {1, 2, 3}, {1, 1, 1}, 0.5, 4);
    for (const topo::CylinderPart part : {topo::CylinderPart::BottomCap, topo::CylinderPart::TopCap}) {
        const topo::FaceId id = only<topo::FaceId>(cyl, topo::Role::cylinder(part));
        // A coarse tolerance, so the polygon's sag shows in its area.
        const FaceDomain cap = FaceDomain::of(model, id, 1e-3).value();
        ASSERT_EQ(cap.polygons().size(), 1u);
        const geom::region::Polygon2& disc = cap.polygons()[0];
        EXPECT_GT(disc.sag(), 0.0);
        EXPECT_LE(disc.sag(), 1e-3);
        const double area = std::abs(disc.signed_area());
        EXPECT_LT(area, kPi * 0.25);
        // The polygon is inscribed, so its area stays below πr². It also contains the disc of
        // radius r - sag, whose area exceeds πr²(1 - 2 sag/r); with sag 1e-3 and r = 0.5 the
        // factor is 0.996.
        EXPECT_GT(area, kPi * 0.25 * (1 - 2 * disc.sag() / 0.5));
        const Vec2 mid = centre(disc);
        EXPECT_EQ(cap.side(mid).side, DomainSide::Inside) << text(part);
        // A step of 0.6 from the centre passes the radius of 0.5.
        EXPECT_EQ(cap.side(mid + Vec2{0.6, 0}).side, DomainSide::Outside) << text(part);
        ASSERT_TRUE(cap.uv_box());
        // Accepts a width from 1.0, the diameter, to 1.0 + 4 * sag, so the box may be widened for
        // the sag on each side. At a sag of 1e-3 that is 1.0 to 1.004.
        EXPECT_NEAR(cap.uv_box()->u.hi - cap.uv_box()->u.lo, 1.0 + 2 * disc.sag(), 2 * disc.sag());
        ASSERT_TRUE(cap.bounds());
        EXPECT_TRUE(inside(*cap.bounds(), cap.surface().point(mid.x, mid.y)));
    }
    const auto closure = topo::closure(model, cyl.body).value();
    EXPECT_EQ(check::discretise_faces(model, closure.faces).size(), 3u);
}

// The side index is built on the first query, once, even when several threads ask at once; its
// sides and bands, and every answer, are those of an index made eagerly from the same polygons.
// Copies share the one index.
TEST(FaceDomainOfBodies, SideIndexBuiltOnFirstUseFromSeveralThreads) {
    topo::Model model;
    const Made cyl = made_cylinder(model, {0, 0, 0}, {0, 0, 1}, 1.0, 2);
    const topo::FaceId id = only<topo::FaceId>(cyl, topo::Role::cylinder(topo::CylinderPart::TopCap));
    // A fine tolerance: thousands of sides, so the build is slow enough for the threads to meet in it.
    const FaceDomain cap = FaceDomain::of(model, id, 1e-7).value();
    // Copied before any query, so that the copy shares an index not yet built. Until the threads
    // start, only polygons() may be called on either domain; a query here would build the index
    // early and leave nothing to race for.
    const FaceDomain copy = cap;
    EXPECT_FALSE(cap.indexed());
    const geom::region::SideIndex eager = geom::region::SideIndex::make(cap.polygons());
    ASSERT_GT(eager.sides().size(), 1000u);
    // The same domain indexed before any query, on this thread alone.
    const FaceDomain first = FaceDomain::of(model, id, 1e-7).value();
    ASSERT_EQ(first.index().sides(), eager.sides());

    // Probes across the disc's box, on and near the circle among them.
    std::vector<Vec2> probes;
    const Vec2 mid = centre(cap.polygons()[0]);
    // A 25 by 25 grid reaching 1.2 each way from the centre of a disc of radius 1, so its corners
    // fall outside.
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j) probes.push_back(mid + Vec2{i / 10.0, j / 10.0});
    // The polygon's own corners supply the boundary answers.
    for (const Vec2 p : cap.polygons()[0].points()) probes.push_back(p);
    const double band = 1e-3;
    constexpr int kThreads = 4;
    // One list per thread, all made before the threads start. Each thread appends only to its own,
    // so no lock is needed.
    std::vector<std::vector<ShiftedSide>> sides(kThreads);
    std::vector<std::vector<geom::region::RegionSide>> regions(kThreads);
    std::vector<std::vector<bool>> winds(kThreads);
    {
        // Every thread waits at the gate, so that all make their first query together.
        std::latch gate(kThreads);
        // Declared after the gate, so at the end of the block the threads are joined before the
        // gate is destroyed, and the lists are complete when read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Half the threads go through the copy, so the first build is contested from both
                // domains.
                const FaceDomain& d = t % 2 == 0 ? cap : copy;
                gate.arrive_and_wait();
                for (const Vec2 p : probes) {
                    sides[t].push_back(d.side(p));
                    regions[t].push_back(d.index().side(p, band));
                    winds[t].push_back(d.winds_around(p));
                }
            });
    }
    EXPECT_TRUE(cap.indexed());
    EXPECT_TRUE(copy.indexed());
    // The same address, not merely equal contents, shows that one index serves both.
    EXPECT_EQ(&cap.index(), &copy.index());
    EXPECT_EQ(cap.index().sides(), eager.sides());
    EXPECT_EQ(geom::testing::band_lists(cap.index()), geom::testing::band_lists(eager));
    EXPECT_EQ(cap.index().y_min(), eager.y_min());
    EXPECT_EQ(cap.index().band_height(), eager.band_height());
    int inside = 0, on = 0;
    for (std::size_t k = 0; k < probes.size(); ++k) {
        const geom::region::RegionSide want = eager.side(probes[k], band);
        inside += want == geom::region::RegionSide::Inside;
        on += want == geom::region::RegionSide::Boundary;
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(regions[t][k], want) << t << ": " << probes[k].x << ", " << probes[k].y;
            EXPECT_EQ(winds[t][k], eager.winding_number(probes[k]) != 0) << t;
            // The domain's answer carries a shift that the bare index does not give, so it is
            // compared with the domain indexed on one thread.
            EXPECT_EQ(sides[t][k], first.side(probes[k])) << t;
        }
    }
    // The probes reach every answer.
    EXPECT_GT(inside, 0);
    EXPECT_GT(on, 0);
    EXPECT_GT(static_cast<int>(probes.size()) - inside - on, 0);
}

// A moved-from domain reads as an empty one instead of reaching through the index it gave away;
// the domain moved to keeps that same index, built or not.
TEST(FaceDomainOfBodies, MovedFromDomainReadsAsEmpty) {
    topo::Model model;
    const Made box = made_box(model, {0, 0, 0}, {1, 2, 3});
    const topo::FaceId id = topo::closure(model, box.body).value().faces[0];
    for (const bool built_first : {false, true}) {
        FaceDomain source = FaceDomain::of(model, id, model.precision().parametric_tolerance).value();
        // Calling index() builds it, so the two rounds move a domain with its index already built
        // and one without.
        const geom::region::SideIndex* before = built_first ? &source.index() : nullptr;
        FaceDomain moved = std::move(source);
        EXPECT_FALSE(source.indexed()) << built_first;
        EXPECT_TRUE(source.index().sides().empty()) << built_first;  // NOLINT(bugprone-use-after-move)
        // This point is inside the original region, so Outside shows that the source no longer
        // holds it.
        EXPECT_EQ(source.side(centre(moved.polygons()[0])).side, DomainSide::Outside) << built_first;
        // Has to come before the next line, whose index() call would build the index in either
        // round.
        EXPECT_EQ(moved.indexed(), built_first);
        EXPECT_FALSE(moved.index().sides().empty());
        if (before) {
            EXPECT_EQ(&moved.index(), before);
        }
        EXPECT_EQ(moved.side(centre(moved.polygons()[0])).side, DomainSide::Inside) << built_first;
    }
}

}  // namespace
}  // namespace norve::ops
