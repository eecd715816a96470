// tests/ops/boolean/pave/face_points_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "math/axis.h"
#include "ops/boolean/pave/blocks.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

// The paving records of the operands, its face pairs intersected.
PavingSteps paved(const topo::Model& model, std::span<const topo::Body> operands) {
    PavingSteps b = ops::testing::gathered(model, operands);
    // A failure is thrown because the fatal gtest assertions need a function returning void, and
    // this one returns the steps.
    if (auto r = b.intersect_pairs(); !r) throw std::runtime_error(r.error().message());
    return b;
}

// The face of `faces` whose box is flat on `axis` at `at`.
const FaceInfo& flat_face(const std::vector<FaceInfo>& faces, int axis, double at) {
    // Both the lower and the upper bound must be on the plane. For z = 1 on the unit box, a side
    // face has its upper bound there but its lower bound at 0, so the top face alone matches.
    const auto it = std::find_if(faces.begin(), faces.end(), [&](const FaceInfo& f) {
        return std::abs(f.bounds.min[axis] - at) < 1e-6 && std::abs(f.bounds.max[axis] - at) < 1e-6;
    });
    if (it == faces.end()) throw std::runtime_error("no such face");
    // The result refers into the given list. Some tests compare its address with what the paving
    // returns, so the list must not be copied or resized in between.
    return *it;
}

// The box [0, 1]³ beside the box [1, 2] × [0, 1]²: they share the plane x = 1.
struct Neighbours {
    // Both boxes live in one model, so their ids are distinct and one set of paving steps can take
    // them as its two operands.
    topo::Model model;
    std::vector<topo::Body> bodies;
    Neighbours() {
        math::Meter meter;
        bodies.push_back(ok(primitive_box(model, {0, 0, 0}, {1, 1, 1}, meter)).body);
        bodies.push_back(ok(primitive_box(model, {1, 0, 0}, {2, 1, 1}, meter)).body);
    }
};

// Whether `uv` is the (u, v) of `point` on the face (up to rounding).
bool lands_on(const FaceInfo& face, std::optional<Vec2> uv, Vec3 point) {
    // The check goes back through the surface instead of comparing (u, v) values, so it does not
    // depend on how the face is parametrised. A missing value counts as not landing.
    return uv && (face.surface->point(uv->x, uv->y) - point).norm() < 1e-9;
}

// on_face counts the boundary as part of the face, while inside_both wants a point strictly
// inside. The edge and corner cases tell the two apart.
TEST(BuildOnFace, AcceptsTheFaceWithItsBoundaryAndNothingElse) {
    Neighbours n;
    const PavingSteps b = paved(n.model, n.bodies);
    const FaceInfo& top = flat_face(b.paired.faces[0], 2, 1.0);
    struct Case {
        const char* name;
        Vec3 point;
        bool on, inside;
    };
    // The face is [0, 1]² at z = 1. The point at x = 1 is on its edge, so it is on the face but
    // not inside; at x = 1.001 it is already off.
    const Case cases[] = {
        {"inside", {0.5, 0.25, 1}, true, true},
        {"on an edge", {1, 0.5, 1}, true, false},
        {"at a corner", {1, 1, 1}, true, false},
        {"outside", {2, 0.5, 1}, false, false},
        {"just outside the edge's tolerance", {1 + 1e-3, 0.5, 1}, false, false},
    };
    for (const Case& c : cases) {
        const auto on = ok(b.paired.on_face(top, c.point));
        EXPECT_EQ(on.has_value(), c.on) << c.name;
        if (c.on) {
            EXPECT_TRUE(lands_on(top, on, c.point)) << c.name;
        }
        // With the same face given twice, both halves of the answer must be the same (u, v).
        const auto both = b.paired.inside_both(top, top, c.point);
        EXPECT_EQ(both.has_value(), c.inside) << c.name;
        if (both) {
            EXPECT_TRUE(lands_on(top, both->first, c.point)) << c.name;
            EXPECT_EQ(both->first, both->second) << c.name;
        }
    }
}

