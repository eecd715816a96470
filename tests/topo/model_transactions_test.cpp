// The model's transactions: a failed one leaves no trace, a kept one keeps its pushes and nests,
// freeing inside one is refused, and random edits roll back and keep the indices exact.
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
