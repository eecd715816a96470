/*
 * Exercises the topology queries over a TestModel: walk and the lists it produces, adjacency
 * lookups, closures, loop pieces and Euler counts. Tests build a small model, call a query and
 * compare the result with literal text or ids. Texts such as "-e0" combine orientation, kind and
 * slot index, so the order in which shapes are pushed fixes the expected strings. Ids that resolve
 * to nothing come either from freeing a slot or from naming an index that was not allocated. The
 * long-running queries are also driven through a math::Meter whose poll can stop them.
 */
#include "topo/walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "support/topo/model_fixture.h"
#include "topo/build/euler.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;
using enum Orientation;

// Flattens a walk into one list in the fixed order shells, faces, edges, vertices, so a single
// comparison checks membership, order and orientation together.
std::vector<std::string> texts(const Walk& w) {
    std::vector<std::string> out;
    for (const auto& s : w.shells) out.push_back(Shape(s).text());
    for (const auto& f : w.faces) out.push_back(Shape(f).text());
    for (const auto& e : w.edges) out.push_back(Shape(e).text());
    for (const auto& v : w.vertices) out.push_back(Shape(v).text());
    return out;
}

using Texts = std::vector<std::string>;

// The orientation of a listed shape is the product of the body's and the face use's, so two
// reversals cancel: a Reversed body over a Reversed face gives "+f0". Under a net reversal e0 (v0
// to v1) is met from its end and lists v1 then v0. After that e1 adds v2 and e2 adds v3.
TEST(Walk, OrientationsComposeDownTheLevels) {
    struct Case { Orientation body, face_use; Texts out; };
    const Case cases[] = {
        {Forward, Forward, {"+s0", "+f0", "+e0", "+e1", "+e2", "+e3", "+v0", "+v1", "+v2", "+v3"}},
        {Reversed, Forward, {"-s0", "-f0", "-e0", "-e1", "-e2", "-e3", "-v1", "-v0", "-v2", "-v3"}},
        // A reversed face lists forward coedges' edges reversed, end vertex first.
        {Forward, Reversed, {"+s0", "-f0", "-e0", "-e1", "-e2", "-e3", "-v1", "-v0", "-v2", "-v3"}},
        {Reversed, Reversed, {"-s0", "+f0", "+e0", "+e1", "+e2", "+e3", "+v0", "+v1", "+v2", "+v3"}},
    };
    for (const auto& c : cases) {
        // A fresh model per case restarts the slot indices at 0, which the literal texts depend
        // on.
        TestModel m;
        const Square s = push_square(m, c.face_use);
        auto w = walk(m, Body{s.body, c.body});
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(texts(*w), c.out);
    }
}

