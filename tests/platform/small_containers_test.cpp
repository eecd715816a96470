// tests/platform/small_containers_test.cpp: the small list, the chunked vector and the flat map
// behave as the standard containers they stand in for, across their storage changes (in place to
// heap, one chunk to several, in-order to out-of-order inserts).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/chunked_vector.h"
#include "platform/fault.h"
#include "platform/flat_map.h"
#include "platform/small_list.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

struct Pair {
    std::uint32_t a = 0, b = 0;
    friend bool operator==(const Pair&, const Pair&) = default;
};

using List = SmallList<Pair, 3>;

std::vector<Pair> counting(std::uint32_t n) {
    std::vector<Pair> out;
    for (std::uint32_t i = 0; i < n; ++i) out.push_back({i, 2 * i + 1});
    return out;
}

TEST(SmallList, KeepsItsValuesInPlaceAndOnTheHeap) {
    // Empty, partly full, exactly full in place, one past, and many doublings past.
    for (const std::uint32_t n : {0u, 1u, 3u, 4u, 7u, 100u}) {
        const std::vector<Pair> expected = counting(n);
        List list;
        for (const Pair& p : expected) list.push_back(p);
        EXPECT_EQ(list, expected) << n;
        EXPECT_EQ(list.size(), n);
        EXPECT_EQ(list.empty(), n == 0);
        if (n > 0) {
            EXPECT_EQ(list.back(), expected.back()) << n;
        }

        List copy = list;
        EXPECT_EQ(copy, list) << n;
        List moved = std::move(copy);
        EXPECT_EQ(moved, list) << n;
        EXPECT_TRUE(copy.empty()) << n;  // NOLINT: a moved-from list is empty
        copy.push_back({9, 9});          // and usable again
        EXPECT_EQ(copy, (std::vector<Pair>{{9, 9}})) << n;

        List assigned{{5, 5}};
        assigned = list;
        EXPECT_EQ(assigned, expected) << n;
        if (n > 0) {
            assigned.pop_back();
            EXPECT_EQ(assigned, std::vector<Pair>(expected.begin(), expected.end() - 1)) << n;
            EXPECT_FALSE(assigned == list) << n;
        }
        assigned.clear();
        EXPECT_TRUE(assigned.empty()) << n;
        const std::span<const Pair> view = list;
        EXPECT_EQ(std::vector<Pair>(view.begin(), view.end()), expected) << n;
        const List from_span{std::span<const Pair>(expected)};
        EXPECT_EQ(from_span, expected) << n;
    }
}

// As std::vector, a list takes one of its own values across growth: at the step from in place to
// the heap (n = 3) and at heap doublings (n = 6, 12).
TEST(SmallList, PushBackOfItsOwnValueAcrossGrowth) {
    for (const std::uint32_t n : {1u, 2u, 3u, 4u, 6u, 12u}) {
        List list;
        std::vector<Pair> expected = counting(n);
        for (const Pair& p : expected) list.push_back(p);
        list.push_back(list[0]);
        expected.push_back(expected[0]);
        EXPECT_EQ(list, expected) << n;
    }
}

struct alignas(32) Wide {
    double x = 0;
    friend bool operator==(const Wide&, const Wide&) = default;
};

TEST(SmallList, OverAlignedValuesAndSelfAssignment) {
    SmallList<Wide, 2> list;
    for (int i = 0; i < 9; ++i) {
        list.push_back({double(i)});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % 32, 0u) << i;
    }
    SmallList<Wide, 2>& alias = list;
    list = alias;
    EXPECT_EQ(list.size(), 9u);
    list = std::move(alias);
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list[8], Wide{8.0});
}

// The list is its in-place room and one word, aligned as its values: no pointer or capacity of
// its own (a heap block keeps the capacity).
TEST(SmallList, CostsItsRoomAndOneWord) {
    EXPECT_EQ(sizeof(SmallList<Pair, 3>), 3 * sizeof(Pair) + 4);
    EXPECT_EQ(sizeof(SmallList<std::uint64_t, 1>), 16u);  // the room holds the block pointer
    EXPECT_EQ(sizeof(SmallList<std::uint32_t, 1>), 12u);
    EXPECT_EQ(alignof(SmallList<Pair, 3>), alignof(Pair));
}

