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
    EXPECT_TRUE(m.indices().vertex_edges.empty());
}

TEST(Model, MakeRefusesInconsistentPrecisions) {
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { math::Precision p; bool ok; };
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
            ASSERT_NE(m.error().precision(), nullptr);
            EXPECT_EQ(m.error().precision()->debug_text(), c.p.debug_text());
        }
    }
}

TEST(Model, AccessorsReportTheIdAsGiven) {
    TestModel m;
    const Square s = push_square(m);
    EXPECT_EQ(**m.vertex(s.v[2]), vertex_at(2));
    EXPECT_EQ((*m.curve(s.c[1]))->tag, 1);
    EXPECT_EQ((*m.curve2(s.p[3]))->tag, "p3");
    EXPECT_EQ((*m.surface(s.surface))->tag, 7);
    EXPECT_EQ((*m.body(s.body))->kind, record::BodyKind::Sheet);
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
    ASSERT_TRUE(m.free_slot<IdKind::Face>(s.face.index));
    EXPECT_EQ(m.face(s.face).error(), NotFound{s.face});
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
    const EdgeId loop = m.push_edge(line_edge(c, a, a));
    const EdgeId ab = m.push_edge(line_edge(c, a, b));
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
    record::Loop loop{{coedge(e, Forward, p), coedge(EdgeId{5, 0}, Forward, p), coedge(e, Reversed, p)}};
    const FaceId f = m.push_face({m.add_surface({1}), {record::Loop{}, loop}, 1e-7});
    const auto uses = *m.edge_uses(e);
    EXPECT_EQ(std::vector<CoedgeRef>(uses.begin(), uses.end()),
              (std::vector<CoedgeRef>{{f, 1, 0}, {f, 1, 2}}));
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
    EXPECT_EQ(ix.vertex_edges.size(), 8u);
    EXPECT_EQ(ix.edge_uses.size(), 8u);
    EXPECT_EQ(ix.face_shells.size(), 2u);
    EXPECT_TRUE(ix.edge_uses[1].empty());
    EXPECT_EQ(ix.vertex_edges[1], (std::vector<std::uint32_t>{s.e[0].index}));
    EXPECT_EQ(ix.vertex_edges[2], (std::vector<std::uint32_t>{s.e[2].index}));
    EXPECT_EQ(ix.edge_uses[2], (std::vector<StoredCoedgeRef>{{s.face.index, 0, 2}}));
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
    EXPECT_EQ(edges_at(s.v[0]), (std::vector<EdgeId>{s.e[3]}));
    EXPECT_EQ(edges_at(s.v[1]), (std::vector<EdgeId>{s.e[1]}));
    EXPECT_EQ(edges_at(s.v[3]), (std::vector<EdgeId>{s.e[2], s.e[3], again}));
    EXPECT_TRUE(m.edge_uses(again)->empty());
}

// The edits a failing transaction may make before its error; each must leave no trace.
TEST(Model, FailedTransactionsRollBackExactly) {
    struct Edit { const char* name; void (*run)(TestModel&, const Square&); };
    const Edit edits[] = {
        {"nothing", [](TestModel&, const Square&) {}},
        {"two vertices and an edge from an old vertex",
         [](TestModel& m, const Square& s) {
             const VertexId a = m.push_vertex(vertex_at(9));
             m.push_vertex(vertex_at(10));
             m.push_edge(line_edge(s.c[0], s.v[0], a));
         }},
        {"reuse of a freed edge slot",
         [](TestModel& m, const Square& s) { m.push_edge(line_edge(s.c[0], s.v[0], s.v[2])); }},
        {"a face on old edges and a shell on old faces",
         [](TestModel& m, const Square& s) {
             record::Loop loop{{coedge(s.e[0], Reversed, s.p[0]), coedge(s.e[2], Forward, s.p[2])}};
             const FaceId f = m.push_face({s.surface, {loop}, 1e-7});
             m.push_shell({{Face{f, Forward}, Face{s.face, Reversed}}});
         }},
        {"a whole square over three chunks",
         [](TestModel& m, const Square&) {
             for (int i = 0; i < 200; ++i) push_square(m);
         }},
        {"geometry only", [](TestModel& m, const Square&) { m.add_curve({5}); m.add_surface({6}); m.add_curve2({"x"}); }},
    };
    for (const Edit& edit : edits) {
        TestModel m;
        const Square s = push_square(m);
        push_square(m);
        ASSERT_TRUE(m.free_slot<IdKind::Edge>(s.e[3].index));
        ASSERT_TRUE(m.free_slot<IdKind::Vertex>(6));
        m.rebuild_indices();
        const Lengths before = m.lengths();
        const Indices indices = m.indices();
        TestModel replay = m.clone();
        auto result = m.transaction([&](TestModel& tm) -> std::expected<int, NotFound> {
            edit.run(tm, s);
            EXPECT_TRUE(tm.in_transaction());
            return std::unexpected(NotFound{BodyId{42, 0}});
        });
        EXPECT_FALSE(m.in_transaction());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), (NotFound{BodyId{42, 0}})) << edit.name;
        EXPECT_EQ(m.lengths(), before) << edit.name;
        EXPECT_EQ(m.indices(), indices) << edit.name;
        // The next pushes hand out the ids the failed edit did.
        edit.run(replay, s);
        edit.run(m, s);
        EXPECT_EQ(m.lengths(), replay.lengths()) << edit.name;
        EXPECT_EQ(m.indices(), replay.indices()) << edit.name;
    }
}