TEST(BuildOnFace, FindsASeamsInteriorButNotItsEndsOrOtherEdges) {
    topo::Model model;
    math::Meter meter;
    const topo::Body cylinder =
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body;
    const topo::Body operands[] = {cylinder};
    // With a single operand there is nothing to pair; the steps serve here for the gathered faces
    // and edges.
    const PavingSteps b = paved(model, operands);
    const auto wall = std::find_if(b.paired.faces[0].begin(), b.paired.faces[0].end(), [](const FaceInfo& f) {
        return geom::holds<geom::Cylinder>(*f.surface);
    });
    ASSERT_NE(wall, b.paired.faces[0].end());
    // The seam runs along u = 0, at x = 1, y = 0.
    struct Case {
        const char* name;
        Vec3 point;
        bool found;
    };
    // The wall has radius 1 and runs from z = 0 to z = 2, so (1, 0, 1) is the middle of the seam
    // and (1, 0, 0) its lower end. The rim point (0, 1, 0) is on the boundary too, but on an edge
    // that is no seam, and is refused.
    const Case cases[] = {
        {"inside", {0, 1, 1}, true},
        {"on the seam", {1, 0, 1}, true},
        {"at the seam's lower vertex", {1, 0, 0}, false},
        {"on the lower rim", {0, 1, 0}, false},
        {"off the face", {0, 1, 3}, false},
    };
    for (const Case& c : cases) {
        // The first argument says in which operand's records the seam edge is looked up, so it
        // must be the operand that owns the wall.
        const auto uv = b.paired.interior_or_seam(0, *wall, c.point);
        EXPECT_EQ(uv.has_value(), c.found) << c.name;
        if (uv) {
            EXPECT_TRUE(lands_on(*wall, uv, c.point)) << c.name;
        }
    }
    EXPECT_FALSE(b.paired.interior_or_seam(1, *wall, {1, 0, 1})) << "the seam's record is sought in the operand given";
}

TEST(BuildBesideOn, FindsTheFaceCoincidentWithTheOtherOperandsFace) {
    Neighbours n;
    const PavingSteps b = paved(n.model, n.bodies);
    const FaceInfo& shared_a = flat_face(b.paired.faces[0], 0, 1.0);
    const FaceInfo& shared_b = flat_face(b.paired.faces[1], 0, 1.0);
    // Whichever edge comes first will do: each edge of a box lies between two of its faces, so
    // there is one other face to find across it.
    const topo::EdgeId edge = shared_a.boundary.front().edge;
    const auto other = std::find_if(b.paired.faces[0].begin(), b.paired.faces[0].end(), [&](const FaceInfo& f) {
        return f.face != shared_a.face && std::ranges::find(f.domain.edges(), edge) != f.domain.edges().end();
    });
    ASSERT_NE(other, b.paired.faces[0].end());
    // Starting from the neighbour, the face across the edge is shared_a, which is coincident with
    // shared_b. The answer is compared by address: it is the record in the list, not a copy.
    EXPECT_EQ(b.paired.beside_on(0, edge, other->face, shared_b.face), &shared_a);
    EXPECT_EQ(b.paired.beside_on(0, edge, shared_a.face, shared_b.face), nullptr) << "the edge's other face crosses it";
    EXPECT_EQ(b.paired.beside_on(0, edge, other->face, topo::FaceId{999, 0}), nullptr) << "not an operand face";

    // The key puts the first operand's face before the second's.
    const std::size_t pair = b.paired.pair_of.at({shared_a.face, shared_b.face});
    EXPECT_TRUE(b.paired.pairs[pair].intersection.is<geom::SurfaceIntersection::Coincident>());
    const auto [first, second] = b.paired.pair_infos(pair);
    EXPECT_EQ(&first, &shared_a);
    EXPECT_EQ(&second, &shared_b);
    // The first point is 1e-8 above the edge z = 1 and still counts as along it; the second is the
    // middle of the face, 0.5 from each edge.
    EXPECT_TRUE(b.paired.along_boundary(pair, shared_a, {1, 0.5, 1 + 1e-8}));
    EXPECT_FALSE(b.paired.along_boundary(pair, shared_a, {1, 0.5, 0.5}));
}