// A heap list shrunk by pop_back keeps its block and capacity, below and at N, and regrows.
TEST(SmallList, ShrinksOnTheHeapAndRegrows) {
    List list;
    for (const Pair& p : counting(7)) list.push_back(p);
    const std::size_t room = list.capacity();
    EXPECT_GE(room, 7u);
    while (list.size() > 1) list.pop_back();
    EXPECT_EQ(list.capacity(), room);
    EXPECT_EQ(list, counting(1));
    for (std::uint32_t i = 1; i < 9; ++i) list.push_back({i, 2 * i + 1});
    EXPECT_EQ(list, counting(9));
    list.clear();
    EXPECT_EQ(list.capacity(), 3u);
}

// Values that own memory (a loop's list of coedges inside a face's list of loops) agree with a
// std::vector through every operation, in place and on the heap.
TEST(SmallList, OwningValuesAgreeWithAVector) {
    using Text = std::string;  // long enough to live on the heap
    const auto text = [](int i) { return std::string(40, static_cast<char>('a' + i % 26)); };
    for (const int n : {0, 1, 2, 5}) {
        SmallList<Text, 2> list;
        std::vector<Text> expected;
        for (int i = 0; i < n; ++i) {
            list.push_back(text(i));
            expected.push_back(text(i));
        }
        ASSERT_EQ(list, expected) << n;
        list.insert(list.begin(), text(20));
        expected.insert(expected.begin(), text(20));
        list.emplace(list.begin() + 1, 3, 'z');
        expected.emplace(expected.begin() + 1, 3, 'z');
        const std::vector<Text> more = {text(7), text(8), text(9)};
        list.insert(list.end() - 1, more.begin(), more.end());
        expected.insert(expected.end() - 1, more.begin(), more.end());
        ASSERT_EQ(list, expected) << n;
        list.erase(list.begin() + 2);
        expected.erase(expected.begin() + 2);
        list.erase(list.begin(), list.begin() + 2);
        expected.erase(expected.begin(), expected.begin() + 2);
        ASSERT_EQ(list, expected) << n;
        list.push_back(list.front());  // one of its own values, across growth
        expected.push_back(expected.front());
        ASSERT_EQ(list, expected) << n;
        EXPECT_EQ(std::vector<Text>(list.rbegin(), list.rend()), std::vector<Text>(expected.rbegin(), expected.rend()));
        EXPECT_EQ(list.at(0), expected.at(0));
        EXPECT_THROW((void)list.at(list.size()), std::out_of_range);

        SmallList<Text, 2> copy = list;
        SmallList<Text, 2> moved = std::move(list);
        EXPECT_EQ(copy, expected);
        EXPECT_EQ(moved, expected);
        EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty
        moved.resize(1);
        copy.reserve(40);
        EXPECT_EQ(copy, expected);
        copy.resize(expected.size() + 2);
        EXPECT_EQ(copy.back(), Text());
        const SmallList<Text, 2> from_vector = std::vector<Text>(expected);
        EXPECT_EQ(from_vector, expected);
        EXPECT_EQ(from_vector.capacity(), std::max<std::size_t>(2, expected.size()));
        SmallList<SmallList<Text, 2>, 1> nested{moved, copy};
        nested.push_back(nested[0]);
        EXPECT_EQ(nested[2], moved);
    }
}

// A value whose copy throws on the given count of copies made, counting the values alive, so
// that a value made and never destroyed shows.
struct Brittle {
    static inline int copies_left = -1;  // negative: never throws
    static inline int alive = 0;
    int value = 0;
    explicit Brittle(int v) : value(v) { ++alive; }
    Brittle(const Brittle& o) : value(o.value) {
        if (copies_left == 0) throw std::runtime_error("copy");
        if (copies_left > 0) --copies_left;
        ++alive;
    }
    Brittle(Brittle&& o) noexcept : value(o.value) { ++alive; }
    ~Brittle() { --alive; }
    Brittle& operator=(const Brittle&) = default;
    Brittle& operator=(Brittle&&) noexcept = default;
    friend bool operator==(const Brittle&, const Brittle&) = default;
};

