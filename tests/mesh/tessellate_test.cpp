// tests/mesh/tessellate_test.cpp
#include "mesh/tessellate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "support/mesh/tessellate_fixture.h"
#include "topo/walk.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using fixture::make_box;
using fixture::make_cylinder;
using fixture::ok;
using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;

// Keeps the order topo::faces gives, so an index into the result picks the same face wherever a
// test calls this for one body. The result is dereferenced unchecked, so the body must resolve in
// the model.
std::vector<FaceId> face_ids(const topo::Model& model, topo::Body body) {
    std::vector<FaceId> out;
    const std::vector<topo::Face> faces = *topo::faces(model, body);
    for (const topo::Face& f : faces) out.push_back(f.id);
    return out;
}

// Uses a fresh meter with no budget, so these meshes never stop early; tests about interruption
// call tessellate themselves.
TriMesh mesh_of(const topo::Model& model, topo::Body body, double chord) {
    math::Meter meter;
    return ok(tessellate(model, body, chord, meter));
}

// The face list is passed on exactly as given, with its order and repeats, which the tests on list
// handling rely on.
TriMesh mesh_of_faces(const topo::Model& model, topo::Body body, std::vector<FaceId> faces, double chord) {
    math::Meter meter;
    return ok(tessellate_faces(model, body, faces, MeshOptions{chord, false}, meter));
}

// Not normalised: its length is twice the triangle's area, and its direction follows the
// right-hand rule over corners 0, 1, 2. Callers here use only its direction, or a component
// relative to its length.
Vec3 triangle_normal(const TriMesh& mesh, const Triangle& t) {
    const auto& p = mesh.positions();
    return (p[t[1]] - p[t[0]]).cross(p[t[2]] - p[t[0]]);
}

// The model is empty and the meter's budget is 0, so a missing body or a single step could each
// cause an error of its own. Getting the chord's message shows that this check comes first.
TEST(Tessellate, RefusesABadChordBeforeLookingAtTheBody) {
    struct Case { double chord; const char* text; };
    const Case cases[] = {
        {0.0, "chord tolerance 0 is not finite and positive"},
        {-0.0, "chord tolerance -0 is not finite and positive"},
        {-1.0, "chord tolerance -1 is not finite and positive"},
        {std::numeric_limits<double>::quiet_NaN(), "chord tolerance NaN is not finite and positive"},
        {std::numeric_limits<double>::infinity(), "chord tolerance inf is not finite and positive"},
    };
    const topo::Model model;
    const topo::Body missing{topo::BodyId{7, 0}, topo::Orientation::Forward};
    for (const Case& c : cases) {
        math::Meter meter(0);
        const auto whole = tessellate(model, missing, c.chord, meter);
        ASSERT_FALSE(whole) << c.text;
        EXPECT_NE(whole.error().get_if<MeshError::Chord>(), nullptr) << c.text;
        EXPECT_EQ(whole.error().message(), c.text);
        // An empty face list does not get round the chord check, although with a good chord it
        // gives an empty mesh.
        const auto some = tessellate_faces(model, missing, {}, MeshOptions{c.chord, false}, meter);
        ASSERT_FALSE(some) << c.text;
        EXPECT_EQ(some.error().message(), c.text);
        // Both calls share this meter, so a zero count shows that neither of them took a step
        // before refusing.
        EXPECT_EQ(meter.count(), 0u);
    }
    // The smallest subnormal passes the check and the missing body is found out next.
    math::Meter meter;
    // Only the sign and finiteness of the chord are checked, with no lower limit, so the call goes
    // on to fail on b7.
    const auto tiny = tessellate(model, missing, std::numeric_limits<double>::denorm_min(), meter);
    ASSERT_FALSE(tiny);
    EXPECT_EQ(tiny.error().message(), "b7 does not resolve in this model");
}

