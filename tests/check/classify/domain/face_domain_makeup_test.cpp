// What a face's domain is made from and what stands beside it: the parameter widths of a chord, the bounded
// pieces of a loop, the boundary entity nearest a point, and the domains of many faces.
#include "check/classify/domain/face_domain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "platform/ieee.h"
#include "math/periodic.h"
#include "support/check/face_domain_fixture.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using namespace face_domain_names;

TEST(Bands, LengthOverTheDerivativeLengths) {
    struct Case {
        const char* name;
        const geom::Surface* surface;
        Vec2 uv;
        ParamWidths widths;
    };
    const geom::Surface flat_cylinder = geom::Cylinder{math::Frame::world(), 0.0};
    const geom::Surface point_sphere = geom::Sphere{math::Frame::world(), 0.0};
    // Each width is 0.1 divided by the derivative's length. On the torus |Su| is 4 at the outer
    // equator and 2 at the inner one. At the sphere's pole |Su| comes out near 1e-16 and not
    // exactly zero, so it has to be judged against |Sv|; dividing by it would give a width near
    // 1e15. Where a derivative vanishes, the length itself stands as the width.
    const Case cases[] = {
        {"plane", &kPlane, {3, -4}, {0.1, 0.1}},
        {"cylinder: u over the radius", &kCylinder, {1, 5}, {0.05, 0.1}},
        {"torus outside", &kTorus, {0, 0}, {0.1 / 4, 0.1}},
        {"torus inside", &kTorus, {0, kPi}, {0.1 / 2, 0.1}},
        {"sphere equator", &kSphere, {0.3, 0}, {0.05, 0.05}},
        {"sphere pole: |Su| vanishes against |Sv|", &kSphere, {0.3, kPi / 2}, {0.1, 0.05}},
        {"zero radius: |Su| = 0", &flat_cylinder, {0, 0}, {0.1, 0.1}},
        {"both derivatives zero", &point_sphere, {0, 0}, {0.1, 0.1}},
    };
    for (const Case& c : cases) {
        const ParamWidths w = bands(*c.surface, c.uv, 0.1);
        EXPECT_DOUBLE_EQ(w.u, c.widths.u) << c.name;
        EXPECT_DOUBLE_EQ(w.v, c.widths.v) << c.name;
    }
    // A NaN in v is passed over and the usable width returned.
    EXPECT_EQ((ParamWidths{0.5, std::nan("")}.smaller()), 0.5);
    EXPECT_EQ((ParamWidths{0.5, 0.25}.smaller()), 0.25);
}

TEST(Chord, WidthAtTheFirstResolvingPcurve) {
    Faces f;
    // The torus at v = π (inner equator) has |Su| = 2; at (0, 0) |Su| = 4.
    const Loop inner = f.rectangle(kTorus, 0, 1, kPi, kPi + 1);
    Loop dead = inner;
    // No curve in the model has this id, so none of the loop's pcurves resolves.
    for (Coedge& c : dead.coedges) c.pcurve = topo::Curve2Id{999, 0};
    const topo::record::Face live{topo::SurfaceId{}, {inner}, 1e-7};
    const topo::record::Face first_dead{topo::SurfaceId{}, {dead, inner}, 1e-7};
    const topo::record::Face all_dead{topo::SurfaceId{}, {dead}, 1e-7};
    const topo::record::Face no_loops{topo::SurfaceId{}, {}, 1e-7};
    // The surface is handed over separately, so the faces above can leave their surface id unset.
    // At the inner equator the widths are 0.1 / 2 and 0.1, and the smaller, 0.05, is the chord.
    EXPECT_DOUBLE_EQ(chord(f.model, live, kTorus, 0.1), 0.05);
    // The dead loop is skipped and the width taken from the loop after it.
    EXPECT_DOUBLE_EQ(chord(f.model, first_dead, kTorus, 0.1), 0.05);
    // With no pcurve to give a place, the width is taken at (0, 0), where |Su| = 4: 0.1 / 4 =
    // 0.025. A face without loops does the same.
    EXPECT_DOUBLE_EQ(chord(f.model, all_dead, kTorus, 0.1), 0.025);
    EXPECT_DOUBLE_EQ(chord(f.model, no_loops, kTorus, 0.1), 0.025);
}