// The ids are v0 and v1 for a and b, e0 for the seam, e1 for the ring, f0 and f1 for f and g, and
// s0 and s1 for the shells. A shape met again keeps the orientation of its first use, and a child
// id that does not resolve is skipped without failing the walk.
TEST(Walk, SeamsSharedFacesAndDeadReferencesAreListedOnceOrSkipped) {
    TestModel m;
    const VertexId a = m.push_vertex(vertex_at(0)), b = m.push_vertex(vertex_at(1));
    const CurveId c = m.add_curve({0});
    const EdgeId seam = m.push_edge(line_edge(c, a, b));
    const EdgeId ring = m.push_edge(line_edge(c, b, b));
    const Curve2Id p = m.add_curve2({"p"});
    const SurfaceId surface = m.add_surface({0});
    // The seam is used Reversed first and Forward later, so it is listed once, as "-e0". The ring
    // starts and ends at b, which the seam has already listed, so it adds an edge but no vertex.
    // EdgeId{9, 0} was not allocated.
    record::Loop loop{{coedge(seam, Reversed, p), coedge(ring, Forward, p), coedge(seam, Forward, p),
                       coedge(EdgeId{9, 0}, Forward, p)}};
    const FaceId f = m.push_face({surface, {loop}, 1e-7});
    const FaceId g = m.push_face({surface, {}, 1e-7});
    const ShellId s1 = m.push_shell({{Face{FaceId{7, 0}, Forward}, Face{f, Forward}}});
    // Both faces are Reversed in a shell that the body also uses Reversed, so g comes out as
    // "+f1". The face f is already listed through the first shell.
    const ShellId s2 = m.push_shell({{Face{f, Reversed}, Face{g, Reversed}}});
    const VertexId lonely = m.push_vertex(vertex_at(5));
    const EdgeId wire = m.push_edge(line_edge(c, a, lonely));
    // Free edges follow the faces, and free vertices come last. The Reversed wire reaches lonely
    // before a, adding "-v2" alone since a is already listed. Of the four free vertices one is
    // dead and two are repeats, which leaves "+v3".
    const BodyId body = m.push_body({record::BodyKind::General,
                                     {Shell{s1, Forward}, Shell{ShellId{5, 0}, Forward}, Shell{s2, Reversed},
                                      Shell{s1, Reversed}},
                                     {Edge{wire, Reversed}, Edge{seam, Forward}},
                                     {VertexId{8, 0}, a, lonely, m.push_vertex(vertex_at(6))}});
    auto w = walk(m, Body{body, Forward});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(texts(*w), (Texts{"+s0", "-s1", "+f0", "+f1", "-e0", "+e1", "-e2", "-v1", "-v0", "-v2", "+v3"}));
}

// Free vertices keep their stored order, here b before a, and the repeated b is dropped. They have
// no use of their own to compose with, so the body's Reversed becomes their sign.
TEST(Walk, FreeVerticesCarryTheBodyOrientation) {
    TestModel m;
    const VertexId a = m.push_vertex(vertex_at(0)), b = m.push_vertex(vertex_at(1));
    const BodyId body = m.push_body({record::BodyKind::General, {}, {}, {b, a, b}});
    auto w = walk(m, Body{body, Reversed});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(texts(*w), (Texts{"-v1", "-v0"}));
}

TEST(Walk, FreeEdgeOverListedVerticesAddsOnlyTheEdge) {
    TestModel m;
    const Square s = push_square(m);
    const EdgeId diagonal = m.push_edge(line_edge(s.c[0], s.v[0], s.v[2]));
    // The double dereference unwraps the lookup and copies the record, so adding the diagonal
    // leaves the square's own body unchanged. The copy goes in as a second body sharing the same
    // shell.
    record::Body b = **m.body(s.body);
    b.free_edges.push_back(Edge{diagonal, Reversed});
    const BodyId body = m.push_body(b);
    auto w = walk(m, Body{body, Forward});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->edges.size(), 5u);
    // Free edges are walked after those of the faces, so the diagonal is last. Its ends v0 and v2
    // were listed by the square, so the vertex count stays at 4.
    EXPECT_EQ(w->edges.back(), (Edge{diagonal, Reversed}));
    EXPECT_EQ(w->vertices.size(), 4u);
}

// A dead child is skipped, but a dead body is an error: each query returns NotFound naming the
// body's id, without the orientation, rather than an empty list.
TEST(Walk, DeadBodyFailsEveryList) {
    TestModel m;
    const Square s = push_square(m);
    ASSERT_TRUE(m.free_slot<IdKind::Body>(s.body.index));
    const Body stale{s.body, Reversed};
    const NotFound expected{s.body};
    EXPECT_EQ(walk(m, stale).error(), expected);
    EXPECT_EQ(shells(m, stale).error(), expected);
    EXPECT_EQ(faces(m, stale).error(), expected);
    EXPECT_EQ(edges(m, stale).error(), expected);
    EXPECT_EQ(vertices(m, stale).error(), expected);
    EXPECT_EQ(closure(m, stale).error(), expected);
}

