// tests/ops/offset/faces_test.cpp
#include "ops/offset/faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::face_at;
using testing::ok;
using testing::Solid;
using testing::solid;

// Checks how rewrite_of turns moved corners and edges into new loops for the faces of a cube of
// side 2. TopCorners builds the cube, finds its top and fills the vertex and edge maps; its
// rewrite method passes them on with an empty Moves, so no surface changes. The tests differ in
// where the corners go and which faces are listed. They cover the refusal of collapsed or turned
// loops, the choice of faces to rewrite, and the slot order that ties new edges and vertices to
// their sources.
constexpr double kLinear = 1e-7, kAngular = 1e-12;

topo::Body box(topo::Model& model) { return testing::box(model, {2, 2, 2}); }

// The top face's four edges marked moved, each keeping its curve and range, and its corners moved
// by `move`: what the rewrite makes of the faces, nothing moving but the corners.
struct TopCorners {
    // The order of these members matters: top is looked up in s, so s has to be initialised first.
    Solid s = solid(box);
    topo::FaceId top = face_at(s.model, s.view, {1, 1, 2}, {0, 0, 1});
    MovedVertices vertices;
    MovedEdges edges;

    explicit TopCorners(const std::function<Vec3(Vec3)>& move) {
        for (const auto& loop : (*s.model.face(top))->loops)
            for (const auto& coedge : loop.coedges) {
                const topo::record::Edge& e = **s.model.edge(coedge.edge);
                const auto& range = e.geometry.range();
                // The new edge keeps its end vertices by their old ids, and its sample parameter
                // is the middle of the range, written as two halves. The moved positions are held
                // in vertices alone.
                edges.emplace(coedge.edge, NewEdge{*e.geometry.curve(), range.lo(), range.hi(), e.start, e.end,
                                                   0.5 * range.lo() + 0.5 * range.hi(), false});
                // A corner is reached from two edges, so eight calls leave four entries. emplace
                // keeps the first, and both would be equal because move is applied to the point
                // stored in the model, not to one already moved.
                for (topo::VertexId v : {e.start, e.end}) vertices.emplace(v, move((*s.model.vertex(v))->point));
            }
    }

    std::expected<edit::Rewrite, OpError> rewrite(const std::vector<topo::FaceId>& faces) {
        math::Meter meter;
        return rewrite_of(s.model, faces, Moves{}, vertices, edges, meter, kLinear, kAngular);
    }
};

// The corners alone decide the outcome here, as curves and surfaces are left as they were. A good
// loop keeps its sense of turning and a width above the linear tolerance.
TEST(RewriteOf, TestsAPlanarLoopOfLinesForCollapseAndTurning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        std::function<Vec3(Vec3)> move;
        std::string message;  // empty: accepted; "{}" stands for the top face
    };
    // Shrinking takes 0 to 0.75 and 2 to 1.25, leaving a square of side 0.5. The mirror swaps x =
    // 0 and x = 2, so the loop runs the other way round. The sliver is 2e-8 wide, below kLinear at
    // 1e-7, though its long sides keep length 2. The NaN corner has its own message, because
    // ordering comparisons with NaN are false and cannot tell a good loop from a collapsed one.
    const Case cases[] = {
        {"shrunk about the centre", [](Vec3 p) { return Vec3{1 + (p.x - 1) / 4, 1 + (p.y - 1) / 4, p.z}; }, ""},
        {"to one point", [](Vec3 p) { return Vec3{1, 1, p.z}; },
         "degenerate result: the offset would make the edge or face vanish or turn inside out ({})"},
        {"turned inside out", [](Vec3 p) { return Vec3{2 - p.x, p.y, p.z}; },
         "degenerate result: the offset would make the edge or face vanish or turn inside out ({})"},
        {"to a sliver thinner than the tolerance", [](Vec3 p) { return Vec3{1 + (p.x - 1) * 1e-8, p.y, p.z}; },
         "degenerate result: the offset would make the edge or face vanish or turn inside out ({})"},
        {"a corner that is not a number", [nan](Vec3 p) { return p.x == 0 && p.y == 0 ? Vec3{nan, 0, p.z} : p; },
         "kernel bug: a geometry query failed: degenerate plane surface: the area or perimeter of a loop is not a "
         "number"},
    };
    for (const Case& c : cases) {
        TopCorners t(c.move);
        const auto r = t.rewrite({t.top});
        if (c.message.empty()) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // called on a result that holds a value.
            EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            continue;
        }
        ASSERT_FALSE(r.has_value()) << c.name;
        std::string message = c.message;
        // The message for the NaN corner names no face, so the placeholder is replaced only where
        // it is found.
        if (auto at = message.find("{}"); at != std::string::npos) message.replace(at, 2, "+" + t.top.text());
        EXPECT_EQ(r.error().message(), message) << c.name;
    }
}

// The identity move keeps the geometry valid, so the result depends only on which faces use a
// marked edge. The top uses four and each side one; the bottom shares none and must be left out
// although it was listed.
TEST(RewriteOf, RewritesOnlyTheFacesUsingAMovedEdge) {
    TopCorners t([](Vec3 p) { return p; });
    const edit::Rewrite r = ok(t.rewrite(t.s.view.faces));
    std::set<topo::FaceId> rewritten;
    for (const auto& [face, loops] : r.loops) rewritten.insert(face);
    const topo::FaceId bottom = face_at(t.s.model, t.s.view, {1, 1, 0}, {0, 0, -1});
    std::set<topo::FaceId> expected(t.s.view.faces.begin(), t.s.view.faces.end());
    expected.erase(bottom);
    EXPECT_EQ(rewritten, expected);
    EXPECT_TRUE(r.surfaces.empty());
    // Every stored use of a moved edge names its slot, in ascending edge order.
    for (const auto& [face, loops] : r.loops)
        for (const auto& use : loops.at(0))
            if (const auto* slot = std::get_if<topo::EdgeKey::Spec>(&use.edge.value)) {
                // A use of an unmarked edge holds another alternative of the variant and is
                // skipped. For a slot, the source edge stored beside the spec must sit at the same
                // position in the ordered map; a mismatch would join a face to the wrong new edge.
                const topo::EdgeId input = *r.edges.at(slot->index).second;
                EXPECT_EQ(std::distance(t.edges.begin(), t.edges.find(input)), std::ptrdiff_t(slot->index));
            }
}

// With no faces to visit, the vertex and edge specs are still produced from the maps, so they do
// not depend on a loop using them.
TEST(RewriteOf, AnEmptyFaceListGivesTheSpecsAndTheirSourcesOnly) {
    TopCorners t([](Vec3 p) { return Vec3{p.x, p.y, p.z + 1}; });
    const edit::Rewrite r = ok(t.rewrite({}));
    ASSERT_EQ(r.vertices.size(), 4u);
    ASSERT_EQ(r.edges.size(), 4u);
    std::size_t slot = 0;
    for (const auto& [vertex, point] : t.vertices) {
        // Parents and specs run in parallel, both in the order of the vertices map. The point is
        // compared exactly: a corner raised from z = 2 to 3 is to be stored as given.
        EXPECT_EQ(r.vertex_parents.at(slot), vertex);
        EXPECT_EQ(std::get<topo::VertexSpec::New>(r.vertices[slot].value).point, point);
        ++slot;
    }
    EXPECT_TRUE(r.loops.empty() && r.surfaces.empty() && r.added.empty());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
