// tests/ops/boolean/assemble/assembly_test.cpp
#include "ops/boolean/assemble/assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "check/check.h"
#include "math/periodic.h"
#include "ops/sweep/revolve.h"
#include "platform/fault.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/kept_fixture.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::boolean::assemble {
namespace NORVE_TEST_NAMESPACE {

using testing::ok;
using topo::Orientation;

// Checks how the kept pieces of a boolean operation become an assembly: a description of kept and
// new vertices, edges and faces from which the result body is built. A PieceInputs fixture carries
// the operands, pieces, shells and bookkeeping; its run gives the assembly together with reference
// lists that run parallel to the new vertices and edges. Untouched parts of an unreversed operand
// are reused by id, while split, raised or reversed parts are described anew. Several tests then
// build the body and expect an empty check report and a volume or set of counts worked out by
// hand.
std::string fast_report(const topo::Model& model, topo::Body body) {
    return check::check(model, body, check::Level::Fast).text();
}

// Kept ids are compared as sets, so the order in which the operand lists them does not matter.
template <class Id>
std::set<Id> as_set(const std::vector<Id>& ids) {
    return {ids.begin(), ids.end()};
}

TEST(PieceAssembly, KeepsEverythingOfAnUntouchedBody) {
    topo::Model model;
    testing::PieceInputs in;
    in.add_operand(model, testing::box_body(model, {0, 0, 0}, {1, 2, 3}), false);
    in.keep_whole_faces(model, 0);
    in.shells[0].push_back(99);  // names no kept piece
    const PieceAssembly made = ok(in.run(model));

    EXPECT_TRUE(made.assembly.vertices.empty());
    EXPECT_TRUE(made.assembly.edges.empty());
    EXPECT_TRUE(made.vertex_refs.empty());
    EXPECT_TRUE(made.edge_refs.empty());
    EXPECT_EQ(made.kept_vertices, as_set(in.operands[0].vertices));
    EXPECT_EQ(made.kept_edges, as_set(in.operands[0].edges));
    // The box's faces are pieces 0 to 5. The index 99 is passed over without an error and leaves
    // no trace here or in the shell's six faces.
    EXPECT_EQ(made.face_pieces, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(made.assembly.shells.size(), 1u);
    ASSERT_EQ(made.assembly.shells[0].size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const topo::Face& f = in.operands[0].faces[i];
        EXPECT_EQ(made.assembly.shells[0][i], topo::FaceSpec(topo::FaceSpec::Kept{f.id, f.orientation}));
    }

    const testing::BuiltResult built = testing::build_pieces(model, made);
    EXPECT_EQ(fast_report(model, built.built.body), "");
    // Equal face sets mean the result shares the input's faces by id instead of holding copies of
    // them.
    EXPECT_EQ(topo::closure(model, built.built.body)->faces, topo::closure(model, in.operands[0].body)->faces);
}

// A cut's tool gets new vertices and edges even where the result leaves them as they were, and
// its faces are turned over: loops reversed, every use flipped.
TEST(PieceAssembly, RebuildsTheReversedToolOfACut) {
    topo::Model model;
    testing::PieceInputs in = testing::cavity_cut(model);
    const PieceAssembly made = ok(in.run(model));
    const testing::OperandLists& target = in.operands[0];
    const testing::OperandLists& tool = in.operands[1];

    // The target is not reversed and no face of it is cut, so it keeps all its vertices and edges
    // although the result gains a cavity.
    EXPECT_EQ(made.kept_vertices, as_set(target.vertices));
    EXPECT_EQ(made.kept_edges, as_set(target.edges));
    ASSERT_EQ(made.vertex_refs.size(), 8u);
    ASSERT_EQ(made.assembly.vertices.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(made.vertex_refs[i], VRef::operand(tool.vertices[i]));
        const topo::record::Vertex& v = **model.vertex(tool.vertices[i]);
        EXPECT_EQ(made.assembly.vertices[i], topo::VertexSpec(topo::VertexSpec::New{v.point, v.tolerance}));
    }
    ASSERT_EQ(made.edge_refs.size(), 12u);
    ASSERT_EQ(made.assembly.edges.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(made.edge_refs[i], ERef::operand(tool.edges[i], 0));
        const topo::record::Edge& e = **model.edge(tool.edges[i]);
        // std::get throws if the edge was described as kept, so this line also asserts that it is
        // new.
        const auto& spec = std::get<topo::EdgeSpec::New>(made.assembly.edges[i].value);
        EXPECT_EQ(spec.geometry, e.geometry);
        EXPECT_EQ(spec.tolerance, e.tolerance);
        // A new edge names its ends by position in the assembly's vertex list. The loop above has
        // shown that this list follows tool.vertices, so the position there is the expected key.
        const auto index = [&](topo::VertexId v) {
            return topo::VertexKey(topo::VertexKey::Spec{static_cast<std::uint64_t>(
                std::find(tool.vertices.begin(), tool.vertices.end(), v) - tool.vertices.begin())});
        };
        EXPECT_EQ(spec.start, index(e.start));
        EXPECT_EQ(spec.end, index(e.end));
    }
    ASSERT_EQ(made.assembly.shells.size(), 2u);
    for (std::size_t i = 0; i < 6; ++i) {
        const topo::Face& f = tool.faces[i];
        // The shells keep the order of the fixture's lists: the target's shell is 0 and the cavity
        // is 1.
        const auto& spec = std::get<topo::FaceSpec::New>(made.assembly.shells[1][i].value);
        const topo::record::Face& face = **model.face(f.id);
        EXPECT_EQ(spec.orientation, topo::reversed(f.orientation));
        EXPECT_EQ(spec.surface, face.surface);
        ASSERT_EQ(spec.loops.size(), 1u);
        const auto& coedges = face.loops[0].coedges;
        ASSERT_EQ(spec.loops[0].size(), coedges.size());
        for (std::size_t j = 0; j < coedges.size(); ++j) {
            // Reversing the loop puts coedge j at size - 1 - j, so in a loop of four the first
            // coedge becomes the last.
            const auto& use = spec.loops[0][coedges.size() - 1 - j];
            EXPECT_EQ(use.pcurve, coedges[j].pcurve);
            EXPECT_EQ(use.orientation, compose(coedges[j].orientation, spec.orientation));
        }
    }

    const testing::BuiltResult built = testing::build_pieces(model, made);
    EXPECT_EQ(fast_report(model, built.built.body), "");
    // The target encloses 64 and the cavity 1. The flux is signed, so tool faces left unturned
    // would add their volume and give 65 instead of 63.
    EXPECT_NEAR(testing::flux_volume(model, built.built.body), 64.0 - 1.0, 1e-9);
    EXPECT_EQ(built.built.shells.size(), 2u);
}

TEST(PieceAssembly, SplitsAFaceAlongASectionEdge) {
    topo::Model model;
    testing::SplitTop split = testing::split_top(model);
    const PieceAssembly made = ok(split.in.run(model));

    // New vertices first; the operand vertices stay.
    EXPECT_EQ(made.vertex_refs, (std::vector<VRef>{VRef::paving(0), VRef::paving(1)}));
    // A paving vertex has no operand record to copy, so its point comes from the paving and its
    // tolerance is 1e-7.
    EXPECT_EQ(made.assembly.vertices[0],
              topo::VertexSpec(topo::VertexSpec::New{split.in.paving.vertices[0].point, 1e-7}));
    EXPECT_EQ(made.kept_vertices.size(), 8u);
    // The split edges' pieces in the operand's edge order, then the section edge.
    std::vector<ERef> want;
    // Each split edge gives two pieces, numbered along the edge. The operand's edge order is used,
    // not the order in which the split edges were found.
    for (topo::EdgeId e : split.in.operands[0].edges)
        if (split.in.changed.contains(e)) want.insert(want.end(), {ERef::operand(e, 0), ERef::operand(e, 1)});
    want.push_back(ERef::paving(0));
    EXPECT_EQ(made.edge_refs, want);
    // Of the box's 12 edges, the two split ones are replaced by their pieces and the other 10 are
    // kept.
    EXPECT_EQ(made.kept_edges.size(), 10u);
    const auto& section = std::get<topo::EdgeSpec::New>(made.assembly.edges.back().value);
    EXPECT_EQ(section.geometry, topo::record::EdgeGeometry(topo::record::EdgeGeometry::Curve{
                                    split.in.section_curves[0], *math::Interval::make(0, 2)}));
    // The keys are positions in the assembly's vertex list, where the two paving vertices come
    // first.
    EXPECT_EQ(section.start, topo::VertexKey(topo::VertexKey::Spec{0}));
    EXPECT_EQ(section.end, topo::VertexKey(topo::VertexKey::Spec{1}));
    const auto& piece = std::get<topo::EdgeSpec::New>(made.assembly.edges[0].value);
    // The piece carries its own part of the edge's range: piece 0 stops at the cut, at parameter
    // 1.
    EXPECT_EQ(piece.geometry.range().hi(), 1.0);

    const testing::BuiltResult built = testing::build_pieces(model, made);
    EXPECT_EQ(fast_report(model, built.built.body), "");
    // Cutting a face in two moves no material, so the volume is still that of the whole box.
    EXPECT_NEAR(testing::flux_volume(model, built.built.body), 8.0, 1e-12);
    const topo::Closure closure = *topo::closure(model, built.built.body);
    // Faces: 6 - 1 + 2 = 7. Edges: 12 - 2 + 4 + 1 = 15. Vertices: 8 + 2 = 10. These satisfy
    // Euler's formula for a simple solid, 10 - 15 + 7 = 2.
    EXPECT_EQ(closure.faces.size(), 7u);
    EXPECT_EQ(closure.edges.size(), 15u);
    EXPECT_EQ(closure.vertices.size(), 10u);
}

// Raised tolerances rebuild what they raise; a vertex listed by no operand counts as the last's.
TEST(PieceAssembly, RebuildsRaisedAndOrphanVertices) {
    topo::Model model;
    testing::SplitTop split = testing::split_top(model);
    testing::PieceInputs& in = split.in;
    const topo::VertexId raised = in.operands[0].vertices[3];
    in.raised_vertices.emplace(raised, 1e-5);
    // An edge's tolerance is raised by piece, not for the whole operand edge, so the other piece
    // of the same edge is left alone.
    in.raised_edges.emplace(ERef::operand(split.split[0], 1), 1e-3);
    in.raised_edges.emplace(ERef::operand(split.split[1], 0), 1e-9);  // below the edge's own
    PieceAssembly made = ok(in.run(model));
    // The raised vertex follows the paving vertices. It is new because a kept vertex would bring
    // along its old tolerance.
    EXPECT_EQ(made.vertex_refs, (std::vector<VRef>{VRef::paving(0), VRef::paving(1), VRef::operand(raised)}));
    EXPECT_EQ(made.assembly.vertices[2],
              topo::VertexSpec(topo::VertexSpec::New{(*model.vertex(raised))->point, 1e-5}));
    EXPECT_FALSE(made.kept_vertices.contains(raised));
    // A reference that is not in the list gives an index one past the end, and at() then throws
    // instead of reading beyond the edges.
    auto tolerance_of = [&](const ERef& ref) {
        const auto at = std::find(made.edge_refs.begin(), made.edge_refs.end(), ref) - made.edge_refs.begin();
        return std::get<topo::EdgeSpec::New>(made.assembly.edges.at(static_cast<std::size_t>(at)).value).tolerance;
    };
    const double own = (*model.edge(split.split[1]))->tolerance;
    EXPECT_EQ(tolerance_of(ERef::operand(split.split[0], 1)), 1e-3);
    // The raised value 1e-9 lies below the edge's own tolerance, and the larger of the two wins:
    // raising can't tighten an edge.
    EXPECT_EQ(tolerance_of(ERef::operand(split.split[1], 0)), own);
    EXPECT_EQ(tolerance_of(ERef::operand(split.split[1], 1)), own);

    // With the operand's lists emptied, every operand vertex is the last operand's, reversed.
    in.raised_vertices.clear();
    // A second, reversed operand is added with empty lists. Only the vertex lists of the first are
    // emptied: a vertex that nobody lists falls to the last operand, but a used edge that nobody
    // lists is a broken invariant, as the last test shows.
    in.reversed.push_back(true);
    in.vertices = {{}, {}};
    in.edges.push_back({});
    made = ok(in.run(model));
    EXPECT_TRUE(made.kept_vertices.empty());
    // With nothing kept, the 2 paving vertices and all 8 box vertices are new.
    EXPECT_EQ(made.vertex_refs.size(), 10u);
    EXPECT_EQ(made.vertex_refs[2], VRef::operand(in.operands[0].vertices[0]));
}

// A used operand vertex is the first operand's that lists it, or the last operand's when none
// does, however the lists' ids run: in one run of slots, with gaps, listed by several operands,
// or under another generation than the model's.
TEST(PieceAssembly, AVertexIsTheFirstOperandsThatListsIt) {
    topo::Model model;
    testing::PieceInputs in = testing::cavity_cut(model);
    const std::vector<topo::VertexId> target = in.operands[0].vertices, tool = in.operands[1].vertices;
    std::vector<topo::VertexId> both = target;
    both.insert(both.end(), tool.begin(), tool.end());
    std::sort(both.begin(), both.end());
    const std::vector<topo::VertexId> alternate = {target[0], target[2], target[4], target[6]};
    std::vector<topo::VertexId> stale = target;
    // The index stays the same and only the generation moves on, so these ids must not match the
    // model's vertices.
    for (topo::VertexId& v : stale) ++v.generation;
    struct Case {
        const char* name;
        std::vector<std::vector<topo::VertexId>> lists;
        std::vector<topo::VertexId> kept;
    };
    // Operand 0 is the target and operand 1 the reversed tool, so a vertex is kept just when
    // operand 0 is the one it falls to. In the fifth case the four target vertices left out of the
    // list are claimed by nobody, fall to the tool and are made new.
    const Case cases[] = {
        {"each operand its own", {target, tool}, target},
        {"the lists swapped", {tool, target}, tool},
        {"every vertex listed by both", {both, both}, both},
        {"the tool's listed first, the target's only by the tool", {tool, both}, tool},
        {"every other vertex of the target", {alternate, tool}, alternate},
        {"the target's under a later generation", {stale, tool}, {}},
        {"both boxes' by the first operand", {both, {}}, both},
    };
    for (const Case& c : cases) {
        // Only the lists used for ownership change; the faces and edges that use the vertices stay
        // as they were.
        in.vertices = c.lists;
        const PieceAssembly made = ok(in.run(model));
        EXPECT_EQ(made.kept_vertices, as_set(c.kept)) << c.name;
        // The two boxes have 16 vertices, and each is either kept or new: with four kept, as for
        // every other vertex of the target, 12 are new.
        EXPECT_EQ(made.vertex_refs.size(), both.size() - c.kept.size()) << c.name;
    }
}

// A cone's apex is a degenerate edge; as a cut's tool the cone is rebuilt, the apex edge too: a
// new degenerate edge over the same range from the apex's new vertex back to it.
TEST(PieceAssembly, RebuildsTheDegenerateApexEdgeOfAReversedCone) {
    topo::Model model;
    math::Meter meter;
    // The triangle turns about the y axis into a cone of radius 1 and height 2 with its apex at y
    // = 2.
    const topo::Body cone = ok(sweep::revolve(model, norve::testing::profile(norve::testing::polygon({{0, 0}, {1, 0}, {0, 2}})),
                                              *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter))
                                .body;
    testing::PieceInputs in;
    in.add_operand(model, testing::box_body(model, {-5, -5, -5}, {5, 5, 5}), false);
    in.add_operand(model, cone, true);
    in.keep_whole_faces(model, 0);
    in.keep_whole_faces(model, 1);
    const PieceAssembly made = ok(in.run(model));

    const testing::OperandLists& tool = in.operands[1];
    std::size_t degenerate = 0;
    for (std::size_t i = 0; i < made.edge_refs.size(); ++i) {
        const auto* ref = std::get_if<ERef::Operand>(&made.edge_refs[i].value);
        // The cone lies wholly inside the box, so no section edges arise and every new edge comes
        // from an operand.
        ASSERT_NE(ref, nullptr);
        const topo::record::Edge& e = **model.edge(ref->edge);
        if (!e.geometry.is_degenerate()) continue;
        ++degenerate;
        const auto& described = std::get<topo::EdgeSpec::New>(made.assembly.edges[i].value);
        EXPECT_TRUE(described.geometry.is_degenerate());
        EXPECT_EQ(described.geometry, e.geometry);
        // The apex is looked up by its operand reference, since its position in the vertex list is
        // the key both ends of the edge must carry.
        const auto apex = std::find(made.vertex_refs.begin(), made.vertex_refs.end(), VRef::operand(e.start));
        ASSERT_NE(apex, made.vertex_refs.end());
        const topo::VertexKey key = topo::VertexKey::Spec{static_cast<std::uint64_t>(apex - made.vertex_refs.begin())};
        EXPECT_EQ(described.start, key);
        EXPECT_EQ(described.end, key);
    }
    // Without this count the loop would also pass if it met no degenerate edge at all.
    EXPECT_EQ(degenerate, 1u);
    for (topo::EdgeId e : tool.edges) EXPECT_FALSE(made.kept_edges.contains(e));

    const testing::BuiltResult built = testing::build_pieces(model, made);
    EXPECT_EQ(fast_report(model, built.built.body), "");
    // The cone takes π · 1² · 2 / 3 = 2π/3 out of the box's 10³ = 1000.
    EXPECT_NEAR(testing::flux_volume(model, built.built.body), 1000.0 - 2.0 * norve::testing::numbers::kPi / 3.0,
                1e-9);
}

// Only the pieces in the shells and the edges they use reach the assembly.
TEST(PieceAssembly, LeavesOutWhatNoKeptPieceUses) {
    topo::Model model;
    testing::PieceInputs in;
    in.add_operand(model, testing::box_body(model, {0, 0, 0}, {1, 1, 1}), false);
    in.keep_whole_faces(model, 0);
    const assemble::Kept only = in.kept[2];
    in.kept = {only};
    // Clearing the flag has the face described anew, which shows that a new face can still use
    // kept edges and vertices.
    in.kept[0].unchanged = false;
    in.shells = {{0}};
    const PieceAssembly made = ok(in.run(model));
    std::set<topo::EdgeId> edges;
    // The expected edges are read from the model's own record of the face: the four around one
    // side of the box.
    for (const auto& c : (*model.face(only.face.id))->loops[0].coedges) edges.insert(c.edge);
    EXPECT_EQ(made.kept_edges, edges);
    EXPECT_EQ(made.kept_vertices.size(), 4u);
    EXPECT_TRUE(made.assembly.edges.empty());
    ASSERT_EQ(made.assembly.shells.size(), 1u);
    const auto& spec = std::get<topo::FaceSpec::New>(made.assembly.shells[0][0].value);
    for (const topo::UseSpec& use : spec.loops[0]) EXPECT_TRUE(std::holds_alternative<topo::EdgeKey::Kept>(use.edge.value));
}

TEST(PieceAssembly, RefusesAFaceThatDoesNotResolve) {
    topo::Model model;
    testing::PieceInputs in;
    in.add_operand(model, testing::box_body(model, {0, 0, 0}, {1, 1, 1}), false);
    in.keep_whole_faces(model, 0);
    // A face described anew needs its record from the model, and id 77 has none. That comes back
    // as an error value, unlike the missing bookkeeping in the next test, which throws.
    in.kept[4].unchanged = false;
    in.kept[4].face.id = topo::FaceId{77, 0};
    auto result = in.run(model);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "f77 does not resolve in this model");
}

TEST(PieceAssembly, MissingBookkeepingIsABrokenInvariant) {
    topo::Model model;
    const testing::SplitTop split = testing::split_top(model);
    struct Case {
        const char* name;
        std::function<void(testing::PieceInputs&)> spoil;
    };
    const Case cases[] = {
        {"a used edge without pieces", [&](testing::PieceInputs& in) { in.pieces.erase(split.split[0]); }},
        {"a used piece past its edge's pieces", [&](testing::PieceInputs& in) { in.pieces[split.split[0]].pop_back(); }},
        {"a section vertex without a result vertex", [](testing::PieceInputs& in) { in.section_vertices.pop_back(); }},
        {"a section edge without its curve", [](testing::PieceInputs& in) { in.section_curves.clear(); }},
        {"a used edge no operand lists", [](testing::PieceInputs& in) { in.edges[0].clear(); }},
    };
    for (const Case& k : cases) {
        // Every case spoils its own copy, so the damage does not carry over to the next one.
        testing::PieceInputs in = split.in;
        k.spoil(in);
        EXPECT_THROW((void)in.run(model), InternalFault) << k.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::assemble