TEST(Walk, NamedListsAreTheWalksLists) {
    TestModel m;
    // This extra square puts shapes in the model that do not belong to the body under test, and
    // moves that body's indices away from 0.
    push_square(m);
    const Square s = push_square(m, Reversed);
    const Body b{s.body, Reversed};
    const Walk w = *walk(m, b);
    EXPECT_EQ(*shells(m, b), w.shells);
    EXPECT_EQ(*faces(m, b), w.faces);
    EXPECT_EQ(*edges(m, b), w.edges);
    EXPECT_EQ(*vertices(m, b), w.vertices);
}

// Does for a single list what texts does for a whole walk.
template <class T>
Texts shape_texts(const std::vector<T>& shapes) {
    Texts out;
    for (const auto& s : shapes) out.push_back(Shape(s).text());
    return out;
}

TEST(Bodies, LiveBodiesInIndexOrderEachForward) {
    TestModel m;
    EXPECT_TRUE(bodies(m).empty());
    push_square(m);
    const Square freed = push_square(m, Reversed);
    push_square(m);
    ASSERT_TRUE(m.free_slot<IdKind::Body>(freed.body.index));
    EXPECT_EQ(shape_texts(bodies(m)), (Texts{"+b0", "+b2"}));
    // Reuse keeps index 1 but raises the generation, so the new body reads "+b1g1" and still sorts
    // between b0 and b2. Generation 0 is left out of the text.
    push_square(m);  // takes the freed slot at its next generation
    EXPECT_EQ(shape_texts(bodies(m)), (Texts{"+b0", "+b1g1", "+b2"}));
}

// Unlike walk, edges_of keeps an edge id that does not resolve; only a dead face is an error.
// Loops are read in order, outer then hole, so the ring keeps its Forward use from the outer loop
// and ignores the Reversed one in the hole. A Reversed face flips every sign but leaves the order
// alone.
TEST(EdgesOf, EachEdgeOnceInLoopOrderAsTheFaceUsesIt) {
    TestModel m;
    const VertexId a = m.push_vertex(vertex_at(0)), b = m.push_vertex(vertex_at(1));
    const CurveId c = m.add_curve({0});
    const EdgeId seam = m.push_edge(line_edge(c, a, b));
    const EdgeId ring = m.push_edge(line_edge(c, b, b));
    const Curve2Id p = m.add_curve2({"p"});
    record::Loop outer{{coedge(seam, Reversed, p), coedge(ring, Forward, p), coedge(seam, Forward, p)}};
    record::Loop hole{{coedge(EdgeId{9, 0}, Forward, p), coedge(ring, Reversed, p)}};
    const FaceId f = m.push_face({m.add_surface({0}), {outer, hole}, 1e-7});
    struct Case { Orientation face; Texts out; };
    const Case cases[] = {
        {Forward, {"-e0", "+e1", "+e9"}},  // first use decides; a dead edge is listed as the loop names it
        {Reversed, {"+e0", "-e1", "-e9"}},
    };
    for (const auto& k : cases) EXPECT_EQ(shape_texts(*edges_of(m, Face{f, k.face})), k.out);
    EXPECT_EQ(edges_of(m, Face{FaceId{4, 0}, Forward}).error(), (NotFound{FaceId{4, 0}}));
}

// Reversing the edge swaps which vertex comes first but does not mark the vertices reversed. A
// closed edge returns the same vertex twice.
TEST(VerticesOf, EndsInTheDirectionOfUseBothForward) {
    TestModel m;
    const VertexId a = m.push_vertex(vertex_at(0)), b = m.push_vertex(vertex_at(1));
    const CurveId c = m.add_curve({0});
    const EdgeId line = m.push_edge(line_edge(c, a, b));
    const EdgeId ring = m.push_edge(line_edge(c, b, b));
    struct Case { Edge edge; const char* start; const char* end; };
    const Case cases[] = {
        {{line, Forward}, "+v0", "+v1"}, {{line, Reversed}, "+v1", "+v0"}, {{ring, Reversed}, "+v1", "+v1"},
    };
    for (const auto& k : cases) {
        const auto ends = *vertices_of(m, k.edge);
        EXPECT_EQ(Shape(ends.first).text(), k.start);
        EXPECT_EQ(Shape(ends.second).text(), k.end);
    }
    EXPECT_EQ(vertices_of(m, Edge{EdgeId{7, 0}, Forward}).error(), (NotFound{EdgeId{7, 0}}));
}