TEST(Tessellate, MeshesABoxIntoTwelveOutwardTriangles) {
    topo::Model model;
    const topo::Body body = make_box(model);
    const TriMesh mesh = mesh_of(model, body, 1e-3);
    const topo::Walk walk = *topo::walk(model, body);

    // Straight edges and flat faces need no extra points, so the positions are just the eight
    // vertices. They must come in walk order and equal the stored points exactly.
    ASSERT_EQ(mesh.positions().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(mesh.positions()[i], (*model.vertex(walk.vertices[i].id))->point);
    EXPECT_EQ(mesh.triangles().size(), 12u);
    ASSERT_EQ(mesh.faces().size(), 6u);
    for (std::size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(mesh.faces()[f].face, walk.faces[f].id);
        // The range is half open: end minus start is the number of triangles, two for each
        // rectangle.
        EXPECT_EQ(mesh.faces()[f].end - mesh.faces()[f].start, 2u);
    }
    ASSERT_EQ(mesh.edges().size(), 12u);
    for (std::size_t e = 0; e < 12; ++e) {
        const EdgeRange& run = mesh.edges()[e];
        EXPECT_EQ(run.edge, walk.edges[e].id);
        // A run lists both end vertices, so one segment takes two indices. They must follow the
        // edge's own start and end, whichever way a face uses the edge.
        ASSERT_EQ(run.end - run.start, 2u);
        const topo::record::Edge& edge = **model.edge(run.edge);
        EXPECT_EQ(mesh.positions()[mesh.edge_indices()[run.start]], (*model.vertex(edge.start))->point);
        EXPECT_EQ(mesh.positions()[mesh.edge_indices()[run.start + 1]], (*model.vertex(edge.end))->point);
    }
    EXPECT_TRUE(mesh.is_closed());
    ASSERT_TRUE(mesh.signed_volume());
    // The box measures 1 by 2 by 3, hence 6. A positive sign also confirms that the triangles face
    // outward.
    EXPECT_NEAR(*mesh.signed_volume(), 6.0, 1e-9);
    EXPECT_FALSE(mesh.corners());
    // Counter-clockwise seen from outside: each normal points away from the centre.
    const Vec3 centre{0.5, 1.0, 1.5};
    for (const Triangle& t : mesh.triangles()) {
        const Vec3 corner = mesh.positions()[t[0]];
        // The box is convex, so any corner of a face will do. On the face x = 1 the offset from
        // the centre has x = 0.5, which gives a positive product with a normal along +x.
        EXPECT_GT(triangle_normal(mesh, t).dot(corner - centre), 0.0);
    }
}

// Two faces of a box leave the mesh open, so it has no signed volume to report.
TEST(Tessellate, MeshesChosenFacesWithTheirEdgesAndVerticesOnly) {
    topo::Model model;
    const topo::Body body = make_box(model);
    const std::vector<FaceId> all = face_ids(model, body);
    const TriMesh mesh = mesh_of_faces(model, body, {all[0], all[1]}, 1e-3);
    EXPECT_EQ(mesh.triangles().size(), 4u);
    EXPECT_FALSE(mesh.is_closed());
    EXPECT_FALSE(mesh.signed_volume());

    // The expected edges come from the coedges in the face records, independently of the mesher.
    // An edge shared by both faces is entered twice but kept once.
    std::set<EdgeId> used;
    std::set<topo::VertexId> ends;
    for (const FaceId f : {all[0], all[1]})
        for (const auto& loop : (*model.face(f))->loops)
            for (const auto& coedge : loop.coedges) used.insert(coedge.edge);
    std::vector<EdgeId> expected_edges;
    const std::vector<topo::Edge> body_edges = *topo::edges(model, body);
    // Going through the body's edges, not the set, puts the expected ids in the body's order. The
    // mesh must list its runs in that order, not in the order the faces meet them.
    for (const topo::Edge& e : body_edges)
        if (used.contains(e.id)) {
            expected_edges.push_back(e.id);
            ends.insert((*model.edge(e.id))->start);
            ends.insert((*model.edge(e.id))->end);
        }
    std::vector<EdgeId> edges;
    for (const EdgeRange& r : mesh.edges()) edges.push_back(r.edge);
    EXPECT_EQ(edges, expected_edges);
    // Straight edges add no samples, so the count is the number of distinct end vertices. A vertex
    // used by neither face must not leave an unused position behind.
    EXPECT_EQ(mesh.positions().size(), ends.size());
}

TEST(Tessellate, TakesTheFaceListAsASet) {
    topo::Model model;
    const topo::Body body = make_box(model);
    const std::vector<FaceId> f = face_ids(model, body);
    // The reference list is in body order without repeats; the lists below hold the same two faces
    // swapped, repeated, or both.
    const TriMesh once = mesh_of_faces(model, body, {f[1], f[4]}, 1e-3);
    const std::vector<std::vector<FaceId>> lists = {{f[4], f[1]}, {f[1], f[4], f[1]}, {f[4], f[4], f[1], f[4]}};
    for (const auto& list : lists) EXPECT_EQ(mesh_of_faces(model, body, list, 1e-3), once);
    // Naming all the faces must give the same mesh as tessellate on the body, and naming none must
    // give an empty mesh, not an error.
    EXPECT_EQ(mesh_of_faces(model, body, f, 1e-3), mesh_of(model, body, 1e-3));
    EXPECT_EQ(mesh_of_faces(model, body, {}, 1e-3), TriMesh());
}

// A face that is not meshed is read only where it uses a meshed edge: its own domain is not
// needed while those coedges give their steps, so a fault elsewhere in it does not matter.
TEST(Tessellate, ReadsAnUnselectedFaceOnlyThroughTheMeshedEdges) {
    topo::Model model;
    const topo::Body box = make_box(model);
    const std::vector<topo::Face> faces = *topo::faces(model, box);
    const topo::record::Face& chosen = **model.face(faces[0].id);
    // Used below to tell which coedges of a neighbour lie on the chosen face's edges.
    std::set<EdgeId> chosen_edges;
    for (const auto& loop : chosen.loops)
        for (const auto& coedge : loop.coedges) chosen_edges.insert(coedge.edge);
    // A neighbour whose coedges off the chosen face name a parameter-space curve that is gone.
    std::optional<topo::record::Face> neighbour;
    // Takes the first face after faces[0] that shares an edge with it. The changes go into a copy,
    // so the box's own record keeps its curves.
    for (std::size_t f = 1; f < faces.size() && !neighbour; ++f) {
        topo::record::Face copy = **model.face(faces[f].id);
        bool shares = false;
        for (auto& loop : copy.loops)
            for (auto& coedge : loop.coedges) {
                // A shared edge keeps its curve, because the mesher may need it to choose the step
                // along that edge. Only the coedges that meshing faces[0] has no need of are
                // broken.
                if (chosen_edges.contains(coedge.edge)) shares = true;
                else coedge.pcurve = topo::Curve2Id{999, 0};
            }
        if (shares) neighbour = std::move(copy);
    }
    ASSERT_TRUE(neighbour);
    // The copy still refers to the box's edge ids, so it and faces[0] meet along a truly shared
    // edge in the new sheet body.
    const FaceId broken = model.push_face(*neighbour);
    const topo::ShellId shell = model.push_shell(topo::record::Shell{{faces[0], {broken, topo::Orientation::Forward}}});
    const topo::Body body{model.push_body(topo::record::Body{topo::record::BodyKind::Sheet, {{shell, topo::Orientation::Forward}}, {}, {}}),
                          topo::Orientation::Forward};

    // Succeeds although the broken face belongs to the same body: one rectangle gives two
    // triangles and four edges.
    const TriMesh one = mesh_of_faces(model, body, {faces[0].id}, 1e-3);
    EXPECT_EQ(one.triangles().size(), 2u);
    EXPECT_EQ(one.edges().size(), 4u);
    // Meshing the broken face itself needs its domain, which names the missing curve.
    math::Meter meter;
    // The same body with both faces selected fails on the missing curve, which shows that the
    // damage is real and that the earlier success came from not reading it.
    const auto whole = tessellate(model, body, 1e-3, meter);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().message(), "p999 does not resolve in this model");
}

