/*
 * Builds a box and a cylinder, copies them with `Assembly::of_body` under a `Move` or a `Reflect`,
 * and compares the copy with its source. `of_body` writes the mapped curves and surfaces into the
 * model at once, while vertices, edges and faces come back as specs in an `Assembly`, which
 * becomes a body only through `finish`. The index returned beside it maps source ids to positions
 * in those specs, and the tests use it to pair each copied face with its original.
 */
#include "topo/build/remap.h"

#include <gtest/gtest.h>

#include "topo/build/body_copy.h"
#include "topo/build/euler.h"
#include "topo/model.h"
#include "support/topo/print_build_error.h"

namespace norve::topo {

namespace NORVE_TEST_NAMESPACE {

using GeomModel = BasicModel<GeometryTypes<geom::Curve, geom::Surface, geom::Curve2>>;
using platform::Vec3;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

record::EdgeGeometry along(CurveId c, double hi) { return record::EdgeGeometry::Curve{c, *math::Interval::make(0, hi)}; }

// Stages the specs in `m`, then consumes the resulting builder to make a solid. The assembly is
// taken by value, so a caller that passes an lvalue can still read its own afterwards.
Body finish(GeomModel& m, Assembly a) {
    auto staged = Builder::assemble(m, std::move(a), 1e-7);
    EXPECT_TRUE(staged) << staged.error().message();
    auto built = std::move(staged->first).finish(m, record::BodyKind::Solid);
    EXPECT_TRUE(built) << built.error().message();
    return built->body;
}

// A unit cube: vertices by bits (x + 2y + 4z), a line per edge, a plane per face.
Body push_box(GeomModel& m) {
    Assembly a;
    for (int i = 0; i < 8; ++i) a.vertices.push_back(VertexSpec::New{{double(i & 1), double(i >> 1 & 1), double(i >> 2)}, 1e-7});
    // Each cycle runs counter-clockwise seen from outside the cube, so the two faces at an edge
    // cross it in opposite directions: 0 to 1 in the third cycle, 1 to 0 where the fifth wraps
    // around.
    const int cycles[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::map<std::pair<int, int>, std::uint64_t> edges;
    // All 24 edge uses share this pcurve, whereas each edge gets its own curve and each face its
    // own surface id.
    const Curve2Id p = m.add_curve2(geom::Line2{{0, 0}, {1, 0}});
    a.shells.emplace_back();
    for (const auto& cycle : cycles) {
        FaceSpec::New face{{{}}, m.add_surface(geom::Plane{math::Frame::world()}), 1e-7, kF};
        for (int k = 0; k < 4; ++k) {
            const int x = cycle[k], y = cycle[(k + 1) % 4];
            // The smaller vertex comes first, so both directions of travel find the same edge.
            const auto key = std::pair{std::min(x, y), std::max(x, y)};
            // `a.edges.size()` is the position a new edge is about to take; for a known key the
            // emplace changes nothing and `it` holds the earlier position. The push below must
            // therefore happen exactly when `fresh` is true.
            auto [it, fresh] = edges.emplace(key, a.edges.size());
            if (fresh) {
                const Vec3 s = std::get<VertexSpec::New>(a.vertices[key.first].value).point;
                const Vec3 e = std::get<VertexSpec::New>(a.vertices[key.second].value).point;
                // The direction is the full difference of the end points, so parameter 1 lands on
                // the end vertex and the range is [0, 1].
                const CurveId c = m.add_curve(geom::Line{s, e - s});
                a.edges.push_back(EdgeSpec::New{along(c, 1), VertexKey::Spec{std::uint64_t(key.first)},
                                                VertexKey::Spec{std::uint64_t(key.second)}, 1e-7});
            }
            // Edges are stored from the smaller to the larger vertex. Cycle 0, 4, 6, 2 thus uses
            // its edges forward, forward, reversed, reversed.
            face.loops[0].push_back({EdgeKey::Spec{it->second}, p, x < y ? kF : kR});
        }
        a.shells[0].push_back(std::move(face));
    }
    return finish(m, std::move(a));
}

// A cylinder of radius 1 and height 2: a vertex on each rim, the rims, a seam, two caps.
struct Cylinder {
    Body body;
    SurfaceId wall;
};
Cylinder push_cylinder(GeomModel& m) {
    Assembly a;
    a.vertices = {VertexSpec::New{{1, 0, 0}, 1e-7}, VertexSpec::New{{1, 0, 2}, 1e-7}};
    const CurveId bottom = m.add_curve(geom::Circle{math::Frame::world(), 1});
    const CurveId top = m.add_curve(geom::Circle{*math::Frame::from_z({0, 0, 2}, {0, 0, 1}), 1});
    const CurveId seam = m.add_curve(geom::Line{{1, 0, 0}, {0, 0, 1}});
    const double turn = 2 * M_PI;
    // Each rim starts and ends at its one vertex after a full turn; the seam joins the two
    // vertices.
    a.edges = {EdgeSpec::New{along(bottom, turn), VertexKey::Spec{0}, VertexKey::Spec{0}, 1e-7},
               EdgeSpec::New{along(top, turn), VertexKey::Spec{1}, VertexKey::Spec{1}, 1e-7},
               EdgeSpec::New{along(seam, 2), VertexKey::Spec{0}, VertexKey::Spec{1}, 1e-7}};
    const SurfaceId wall = m.add_surface(geom::Cylinder{math::Frame::world(), 1});
    const SurfaceId below = m.add_surface(geom::Plane{*math::Frame::from_z({0, 0, 0}, {0, 0, -1})});
    const SurfaceId above = m.add_surface(geom::Plane{*math::Frame::from_z({0, 0, 2}, {0, 0, 1})});
    // Every call adds a new pcurve: four for the wall and two for the caps.
    auto pc = [&](double u0, double v0, double du, double dv) { return m.add_curve2(geom::Line2{{u0, v0}, {du, dv}}); };
    // In parameter space the loop walks a rectangle: along v = 0, up at u = 2π, back along v = 2,
    // down at u = 0. The seam is used twice, once each way, with a separate pcurve for each side.
    const std::vector<UseSpec> wall_loop = {{EdgeKey::Spec{0}, pc(0, 0, 1, 0), kF},
                                            {EdgeKey::Spec{2}, pc(turn, 0, 0, 1), kF},
                                            {EdgeKey::Spec{1}, pc(0, 2, 1, 0), kR},
                                            {EdgeKey::Spec{2}, pc(0, 0, 0, 1), kR}};
    // The wall must stay first and the caps second and third, since the reflection test finds them
    // by position. Each cap uses its rim opposite to the wall.
    a.shells = {{FaceSpec::New{{wall_loop}, wall, 1e-7, kF},
                 FaceSpec::New{{{{EdgeKey::Spec{0}, pc(1, 0, 0, 1), kR}}}, below, 1e-7, kF},
                 FaceSpec::New{{{{EdgeKey::Spec{1}, pc(1, 0, 0, 1), kF}}}, above, 1e-7, kF}}};
    return {finish(m, std::move(a)), wall};
}

std::size_t live(const GeomModel& m, IdKind k) { return m.lengths()[k].len; }

TEST(Move, CopiesABoxWithOneNewCurveAndSurfaceEach) {
    GeomModel m;
    const Body box = push_box(m);
    const Closure source = *closure(m, box);
    // Counted before the copy, because `of_body` adds to this same model.
    const std::size_t curves = live(m, IdKind::Curve), surfaces = live(m, IdKind::Surface),
                      pcurves = live(m, IdKind::Curve2);
    Move move(math::Isometry::from_translation({5, 0, 0}));
    auto copied = Assembly::of_body(m, box, move);
    ASSERT_TRUE(copied);
    EXPECT_EQ(live(m, IdKind::Curve), curves + source.curves.size());
    EXPECT_EQ(live(m, IdKind::Surface), surfaces + source.surfaces.size());
    // A rigid motion leaves surface parameters alone, so the source's pcurves serve the copy too.
    EXPECT_EQ(live(m, IdKind::Curve2), pcurves);
    const auto& [a, index] = *copied;
    // Vertex 7 is (1, 1, 1), moved by 5 along x.
    EXPECT_EQ(std::get<VertexSpec::New>(a.vertices[7].value).point, (Vec3{6, 1, 1}));
    // Rewrites a source edge id as the copied edge's spec position, so a source face can be read
    // in the copy's terms and compared directly.
    auto key = [&](EdgeId e) { return EdgeKey(EdgeKey::Spec{index.edges.at(e)}); };
    for (const auto& [face, at] : index.faces) {
        auto own = FaceSpec::from_face(m, face, kF, key);
        ASSERT_TRUE(own);
        const auto& expected = std::get<FaceSpec::New>(own->value);
        const auto& got = std::get<FaceSpec::New>(a.shells[at.first][at.second].value);
        EXPECT_EQ(got.loops, expected.loops);  // pcurve ids are the source's
        EXPECT_EQ(got.orientation, expected.orientation);
        EXPECT_NE(got.surface, expected.surface);
    }
    const Body copy = finish(m, copied->first);
    // 8 vertices, 12 edges and 6 faces with one loop each give 8 - 12 + 6 = 2, which for one shell
    // means genus 0.
    const EulerLine line = EulerLine::of(m, *closure(m, copy));
    EXPECT_EQ(line, EulerLine::of(m, source));
    EXPECT_EQ(line.genus, 0);
}

TEST(Reflect, FlipsEveryBoxFaceAndSharesPcurves) {
    GeomModel m;
    const Body box = push_box(m);
    const std::size_t pcurves = live(m, IdKind::Curve2);
    Reflect mirror(*math::Reflection::make({0, 0, 0}, {1, 0, 0}));
    auto copied = Assembly::of_body(m, box, mirror);
    ASSERT_TRUE(copied);
    EXPECT_EQ(live(m, IdKind::Curve2), pcurves);
    const auto& [a, index] = *copied;
    EXPECT_EQ(std::get<VertexSpec::New>(a.vertices[1].value).point, (Vec3{-1, 0, 0}));
    auto key = [&](EdgeId e) { return EdgeKey(EdgeKey::Spec{index.edges.at(e)}); };
    for (const auto& [face, at] : index.faces) {
        const auto& got = std::get<FaceSpec::New>(a.shells[at.first][at.second].value);
        // With pcurves kept, a mirrored plane's normal comes out opposite to the mirrored outward
        // direction, so the face has to turn over.
        EXPECT_EQ(got.orientation, kR);
        // Seen reversed, the loop reads as the source's stored loop seen reversed.
        EXPECT_EQ(got.loops, std::get<FaceSpec::New>(FaceSpec::from_face(m, face, kR, key)->value).loops);
    }
    EXPECT_TRUE(Builder::assemble(m, copied->first, 1e-7));
}

TEST(Reflect, KeepsTheCylinderWallAndReflectsItsPcurves) {
    GeomModel m;
    const Cylinder cyl = push_cylinder(m);
    const std::size_t pcurves = live(m, IdKind::Curve2);
    Reflect mirror(*math::Reflection::make({0, 0, 0}, {1, 0, 0}));
    auto copied = Assembly::of_body(m, cyl.body, mirror);
    ASSERT_TRUE(copied);
    const auto& [a, index] = *copied;
    // The wall's normal still points away from the axis after mirroring, so the face stays forward
    // and its pcurves are reflected instead. The caps are planes and keep theirs.
    EXPECT_EQ(live(m, IdKind::Curve2), pcurves + 4);  // one per wall use
    const FaceId wall = (*m.shell((*m.body(cyl.body.id))->shells[0].id))->faces[0].id;
    const auto at = index.faces.at(wall);
    const auto& got = std::get<FaceSpec::New>(a.shells[at.first][at.second].value);
    EXPECT_EQ(got.orientation, kF);
    const auto& source = (*m.face(wall))->loops[0].coedges;
    ASSERT_EQ(got.loops[0].size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        // Mirroring reverses the sense of travel, so the loop is read backwards with each use
        // flipped: copied use 0 comes from source use 3, the seam taken reversed, and becomes
        // forward.
        const record::Coedge& mirrored_from = source[source.size() - 1 - i];
        EXPECT_EQ(got.loops[0][i].edge, EdgeKey(EdgeKey::Spec{index.edges.at(mirrored_from.edge)}));
        EXPECT_EQ(got.loops[0][i].orientation, reversed(mirrored_from.orientation));
        EXPECT_EQ(**m.curve2(got.loops[0][i].pcurve), (*m.curve2(mirrored_from.pcurve))->reflected());
    }
    for (std::size_t cap = 1; cap < 3; ++cap)
        EXPECT_EQ(std::get<FaceSpec::New>(a.shells[0][cap].value).orientation, kR);
    const Body copy = finish(m, copied->first);
    EXPECT_EQ(EulerLine::of(m, *closure(m, copy)).genus, 0);
}

}  // namespace
}  // namespace norve::topo