TEST(BuildBlocks, CutsAnEdgeAtItsPavesAndSkipsEmptyWindows) {
    PavingSteps b;
    const topo::EdgeId id{4, 0};
    const topo::VertexId start{1, 0}, end{2, 0};
    // The curve is null because blocks are cut from the id, the range and the end vertices alone.
    const EdgeInfo edge{nullptr, id, {0.0, 1.0}, 1e-7, {start, {}, 1e-7}, {end, {}, 1e-7}, {}};
    // Without paves the whole edge is one block, window 0, from its start vertex to its end
    // vertex.
    EXPECT_EQ(blocks_of(b.paves, edge), (std::vector<Block>{{End{End::Vertex{start}}, End{End::Vertex{end}}, 0, 0.0, 1.0}}));
    b.paves[id] = {{0.0, 7}, {0.5, 3}, {0.5, 4}, {0.8, 5}};
    // The third value numbers the windows between successive stops, empty ones included. Here
    // window 0 (start to 7, both at 0) and window 2 (3 to 4, both at 0.5) are empty, which leaves
    // 1, 3 and 4. Neither numbers nor paves may be closed up after a skip: the block after 0.5
    // begins at pave 4, not 3.
    const std::vector<Block> want = {
        {End{End::Paved{7}}, End{End::Paved{3}}, 1, 0.0, 0.5},
        {End{End::Paved{4}}, End{End::Paved{5}}, 3, 0.5, 0.8},
        {End{End::Paved{5}}, End{End::Vertex{end}}, 4, 0.8, 1.0},
    };
    EXPECT_EQ(blocks_of(b.paves, edge), want);
}

TEST(BuildBlocks, APaveAtTheEndParameterEndsTheLastBlockThere) {
    const topo::EdgeId id{4, 0};
    const topo::VertexId start{1, 0}, end{2, 0};
    const EdgeInfo edge{nullptr, id, {0.0, 1.0}, 1e-7, {start, {}, 1e-7}, {end, {}, 1e-7}, {}};
    struct Case {
        const char* name;
        std::vector<Pave> paves;
        std::vector<Block> want;
    };
    // A pave at 1.0 makes the last window, from it to the end vertex, empty, so the block before
    // it ends on the pave and not on the vertex. With three paves at 0.5, the left block ends at
    // the first and the right one begins at the last; pave 3 bounds no block.
    const Case cases[] = {
        {"a pave on the end",
         {{0.25, 3}, {1.0, 6}},
         {{End{End::Vertex{start}}, End{End::Paved{3}}, 0, 0.0, 0.25},
          {End{End::Paved{3}}, End{End::Paved{6}}, 1, 0.25, 1.0}}},
        {"paves on both ends", {{0.0, 2}, {1.0, 6}}, {{End{End::Paved{2}}, End{End::Paved{6}}, 1, 0.0, 1.0}}},
        {"every pave at one parameter",
         {{0.5, 2}, {0.5, 3}, {0.5, 4}},
         {{End{End::Vertex{start}}, End{End::Paved{2}}, 0, 0.0, 0.5},
          {End{End::Paved{4}}, End{End::Vertex{end}}, 3, 0.5, 1.0}}},
    };
    for (const Case& c : cases) {
        PavingSteps b;
        b.paves[id] = c.paves;
        EXPECT_EQ(blocks_of(b.paves, edge), c.want) << c.name;
    }
}