// A solid cone standing on its apex: a cone wall from the apex (a degenerate edge) up to a unit
// rim circle at z = 0, cut along a seam, and a flat cap on the rim.
topo::Body make_apex_cone(topo::Model& model) {
    using topo::Orientation;
    using topo::record::EdgeGeometry;
    // With half angle π/6 the radius shrinks from 1 at z = 0 to nothing at a depth of 1 / tan(π/6)
    // = √3. Along the slant that is a length of 2, hence v = -2 at the apex.
    const double pi = std::numbers::pi, alpha = pi / 6, apex_z = -std::sqrt(3.0);
    const auto range = [](double lo, double hi) { return *math::Interval::make(lo, hi); };
    const auto line2 = [&](platform::Vec2 o, platform::Vec2 d) { return model.add_curve2(geom::Curve2(*geom::Line2::make(o, d))); };
    const topo::VertexId apex = model.push_vertex({{0, 0, apex_z}});
    const topo::VertexId rim_point = model.push_vertex({{1, 0, 0}});
    // This edge has no curve, only a parameter range. It starts and ends at the apex, yet spans
    // the full turn 0..2π on the wall's parameter rectangle.
    const topo::EdgeId tip = model.push_edge({EdgeGeometry::Degenerate{range(0, 2 * pi)}, apex, apex});
    const topo::CurveId generator = model.add_curve(geom::Curve(*geom::Line::make({0, 0, apex_z}, {1, 0, -apex_z})));
    // The distance from the apex to (1, 0, 0) is 2, so the range 0..2 matches the wall's v from -2
    // to 0 step for step.
    const topo::EdgeId seam = model.push_edge({EdgeGeometry::Curve{generator, range(0, 2)}, apex, rim_point});
    const topo::CurveId circle = model.add_curve(geom::Curve(geom::Circle{math::Frame::world(), 1}));
    const topo::EdgeId rim = model.push_edge({EdgeGeometry::Curve{circle, range(0, 2 * pi)}, rim_point, rim_point});
    // The wall's loop runs counter-clockwise round its parameter rectangle 0..2π by −2..0.
    const topo::SurfaceId cone = model.add_surface(geom::Surface(geom::Cone{math::Frame::world(), 1, alpha}));
    // Each parameter line is written in its edge's own direction, and a reversed coedge runs along
    // it backwards. So the rim's line starts at (0, 0) although the loop crosses it from 2π to 0.
    // The seam appears twice, up at u = 2π and down at u = 0, which closes the rectangle.
    const topo::FaceId wall = model.push_face(
        {cone, {{{{tip, Orientation::Forward, line2({0, -2}, {1, 0})},
                  {seam, Orientation::Forward, line2({2 * pi, -2}, {0, 1})},
                  {rim, Orientation::Reversed, line2({0, 0}, {1, 0})},
                  {seam, Orientation::Reversed, line2({0, -2}, {0, 1})}}}}});
    const topo::SurfaceId plane = model.add_surface(geom::Surface(geom::Plane{math::Frame::world()}));
    const topo::Curve2Id unit = model.add_curve2(geom::Curve2(geom::Circle2{math::Frame2::identity(), 1}));
    // The cap uses the rim forward where the wall uses it reversed. A solid needs this opposite
    // use for its two faces to agree on which side is outside.
    const topo::FaceId cap = model.push_face({plane, {{{{rim, Orientation::Forward, unit}}}}});
    const topo::ShellId shell =
        model.push_shell({{{wall, Orientation::Forward}, {cap, Orientation::Forward}}});
    return {model.push_body({topo::record::BodyKind::Solid, {{shell, Orientation::Forward}}, {}, {}}),
            Orientation::Forward};
}