TEST(Incidence, FacesOfAnEdgeAndEdgesAtAVertexFollowTheBodyWalk) {
    TestModel m;
    const Square s = push_square(m, Reversed);
    const Square other = push_square(m);
    const Body body{s.body, Forward};
    EXPECT_EQ(shape_texts(*faces_of(m, body, Edge{s.e[2], Forward})), (Texts{"-f0"}));
    // An edge that is live but outside the body gives an empty list. An id that does not resolve,
    // as in the checks further down, gives NotFound for that id.
    EXPECT_TRUE(faces_of(m, body, Edge{other.e[0], Forward})->empty());
    // In the body walk's order, each as the walk reached it.
    EXPECT_EQ(shape_texts(*edges_at(m, body, Vertex{s.v[0], Forward})), (Texts{"-e0", "-e3"}));
    EXPECT_TRUE(edges_at(m, body, Vertex{other.v[0], Forward})->empty());
    EXPECT_EQ(faces_of(m, body, Edge{EdgeId{20, 0}, Forward}).error(), (NotFound{EdgeId{20, 0}}));
    EXPECT_EQ(edges_at(m, Body{BodyId{9, 0}, Forward}, Vertex{s.v[0], Forward}).error(), (NotFound{BodyId{9, 0}}));
}

// Freeing a curve or pcurve removes just that id from the closure. The edge that refers to the
// freed curve is still listed, so c.edges has four entries while c.curves has three.
TEST(Closure, SortedIdsWithTheGeometryInUse) {
    TestModel m;
    push_square(m);  // a first square fills the low indices
    TestModel::Curve2 unused{"unused"};
    // Adds a pcurve that no loop uses; it must not show up in the closure's curve2s.
    m.add_curve2(unused);
    const Square s = push_square(m);
    // Free a shared pcurve and a curve: the closure names only geometry that resolves.
    ASSERT_TRUE(m.free_slot<IdKind::Curve>(s.c[2].index));
    ASSERT_TRUE(m.free_slot<IdKind::Curve2>(s.p[1].index));
    const Closure c = *closure(m, Body{s.body, Reversed});
    EXPECT_EQ(c.shells, (std::vector<ShellId>{s.shell}));
    EXPECT_EQ(c.faces, (std::vector<FaceId>{s.face}));
    EXPECT_EQ(c.edges, (std::vector<EdgeId>{s.e[0], s.e[1], s.e[2], s.e[3]}));
    EXPECT_EQ(c.vertices, (std::vector<VertexId>{s.v[0], s.v[1], s.v[2], s.v[3]}));
    EXPECT_EQ(c.curves, (std::vector<CurveId>{s.c[0], s.c[1], s.c[3]}));
    EXPECT_EQ(c.surfaces, (std::vector<SurfaceId>{s.surface}));
    EXPECT_EQ(c.curve2s, (std::vector<Curve2Id>{s.p[0], s.p[2], s.p[3]}));
}

TEST(Closure, ReversedWalkStillSortsAscending) {
    TestModel m;
    const Square s = push_square(m, Reversed);
    const Closure c = *closure(m, Body{s.body, Reversed});
    EXPECT_EQ(c.vertices, (std::vector<VertexId>{s.v[0], s.v[1], s.v[2], s.v[3]}));
    EXPECT_EQ(c.edges, (std::vector<EdgeId>{s.e[0], s.e[1], s.e[2], s.e[3]}));
}