TEST(Model, SucceededTransactionKeepsItsPushesAndNests) {
    TestModel m;
    auto r = m.transaction([&]() -> std::expected<VertexId, NotFound> {
        const VertexId outer = m.push_vertex(vertex_at(1));
        auto inner = m.transaction([&]() -> std::expected<VertexId, NotFound> {
            m.push_vertex(vertex_at(2));
            return std::unexpected(NotFound{VertexId{0, 9}});
        });
        EXPECT_FALSE(inner.has_value());
        EXPECT_TRUE(m.in_transaction());
        return outer;
    });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (VertexId{0, 0}));
    EXPECT_EQ(m.arena<IdKind::Vertex>().len(), 1u);
    EXPECT_EQ(m.push_vertex(vertex_at(3)), (VertexId{1, 0}));
}

TEST(Model, FreeingInsideATransactionIsAnInternalFault) {
    TestModel m;
    const Square s = push_square(m);
    auto free_one = [&]() -> std::expected<int, NotFound> {
        m.free_slot<IdKind::Vertex>(s.v[0].index);
        return 0;
    };
    EXPECT_THROW(m.transaction(free_one), InternalFault);
    EXPECT_FALSE(m.in_transaction());
    auto retain = [&]() -> std::expected<int, NotFound> {
        const Body keep[] = {Body{s.body, Forward}};
        NORVE_TRY(m.retain(keep));
        return 0;
    };
    EXPECT_THROW(m.transaction(retain), InternalFault);
    auto discard = [&]() -> std::expected<int, NotFound> {
        NORVE_TRY(m.discard(Body{s.body, Forward}, {}));
        return 0;
    };
    EXPECT_THROW(m.transaction(discard), InternalFault);
    EXPECT_TRUE(m.contains(s.v[0]));
}

TEST(Model, CloneSharesUntilEitherWrites) {
    TestModel m;
    const Square s = push_square(m);
    TestModel copy = m.clone();
    EXPECT_EQ(&copy.indices(), &m.indices());
    EXPECT_EQ(copy.arena<IdKind::Vertex>().chunk_identity(0), m.arena<IdKind::Vertex>().chunk_identity(0));
    EXPECT_EQ(copy.push_vertex(vertex_at(5)), m.push_vertex(vertex_at(6)));
    EXPECT_EQ(**copy.vertex(VertexId{4, 0}), vertex_at(5));
    EXPECT_EQ(**m.vertex(VertexId{4, 0}), vertex_at(6));
    EXPECT_NE(&copy.indices(), &m.indices());
    // Freeing in the copy leaves the source's slot live under its generation.
    const Body keep[] = {Body{s.body, Forward}};
    TestModel scratch = m.clone();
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
    EXPECT_EQ(m.derived().size(), 2u);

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
        const int before = kept(m);
        write(m);
        EXPECT_EQ(m.derived().size(), 0u);
        EXPECT_EQ(kept(m), made);
        EXPECT_GT(made, before);
    }
    ASSERT_EQ(m.derived().size(), 1u);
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
    const BodyId other = copy.push_body({record::BodyKind::Wire, {}, {Edge{s.e[0], Forward}}, {}});
    EXPECT_EQ(other, (BodyId{s.body.index, 1}));
    EXPECT_EQ((*m.body(s.body))->kind, record::BodyKind::Sheet);
    EXPECT_EQ((*m.body(s.body))->shells.size(), 1u);
    {
        TestModel dropped = m.clone();
        dropped.push_vertex(vertex_at(1));
    }
    EXPECT_EQ(**m.vertex(s.v[3]), vertex_at(3));
}

TEST(Model, PushSlotLoadsSlotsExactly) {
    TestModel m;
    EXPECT_EQ(m.push_slot<IdKind::Surface>(3, TestSurface{1}), 0u);
    EXPECT_EQ(m.push_slot<IdKind::Surface>(5, std::nullopt), 1u);
    EXPECT_TRUE(m.surface(SurfaceId{0, 3}).has_value());
    EXPECT_EQ(m.add_surface({2}), (SurfaceId{1, 5}));
}

}  // namespace
}  // namespace norve::topo

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;