// The apex edge holds the apex once; the wall's ring through it carries one parameter point per
// sample on that one position, and the triangles that would join two of them are dropped.
TEST(Tessellate, MeshesAConeThroughItsApexEdge) {
    topo::Model model;
    const topo::Body body = make_apex_cone(model);
    const topo::Walk walk = *topo::walk(model, body);
    // Two chords, so that the handling of the apex is tested with different numbers of samples
    // round the rim.
    for (const double chord : {1e-2, 1e-3}) {
        const TriMesh mesh = mesh_of(model, body, chord);
        ASSERT_EQ(mesh.edges().size(), 3u);
        const EdgeRange& tip = mesh.edges()[0];
        ASSERT_EQ(tip.edge, walk.edges[0].id);
        // Both ends of the edge are the same position, so its run holds one index instead of the
        // usual two or more.
        ASSERT_EQ(tip.end - tip.start, 1u);
        const std::uint32_t apex = mesh.edge_indices()[tip.start];
        EXPECT_EQ(mesh.positions()[apex], (Vec3{0, 0, -std::sqrt(3.0)}));
        std::size_t at_apex = 0;
        for (const Triangle& t : mesh.triangles()) {
            // A triangle naming one position twice would have no area. Such triangles can arise
            // where several parameter points of the ring stand for the apex.
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
            at_apex += (t[0] == apex) + (t[1] == apex) + (t[2] == apex);
            // Counter-clockwise seen from outside: away from a point on the axis inside.
            const Vec3 corner = mesh.positions()[t[0]];
            // The reference point lies on the axis between the apex at about z = -1.73 and the cap
            // at z = 0, so both wall and cap triangles must face away from it.
            EXPECT_GT(triangle_normal(mesh, t).dot(corner - Vec3{0, 0, -0.5}), 0.0);
        }
        // One triangle at the apex per rim segment.
        const EdgeRange& rim = mesh.edges()[2];
        // A run of n + 1 indices makes n segments, hence the minus one. The cap does not touch the
        // apex, so only wall triangles are counted.
        EXPECT_EQ(at_apex, rim.end - rim.start - 1) << chord;
        EXPECT_TRUE(mesh.is_closed()) << chord;
        // The cone's volume πr²h/3 with r = 1 and h = √3, about 1.814. The mesh is inscribed, so
        // it must stay below this, by at most 4% at chord 1e-2 and 0.4% at 1e-3.
        const double exact = std::numbers::pi * std::sqrt(3.0) / 3;
        EXPECT_LT(*mesh.signed_volume(), exact);
        EXPECT_GT(*mesh.signed_volume(), exact * (1 - 4 * chord)) << chord;
        // Face by face, welded: the same closed mesh.
        std::vector<TriMesh> parts;
        // Each face is meshed without the other, so the rim is sampled in two separate calls. The
        // parts weld only if both calls choose the same samples.
        for (const FaceId f : face_ids(model, body)) parts.push_back(mesh_of_faces(model, body, {f}, chord));
        const TriMesh welded = ok(TriMesh::weld(parts));
        EXPECT_TRUE(welded.is_closed());
        EXPECT_EQ(welded.triangles().size(), mesh.triangles().size());
        EXPECT_EQ(welded.signed_volume(), mesh.signed_volume());
    }
}

