// Builder::finish: the staged body written as a solid or a sheet, every refusal in its order.
#include "topo/build/builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/topo/builder_fixture.h"
#include "support/topo/model_fixture.h"
#include "support/topo/print_build_error.h"
#include "topo/build/euler.h"

namespace norve::topo {

namespace NORVE_TEST_NAMESPACE {

using testing::curve_geometry;
using testing::degenerate;
using testing::error_of;
using testing::fw;
using testing::rv;
using testing::TestModel;
using BE = BuildError;
constexpr Orientation kF = Orientation::Forward;
constexpr Orientation kR = Orientation::Reversed;

// A staged box from the Euler operators: a square, then four struts up, then four joins.
Builder euler_box(TestModel& m) {
    // One surface, one curve and one pcurve serve the whole box. They have to come from this model
    // because finish refuses ids that do not resolve in it; the edges can share them freely.
    const SurfaceId s = m.add_surface({1});
    const CurveId c = m.add_curve({1});
    const Curve2Id p = m.add_curve2({"p"});
    const std::array<std::optional<Curve2Id>, 2> pc{p, p};
    const record::EdgeGeometry g = record::EdgeGeometry::Curve{c, testing::range(0.0, 1.0)};
    Builder b(1e-7);
    (void)b.mvfs({0, 0, 0}, s, false);
    const platform::Vec3 bottom[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Vertex k - 1 is the tip of the chain so far, so it is at a single junction and find_position
    // can name it. After three struts the loop runs e0+ e1+ e2+ e2- e1- e0-, and joining v3 to v0
    // splits it into e0+ e1+ e2+ e3+ for the new face f1 and the way back for f0.
    for (int k = 1; k < 4; ++k)
        (void)*b.mev(*b.find_position(FaceRef{0}, 0, VertexRef{std::uint32_t(k - 1)}), g, pc, bottom[k]);
    (void)*b.mef(*b.find_position(FaceRef{0}, 0, VertexRef{3}), *b.find_position(FaceRef{0}, 0, VertexRef{0}), g, pc, s,
                 false);
    // f0 is the square's other side; raise a strut at each corner on it.
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Corner k is at one junction of f0 until its own strut goes in, so the lookup is still
        // unambiguous here. The new tip becomes vertex 4 + k, which the joins below count on.
        const platform::Vec3 top{bottom[k].x, bottom[k].y, 1};
        (void)*b.mev(*b.find_position(FaceRef{0}, 0, VertexRef{k}), g, pc, top);
    }
    // Join the tops in turn; each join splits one side off the face holding both tops.
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The direction matters: mef gives the new face the uses from the second position round to
        // the first. For v4 to v5 these are e5- e0- e4+, closed by e8+, which is one side of the
        // box. The other way round, f0 would be left with that side and the next lookup of v6 on
        // it would fail. After four joins f0 is the top.
        const VertexRef from{4 + k}, to{4 + (k + 1) % 4};
        (void)*b.mef(*b.find_position(FaceRef{0}, 0, from), *b.find_position(FaceRef{0}, 0, to), g, pc, s, false);
    }
    return b;
}

// Runs the whole path from the Euler operators through finish to the stored records, then reads
// the result back from the model rather than from the builder.
TEST(Builder, EulerBoxFinishesAsASolid) {
    TestModel m;
    Builder b = euler_box(m);
    // 8 - 12 + 6 - 0 - 2 = 0, so the staged box already closes the Euler sum with genus 0.
    EXPECT_EQ(b.counts(), (Counts{8, 12, 6, 6, 1, 0}));
    for (const StagedFace& f : b.faces()) EXPECT_EQ(f.loops.at(0).uses.size(), 4u);
    // finish is called on an rvalue, so b is given up here; whatever has to be checked on the
    // staged body comes before this line.
    auto built = std::move(b).finish(m, record::BodyKind::Solid);
    ASSERT_TRUE(built) << built.error().message();
    EXPECT_EQ(built->vertices.size(), 8u);
    EXPECT_EQ(built->edges.size(), 12u);
    EXPECT_EQ(built->faces.size(), 6u);
    ASSERT_EQ(built->shells.size(), 1u);
    const record::Body& body = **m.body(built->body.id);
    EXPECT_EQ(body.kind, record::BodyKind::Solid);
    EXPECT_EQ(body.shells, (std::vector<Shell>{Shell{built->shells[0], kF}}));
    EXPECT_EQ((*m.shell(built->shells[0]))->faces.size(), 6u);
    // Counted afresh from the stored body's closure, so it does not depend on the tally the
    // builder kept.
    const EulerLine line = EulerLine::of(m, *closure(m, built->body));
    EXPECT_EQ(line.genus, 0);
    EXPECT_EQ(line.vertices, 8u);
    // Every edge is used twice, once each way.
    for (const auto& [ref, id] : built->edges) {
        const auto uses = *m.edge_uses(id);
        ASSERT_EQ(uses.size(), 2u);
        // The stored orientations can be compared directly because the box has no reversed face; a
        // reversed one would be stored with its uses flipped.
        auto orientation = [&](const CoedgeRef& r) {
            return (*m.face(r.face))->loops[r.loop_index].coedges[r.coedge_index].orientation;
        };
        EXPECT_NE(orientation(uses[0]), orientation(uses[1]));
    }
}

// A staged sheet square: v0..v3, e0..e3 forward round one face, each edge used once.
Builder square(TestModel& m, bool reversed, std::uint64_t shell = 0) {
    // These are the first entries in a fresh model, so the refusal rows below can name them as
    // SurfaceId{0, 0}, curve 0 and pcurve 0.
    const SurfaceId s = m.add_surface({1});
    const CurveId c = m.add_curve({1});
    const Curve2Id p = m.add_curve2({"p"});
    Builder b(1e-7);
    // The points lie on one line, not at the corners of a square. The tests here look at how
    // vertices, edges and uses are connected, not at shape.
    for (int i = 0; i < 4; ++i) b.insert_vertex({{double(i), 0, 0}, 1e-7, std::nullopt});
    for (std::uint32_t i = 0; i < 4; ++i)
        b.insert_edge({record::EdgeGeometry::Curve{c, testing::range(0, 1)}, 1e-7, std::nullopt,
                       {VertexRef{i}, VertexRef{(i + 1) % 4}}});
    // The uses are listed the same way whether or not the face is reversed; turning them round is
    // left to finish.
    b.insert_face({{StagedLoop{{fw(0, p), fw(1, p), fw(2, p), fw(3, p)}, VertexRef{0}}}, s, shell, 1e-7, {}, reversed});
    return b;
}

// Most rows start from a square that is valid as a sheet and add one defect. Several defects also
// break a later rule, so the expected error shows which test runs first. A change in the order of
// finish's tests will fail here even if the same bodies are still refused.
TEST(Builder, FinishRefusesInItsOrderAndLeavesTheModel) {
    struct Case {
        const char* name;
        std::function<Builder(TestModel&)> make;
        record::BodyKind kind;
        BuildError expected;
    };
    const Case cases[] = {
        {"wire, even empty", [](TestModel&) { return Builder(1e-7); }, record::BodyKind::Wire,
         BE::UnsupportedKind{record::BodyKind::Wire}},
        {"general", [](TestModel& m) { return square(m, false); }, record::BodyKind::General,
         BE::UnsupportedKind{record::BodyKind::General}},
        {"empty solid", [](TestModel&) { return Builder(1e-7); }, record::BodyKind::Solid, BE::NoFace{}},
        {"surface unresolved before loops",
         [](TestModel& m) {
             // The added face has both an unknown surface and a loop without coedges; the surface
             // is reported.
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{}}, SurfaceId{9, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{SurfaceId{9, 0}}},
        {"kept face unresolved",
         [](TestModel& m) {
             // The surface resolves and the face has no loops, which leaves the kept id as the
             // reason for the refusal.
             Builder b = square(m, false);
             b.insert_face({{}, SurfaceId{0, 0}, 0, 1e-7, FaceId{3, 0}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{FaceId{3, 0}}},
        {"mvfs alone: the loop has no coedges",
         [](TestModel& m) {
             // mvfs leaves a loop that has a start vertex but no uses. The operators work on such
             // a loop, but finish does not accept it.
             Builder b(1e-7);
             (void)b.mvfs({}, m.add_surface({1}), false);
             return b;
         },
         record::BodyKind::Solid, BE::EmptyLoop{FaceRef{0}, 0}},
        {"missing pcurve: the first in face, loop and use order",
         [](TestModel& m) {
             // Coedges 1 and 2 of the second face lack a pcurve and coedge 1 is reported. The face
             // also runs e0 to e2 in the direction the square does, so pcurves are tested before
             // directions.
             Builder b = square(m, false);
             // A kept face goes through the same tests.
             const FaceId kept = testing::push_square(m).face;
             b.insert_face({{StagedLoop{{fw(0), fw(1, std::nullopt), fw(2, std::nullopt)}, VertexRef{0}}}, SurfaceId{0, 0},
                            0, 1e-7, kept, false});
             return b;
         },
         record::BodyKind::Sheet, BE::MissingPcurve{{FaceRef{1}, 0, 1}}},
        {"unresolved pcurve",
         [](TestModel& m) {
             // The second forward use of e0 would be refused as well, but the pcurve id is looked
             // up first.
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(0, Curve2Id{5, 0})}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{Curve2Id{5, 0}}},
        {"use of an edge not held",
         [](TestModel& m) {
             // The square holds e0 to e3, so 7 names no staged edge. This is a builder ref, hence
             // NotAnEdge and not Unresolved.
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(7)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::NotAnEdge{EdgeRef{7}}},
        {"solid edge used once", [](TestModel& m) { return square(m, false); }, record::BodyKind::Solid,
         BE::UseCount{EdgeRef{0}, 1}},
        {"edge used by no loop",
         [](TestModel& m) {
             // A sheet allows an edge with one use, but not one with none.
             Builder b = square(m, false);
             b.insert_edge({curve_geometry(), 1e-7, {}, {VertexRef{0}, VertexRef{1}}});
             return b;
         },
         record::BodyKind::Sheet, BE::UseCount{EdgeRef{4}, 0}},
        {"same direction twice, sheet",
         [](TestModel& m) {
             // Two uses of an edge are fine in a sheet if they run opposite ways. Here e0 to e3
             // are used forward by both faces, and the first of them is reported.
             Builder b = square(m, false);
             b.insert_face({{StagedLoop{{fw(0), fw(1), fw(2), fw(3)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::SameDirection{EdgeRef{0}}},
        {"degenerate edge used twice",
         [](TestModel& m) {
             Builder b = square(m, false);
             // The two uses run opposite ways, so the direction rule is met. It is the count that
             // fails, since a degenerate edge takes one use even in a sheet.
             const EdgeRef d = b.insert_edge({degenerate(), 1e-7, {}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(d.index), rv(d.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::UseCount{EdgeRef{4}, 2}},
        {"edge curve unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             // A closed edge from v0 to v0 with a single use passes the sheet's use count, so the
             // unknown curve 6 is what gets reported.
             const EdgeRef e = b.insert_edge({curve_geometry(6), 1e-7, {}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{CurveId{6, 0}}},
        {"kept edge unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             // Curve 0 resolves, so the refusal comes from the kept id. The square is staged in
             // the builder and has put no edge into the model.
             const EdgeRef e = b.insert_edge({curve_geometry(0), 1e-7, EdgeId{0, 3}, {VertexRef{0}, VertexRef{0}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{EdgeId{0, 3}}},
        {"edge end not held",
         [](TestModel& m) {
             Builder b = square(m, false);
             // Ends are builder refs, and v0 to v3 are held. insert_edge takes v8 without a test,
             // so finish is where it comes to light.
             const EdgeRef e = b.insert_edge({curve_geometry(0), 1e-7, {}, {VertexRef{0}, VertexRef{8}}});
             b.insert_face({{StagedLoop{{fw(e.index)}, VertexRef{0}}}, SurfaceId{0, 0}, 0, 1e-7, {}, false});
             return b;
         },
         record::BodyKind::Sheet, BE::NotAVertex{VertexRef{8}}},
        {"kept vertex unresolved",
         [](TestModel& m) {
             Builder b = square(m, false);
             // No edge ends at this vertex, yet its kept id is still looked up: finish tests the
             // staged vertices themselves, not just those reached through edges.
             b.insert_vertex({{}, 1e-7, VertexId{2, 2}});
             return b;
         },
         record::BodyKind::Sheet, BE::Unresolved{VertexId{2, 2}}},
    };
    for (const auto& c : cases) {
        TestModel m;
        Builder b = c.make(m);
        // Taken after make, because making the body adds surfaces, curves and pcurves of its own.
        // Equal lengths afterwards show that a refusal comes before anything is written.
        const Lengths before = m.lengths();
        auto got = std::move(b).finish(m, c.kind);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.expected) << c.name << ": " << got.error().message();
        EXPECT_EQ(m.lengths(), before) << c.name;
    }
}

// A reversed face is stored with its loop turned round and is marked Reversed in the shell. Seen
// through that mark, the stored loop is the staged one again.
TEST(Builder, FinishStoresReversedFacesTurnedRound) {
    for (bool reversed : {false, true}) {
        TestModel m;
        auto built = std::move(square(m, reversed)).finish(m, record::BodyKind::Sheet);
        ASSERT_TRUE(built) << built.error().message();
        const FaceId f = built->faces.at(FaceRef{0});
        const auto& coedges = (*m.face(f))->loops.at(0).coedges;
        ASSERT_EQ(coedges.size(), 4u);
        const EdgeId e0 = built->edges.at(EdgeRef{0}), e3 = built->edges.at(EdgeRef{3});
        if (reversed) {
            // Staged e0+ e1+ e2+ e3+ is stored as e3- e2- e1- e0-: the order and the senses are
            // both reversed. Changing just one of them would break the chain of vertices round the
            // loop.
            EXPECT_EQ(coedges[0].edge, e3);
            EXPECT_EQ(coedges[3].edge, e0);
            for (const auto& c : coedges) EXPECT_EQ(c.orientation, kR);
        } else {
            EXPECT_EQ(coedges[0].edge, e0);
            for (const auto& c : coedges) EXPECT_EQ(c.orientation, kF);
        }
        EXPECT_EQ((*m.shell(built->shells[0]))->faces,
                  (std::vector<Face>{Face{f, reversed ? kR : kF}}));
        // Checked for both settings: turning a face changes its uses, while the edge record still
        // runs from v0 to v1.
        const record::Edge& edge = **m.edge(e0);
        EXPECT_EQ(edge.start, built->vertices.at(VertexRef{0}));
        EXPECT_EQ(edge.end, built->vertices.at(VertexRef{1}));
    }
}

// Shell numbers are labels that sort the faces into shells, not positions. Numbers 2 and 5 give
// two shells with no empty ones between them, and the order in which the faces were inserted does
// not matter.
TEST(Builder, ShellsFollowAscendingShellNumbers) {
    TestModel m;
    Builder b = square(m, false, 5);
    // A second face in shell 2 over the same edges the other way round makes a closed pair of
    // faces; its shell comes first.
    const Curve2Id p{0, 0};
    // Listed backwards with reversed uses, so each of the four edges has two uses in opposite
    // directions, as a solid requires. The two uses lie in different shells, which finish accepts.
    b.insert_face({{StagedLoop{{rv(3, p), rv(2, p), rv(1, p), rv(0, p)}, VertexRef{0}}}, SurfaceId{0, 0}, 2, 1e-7, {}, false});
    auto built = std::move(b).finish(m, record::BodyKind::Solid);
    ASSERT_TRUE(built) << built.error().message();
    ASSERT_EQ(built->shells.size(), 2u);
    // Shell 2 holds f1, the face inserted second, and comes before shell 5 with f0. The body lists
    // its shells in the same order.
    EXPECT_EQ((*m.shell(built->shells[0]))->faces, (std::vector<Face>{Face{built->faces.at(FaceRef{1}), kF}}));
    EXPECT_EQ((*m.shell(built->shells[1]))->faces, (std::vector<Face>{Face{built->faces.at(FaceRef{0}), kF}}));
    const record::Body& body = **m.body(built->body.id);
    EXPECT_EQ(body.shells[0].id, built->shells[0]);
    EXPECT_EQ(body.shells[1].id, built->shells[1]);
}

// The Assembled value remembers which model entities are already staged, so the same one has to be
// passed to each keep call for one builder. The last argument says whether meeting an entity again
// is an error (true) or just returns the ref it already has (false).
TEST(Builder, KeptEntitiesAreStagedOnceAndNotWrittenAgain) {
    TestModel m;
    const testing::Square sq = testing::push_square(m);
    Builder b(1e-7);
    Assembled a;
    const VertexRef v = *b.keep_vertex(m, a, sq.v[1], true);
    EXPECT_EQ(error_of(b.keep_vertex(m, a, sq.v[1], true)), BuildError(BE::KeptTwice{EntityId(sq.v[1])}));
    EXPECT_EQ(*b.keep_vertex(m, a, sq.v[1], false), v);
    // Keeping an edge stages its end vertices too. e0 brings in v0 and finds v1 already there, and
    // e1 brings in v2, hence three vertices. Sharing v1 this way is not a second keep, even though
    // the edge itself is kept with true.
    const EdgeRef e0 = *b.keep_edge(m, a, sq.e[0], true);
    const EdgeRef e1 = *b.keep_edge(m, a, sq.e[1], true);
    EXPECT_EQ(b.vertices().size(), 3u);  // v1 shared by both edges and the first keep
    EXPECT_EQ((*b.edge(e0))->vertices[1], v);
    EXPECT_EQ((*b.edge(e1))->vertices[0], v);
    EXPECT_EQ((*b.edge(e1))->kept, sq.e[1]);
    EXPECT_EQ(error_of(b.keep_edge(m, a, sq.e[1], true)), BuildError(BE::KeptTwice{EntityId(sq.e[1])}));
    EXPECT_EQ(error_of(b.keep_vertex(m, a, VertexId{40, 0}, false)), BuildError(BE::Unresolved{VertexId{40, 0}}));
    EXPECT_EQ(error_of(b.keep_edge(m, a, EdgeId{40, 0}, false)), BuildError(BE::Unresolved{EdgeId{40, 0}}));

    // An edge whose end vertex is gone leaves its start vertex staged.
    const EdgeId dangling = m.push_edge(testing::line_edge(sq.c[0], sq.v[3], VertexId{77, 0}));
    const std::size_t staged = b.vertices().size();
    EXPECT_EQ(error_of(b.keep_edge(m, a, dangling, false)), BuildError(BE::Unresolved{VertexId{77, 0}}));
    // The start is staged before the end is looked up and is not taken back, so a failed keep_edge
    // can leave the builder one vertex larger. The record in a stays in step with it.
    EXPECT_EQ(b.vertices().size(), staged + 1);
    EXPECT_TRUE(a.kept_vertices.contains(sq.v[3]));
}

}  // namespace
}  // namespace norve::topo
