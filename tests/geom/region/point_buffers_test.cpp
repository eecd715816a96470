/*
 * Checks the per-thread store of point buffers that lets the storage of one polygon serve the
 * next. give_points offers a vector's storage to the store, and take_points returns an empty
 * vector with at least the room asked for, reusing a kept buffer where one fits. Every test body
 * runs on a fresh thread, since the counts it checks would otherwise include buffers left by
 * earlier work.
 */
#include "geom/region/point_buffers.h"
#include "geom/region/discretise.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;

// Runs `f` on a thread of its own, so that it starts with no kept buffers.
template <class F>
void on_fresh_thread(F f) {
    std::thread t(f);
    t.join();
}

// Reserving first keeps the push from reallocating, and the one point lets a test see that a taken
// buffer comes back emptied.
std::vector<Vec2> with_room(std::size_t room) {
    std::vector<Vec2> v;
    v.reserve(room);
    v.push_back({1, 2});
    return v;
}

TEST(PointBuffers, TakeHandsBackAKeptBufferOnlyWhereItFits) {
    struct Case {
        const char* name;
        std::size_t room, asked;
        bool kept, reused;
    };
    // A kept buffer serves requests from half its room up to all of it: 4096 serves 2048 and 4096,
    // but not 2047 or 4097.
    const Case cases[] = {
        {"the same size", 4096, 4096, true, true},
        {"half its room", 4096, 2048, true, true},
        {"less than half its room", 4096, 2047, true, false},
        {"more than its room", 4096, 4097, true, false},
        {"too small to keep", kLeastPoints - 1, kLeastPoints - 1, false, false},
    };
    for (const Case& c : cases)
        on_fresh_thread([&] {
            std::vector<Vec2> given = with_room(c.room);
            const Vec2* storage = given.data();
            give_points(std::move(given));
            EXPECT_EQ(kept_point_buffers(), c.kept ? 1u : 0u) << c.name;
            EXPECT_EQ(kept_point_bytes(), c.kept ? c.room * sizeof(Vec2) : 0u) << c.name;
            const std::vector<Vec2> taken = take_points(c.asked);
            EXPECT_TRUE(taken.empty()) << c.name;
            EXPECT_GE(taken.capacity(), c.asked) << c.name;
            EXPECT_EQ(taken.data() == storage, c.reused) << c.name;
            // A reused buffer leaves the store; one that did not fit stays there for a later
            // request.
            EXPECT_EQ(kept_point_buffers(), c.kept && !c.reused ? 1u : 0u) << c.name;
        });
}

TEST(PointBuffers, TakesTheSmallestThatFitsAndKeepsWithinItsBound) {
    on_fresh_thread([] {
        std::vector<Vec2> large = with_room(8192), small = with_room(4096);
        const Vec2* small_storage = small.data();
        give_points(std::move(large));
        give_points(std::move(small));
        // 4000 points fit the room of 4096 and are less than half of 8192, so the small storage
        // must come back.
        EXPECT_EQ(take_points(4000).data(), small_storage);

        const std::size_t room = (std::size_t{1} << 20) / sizeof(Vec2);  // a MiB each
        // Offers twice the bound in total. The store must stay within it and still end less than
        // one of these buffers short of full.
        for (std::size_t i = 0; i < 2 * kKeptBytes / (room * sizeof(Vec2)); ++i) give_points(with_room(room));
        EXPECT_LE(kept_point_bytes(), kKeptBytes);
        EXPECT_GT(kept_point_bytes(), kKeptBytes - room * sizeof(Vec2));
    });
}

// A chorded circle's points go back when its polygon goes and serve the next one, which has the
// same bits as the first; a copy of a polygon has its points.
TEST(PointBuffers, PolygonsGiveTheirPointsBackAndChordAsBefore) {
    on_fresh_thread([] {
        const Curve2 circle = Circle2{*math::Frame2::make({3.25, -1.5}, {0.6, 0.8}, false), 0.7};
        const std::vector<Piece> loop = {{&circle, 0, 2 * kPi}};
        std::vector<Vec2> first;
        {
            const Polygon2 polygon = discretise(loop, 1e-7);
            ASSERT_GE(polygon.points().size(), kLeastPoints);
            first = polygon.points();
            const Polygon2 copy = polygon;
            EXPECT_EQ(copy.points(), first);
            EXPECT_NE(copy.points().data(), polygon.points().data());
        }
        // The polygon and its copy each gave back storage of their own when the block ended; the
        // plain vector first still holds its own.
        EXPECT_EQ(kept_point_buffers(), 2u);
        const Polygon2 again = discretise(loop, 1e-7);
        EXPECT_EQ(again.points(), first);
        // The new polygon took one of the two kept buffers and holds it while it lives.
        EXPECT_EQ(kept_point_buffers(), 1u);
    });
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::geom::region