// A copy that throws, as the value pushed (in place, or into a grown block), as one of a list
// copied (in place, or into a block), made or assigned from a range (throwing in place, or
// once on the heap), or inserted from a range, leaves the list as it was and no value alive.
TEST(SmallList, ACopyThatThrowsLeavesTheListAsItWas) {
    for (const int n : {0, 1, 2, 3, 6}) {
        SmallList<Brittle, 2> list;
        for (int i = 0; i < n; ++i) list.push_back(Brittle(i));
        const std::vector<Brittle> before(list.begin(), list.end());
        const Brittle extra(99);
        Brittle::copies_left = 0;
        EXPECT_THROW(list.push_back(extra), std::runtime_error) << n;
        EXPECT_EQ(list, before) << n;
        Brittle::copies_left = n > 0 ? n - 1 : 0;
        if (n > 0) {
            EXPECT_THROW((SmallList<Brittle, 2>(list)), std::runtime_error) << n;
        }
        Brittle::copies_left = -1;
        SmallList<Brittle, 2> target{Brittle(5)};
        const std::vector<Brittle> three = {Brittle(7), Brittle(8), Brittle(9)};
        Brittle::copies_left = n > 0 ? n - 1 : 0;
        if (n > 0) {
            EXPECT_THROW(target = list, std::runtime_error) << n;
        }
        Brittle::copies_left = -1;
        EXPECT_EQ(target, std::vector<Brittle>{Brittle(5)}) << n;
        Brittle::copies_left = 2;
        EXPECT_THROW(list.insert(list.begin(), three.begin(), three.end()), std::runtime_error) << n;
        EXPECT_EQ(list, before) << n;
        Brittle::copies_left = -1;

        const std::vector<Brittle> six = {Brittle(20), Brittle(21), Brittle(22),
                                          Brittle(23), Brittle(24), Brittle(25)};
        const int alive = Brittle::alive;
        for (const int made : {1, 4}) {
            Brittle::copies_left = made;
            EXPECT_THROW((SmallList<Brittle, 2>(six.begin(), six.end())), std::runtime_error) << n << " " << made;
            EXPECT_EQ(Brittle::alive, alive) << n << " " << made;
            Brittle::copies_left = made;
            EXPECT_THROW(list.assign(six.begin(), six.end()), std::runtime_error) << n << " " << made;
            Brittle::copies_left = -1;
            EXPECT_EQ(list, before) << n << " " << made;
            EXPECT_EQ(Brittle::alive, alive) << n << " " << made;
        }
    }
}