// Given domains stand for the ones the full check would make, face by face; the others are made.
TEST(DiscretiseFaces, TakesTheGivenDomains) {
    Faces f;
    const topo::FaceId a = f.face(kPlane, {f.rectangle(kPlane, 0, 1, 0, 1)});
    const topo::FaceId b = f.face(kCylinder, {f.rectangle(kCylinder, 1, 2, 0, 1)});
    const topo::FaceId c = f.face(kPlane, {f.rectangle(kPlane, 5, 6, 0, 1)});
    const std::vector<topo::FaceId> faces{a, b};
    const std::map<topo::FaceId, FaceDomain> plain = discretise_faces(f.model, faces);
    ASSERT_EQ(plain.size(), 2u);
    // A domain at another tolerance shows which one was taken; one of a face not asked for is left.
    std::map<topo::FaceId, FaceDomain> given;
    given.emplace(a, FaceDomain::of(f.model, a, 0.25).value());
    given.emplace(c, FaceDomain::of(f.model, c, 0.25).value());
    // The given map is moved in and must not be read afterwards; the checks below use `out` and
    // `plain`.
    const std::map<topo::FaceId, FaceDomain> out = discretise_faces(f.model, faces, std::move(given));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.at(a).tolerance(), 0.25);
    EXPECT_EQ(out.at(b).tolerance(), f.model.precision().parametric_tolerance);
    // A given domain for one face must not alter how another is made, so b matches the run without
    // any.
    EXPECT_EQ(out.at(b).polygons()[0].points(), plain.at(b).polygons()[0].points());
    EXPECT_EQ(out.at(b).index().sides(), plain.at(b).index().sides());
    EXPECT_FALSE(out.contains(c));
}

TEST(BoundedPieces, OnlyLoopsOfFiniteIncreasingRanges) {
    Faces f;
    const Loop square = f.rectangle(kPlane, 0, 1, 0, 1);
    Loop reversed_use = square;
    reversed_use.coedges[3].orientation = topo::Orientation::Reversed;
    const topo::record::Edge e0 = **f.model.edge(square.coedges[0].edge);
    // Copies the square and gives its first coedge a new edge with the same curve and vertices but
    // another range. The other three stay sound, so one bad range is enough to leave the whole
    // loop without pieces.
    const auto with_range = [&](double lo, double hi) {
        Loop l = square;
        l.coedges[0].edge = f.model.push_edge({EdgeGeometry::Curve{*e0.geometry.curve(), range(lo, hi)}, e0.start, e0.end, 1e-7});
        return l;
    };
    Loop degenerate = square;
    // This edge has no curve in space, but a piece needs only the pcurve and a finite, increasing
    // range.
    degenerate.coedges[0].edge = f.model.push_edge({EdgeGeometry::Degenerate{range(0, 1)}, e0.start, e0.start, 1e-7});
    struct Case {
        const char* name;
        Loop loop;
        bool some;
    };
    const Case cases[] = {
        {"square", square, true},
        {"reversed coedge", reversed_use, true},
        {"degenerate edge with a range", degenerate, true},
        {"empty range", with_range(0.5, 0.5), false},
        {"infinite range", with_range(0, kInf), false},
        {"infinite start", with_range(-kInf, 0), false},
        {"no coedges", Loop{}, false},
    };
    for (const Case& c : cases) {
        // Declared before the pieces because they point into it, so it must outlive them.
        KeptPcurves kept;
        const auto pieces = bounded_pieces(f.model, c.loop, kept).value();
        // An unbounded or empty loop is an answer without pieces, not an error; `value()` relies
        // on that. A pcurve that does not resolve is an error, as checked at the end.
        ASSERT_EQ(pieces.has_value(), c.some) << c.name;
        if (!pieces) continue;
        ASSERT_EQ(pieces->size(), c.loop.coedges.size()) << c.name;
        for (std::size_t i = 0; i < pieces->size(); ++i) {
            const geom::region::Piece& p = (*pieces)[i];
            // The piece borrows the keeper's copy of the coedge's pcurve.
            EXPECT_EQ(p.curve, kept.find(c.loop.coedges[i].pcurve)) << c.name;
            EXPECT_EQ(*p.curve, **f.model.curve2(c.loop.coedges[i].pcurve)) << c.name;
            EXPECT_EQ(p.reversed, c.loop.coedges[i].orientation == topo::Orientation::Reversed) << c.name;
            // The start is the low end of the edge's range even for the reversed coedge; direction
            // is carried by `reversed` alone.
            EXPECT_EQ(p.t0, (*f.model.edge(c.loop.coedges[i].edge))->geometry.range().lo()) << c.name;
        }
    }
    Loop dead = square;
    dead.coedges[1].pcurve = topo::Curve2Id{77, 0};
    KeptPcurves kept;
    EXPECT_EQ(bounded_pieces(f.model, dead, kept).error(), (topo::NotFound{topo::Curve2Id{77, 0}}));
}