TEST(BuildOnePerOperand, RefusesTwoVerticesOfOneOperandNamedWithTheFirstOperandsOrientation) {
    Neighbours n;
    // Just the first operand is reversed. The refused vertex belongs to the second, so a Reversed
    // orientation in the error can come from the first operand alone.
    const std::vector<topo::Body> operands = {n.bodies[0].reversed(), n.bodies[1]};
    const PavingSteps paving = paved(n.model, operands);
    const EdgeInfo& first = paving.paired.edges[0].front();
    const EdgeInfo& second = paving.paired.edges[1].front();
    // A result vertex standing on the given operand vertices, at the first one's point.
    const auto standing_on = [](std::vector<topo::VertexId> vertices, Vec3 at) {
        VertexBuild v;
        v.centre = at;
        v.points = {at};
        v.vertices = std::move(vertices);
        // The vertices are sorted so that the list does not depend on the order in which a case
        // names them.
        std::sort(v.vertices.begin(), v.vertices.end());
        return v;
    };
    struct Case {
        const char* name;
        std::vector<VertexBuild> vertices;
        std::optional<topo::VertexId> named;  // none: accepted
    };
    // Of the two clashing vertices, the error names the one with the higher id.
    const topo::VertexId later = std::max(second.start.vertex, second.end.vertex);
    const Case cases[] = {
        {"one vertex of each operand", {standing_on({first.start.vertex, second.start.vertex}, first.start.point)},
         std::nullopt},
        {"two vertices of the first operand, each in a vertex of its own",
         {standing_on({first.start.vertex}, first.start.point), standing_on({first.end.vertex}, first.end.point)},
         std::nullopt},
        {"two vertices of the second operand, after an accepted vertex",
         {standing_on({first.start.vertex}, first.start.point),
          standing_on({second.start.vertex, second.end.vertex}, second.start.point)},
         later},
    };
    for (const Case& c : cases) {
        PavingSteps b = paved(n.model, operands);
        b.vertices = c.vertices;
        const auto out = one_per_operand(b.paired, b.vertices);
        if (!c.named) {
            EXPECT_TRUE(out) << c.name;
            continue;
        }
        ASSERT_FALSE(out) << c.name;
        const auto* tolerance = out.error().get_if<OpError::Tolerance>();
        ASSERT_NE(tolerance, nullptr) << c.name;
        EXPECT_EQ(tolerance->entity, topo::Shape(topo::Vertex{*c.named, topo::Orientation::Reversed})) << c.name;
        // In the refused case the clash is in the last vertex built, and the wanted tolerance is
        // that vertex's own.
        EXPECT_EQ(tolerance->wanted, b.vertices.back().tolerance(n.model)) << c.name;
    }
}

TEST(BuildAlongBlock, EvaluatesTheCurveAtEachParameter) {
    const geom::Curve line = *geom::Line::make({1, 0, 0}, {0, 1, 0});
    const double params[] = {0.0, 0.5, 2.0};
    // Points come back in the order of the parameters. The value 2.0 is fine here as a line has no
    // end.
    EXPECT_EQ(Operands::along_block(line, params), (std::vector<Vec3>{{1, 0, 0}, {1, 0.5, 0}, {1, 2, 0}}));
}

TEST(MeetCurves, FiltersByKindKeepingPositions) {
    const geom::Curve line = *geom::Line::make({0, 0, 0}, {1, 0, 0});
    const geom::Curve circle = geom::Circle{math::Frame::world(), 1.0};
    const geom::SurfaceIntersection section = geom::SurfaceIntersection::Curves{
        {{line, geom::MeetKind::Crossing}, {circle, geom::MeetKind::Tangent}, {line, geom::MeetKind::Crossing}}, {}};
    const auto crossing = meet_curves(section, geom::MeetKind::Crossing);
    ASSERT_EQ(crossing.size(), 2u);
    // The positions are those in the section's full list, 0 and 2 rather than 0 and 1, so a result
    // can still be traced back to its curve there.
    EXPECT_EQ(crossing[0].first, 0u);
    EXPECT_EQ(crossing[1].first, 2u);
    const auto tangent = meet_curves(section, geom::MeetKind::Tangent);
    ASSERT_EQ(tangent.size(), 1u);
    EXPECT_EQ(tangent[0].first, 1u);
    EXPECT_EQ(tangent[0].second.curve, circle);
    // Coincident surfaces carry no curves, which gives an empty list and not an error.
    EXPECT_TRUE(meet_curves(geom::SurfaceIntersection::Coincident{}, geom::MeetKind::Crossing).empty());
}

}  // namespace
}  // namespace norve::ops::boolean::pave