// A cone cut off above its apex: radius 1 at z = 0 widening to 4 at v = 6 (half angle π/6), with
// flat caps.
topo::Body make_frustum(topo::Model& model) {
    using topo::Orientation;
    using topo::record::EdgeGeometry;
    // Six units along the slant raise the wall by 6·cos(π/6), about 5.196, and widen it by
    // 6·sin(π/6) = 3, from radius 1 to 4.
    const double pi = std::numbers::pi, top_z = 6 * std::cos(pi / 6);
    const auto range = [](double lo, double hi) { return *math::Interval::make(lo, hi); };
    const auto line2 = [&](platform::Vec2 o, platform::Vec2 d) { return model.add_curve2(geom::Curve2(*geom::Line2::make(o, d))); };
    // The top circle, the upper vertex and the roof plane all use this one frame, so they share
    // the same height and the same zero angle.
    const math::Frame up = *math::Frame::from_orthonormal({0, 0, top_z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const topo::VertexId low = model.push_vertex({{1, 0, 0}});
    const topo::VertexId high = model.push_vertex({up.to_world({4, 0, 0})});
    const topo::CurveId low_circle = model.add_curve(geom::Curve(geom::Circle{math::Frame::world(), 1}));
    const topo::CurveId high_circle = model.add_curve(geom::Curve(geom::Circle{up, 4}));
    const topo::EdgeId bottom = model.push_edge({EdgeGeometry::Curve{low_circle, range(0, 2 * pi)}, low, low});
    const topo::EdgeId top = model.push_edge({EdgeGeometry::Curve{high_circle, range(0, 2 * pi)}, high, high});
    // The direction has unit length (0.25 + 0.75 = 1), so the parameter is the distance along the
    // slant, equal to the wall's v. At 6 it reaches the upper vertex.
    const topo::CurveId generator = model.add_curve(geom::Curve(*geom::Line::make({1, 0, 0}, {0.5, 0, std::cos(pi / 6)})));
    const topo::EdgeId seam = model.push_edge({EdgeGeometry::Curve{generator, range(0, 6)}, low, high});
    const topo::SurfaceId cone = model.add_surface(geom::Surface(geom::Cone{math::Frame::world(), 1, pi / 6}));
    // The loop runs along v = 0, up the seam at u = 2π, back along v = 6 and down the seam at u =
    // 0, counter-clockwise round the rectangle 0..2π by 0..6.
    const topo::FaceId wall = model.push_face(
        {cone, {{{{bottom, Orientation::Forward, line2({0, 0}, {1, 0})},
                  {seam, Orientation::Forward, line2({2 * pi, 0}, {0, 1})},
                  {top, Orientation::Reversed, line2({0, 6}, {1, 0})},
                  {seam, Orientation::Reversed, line2({0, 0}, {0, 1})}}}}});
    // Caps on planes whose normals point out: down below, up on top.
    const math::Frame down = *math::Frame::from_orthonormal({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1});
    const topo::SurfaceId floor = model.add_surface(geom::Surface(geom::Plane{down}));
    const topo::SurfaceId roof = model.add_surface(geom::Surface(geom::Plane{up}));
    // The floor's y axis points along world -y, so the rim point (cos t, sin t) has floor
    // coordinates (cos t, -sin t). This flipped circle gives just those, keeping the parameter
    // curve in step with the edge.
    const topo::Curve2Id mirrored = model.add_curve2(geom::Curve2(geom::Circle2{*math::Frame2::from_orthonormal({0, 0}, {1, 0}, {0, -1}), 1}));
    const topo::Curve2Id wide = model.add_curve2(geom::Curve2(geom::Circle2{math::Frame2::identity(), 4}));
    // The wall uses the bottom rim forward, so the base must use it reversed. Seen in the floor's
    // flipped coordinates, that runs counter-clockwise.
    const topo::FaceId base = model.push_face({floor, {{{{bottom, Orientation::Reversed, mirrored}}}}});
    const topo::FaceId lid = model.push_face({roof, {{{{top, Orientation::Forward, wide}}}}});
    const topo::ShellId shell = model.push_shell(
        {{{wall, Orientation::Forward}, {base, Orientation::Forward}, {lid, Orientation::Forward}}});
    return {model.push_body({topo::record::BodyKind::Solid, {{shell, Orientation::Forward}}, {}, {}}),
            Orientation::Forward};
}

// The wall's only ring sits at half the larger radius (2, at v = 2): its points follow the
// vertices and edge samples, and the ring at radius 1 is the bottom rim itself.
TEST(Tessellate, RingsAConeCutOffAboveItsApex) {
    topo::Model model;
    const topo::Body body = make_frustum(model);
    const TriMesh mesh = mesh_of(model, body, 1e-2);
    // Starts from the two vertices and adds each edge's inner samples, a run less its two ends.
    // Positions from this index on belong to the inside of a face.
    std::size_t samples = 2;
    for (const EdgeRange& r : mesh.edges()) samples += r.end - r.start - 2;
    ASSERT_GT(mesh.positions().size(), samples);
    for (std::size_t i = samples; i < mesh.positions().size(); ++i) {
        const Vec3 p = mesh.positions()[i];
        // Radius 2 lies at v = 2, since 1 + 2·sin(π/6) = 2, which also gives the height 2·cos(π/6)
        // checked next.
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-12) << i;
        EXPECT_NEAR(p.z, 2 * std::cos(std::numbers::pi / 6), 1e-12) << i;
    }
    const double rho = 2 * std::cos(std::numbers::pi / 6);
    // With rho about 1.732 the angular step is at most √(0.08 / 1.732), about 0.215, so a full
    // turn takes 29.2 steps, rounded up to 30.
    const auto ring = static_cast<std::size_t>(std::ceil(2 * std::numbers::pi / std::sqrt(8 * 1e-2 / rho)));
    // Thirty steps across 0..2π have 29 points strictly between the ends, and the seam sides at u
    // = 0 and u = 2π get none.
    EXPECT_EQ(mesh.positions().size() - samples, ring - 1);
    EXPECT_TRUE(mesh.is_closed());
    const double h = 6 * std::cos(std::numbers::pi / 6);
    // The volume πh/3·(r² + rR + R²) with r = 1 and R = 4, about 114.3. The inscribed mesh may
    // fall short by less than 1%.
    const double exact = std::numbers::pi * h / 3 * (1 + 4 + 16);
    EXPECT_LT(*mesh.signed_volume(), exact);
    EXPECT_GT(*mesh.signed_volume(), exact * 0.99);
}

TEST(Tessellate, RefusesTheFirstFaceOfAnotherBody) {
    topo::Model model;
    const topo::Body body = make_box(model);
    const topo::Body other = make_box(model, {5, 5, 5}, {6, 6, 6});
    const std::vector<FaceId> own = face_ids(model, body), foreign = face_ids(model, other);
    math::Meter meter;
    // The list opens with a valid face and then names two foreign ones, the later of which comes
    // first in its own body. The error must follow the caller's order and name foreign[2].
    const std::vector<FaceId> list{own[0], foreign[2], foreign[0]};
    const auto made = tessellate_faces(model, body, list, MeshOptions{1e-3, false}, meter);
    ASSERT_FALSE(made);
    const auto* not_in = made.error().get_if<MeshError::NotInBody>();
    ASSERT_NE(not_in, nullptr);
    EXPECT_EQ(not_in->face, foreign[2]);
    EXPECT_EQ(made.error().message(), foreign[2].text() + " is not a face of +" + body.id.text());
}

// Only the orientation of the body handle changes; the stored faces and edges are the same for
// both meshes.
TEST(Tessellate, ReversedBodyTurnsEveryTriangle) {
    topo::Model model;
    const topo::Body body = make_box(model);
    const TriMesh forward = mesh_of(model, body, 1e-3);
    const TriMesh backward = mesh_of(model, topo::Body{body.id, topo::Orientation::Reversed}, 1e-3);
    ASSERT_EQ(forward.triangles().size(), backward.triangles().size());
    // The walk meets each edge's vertices the other way round, so positions are compared.
    for (std::size_t i = 0; i < forward.triangles().size(); ++i) {
        const Triangle& a = forward.triangles()[i];
        const Triangle& b = backward.triangles()[i];
        // Corner 0 stays and the other two swap, as c = 0, 1, 2 maps to 0, 2, 1. This turns the
        // triangle over without changing where it starts.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(backward.positions()[b[c]], forward.positions()[a[c == 0 ? 0 : 3 - c]]) << i;
    }
    // Turning each triangle over flips the sign of the volume but keeps its size, so 6 becomes -6.
    EXPECT_NEAR(*backward.signed_volume(), -6.0, 1e-9);
}

TEST(Tessellate, BudgetStopsAtTheOperationsCount) {
    topo::Model model;
    const topo::Body body = make_box(model);
    // This run has no limit and only counts the steps, which gives the exact budget used at the
    // end.
    math::Meter free;
    ASSERT_TRUE(tessellate(model, body, 1e-3, free));
    const std::uint64_t total = free.count();
    // 6 face ticks, 12 edge ticks, 6 face ticks, then the triangulations' own.
    ASSERT_GT(total, 24u);
    // The budgets stop at different stages: 0 at the first tick, 17 at the last edge tick, 24 at
    // the first tick of the triangulations, 27 further into them, and total - 1 at the very last
    // step.
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{17}, std::uint64_t{24},
                                       std::uint64_t{27}, total - 1}) {
        math::Meter meter(budget);
        const auto made = tessellate(model, body, 1e-3, meter);
        ASSERT_FALSE(made) << budget;
        const auto* stop = made.error().get_if<MeshError::Interrupted>();
        ASSERT_NE(stop, nullptr) << made.error().message();
        // The record must hold the count for the whole call. A stop inside a face's triangulation
        // would give a smaller number if that face counted from zero.
        EXPECT_EQ(stop->record, (math::Interrupted{budget, math::StopCause::Budget})) << budget;
    }
    // A budget equal to the work is enough: the meter refuses only the step beyond it. The equal
    // count also shows that the work does not vary between runs.
    math::Meter enough(total);
    EXPECT_TRUE(tessellate(model, body, 1e-3, enough));
    EXPECT_EQ(enough.count(), total);
}