TEST(BoundaryEntity, VerticesBeforeEdgesLowestIdFirst) {
    Faces f;
    const topo::VertexId a = f.vertex({0, 0, 0}, 0.01), b = f.vertex({1, 0, 0}, 0.01);
    // c and d are 0.1 apart with tolerances of 0.2, so their reaches overlap. (0.15, 0, 0) is 0.05
    // from both, and the lower id has to settle it.
    const topo::VertexId c = f.vertex({0.1, 0, 0}, 0.2), d = f.vertex({0.2, 0, 0}, 0.2);
    const topo::EdgeId ab = f.line_edge(a, b, 0.05);
    const topo::EdgeId cd = f.line_edge(c, d, 0.05);
    // The edge's tolerance is 1.0 but its vertex's only 0.01. At (1.5, 0, 0) the point is within
    // the first and beyond the second, so an answer there could come only from the edge, and none
    // is expected.
    const topo::EdgeId collapsed = f.model.push_edge({EdgeGeometry::Degenerate{range(0, 1)}, b, b, 1.0});
    // A closed circle of radius 5 about the origin at z = 1, over [π, 3π], its vertex at (−5, 0, 1).
    const topo::VertexId cv = f.vertex({-5, 0, 1}, 1e-7);
    const topo::CurveId circle =
        f.model.add_curve(geom::Circle{math::Frame::make({0, 0, 1}, {0, 0, 1}, {1, 0, 0}).value(), 5.0});
    const topo::EdgeId ring = f.model.push_edge({EdgeGeometry::Curve{circle, range(kPi, 3 * kPi)}, cv, cv, 1e-6});
    const auto vertex = [](topo::VertexId v) { return topo::Shape(topo::Vertex{v, topo::Orientation::Forward}); };
    const auto edge = [](topo::EdgeId e) { return topo::Shape(topo::Edge{e, topo::Orientation::Forward}); };
    using Answer = std::optional<topo::Shape>;
    struct Case {
        const char* name;
        std::vector<topo::EdgeId> edges;
        Vec3 point;
        Answer answer;
    };
    // Distances decide these. (0.995, 0.004, 0) is about 0.0064 from b, within 0.01, so the vertex
    // wins although the edge is in reach too. (1.03, 0, 0) is 0.03 from b, too far for the vertex,
    // and although that is less than the edge's 0.05, its foot falls past the edge's end. At the
    // circle's centre all points of the circle are equally near, so there is no single foot.
    const Case cases[] = {
        {"on a vertex", {ab}, {1, 0, 0.005}, vertex(b)},
        {"on an edge", {ab}, {0.5, 0.04, 0}, edge(ab)},
        {"beyond the edge's tolerance", {ab}, {0.5, 0.06, 0}, std::nullopt},
        {"past the edge's end", {ab}, {1.03, 0, 0}, std::nullopt},
        {"vertex wins over its edge", {ab}, {0.995, 0.004, 0}, vertex(b)},
        {"two vertices in tolerance: the lower id", {cd}, {0.15, 0, 0}, vertex(c)},
        {"edges by id whatever the list order", {cd, ab}, {0.5, 0.01, 0}, edge(ab)},
        {"repeated ids vanish", {ab, ab, ab}, {0.5, 0.01, 0}, edge(ab)},
        {"a degenerate edge is never the answer", {collapsed}, {1.5, 0, 0}, std::nullopt},
        {"but its vertex can be", {collapsed}, {1.001, 0, 0}, vertex(b)},
        // The foot at t = 0.5 counts through t + 2π in [π, 3π].
        {"circle over [pi, 3pi]", {ring}, {5 * std::cos(0.5), 5 * std::sin(0.5), 1}, edge(ring)},
        {"circle vertex", {ring}, {-5, 0, 1}, vertex(cv)},
        {"circle centre: no foot", {ring}, {0, 0, 1}, std::nullopt},
        {"nothing listed", {}, {0, 0, 0}, std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(boundary_entity(f.model, k.edges, k.point).value(), k.answer) << k.name;

    const topo::EdgeId dead_vertex =
        f.model.push_edge({EdgeGeometry::Curve{circle, range(0, 1)}, a, topo::VertexId{500, 0}, 1e-7});
    const topo::EdgeId dead_curve = f.model.push_edge({EdgeGeometry::Curve{topo::CurveId{501, 0}, range(0, 1)}, a, b, 1e-7});
    struct Failure {
        const char* name;
        std::vector<topo::EdgeId> edges;
        topo::AnyId id;
    };
    const Failure failures[] = {
        {"edge", {ab, topo::EdgeId{502, 0}}, topo::EdgeId{502, 0}},
        {"vertex", {dead_vertex}, topo::VertexId{500, 0}},
        {"curve", {dead_curve}, topo::CurveId{501, 0}},
    };
    // (9, 9, 9) is out of reach of the live vertices and edges, so no match can end the search
    // before the dead id is met.
    for (const Failure& k : failures)
        EXPECT_EQ(boundary_entity(f.model, k.edges, {9, 9, 9}).error(), topo::NotFound{k.id}) << k.name;
    // A vertex in tolerance answers before a dead curve is met.
    EXPECT_EQ(boundary_entity(f.model, std::vector{dead_curve}, {0, 0, 0}).value(), vertex(a));
}

TEST(FaceDomain, BoundaryEntityOverTheFaceEdges) {
    Faces f;
    const Loop square = f.rectangle(kPlane, 0, 1, 0, 1);
    const FaceDomain d = FaceDomain::of(f.model, f.face(kPlane, {square}), 1e-3).value();
    // The second side of the square starts where the first ends, at (1, 0).
    const topo::VertexId corner = (*f.model.edge(square.coedges[1].edge))->start;
    EXPECT_EQ(d.boundary_entity(f.model, {1, 0, 0}).value(), topo::Shape(topo::Vertex{corner, topo::Orientation::Forward}));
    EXPECT_EQ(d.boundary_entity(f.model, {1, 0.5, 0}).value(),
              topo::Shape(topo::Edge{square.coedges[1].edge, topo::Orientation::Forward}));
    // The middle of the face is on no edge or vertex, and the face itself is not offered as an
    // answer, so a caller must handle that case.
    EXPECT_EQ(d.boundary_entity(f.model, {0.5, 0.5, 0}).value(), std::nullopt);
}

TEST(DiscretiseFaces, OneDomainPerBuildableFace) {
    Faces f;
    const topo::FaceId a = f.face(kPlane, {f.rectangle(kPlane, 0, 1, 0, 1)});
    const topo::FaceId b = f.face(kCylinder, {f.rectangle(kCylinder, 1, 2, 0, 1)});
    // Listed out of id order with a dead id between. The dead face is left out without an error,
    // and the map sorts by id, so a comes first whatever the order asked.
    const std::vector<topo::FaceId> faces{b, topo::FaceId{99, 0}, a};
    const std::map<topo::FaceId, FaceDomain> domains = discretise_faces(f.model, faces);
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_EQ(domains.begin()->first, a);
    EXPECT_EQ(domains.at(b).tolerance(), f.model.precision().parametric_tolerance);
    // (1.5, 0.5) is the centre of the rectangle [1, 2] × [0, 1], well clear of its boundary.
    EXPECT_EQ(domains.at(b).side({1.5, 0.5}).side, DomainSide::Inside);
}

}  // namespace
}  // namespace norve::check
