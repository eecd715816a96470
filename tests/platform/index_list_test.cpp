// tests/platform/index_list_test.cpp: the one-word index list behaves as a std::vector of indices
// across its three states (empty, one index in place, a heap block), for every index value
// including those that look like its tags (0, 1, all ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/index_list.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

std::vector<std::uint32_t> as_vector(const IndexList& list) { return {list.begin(), list.end()}; }

TEST(IndexList, IsOneWord) {
    EXPECT_EQ(sizeof(IndexList), 8u);
    EXPECT_TRUE(IndexList().empty());
}

// Lists of one to many indices, each holding the awkward values, built, copied, moved, popped and
// emptied, compared with a vector at every step.
TEST(IndexList, AgreesWithAVectorAcrossItsStates) {
    const std::vector<std::uint32_t> values = {0, 1, 0xffff'ffffu, 2, 1, 0, 7, 0xffff'fffeu, 3};
    for (std::size_t n = 0; n <= values.size(); ++n) {
        const std::vector<std::uint32_t> expected(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        IndexList list;
        for (std::uint32_t v : expected) list.push_back(v);
        ASSERT_EQ(as_vector(list), expected) << n;
        EXPECT_EQ(list.size(), n);
        EXPECT_EQ(list.empty(), n == 0);
        if (n > 0) {
            EXPECT_EQ(list.back(), expected.back()) << n;
        }
        const std::span<const std::uint32_t> view = list;
        EXPECT_EQ(std::vector<std::uint32_t>(view.begin(), view.end()), expected) << n;

        IndexList copy = list;
        EXPECT_EQ(copy, list) << n;
        IndexList moved = std::move(copy);
        EXPECT_EQ(as_vector(moved), expected) << n;
        EXPECT_TRUE(copy.empty()) << n;  // NOLINT: a moved-from list is empty
        copy.push_back(5);               // and usable again
        EXPECT_EQ(as_vector(copy), (std::vector<std::uint32_t>{5})) << n;

        IndexList assigned;
        assigned.push_back(9);
        assigned.push_back(8);
        assigned = list;
        EXPECT_EQ(as_vector(assigned), expected) << n;
        assigned = std::move(moved);
        EXPECT_EQ(as_vector(assigned), expected) << n;

        // Popped down to nothing on the heap, copied at each size, and regrown.
        for (std::size_t k = n; k > 0; --k) {
            assigned.pop_back();
            const std::vector<std::uint32_t> left(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(k - 1));
            EXPECT_EQ(as_vector(assigned), left) << n << " popped to " << k - 1;
            EXPECT_EQ(as_vector(IndexList(assigned)), left) << n << " popped to " << k - 1;
            EXPECT_EQ(assigned.empty(), k == 1) << n;
        }
        for (std::uint32_t v : expected) assigned.push_back(v);
        EXPECT_EQ(assigned, list) << n;
        list.clear();
        EXPECT_TRUE(list.empty()) << n;
        EXPECT_FALSE(n > 0 && list == assigned) << n;
    }
}

// Erasing by value from every position, the way the model drops a freed record's entries.
// Assigning a list to itself, by copy or by move, keeps its indices in each state (empty, one in
// place, a heap block) and leaves it usable: a self move must not free the block it still holds.
TEST(IndexList, SelfAssignmentKeepsTheList) {
    for (const std::vector<std::uint32_t>& expected :
         {std::vector<std::uint32_t>{}, {0xffff'ffffu}, {1, 0, 7, 0xffff'fffeu, 3}}) {
        IndexList list;
        for (std::uint32_t v : expected) list.push_back(v);
        IndexList& same = list;
        list = same;
        EXPECT_EQ(as_vector(list), expected) << expected.size();
        list = std::move(same);
        EXPECT_EQ(as_vector(list), expected) << expected.size();
        list.push_back(4);
        std::vector<std::uint32_t> grown = expected;
        grown.push_back(4);
        EXPECT_EQ(as_vector(list), grown) << expected.size();
    }
}

TEST(IndexList, ErasesByValueAtEveryPosition) {
    for (std::size_t n = 1; n <= 6; ++n)
        for (std::size_t at = 0; at < n; ++at) {
            IndexList list;
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t v = i == at ? 1u : 10 + i;
                list.push_back(v);
                if (i != at) expected.push_back(v);
            }
            list.erase(std::remove(list.begin(), list.end(), 1u), list.end());
            EXPECT_EQ(as_vector(list), expected) << n << " at " << at;
            list.erase(list.begin(), list.begin());  // an empty range keeps every index
            EXPECT_EQ(as_vector(list), expected) << n << " at " << at;
        }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