TEST(Tessellate, PollInsideAFaceReportsTheOperationsCount) {
    topo::Model model;
    const topo::Body body = make_box(model);
    int calls = 0;
    // Asks to stop on the 30th call. The first 24 ticks come before the triangulations, so the
    // stop falls inside one of them.
    auto poll = [&calls] { return ++calls > 29; };
    // No budget is set, so the poll is the only thing that can stop this run.
    math::Meter meter(std::nullopt, math::Poll(poll));
    const auto made = tessellate(model, body, 1e-3, meter);
    ASSERT_FALSE(made);
    const auto* stop = made.error().get_if<MeshError::Interrupted>();
    ASSERT_NE(stop, nullptr);
    // The refused step is not counted, so 29 are reported, counted from the start of the call and
    // not from the start of the face.
    EXPECT_EQ(stop->record, (math::Interrupted{29, math::StopCause::Poll}));
}

// Positions: vertices in walk order, then each edge's inner samples at
// t_k = (k/n)·t1 + (1 − k/n)·t0, edge after edge.
TEST(Tessellate, OrdersPositionsVerticesThenEdgeSamples) {
    topo::Model model;
    const topo::Body body = make_cylinder(model);
    const TriMesh mesh = mesh_of(model, body, 1e-2);
    const topo::Walk walk = *topo::walk(model, body);
    std::vector<Vec3> expected;
    for (const topo::Vertex& v : walk.vertices) expected.push_back((*model.vertex(v.id))->point);
    ASSERT_EQ(mesh.edges().size(), walk.edges.size());
    for (std::size_t e = 0; e < walk.edges.size(); ++e) {
        const EdgeRange& run = mesh.edges()[e];
        ASSERT_EQ(run.edge, walk.edges[e].id);
        const topo::record::Edge& edge = **model.edge(run.edge);
        const geom::Curve& curve = **model.curve(*edge.geometry.curve());
        const double t0 = edge.geometry.range().lo(), t1 = edge.geometry.range().hi();
        // The number of segments is read from the mesh itself, so this test checks where samples
        // lie, not how many there are.
        const std::size_t n = run.end - run.start - 1;
        // Both ends are vertices already listed, so only k = 1 to n - 1 are added. A straight seam
        // with n = 1 adds nothing.
        for (std::size_t k = 1; k < n; ++k) {
            const double f = static_cast<double>(k) / static_cast<double>(n);
            // Positions are compared exactly below, so this has to use the same weighting as the
            // mesher; an equivalent formula could differ in the last bit.
            expected.push_back(curve.point(f * t1 + (1.0 - f) * t0));
            EXPECT_EQ(mesh.edge_indices()[run.start + k], expected.size() - 1);
        }
    }
    // Comparing the whole list also shows that the wall and caps add no positions of their own.
    EXPECT_EQ(mesh.positions(), expected);
}