// A degenerate edge carries a parameter range instead of a curve, so the closure lists the edge
// but no curve for it. Its two ends are the same vertex, which appears once.
TEST(Closure, DegenerateEdgesNameNoCurve) {
    TestModel m;
    const VertexId v = m.push_vertex(vertex_at(0));
    const EdgeId e = m.push_edge({record::EdgeGeometry::Degenerate{range(0, 1)}, v, v, 1e-7});
    const BodyId b = m.push_body({record::BodyKind::Wire, {}, {Edge{e, Forward}}, {}});
    const Closure c = *closure(m, Body{b, Forward});
    EXPECT_TRUE(c.curves.empty());
    EXPECT_EQ(c.edges, (std::vector<EdgeId>{e}));
    EXPECT_EQ(c.vertices, (std::vector<VertexId>{v}));
}

// Each ask of the poll counts; the one numbered `stop_at` says stop.
struct Asks {
    // The count goes up before the comparison, so the first ask is number 1 and the default
    // stop_at of 0 means the poll does not stop.
    std::uint64_t asked = 0, stop_at = 0;
    bool operator()() { return ++asked == stop_at; }
};

// A sheet of 2,100 faces, each a copy of one square's face sharing its four edges: a fuse of
// thousands of operands gives bodies of tens of thousands of faces, whose walk lasts a while.
Body many_faces(TestModel& m) {
    const Square s = push_square(m);
    // Copies the record by value, because the loop below pushes new faces into the model that
    // holds the original. The original face is not put in the new shell, so the sheet has exactly
    // 2,100.
    const record::Face face = **m.face(s.face);
    record::Shell shell;
    for (int i = 0; i < 2100; ++i) shell.faces.push_back(Face{m.push_face(record::Face(face)), Forward});
    const ShellId id = m.push_shell(std::move(shell));
    return Body{m.push_body({record::BodyKind::Sheet, {Shell{id, Forward}}, {}, {}}), Forward};
}

