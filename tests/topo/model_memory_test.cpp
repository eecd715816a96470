// tests/topo/model_memory_test.cpp: what a small model's incidence lists cost and hold on the heap, what
// the first write after a clone copies, the size of the stored geometry slots, and a clone
// dropped on another thread before the original writes in place.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/index_list.h"
#include "platform/small_list.h"
#include "support/topo/model_fixture.h"
#include "topo/geometry_store.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;

// A curve or pcurve slot is as small as a line's (conics are boxed, NURBS curves share their
// spline) and a surface slot as the analytic kinds' (the NURBS net sits behind a pointer).
// A slot costs its value and a generation: no padding word. A curve, pcurve or surface slot
// holds its kind in a byte beside the payload rather than in the variant's padded index, and a
// surface's payload is a plane's: every other kind fits in one.
static_assert(Arena<geom::Curve>::kPacked);
static_assert(Arena<geom::Curve>::slot_bytes() <= sizeof(geom::Line) + 2);
static_assert(Arena<geom::Curve2>::kPacked);
static_assert(Arena<geom::Curve2>::slot_bytes() <= sizeof(geom::Line2) + 2);
static_assert(Arena<geom::Surface>::kPacked);
static_assert(PackedSlots<geom::Surface>::kPayload == sizeof(geom::Plane));
static_assert(Arena<geom::Surface>::slot_bytes() <= sizeof(geom::Plane) + 2);
static_assert(Arena<record::Vertex>::slot_bytes() <= sizeof(record::Vertex) + 5);

// The incidence lists hold slot indices, so a box's usual counts sit in place in few bytes: an
// edge's two uses in 28, a vertex's three edges in 16, a face's one shell in one word.
static_assert(sizeof(platform::SmallList<StoredCoedgeRef, 2>) == 28);
static_assert(sizeof(platform::SmallList<std::uint32_t, 3>) == 16);
static_assert(sizeof(platform::IndexList) == 8);

double heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// A square sheet's model: 4 vertices, 4 edges, 1 face. Its incidence lists are 4 + 4 + 1 short
// lists: a copy of them takes a few hundred bytes, not the tens of kilobytes of a full chunk.
TEST(ModelMemory, ASmallModelsIndicesStaySmall) {
    TestModel m;
    push_square(m);
    std::vector<Indices> copies;
    copies.reserve(100);
    const double before = heap_in_use();
    for (int i = 0; i < 100; ++i) copies.push_back(m.indices());
    const double per_copy = (heap_in_use() - before) / static_cast<double>(copies.size());
    EXPECT_LT(per_copy, 8192.0);
}

// The first write after a clone copies the indices block; for a small model that copy costs
// about what the lists hold.
TEST(ModelMemory, TheFirstWriteAfterACloneCopiesLittle) {
    TestModel m;
    push_square(m);
    std::vector<TestModel> clones;
    clones.reserve(100);
    for (int i = 0; i < 100; ++i) clones.push_back(m.clone());
    const double before = heap_in_use();
    for (TestModel& c : clones) c.push_vertex(vertex_at(9));
    const double per_write = (heap_in_use() - before) / static_cast<double>(clones.size());
    EXPECT_LT(per_write, 8192.0);
}

// A face keeps its one loop, and a loop its first four coedges, inside the record: a square's
// face takes no heap block. A fifth coedge, or a second loop, moves that list to the heap
// with its values intact.
TEST(ModelMemory, AFaceHoldsItsLoopAndCoedgesInPlace) {
    TestModel m;
    const Square s = push_square(m);
    const record::Face& face = **m.face(s.face);
    const auto inside = [&](const void* p) {
        const auto* at = static_cast<const std::byte*>(p);
        const auto* start = reinterpret_cast<const std::byte*>(&face);
        return at >= start && at < start + sizeof(record::Face);
    };
    ASSERT_EQ(face.loops.size(), 1u);
    EXPECT_TRUE(inside(face.loops.data()));
    EXPECT_TRUE(inside(face.loops[0].coedges.data()));

    record::Face grown = face;
    grown.loops[0].coedges.push_back(grown.loops[0].coedges[0]);
    grown.loops.push_back(face.loops[0]);
    const FaceId id = m.push_face(grown);
    const record::Face& stored = **m.face(id);
    EXPECT_EQ(stored, grown);
    EXPECT_EQ(stored.loops[0].coedges.size(), 5u);
    EXPECT_EQ(stored.loops[1], face.loops[0]);
    EXPECT_EQ(m.edge_uses(s.e[0])->size(), 4u);  // the square's use, then three of the new face
}

// A body keeps its one shell, and a shell up to six face uses, inside the record; a seventh use
// moves the list to the heap with its values intact.
TEST(ModelMemory, ABodyAndShellHoldTheirListsInPlace) {
    TestModel m;
    const Square s = push_square(m);
    const record::Body& body = **m.body(s.body);
    const record::Shell& shell = **m.shell(s.shell);
    const auto inside = [](const auto& record, const void* p) {
        const auto* at = static_cast<const std::byte*>(p);
        const auto* start = reinterpret_cast<const std::byte*>(&record);
        return at >= start && at < start + sizeof(record);
    };
    EXPECT_TRUE(inside(body, body.shells.data()));
    EXPECT_TRUE(inside(shell, shell.faces.data()));

    record::Shell seven;
    for (int i = 0; i < 7; ++i) seven.faces.push_back(Face{s.face, i % 2 == 0 ? Orientation::Forward : Orientation::Reversed});
    const ShellId id = m.push_shell(seven);
    const record::Shell& stored = **m.shell(id);
    EXPECT_EQ(stored, seven);
    EXPECT_FALSE(inside(stored, stored.faces.data()));
    EXPECT_EQ(stored.faces[6], (Face{s.face, Orientation::Forward}));
}

// A clone read and dropped on another thread while the original writes: a write in place comes
// after the other thread's reads (a thread sanitizer run shows the ordering).
TEST(ModelMemory, ACloneDroppedOnAnotherThreadThenAWriteInPlace) {
    for (int round = 0; round < 50; ++round) {
        TestModel m;
        const Square s = push_square(m);
        auto clone = std::make_unique<TestModel>(m.clone());
        std::atomic<bool> go{false};
        std::size_t seen = 0;
        std::thread reader([&] {
            while (!go.load(std::memory_order_relaxed)) {
            }
            seen += clone->vertex_edges(s.v[0])->size();
            seen += clone->edge_uses(s.e[0])->size();
            clone.reset();
        });
        go.store(true, std::memory_order_relaxed);
        for (int i = 0; i < 200; ++i) m.push_edge(line_edge(s.c[0], s.v[0], s.v[1]));
        reader.join();
        EXPECT_EQ(seen, 3u);
        EXPECT_EQ(m.vertex_edges(s.v[0])->size(), 202u);
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::topo