// The wall asks of each rim as many segments as the circle itself at this chord; a seam line
// needs one.
TEST(Tessellate, SamplesCylinderEdgesByTheirCurvesAndFaces) {
    topo::Model model;
    const topo::Body body = make_cylinder(model);
    for (const double chord : {1e-2, 1e-3}) {
        const TriMesh mesh = mesh_of(model, body, chord);
        // An arc of radius 2 spanning an angle a strays from its chord by about 2·a²/8, so the
        // largest step is √(8·chord/2). At 1e-2 that is 0.2, which gives 32 segments; at 1e-3 it
        // gives 100.
        const auto segments = std::ceil(2 * std::numbers::pi / std::sqrt(8 * chord / 2));
        std::vector<std::size_t> lengths;
        for (const EdgeRange& r : mesh.edges()) lengths.push_back(r.end - r.start);
        // Sorting makes the check independent of the walk's edge order and puts the seam's run of
        // two indices first.
        std::sort(lengths.begin(), lengths.end());
        // A run has one index more than it has segments, because a closed rim names its vertex at
        // both ends: 33 at chord 1e-2.
        const std::size_t rim = static_cast<std::size_t>(segments) + 1;
        EXPECT_EQ(lengths, (std::vector<std::size_t>{2, rim, rim})) << chord;
    }
}