// Erasing an empty range changes nothing, even where it starts before the end: no value is
// moved onto itself (which empties a heap-held string).
TEST(SmallList, ErasingAnEmptyRangeKeepsEveryValue) {
    const std::vector<std::string> texts = {std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')};
    for (std::size_t at = 0; at <= texts.size(); ++at) {
        SmallList<std::string, 2> list(texts.begin(), texts.end());
        EXPECT_EQ(list.erase(list.begin() + at, list.begin() + at), list.begin() + at) << at;
        EXPECT_EQ(list, texts) << at;
    }
}

TEST(ChunkedVector, GrowsWithoutMovingWhatItHolds) {
    ChunkedVector<List> lists;
    lists.emplace_back().push_back({7, 7});
    const List* first = &lists[0];
    const std::size_t n = 3 * ChunkedVector<List>::kChunk + 5;
    for (std::size_t i = 1; i < n; ++i) lists.emplace_back().push_back({static_cast<std::uint32_t>(i), 0});
    EXPECT_EQ(&lists[0], first);
    ASSERT_EQ(lists.size(), n);
    for (std::size_t i = 1; i < n; ++i) ASSERT_EQ(lists[i], (std::vector<Pair>{{static_cast<std::uint32_t>(i), 0}}));

    const ChunkedVector<List> copy = lists;
    EXPECT_EQ(copy, lists);
    lists[5].push_back({1, 1});
    EXPECT_FALSE(copy == lists);  // the copy shares nothing
    EXPECT_EQ(copy[5].size(), 1u);
}

TEST(ChunkedVector, ResizeDropsValuesAndGrowsWithEmptyOnes) {
    // Shrinking inside a chunk, to a chunk boundary, and to nothing; each regrows empty.
    const std::size_t k = ChunkedVector<List>::kChunk;
    std::size_t growing = 0;  // the room of the chunks that double up to the largest
    for (std::size_t c = ChunkedVector<List>::kFirstChunk; c <= k; c *= 2) growing += c;
    for (const std::size_t keep : {k + 10, k, growing, growing - 1, std::size_t{16}, std::size_t{1}, std::size_t{0}}) {
        ChunkedVector<List> lists;
        for (std::size_t i = 0; i < 2 * k + 3; ++i) lists.emplace_back().push_back({1, 2});
        lists.resize(keep);
        EXPECT_EQ(lists.size(), keep);
        lists.resize(2 * k + 3);
        for (std::size_t i = 0; i < lists.size(); ++i) ASSERT_EQ(lists[i].empty(), i >= keep) << keep << " " << i;
        EXPECT_EQ(lists.emplace_back().size(), 0u);
    }
}

TEST(ChunkedVector, AMovedFromTableIsEmpty) {
    ChunkedVector<List> a;
    a.emplace_back().push_back({1, 2});
    a.emplace_back();
    ChunkedVector<List> b = std::move(a);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], (std::vector<Pair>{{1, 2}}));
    EXPECT_EQ(a.size(), 0u);  // NOLINT: the moved-from state is what is checked
    EXPECT_TRUE(a.emplace_back().empty());

    ChunkedVector<List> c;
    c.emplace_back();
    ChunkedVector<List> d;
    d = std::move(c);
    EXPECT_EQ(d.size(), 1u);
    EXPECT_EQ(c.size(), 0u);  // NOLINT
}

// A copy holds what the table held, and a copy of a table shrunk inside a chunk regrows empty.
TEST(ChunkedVector, ACopyOfAShrunkTableRegrowsEmpty) {
    ChunkedVector<List> a;
    for (int i = 0; i < 10; ++i) a.emplace_back().push_back({1, 1});
    a.resize(4);
    const ChunkedVector<List> b = a;
    ChunkedVector<List> c = b;
    EXPECT_EQ(c, a);
    EXPECT_TRUE(c.emplace_back().empty());
    c.resize(10);
    for (std::size_t i = 4; i < 10; ++i) EXPECT_TRUE(c[i].empty()) << i;
}

template <class M>
std::vector<std::pair<int, int>> entries(const M& map) {
    return {map.begin(), map.end()};
}

TEST(FlatMap, AgreesWithAStdMap) {
    // In order, reversed, interleaved, and with repeated keys (the first value stays).
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 1, 0, 2, 0}, {},
    };
    for (const std::vector<int>& keys : orders) {
        FlatMap<int, int> flat;
        std::map<int, int> reference;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto [at, added] = flat.emplace(keys[i], static_cast<int>(i));
            EXPECT_EQ(added, reference.emplace(keys[i], static_cast<int>(i)).second);
            EXPECT_EQ(at->first, keys[i]);
        }
        EXPECT_EQ(entries(flat), entries(reference));
        for (const auto& [key, value] : reference) {
            EXPECT_EQ(flat.at(key), value);
            EXPECT_TRUE(flat.contains(key));
        }
        EXPECT_EQ(flat.find(99), flat.end());
        EXPECT_EQ(flat.find(-1), flat.end());
        EXPECT_THROW((void)flat.at(99), InternalFault);
        flat.insert_or_assign(2, 20);
        flat.insert_or_assign(-3, 30);
        reference.insert_or_assign(2, 20);
        reference.insert_or_assign(-3, 30);
        EXPECT_EQ(entries(flat), entries(reference));
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
