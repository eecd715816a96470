// The kernel's Model over the geometry layer's values: they are stored whole, copied deeply by
// imports and clones, and freed by retain.
#include <gtest/gtest.h>

#include "topo/build/euler.h"
#include "topo/model.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using enum Orientation;

// A model holding one square face, with the ids needed to find its geometry again. The ids have
// meaning only for this model and its clones.
struct PlaneSquare {
    Model model;
    BodyId body;
    SurfaceId plane;
    CurveId edge_curves[4];
};

// Builds from the bottom up, since each record names the ids of the parts below it: vertices, then
// curves and edges, then face, shell and body.
PlaneSquare plane_square() {
    PlaneSquare s;
    Model& m = s.model;
    const platform::Vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    VertexId v[4];
    for (int i = 0; i < 4; ++i) v[i] = m.push_vertex({corners[i], 1e-7});
    s.plane = m.add_surface(geom::Plane{math::Frame::world()});
    record::Loop loop;
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the loop: edge 3 runs from corner 3 at (0, 1, 0) back to corner 0.
        // Each line starts at a and points along b - a, so the interval from 0 to 1 covers exactly
        // one side.
        const platform::Vec3 a = corners[i], b = corners[(i + 1) % 4];
        s.edge_curves[i] = m.add_curve(*geom::Line::make(a, b - a));
        const EdgeId e = m.push_edge(
            {record::EdgeGeometry::Curve{s.edge_curves[i], *math::Interval::make(0.0, 1.0)}, v[i], v[(i + 1) % 4], 1e-7});
        // The plane lies in the world frame and all corners have z = 0, so dropping z gives the
        // matching curve in the plane's own coordinates.
        const Curve2Id p = m.add_curve2(*geom::Line2::make({a.x, a.y}, {b.x - a.x, b.y - a.y}));
        loop.coedges.push_back({e, Forward, p});
    }
    const FaceId f = m.push_face({s.plane, {loop}, 1e-7});
    const ShellId shell = m.push_shell({{Face{f, Forward}}});
    s.body = m.push_body({record::BodyKind::Sheet, {Shell{shell, Forward}}, {}, {}});
    return s;
}

TEST(StoredModel, ImportCopiesGeometryValuesWhole) {
    PlaneSquare s = plane_square();
    Model target;
    auto imported = target.import(s.model, Body{s.body, Forward});
    ASSERT_TRUE(imported.has_value());
    const IdMap& map = imported->second;
    EXPECT_EQ(**target.surface(map.surfaces.at(s.plane)), **s.model.surface(s.plane));
    for (CurveId c : s.edge_curves) {
        const geom::Curve& copy = **target.curve(map.curves.at(c));
        EXPECT_EQ(copy, **s.model.curve(c));
        EXPECT_EQ(copy.kind(), geom::CurveKind::Line);
    }
    const record::Face& face = **target.face(FaceId{0, 0});
    auto pieces = loop_pieces(target, face.loops[0]);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 4u);
    // Piece 1 is the side from (1, 0, 0) to (1, 1, 0), so its end at parameter 1 shows that the
    // copied curve still evaluates.
    EXPECT_EQ((*pieces)[1].curve->point(1.0).x, 1.0);
    EXPECT_EQ((*pieces)[1].curve->point(1.0).y, 1.0);
    EXPECT_EQ(EulerLine::of(target, *closure(target, imported->first)), (EulerLine{4, 4, 1, 1, 1, 1}));
}

TEST(StoredModel, CloneAndRetainKeepTheSourceWhole) {
    PlaneSquare s = plane_square();
    Model scratch = s.model.clone();
    scratch.add_surface(geom::Plane{math::Frame::world()});
    // 4 vertices, 4 edges, 4 curves, 4 plane curves, the face, shell and body, and 2 surfaces with
    // the one just added make 21.
    EXPECT_EQ(*scratch.retain({}), 21u);
    EXPECT_FALSE(scratch.contains(s.plane));
    EXPECT_TRUE(s.model.contains(s.plane));
    EXPECT_EQ(s.model.arena<IdKind::Surface>().len(), 1u);
    // Side 2 runs from (1, 1, 0) to (0, 1, 0), so x is 0.5 halfway along. Evaluating it shows that
    // freeing the clone's values left the source's curve usable.
    EXPECT_EQ((*s.model.curve(s.edge_curves[2]))->point(0.5).x, 0.5);
}

}  // namespace
}  // namespace norve::topo