TEST(EdgeParams, WeighsTheEndsByTheQuotient) {
    // (2/3)·0.7 + (1/3)·0.1 rounds below 0.5, where 0.1 + 2·(0.6/3) would not.
    EXPECT_EQ(edge_params(0.1, 0.7, 3), (std::vector<double>{0.1, 0.3, 0.49999999999999994, 0.7}));
    // The first of seven steps is (1/7)·3 + (6/7)·(-1) = -3/7, checked to the last bit.
    EXPECT_EQ(edge_params(-1.0, 3.0, 7)[1], -0.42857142857142866);
    EXPECT_EQ(edge_params(2.0, 5.0, 1), (std::vector<double>{2.0, 5.0}));
    // The ends are the range's own, even where the weights would make NaN of an infinite end.
    const std::vector<double> open = edge_params(0.0, std::numeric_limits<double>::infinity(), 2);
    // The weighted formula would compute 0·∞ here, which is NaN, so the first value has to be
    // copied from the range.
    EXPECT_EQ(open.front(), 0.0);
    EXPECT_EQ(open.back(), std::numeric_limits<double>::infinity());
}

TEST(Tessellate, CylinderIsClosedAndItsVolumeConverges) {
    topo::Model model;
    const topo::Body body = make_cylinder(model, 2, 5);
    const double exact = std::numbers::pi * 4 * 5;
    // Starts at infinity so that the first chord passes the comparison; the finer chord must then
    // give a smaller error.
    double last_error = std::numeric_limits<double>::infinity();
    for (const double chord : {1e-2, 1e-3}) {
        const TriMesh mesh = mesh_of(model, body, chord);
        ASSERT_TRUE(mesh.is_closed()) << chord;
        const double volume = *mesh.signed_volume();
        // An inscribed prism: below the cylinder by less than the side area times the chord.
        EXPECT_LT(volume, exact);
        const double error = exact - volume;
        // The side area is 2π·2·5, so the bound is about 0.63 at chord 1e-2 and 0.063 at 1e-3,
        // against an exact volume of about 62.8.
        EXPECT_LT(error, 2 * std::numbers::pi * 2 * 5 * chord) << chord;
        EXPECT_LT(error, last_error);
        last_error = error;
    }
}

TEST(Tessellate, CylinderFacesWeldIntoTheWholeMesh) {
    topo::Model model;
    const topo::Body body = make_cylinder(model, 2, 5);
    for (const double chord : {1e-2, 1e-3}) {
        const TriMesh whole = mesh_of(model, body, chord);
        std::vector<TriMesh> parts;
        // Each part samples its own copy of the rims and seam, and the weld has to recognise these
        // as the same edges.
        for (const FaceId f : face_ids(model, body)) parts.push_back(mesh_of_faces(model, body, {f}, chord));
        const TriMesh welded = ok(TriMesh::weld(parts));
        EXPECT_TRUE(welded.is_closed());
        EXPECT_EQ(welded.triangles().size(), whole.triangles().size());
        // Equal counts mean that the rim and seam points present in several parts were merged into
        // one position each, with none lost.
        EXPECT_EQ(welded.positions().size(), whole.positions().size());
        EXPECT_EQ(welded.area(), whole.area());
        EXPECT_EQ(welded.signed_volume(), whole.signed_volume());
        // Welded in another order: still closed, the same shape.
        std::vector<TriMesh> reversed(parts.rbegin(), parts.rend());
        // Only closedness and the position count are checked here: the parts' order may renumber
        // the mesh, and a floating-point sum can change with the order of its terms.
        const TriMesh backward = ok(TriMesh::weld(reversed));
        EXPECT_TRUE(backward.is_closed());
        EXPECT_EQ(backward.positions().size(), whole.positions().size());
    }
}

TEST(Tessellate, CylinderTrianglesFaceOutward) {
    topo::Model model;
    const topo::Body body = make_cylinder(model, 2, 5);
    const TriMesh mesh = mesh_of(model, body, 1e-2);
    for (const Triangle& t : mesh.triangles()) {
        const auto& p = mesh.positions();
        const Vec3 centroid = (p[t[0]] + p[t[1]] + p[t[2]]) / 3.0;
        // Outward: radially on the wall, along ∓z on the caps.
        const Vec3 n = triangle_normal(mesh, t);
        Vec3 out{centroid.x, centroid.y, 0.0};
        // Wall normals are horizontal and cap normals vertical, so half the length separates them
        // clearly. For caps the direction is taken from the mid-height 2.5: up at z = 5, down at z
        // = 0.
        if (std::abs(n.z) > 0.5 * n.norm()) out = {0.0, 0.0, centroid.z - 2.5};
        EXPECT_GT(n.dot(out), 0.0);
    }
}

}  // namespace
}  // namespace norve::mesh