// Random edits of every push kind, with references to live, dead and reused slots: a failed
// transaction must restore lengths and indices exactly, and a kept one must leave indices equal
// to a full rebuild's.
TEST(Model, RandomEditsRollBackAndKeepIndicesExact) {
    std::uint32_t state = 12345;
    auto next = [&](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    // An id of an existing slot under its generation or an older one, never one that a later
    // push could make resolve: pushes record only references that already resolve.
    auto existing = [&]<IdKind K>(const TestModel& m) {
        const auto len = static_cast<std::uint32_t>(m.arena<K>().len());
        if (len == 0) return Id<K>{0, 7};
        const std::uint32_t i = next(len);
        const auto slot = m.arena<K>().slot(i);
        // An empty slot's own generation comes back to life when the slot is reused.
        return Id<K>{i, slot->generation - (slot->value() ? next(2) : 1)};
    };
    auto edit = [&](TestModel& m, int steps) {
        for (int i = 0; i < steps; ++i) {
            switch (next(4)) {
                case 0: m.push_vertex(vertex_at(i)); break;
                case 1:
                    m.push_edge(line_edge(CurveId{0, 0}, existing.template operator()<IdKind::Vertex>(m),
                                         existing.template operator()<IdKind::Vertex>(m)));
                    break;
                case 2: {
                    record::Face f{SurfaceId{0, 0}, {}, 1e-7};
                    for (std::uint32_t l = next(3); l > 0; --l) {
                        record::Loop loop;
                        for (std::uint32_t c = next(4); c > 0; --c)
                            loop.coedges.push_back(
                                coedge(existing.template operator()<IdKind::Edge>(m), Orientation::Forward, Curve2Id{}));
                        f.loops.push_back(loop);
                    }
                    m.push_face(f);
                    break;
                }
                default: {
                    record::Shell s;
                    for (std::uint32_t k = next(4); k > 0; --k)
                        s.faces.push_back(Face{existing.template operator()<IdKind::Face>(m), Orientation::Forward});
                    m.push_shell(s);
                }
            }
        }
    };
    TestModel m;
    for (int round = 0; round < 40; ++round) {
        edit(m, 30);
        for (int k = 0; k < 5; ++k) {
            m.free_slot<IdKind::Vertex>(next(static_cast<std::uint32_t>(m.arena<IdKind::Vertex>().len()) + 1));
            m.free_slot<IdKind::Edge>(next(static_cast<std::uint32_t>(m.arena<IdKind::Edge>().len()) + 1));
            m.free_slot<IdKind::Face>(next(static_cast<std::uint32_t>(m.arena<IdKind::Face>().len()) + 1));
            m.free_slot<IdKind::Shell>(next(static_cast<std::uint32_t>(m.arena<IdKind::Shell>().len()) + 1));
        }
        // Freeing keeps the lists exact under reuse and rollback: no rebuild needed to agree with one.
        const std::string name = "round " + std::to_string(round);
        expect_indices_as_rebuilt(m, name.c_str());
        ASSERT_FALSE(HasFailure()) << name;
        m.rebuild_indices();
        const Lengths before = m.lengths();
        const Indices indices = m.indices();
        auto failed = m.transaction([&](TestModel& t) -> std::expected<int, NotFound> {
            edit(t, 50);
            return std::unexpected(NotFound{});
        });
        ASSERT_FALSE(failed.has_value());
        ASSERT_EQ(m.lengths(), before) << "round " << round;
        ASSERT_EQ(m.indices(), indices) << "round " << round;
        edit(m, 20);
        TestModel rebuilt = m.clone();
        rebuilt.rebuild_indices();
        // Pushed lists may run past the arenas; up to the arena lengths they agree with a rebuild.
        const Indices& ix = m.indices();
        const Indices& rx = rebuilt.indices();
        ASSERT_EQ(rx.vertex_edges.size(), m.arena<IdKind::Vertex>().len());
        for (std::size_t i = 0; i < rx.vertex_edges.size(); ++i) {
            auto sorted = [](const auto& list) { std::vector<std::uint32_t> v(list.begin(), list.end()); std::sort(v.begin(), v.end()); return v; };
            ASSERT_EQ(sorted(ix.vertex_edges[i]), sorted(rx.vertex_edges[i])) << "vertex " << i;
        }
        for (std::size_t i = 0; i < rx.edge_uses.size(); ++i) ASSERT_EQ(ix.edge_uses[i].size(), rx.edge_uses[i].size());
        for (std::size_t i = 0; i < rx.face_shells.size(); ++i) ASSERT_EQ(ix.face_shells[i].size(), rx.face_shells[i].size());
    }
}

}  // namespace
}  // namespace norve::topo