// The walk asks the poll (uncharged) before its 1st, 1,025th and 2,049th face; the closure asks
// as often again over the faces it lists, and once over the four edges. A stop at any ask ends
// the call as that stop, asking no more; a poll that never stops gives the unpolled lists.
TEST(Closure, AsksThePollEvery1024Faces) {
    TestModel m;
    const Body body = many_faces(m);
    struct Case {
        const char* name;
        std::uint64_t asks;
        std::function<std::optional<math::Interrupted>(math::Meter&)> call;
    };
    // The polled calls return two layers: the outer error is the interruption, and the value
    // inside is the ordinary result, hence the double dereference. The closure's 7 asks are 3 for
    // its walk, 3 for its faces and 1 for its edges.
    const Case cases[] = {
        {"walk", 3,
         [&](math::Meter& meter) -> std::optional<math::Interrupted> {
             auto w = walk(m, body, meter);
             if (!w) return w.error();
             EXPECT_EQ(**w, *walk(m, body));
             return std::nullopt;
         }},
        {"closure", 7,
         [&](math::Meter& meter) -> std::optional<math::Interrupted> {
             auto c = closure(m, body, meter);
             if (!c) return c.error();
             EXPECT_EQ(**c, *closure(m, body));
             return std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        // The count is read back from this object after the call, so the poll must refer to it
        // rather than to a copy, and it must outlive the meter.
        Asks counting;
        math::Meter never(std::nullopt, math::Poll(counting));
        EXPECT_FALSE(c.call(never)) << c.name;
        EXPECT_EQ(counting.asked, c.asks) << c.name;
        EXPECT_EQ(never.count(), 0u) << c.name;
        // Stops at each ask in turn. For the closure, k from 1 to 3 lands in the walk, 4 to 6 in
        // the pass over the faces, and 7 at the edges.
        for (std::uint64_t k = 1; k <= c.asks; ++k) {
            Asks stopping{0, k};
            math::Meter meter(std::nullopt, math::Poll(stopping));
            const std::optional<math::Interrupted> stop = c.call(meter);
            ASSERT_TRUE(stop) << c.name << " at ask " << k;
            EXPECT_EQ(stop->message(), "interrupted by the caller's poll after 0 steps") << c.name;
            EXPECT_EQ(stopping.asked, k) << c.name << ": asked again after the stop at ask " << k;
        }
    }
}

// A piece takes its pcurve and orientation from the coedge and its range from the edge. A Reversed
// coedge does not swap the range: the first piece still runs from 0 to 1 and only records
// Reversed. A degenerate edge supplies its own range, here -1 to 2.
TEST(LoopPieces, OnePiecePerCoedgeOrTheFirstFailure) {
    TestModel m;
    const Square s = push_square(m);
    const VertexId v = m.push_vertex(vertex_at(0));
    const EdgeId degenerate = m.push_edge({record::EdgeGeometry::Degenerate{range(-1, 2)}, v, v, 1e-7});
    record::Loop loop{{coedge(s.e[1], Reversed, s.p[1]), coedge(degenerate, Forward, s.p[0])}};
    auto pieces = loop_pieces(m, loop);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ((*pieces)[0].curve->tag, "p1");
    EXPECT_EQ((*pieces)[0].start, 0.0);
    EXPECT_EQ((*pieces)[0].end, 1.0);
    EXPECT_EQ((*pieces)[0].orientation, Reversed);
    EXPECT_EQ((*pieces)[1].start, -1.0);
    EXPECT_EQ((*pieces)[1].end, 2.0);
    EXPECT_TRUE(loop_pieces(m, record::Loop{})->empty());

    ASSERT_TRUE(m.free_slot<IdKind::Edge>(s.e[2].index));
    ASSERT_TRUE(m.free_slot<IdKind::Curve2>(s.p[3].index));
    // Coedges are checked in loop order, and within one the edge before the pcurve. With e[2] and
    // p[3] both dead, a coedge naming both reports e[2], but a dead p[3] in an earlier coedge is
    // reported ahead of a dead e[2] in a later one.
    struct Case { record::Loop loop; AnyId failure; };
    const Case cases[] = {
        {{{coedge(s.e[0], Forward, s.p[0]), coedge(s.e[2], Forward, s.p[3])}}, s.e[2]},
        {{{coedge(s.e[0], Forward, s.p[3]), coedge(s.e[2], Forward, s.p[0])}}, s.p[3]},
        {{{coedge(s.e[2], Forward, s.p[3])}}, s.e[2]},
    };
    for (const auto& c : cases) EXPECT_EQ(loop_pieces(m, c.loop).error(), NotFound{c.failure});
}

TEST(EulerLine, OfAClosure) {
    TestModel m;
    const Square s = push_square(m);
    EXPECT_EQ(EulerLine::of(m, *closure(m, Body{s.body, Forward})), (EulerLine{4, 4, 1, 1, 1, 1}));
    EXPECT_EQ(EulerLine::of(m, Closure{}), EulerLine{});
    // A face that does not resolve counts in F without loops; a dead edge counts in E.
    Closure c = *closure(m, Body{s.body, Forward});
    c.faces.push_back(FaceId{40, 0});
    c.edges.push_back(EdgeId{40, 0});
    EXPECT_EQ(EulerLine::of(m, c), (EulerLine{4, 5, 2, 1, 1, 0}));
    // The closure now names six edges, yet the count stays at 5: a live degenerate edge is left
    // out, while the dead id added above still counts.
    const VertexId v = m.push_vertex(vertex_at(0));
    c.edges.push_back(m.push_edge({record::EdgeGeometry::Degenerate{range(0, 1)}, v, v, 1e-7}));
    EXPECT_EQ(EulerLine::of(m, c).edges, 5u);
}

}  // namespace
}  // namespace norve::topo
