/*
 * Checks how a model stores, finds and frees records, and that its incidence lists and kept reads
 * stay in step with them. Most tests push a square sheet from the fixture, change one thing, then
 * read back through the id accessors, the list queries or the raw lists. An id is a slot index
 * plus a generation, while the lists store bare indices, so many cases turn on a slot that was
 * freed and then filled again. Other tests write to a clone or its source and check that the other
 * side does not change.
 */
#include "topo/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/topo/model_fixture.h"
#include "support/topo/rebuilt_indices.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;
using enum Orientation;

TEST(Model, StandardHasTheDefaultPrecisionAndNoSlots) {
    const TestModel m;
    EXPECT_EQ(m.precision(), math::Precision::DEFAULT);
    EXPECT_EQ(TestModel::standard().precision(), math::Precision::DEFAULT);
    EXPECT_EQ(m.lengths(), Lengths{});
    // With no vertex slots there are no lists either; the lists grow as vertices are pushed.
    EXPECT_TRUE(m.indices().vertex_edges.empty());
}

// The three tolerances must be ordered minimum, default, maximum, and equal neighbours pass. Zero,
// negative, infinite or NaN values are refused in the fields tried here, and the sample count must
// lie in 1 to 10'000, both ends included.
TEST(Model, MakeRefusesInconsistentPrecisions) {
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { math::Precision p; bool ok; };
    // Each case edits one field of a fresh copy of the default, so a refusal can be traced to that
    // field.
    auto with = [](auto edit) {
        math::Precision p = math::Precision::DEFAULT;
        edit(p);
        return p;
    };
    const Case cases[] = {
        {math::Precision::DEFAULT, true},
        {with([](auto& p) { p.min_tolerance = 1e-6; }), false},
        {with([](auto& p) { p.min_tolerance = p.default_tolerance; }), true},
        {with([](auto& p) { p.default_tolerance = 0.1; }), false},
        {with([](auto& p) { p.default_tolerance = p.max_tolerance; }), true},
        {with([](auto& p) { p.angular_tolerance = 0.0; }), false},
        {with([](auto& p) { p.parametric_tolerance = -1e-7; }), false},
        {with([](auto& p) { p.max_tolerance = inf; }), false},
        {with([](auto& p) { p.angular_tolerance = nan; }), false},
        {with([](auto& p) { p.min_tolerance = nan; }), false},
        {with([](auto& p) { p.check_samples = 0; }), false},
        {with([](auto& p) { p.check_samples = 1; }), true},
        {with([](auto& p) { p.check_samples = 10'000; }), true},
        {with([](auto& p) { p.check_samples = 10'001; }), false},
        {with([](auto& p) { p.check_samples = UINT64_MAX; }), false},
    };
    for (const auto& c : cases) {
        auto m = TestModel::make(c.p);
        EXPECT_EQ(m.has_value(), c.ok) << c.p.debug_text();
        if (m) {
            EXPECT_EQ(m->precision(), c.p);
        } else {
            // The refused value is reached through a pointer, so a null one has to stop the test
            // before the next line reads through it.
            ASSERT_NE(m.error().precision(), nullptr);
            // Compared as text because NaN is not equal to itself: comparing the fields by value
            // would fail in the two NaN cases even when the error carries the right precision.
            EXPECT_EQ(m.error().precision()->debug_text(), c.p.debug_text());
        }
    }
}

TEST(Model, AccessorsReportTheIdAsGiven) {
    TestModel m;
    const Square s = push_square(m);
    // The first star unwraps the expected, the second reaches the record behind it.
    EXPECT_EQ(**m.vertex(s.v[2]), vertex_at(2));
    EXPECT_EQ((*m.curve(s.c[1]))->tag, 1);
    EXPECT_EQ((*m.curve2(s.p[3]))->tag, "p3");
    EXPECT_EQ((*m.surface(s.surface))->tag, 7);
    EXPECT_EQ((*m.body(s.body))->kind, record::BodyKind::Sheet);
    // The error must carry the id exactly as asked for, generation included. The cases cover a
    // live index under a wrong generation (face 0, generation 1), an index past the end (edge 99)
    // and the largest generation.
    struct Case { std::optional<NotFound> got; AnyId id; };
    const Case cases[] = {
        {error_of(m.face(FaceId{0, 1})), FaceId{0, 1}},
        {error_of(m.edge(EdgeId{99, 0})), EdgeId{99, 0}},
        {error_of(m.shell(ShellId{1, 0})), ShellId{1, 0}},
        {error_of(m.curve2(Curve2Id{0, 3})), Curve2Id{0, 3}},
        {error_of(m.surface(SurfaceId{1, 0})), SurfaceId{1, 0}},
        {error_of(m.body(BodyId{0, 4294967295u})), BodyId{0, 4294967295u}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.got.has_value()) << c.id.text();
        EXPECT_EQ(*c.got, NotFound{c.id});
    }
}

TEST(Model, StaleAndReusedIds) {
    TestModel m;
    const Square s = push_square(m);
    // Freeing goes by bare index and moves the slot on to generation 1, so the old id with
    // generation 0 stops resolving at once, before the slot is reused.
    ASSERT_TRUE(m.free_slot<IdKind::Face>(s.face.index));
    EXPECT_EQ(m.face(s.face).error(), NotFound{s.face});
    // The freed slot is filled before a new one is added: same index, generation 1. The old id
    // must still miss, or a stale reference would silently reach the new face.
    const FaceId again = m.push_face({s.surface, {}, 1e-7});
    EXPECT_EQ(again, (FaceId{s.face.index, 1}));
    EXPECT_TRUE(m.face(again).has_value());
    EXPECT_EQ(m.face(s.face).error(), NotFound{s.face});
    ASSERT_TRUE(m.free_slot<IdKind::Curve2>(s.p[0].index));
    EXPECT_EQ(m.curve2(s.p[0]).error().id.debug(), "Geometry(Curve2(Curve2Id { index: 0, generation: 0 }))");
}

TEST(Model, EdgeListsAtVertices) {
    TestModel m;
    const VertexId a = m.push_vertex(vertex_at(0)), b = m.push_vertex(vertex_at(1));
    const CurveId c = m.add_curve({0});
    // Both ends are the same vertex, yet the edge appears once in that vertex's list, not once per
    // end.
    const EdgeId loop = m.push_edge(line_edge(c, a, a));
    const EdgeId ab = m.push_edge(line_edge(c, a, b));
    // Vertex slot 7 does not exist. The edge is still stored and listed at its live end b; the
    // missing end gets no list, and asking for one reports NotFound.
    const EdgeId dangling = m.push_edge(line_edge(c, b, VertexId{7, 0}));
    const auto at_a = *m.vertex_edges(a);
    EXPECT_EQ(std::vector<EdgeId>(at_a.begin(), at_a.end()), (std::vector<EdgeId>{loop, ab}));
    const auto at_b = *m.vertex_edges(b);
    EXPECT_EQ(std::vector<EdgeId>(at_b.begin(), at_b.end()), (std::vector<EdgeId>{ab, dangling}));
    EXPECT_EQ(m.vertex_edges(VertexId{7, 0}).error(), (NotFound{VertexId{7, 0}}));
    EXPECT_TRUE(m.edge_uses(ab)->empty());
    EXPECT_EQ(m.edge_uses(EdgeId{0, 1}).error(), (NotFound{EdgeId{0, 1}}));
}

TEST(Model, SeamEdgeHasTwoUses) {
    TestModel m;
    const VertexId v = m.push_vertex(vertex_at(0));
    const EdgeId e = m.push_edge(line_edge(m.add_curve({0}), v, v));
    const Curve2Id p = m.add_curve2({"p"});
    // The middle coedge names an edge that does not exist. It gets no use entry but still takes up
    // position 1, so the uses of e are at positions 0 and 2.
    record::Loop loop{{coedge(e, Forward, p), coedge(EdgeId{5, 0}, Forward, p), coedge(e, Reversed, p)}};
    // An empty loop comes first, which makes the real one loop 1: the uses read as face f, loop 1,
    // coedges 0 and 2.
    const FaceId f = m.push_face({m.add_surface({1}), {record::Loop{}, loop}, 1e-7});
    const auto uses = *m.edge_uses(e);
    EXPECT_EQ(std::vector<CoedgeRef>(uses.begin(), uses.end()),
              (std::vector<CoedgeRef>{{f, 1, 0}, {f, 1, 2}}));
    // A shell that names a face twice is listed twice for it, one entry per use, unlike a closed
    // edge at its vertex. The unknown face 3 between them is passed over.
    const ShellId s = m.push_shell({{Face{f, Forward}, Face{FaceId{3, 0}, Forward}, Face{f, Reversed}}});
    const auto shells = *m.face_shells(f);
    EXPECT_EQ(std::vector<ShellId>(shells.begin(), shells.end()), (std::vector<ShellId>{s, s}));
}

TEST(Model, RebuiltIndicesMatchPushedOnesAndArenaSizes) {
    TestModel m;
    const Square s = push_square(m);
    push_square(m, Reversed);
    ASSERT_TRUE(m.free_slot<IdKind::Edge>(s.e[1].index));
    m.rebuild_indices();
    const Indices& ix = m.indices();
    // List counts follow the arena slots, empty ones included: two squares give 8 vertices, 8
    // edges and 2 faces, and the freed edge still counts.
    EXPECT_EQ(ix.vertex_edges.size(), 8u);
    EXPECT_EQ(ix.edge_uses.size(), 8u);
    EXPECT_EQ(ix.face_shells.size(), 2u);
    EXPECT_TRUE(ix.edge_uses[1].empty());
    // Edge 1 joined vertices 1 and 2, so after it is freed each of them keeps just its other edge:
    // edge 0 at vertex 1 and edge 2 at vertex 2.
    EXPECT_EQ(ix.vertex_edges[1], (std::vector<std::uint32_t>{s.e[0].index}));
    EXPECT_EQ(ix.vertex_edges[2], (std::vector<std::uint32_t>{s.e[2].index}));
    EXPECT_EQ(ix.edge_uses[2], (std::vector<StoredCoedgeRef>{{s.face.index, 0, 2}}));
    // The same entries through the query, which turns stored indices back into full ids with their
    // generations.
    const auto at_1 = *m.vertex_edges(s.v[1]);
    EXPECT_EQ(std::vector<EdgeId>(at_1.begin(), at_1.end()), (std::vector<EdgeId>{s.e[0]}));
    const auto uses = *m.edge_uses(s.e[2]);
    EXPECT_EQ(std::vector<CoedgeRef>(uses.begin(), uses.end()), (std::vector<CoedgeRef>{{s.face, 0, 2}}));
    // A pushed model and a rebuilt copy agree.
    TestModel fresh;
    push_square(fresh);
    push_square(fresh, Reversed);
    TestModel rebuilt = fresh.clone();
    rebuilt.rebuild_indices();
    EXPECT_EQ(rebuilt.indices(), fresh.indices());
}

TEST(Model, ReusedSlotsGrowTheListsAnyway) {
    TestModel m;
    m.push_vertex(vertex_at(0));
    const VertexId v = m.push_vertex(vertex_at(1));
    ASSERT_TRUE(m.free_slot<IdKind::Vertex>(v.index));
    m.rebuild_indices();
    EXPECT_EQ(m.push_vertex(vertex_at(2)), (VertexId{1, 1}));
    // The rebuild left two lists for two slots. A push appends a list even when it fills a freed
    // slot, so there are now three lists for two slots; code that walks the lists must not take
    // their count for the arena's length.
    EXPECT_EQ(m.indices().vertex_edges.size(), 3u);
    EXPECT_TRUE(m.vertex_edges(VertexId{1, 1})->empty());
}

// Freeing a record drops its entries from the lists and empties its own list: no list names the
// empty slot, nor the next record pushed into it, which is listed only where it belongs.
TEST(Model, FreeingARecordDropsItsEntries) {
    struct Case {
        const char* name;
        std::function<void(TestModel&, const Square&)> free, reuse;
    };
    // Each pair frees one record that others still refer to, then pushes a record of the same kind
    // into the empty slot. The old references carry the earlier generation, so they must not
    // attach to the newcomer.
    const std::vector<Case> cases = {
        {"vertex", [](TestModel& m, const Square& s) { ASSERT_TRUE(m.free_slot<IdKind::Vertex>(s.v[1].index)); },
         [](TestModel& m, const Square& s) { m.push_edge(line_edge(s.c[0], m.push_vertex(vertex_at(9)), s.v[3])); }},
        {"edge", [](TestModel& m, const Square& s) { ASSERT_TRUE(m.free_slot<IdKind::Edge>(s.e[0].index)); },
         [](TestModel& m, const Square& s) { m.push_edge(line_edge(s.c[0], s.v[2], s.v[3])); }},
        {"face", [](TestModel& m, const Square& s) { ASSERT_TRUE(m.free_slot<IdKind::Face>(s.face.index)); },
         [](TestModel& m, const Square& s) {
             record::Loop loop{{coedge(s.e[2], Forward, s.p[2])}};
             m.push_shell({{Face{m.push_face({s.surface, {loop}, 1e-7}), Forward}}});
         }},
        {"shell", [](TestModel& m, const Square& s) { ASSERT_TRUE(m.free_slot<IdKind::Shell>(s.shell.index)); },
         [](TestModel& m, const Square&) { m.push_shell({{}}); }},
    };
    for (const Case& c : cases) {
        TestModel m;
        const Square s = push_square(m);
        push_square(m);
        c.free(m, s);
        // Checked once with the slot empty and once after reuse, since an entry left behind by the
        // free could otherwise pass as one of the new record's.
        expect_indices_as_rebuilt(m, c.name);
        c.reuse(m, s);
        expect_indices_as_rebuilt(m, c.name);
    }
    // Read through the queries: the edge in the freed edge's slot is at its own ends only.
    TestModel m;
    const Square s = push_square(m);
    ASSERT_TRUE(m.free_slot<IdKind::Edge>(s.e[0].index));
    const EdgeId again = m.push_edge(line_edge(s.c[0], s.v[2], s.v[3]));
    ASSERT_EQ(again, (EdgeId{s.e[0].index, 1}));
    auto edges_at = [&](VertexId v) {
        const auto at = *m.vertex_edges(v);
        return std::vector<EdgeId>(at.begin(), at.end());
    };
    // Edge 0 ran from vertex 0 to vertex 1; its slot now holds an edge from vertex 2 to vertex 3,
    // so vertex 0 is left with edge 3 alone.
    EXPECT_EQ(edges_at(s.v[0]), (std::vector<EdgeId>{s.e[3]}));
    EXPECT_EQ(edges_at(s.v[1]), (std::vector<EdgeId>{s.e[1]}));
    // Entries stand in push order, not index order: the new edge has index 0 but comes last.
    EXPECT_EQ(edges_at(s.v[3]), (std::vector<EdgeId>{s.e[2], s.e[3], again}));
    // The square's face still names the old edge under generation 0, which does not count as a use
    // of the new one.
    EXPECT_TRUE(m.edge_uses(again)->empty());
}

TEST(Model, CloneSharesUntilEitherWrites) {
    TestModel m;
    const Square s = push_square(m);
    TestModel copy = m.clone();
    // Equal addresses show that the clone shares the block of lists and the vertex chunk instead
    // of copying them; the first write on either side separates them.
    EXPECT_EQ(&copy.indices(), &m.indices());
    EXPECT_EQ(copy.arena<IdKind::Vertex>().chunk_identity(0), m.arena<IdKind::Vertex>().chunk_identity(0));
    // Both sides hand out the same id, vertex 4 of generation 0, for different values, so an id
    // has meaning only within its own model.
    EXPECT_EQ(copy.push_vertex(vertex_at(5)), m.push_vertex(vertex_at(6)));
    EXPECT_EQ(**copy.vertex(VertexId{4, 0}), vertex_at(5));
    EXPECT_EQ(**m.vertex(VertexId{4, 0}), vertex_at(6));
    EXPECT_NE(&copy.indices(), &m.indices());
    // Freeing in the copy leaves the source's slot live under its generation.
    const Body keep[] = {Body{s.body, Forward}};
    TestModel scratch = m.clone();
    // The square counts 20 records: 4 each of vertices, edges, curves and pcurves, plus one
    // surface, face, shell and body. The loose vertex pushed above belongs to no body and is not
    // counted.
    EXPECT_EQ(*scratch.discard(keep[0], {}), 20u);
    EXPECT_FALSE(scratch.contains(s.face));
    EXPECT_TRUE(m.contains(s.face));
    EXPECT_EQ((*m.body(s.body))->shells.size(), 1u);
    // A failed edit in a copy restores the copy alone.
    TestModel other = m.clone();
    (void)other.transaction([&](TestModel& t) -> std::expected<int, NotFound> {
        push_square(t);
        return std::unexpected(NotFound{s.body});
    });
    EXPECT_EQ(other.lengths(), m.lengths());
    EXPECT_EQ(other.indices(), m.indices());
    // A copy made inside a transaction starts with none open.
    (void)m.transaction([&]() -> std::expected<int, NotFound> {
        EXPECT_FALSE(m.clone().in_transaction());
        return 0;
    });
    EXPECT_EQ(TestModel().clone().lengths(), Lengths{});
}

// What reads keep is made once and then handed out until the next write, whichever it is (a
// push, a free, a rollback, a copy assigned over the model, an index rebuild, a retain, a discard,
// an import); a failed make keeps nothing, a copy starts with nothing kept, and past the limit the
// kept values are forgotten before the next.
TEST(Model, KeptReadsLastUntilTheNextWrite) {
    TestModel m;
    const Square s = push_square(m);
    int made = 0;
    // Returns a new number on each run, so the value read back tells whether it was made again or
    // handed out from what was kept.
    const auto make = [&]() -> std::expected<int, NotFound> { return ++made; };
    const auto kept = [&](const TestModel& model, std::uint64_t bits = 0) {
        return **model.derived().kept<int>(s.body, bits, make);
    };
    EXPECT_EQ(kept(m), 1);
    EXPECT_EQ(kept(m), 1);
    EXPECT_EQ(kept(m, 1), 2);  // another number is another value
    const TestModel copy = m.clone();
    EXPECT_EQ(copy.derived().size(), 0u);
    EXPECT_EQ(kept(copy), 3);
    EXPECT_EQ(kept(m), 1);
    const auto failed = m.derived().kept<double>(
        s.body, 0, [&] { return std::expected<double, NotFound>(std::unexpected(NotFound{s.body})); });
    EXPECT_FALSE(failed);
    // The two values are those under numbers 0 and 1; the failed make added none.
    EXPECT_EQ(m.derived().size(), 2u);

    // These run in order on the same model, so each starts from what the one before left: the free
    // takes the last vertex slot, which the first write has just filled.
    const std::function<void(TestModel&)> writes[] = {
        [](TestModel& t) { t.push_vertex(vertex_at(9)); },
        [&](TestModel& t) { ASSERT_TRUE(t.free_slot<IdKind::Vertex>(t.lengths()[IdKind::Vertex].len - 1)); },
        [&](TestModel& t) {
            (void)t.transaction([&]() -> std::expected<int, NotFound> {
                push_square(t);
                kept(t);  // kept inside the edit, and undone with it
                return std::unexpected(NotFound{s.body});
            });
        },
        [](TestModel& t) { t = t.clone(); },
        [](TestModel& t) { t.rebuild_indices(); },
        // The bulk frees free on a copy and move it in: what this model kept goes with it.
        [&](TestModel& t) {
            const Body keep[] = {Body{s.body, Forward}};
            ASSERT_TRUE(t.retain(keep));
        },
        [&](TestModel& t) {
            const Square other = push_square(t);
            // The push has already dropped the kept values, so one is made again here; otherwise
            // the discard would have nothing to forget.
            kept(t);
            ASSERT_TRUE(t.discard_unshared(Body{other.body, Forward}));
        },
        [&](TestModel& t) {
            TestModel source;
            const Square other = push_square(source);
            ASSERT_TRUE(t.import(source, Body{other.body, Forward}));
        },
    };
    for (const auto& write : writes) {
        // Makes sure something is kept before the write.
        const int before = kept(m);
        write(m);
        // Needed beside the next check: a value made inside a write and wrongly left there would
        // also equal the counter.
        EXPECT_EQ(m.derived().size(), 0u);
        // The macro takes the counter by reference, so it is compared after the call has raised
        // it.
        EXPECT_EQ(kept(m), made);
        EXPECT_GT(made, before);
    }
    ASSERT_EQ(m.derived().size(), 1u);
    // With the value under number 0 already there, this adds one fewer than the limit and fills it
    // exactly, forgetting nothing. The next new number, 99, clears them all and is then the single
    // value kept.
    for (std::uint64_t bits = 1; bits < Derived::kLimit; ++bits) kept(m, 100 + bits);
    EXPECT_EQ(m.derived().size(), Derived::kLimit);
    kept(m, 99);
    EXPECT_EQ(m.derived().size(), 1u);
}

TEST(Model, CopiedBodyRecordsStaySeparate) {
    TestModel m;
    const Square s = push_square(m);
    TestModel copy = m.clone();
    EXPECT_EQ(**copy.body(s.body), **m.body(s.body));
    ASSERT_TRUE(copy.free_slot<IdKind::Body>(s.body.index));
    // The new body takes the freed slot in the copy under generation 1, while the source must go
    // on reading its sheet body at the same index under generation 0.
    const BodyId other = copy.push_body({record::BodyKind::Wire, {}, {Edge{s.e[0], Forward}}, {}});
    EXPECT_EQ(other, (BodyId{s.body.index, 1}));
    EXPECT_EQ((*m.body(s.body))->kind, record::BodyKind::Sheet);
    EXPECT_EQ((*m.body(s.body))->shells.size(), 1u);
    {
        // A clone that was written to and then destroyed must not take shared records with it: the
        // source is read after the scope ends.
        TestModel dropped = m.clone();
        dropped.push_vertex(vertex_at(1));
    }
    EXPECT_EQ(**m.vertex(s.v[3]), vertex_at(3));
}

TEST(Model, PushSlotLoadsSlotsExactly) {
    TestModel m;
    EXPECT_EQ(m.push_slot<IdKind::Surface>(3, TestSurface{1}), 0u);
    // An empty slot is loaded with its generation. The next push fills it under that same
    // generation 5, since the number moves on when a slot is freed and not when it is filled.
    EXPECT_EQ(m.push_slot<IdKind::Surface>(5, std::nullopt), 1u);
    EXPECT_TRUE(m.surface(SurfaceId{0, 3}).has_value());
    EXPECT_EQ(m.add_surface({2}), (SurfaceId{1, 5}));
}

}  // namespace
}  // namespace norve::topo
