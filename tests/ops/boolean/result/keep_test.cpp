// tests/ops/boolean/result/keep_test.cpp
#include "ops/boolean/result/keep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using Flags = std::vector<std::uint8_t>;

std::string text(Selection s, std::size_t own, const Flags& flags) {
    std::string out = std::to_string(static_cast<int>(s)) + " own " + std::to_string(own) + " flags";
    for (std::uint8_t f : flags) out += " " + std::to_string(f);
    return out;
}

TEST(KeepTest, DecidesByTheOtherOperandsFlagsOnly) {
    struct Case {
        Selection selection;
        std::size_t own;
        Flags inside;
        bool keep;
    };
    const Case cases[] = {
        // Fuse: no other operand holds the point. The own flag is never read.
        {Selection::Fuse, 0, {0, 0}, true},
        {Selection::Fuse, 0, {1, 0}, true},
        {Selection::Fuse, 0, {0, 1}, false},
        {Selection::Fuse, 1, {1, 0}, false},
        {Selection::Fuse, 2, {0, 0, 1}, true},
        {Selection::Fuse, 2, {0, 1, 0}, false},
        // Common: every other operand holds it; nothing else to hold it keeps it.
        {Selection::Common, 0, {0, 1}, true},
        {Selection::Common, 0, {1, 0}, false},
        {Selection::Common, 1, {1, 0, 1}, true},
        {Selection::Common, 1, {1, 1, 0}, false},
        {Selection::Common, 0, {0}, true},
        // Cut, the target: no tool holds it; kept when there is no tool.
        {Selection::Cut, 0, {1, 0, 0}, true},
        {Selection::Cut, 0, {0, 0, 1}, false},
        {Selection::Cut, 0, {0}, true},
        // Cut, a tool: the target holds it and no other tool does.
        {Selection::Cut, 1, {1, 0}, true},
        {Selection::Cut, 1, {1, 1}, true},
        {Selection::Cut, 1, {0, 0}, false},
        {Selection::Cut, 1, {1, 0, 1}, false},
        {Selection::Cut, 2, {1, 0, 0}, true},
        {Selection::Cut, 2, {1, 1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keeps(c.selection, c.own, c.inside), c.keep) << text(c.selection, c.own, c.inside);
}

TEST(KeepTest, OnlyACutsToolPiecesTurnRound) {
    EXPECT_FALSE(flips(Selection::Fuse, 1));
    EXPECT_FALSE(flips(Selection::Common, 1));
    EXPECT_FALSE(flips(Selection::Cut, 0));
    EXPECT_TRUE(flips(Selection::Cut, 1));
    EXPECT_TRUE(flips(Selection::Cut, 3));
}

TEST(MembershipTest, ReadsEveryFlagTheOwnOneIncluded) {
    struct Case {
        Selection selection;
        Flags flags;
        bool member;
    };
    const Case cases[] = {
        {Selection::Fuse, {0, 0}, false}, {Selection::Fuse, {1, 0}, true},  {Selection::Fuse, {0, 0, 1}, true},
        {Selection::Common, {1, 1}, true}, {Selection::Common, {1, 0}, false}, {Selection::Common, {0, 1, 1}, false},
        {Selection::Cut, {1, 0}, true},    {Selection::Cut, {1, 1}, false},   {Selection::Cut, {0, 0}, false},
        {Selection::Cut, {1, 0, 1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(member(c.selection, c.flags), c.member) << text(c.selection, 0, c.flags);
}

TEST(KeepTest, BesideReplacesOneFlagWithTheSide) {
    // Fuse of two: a face of operand 0 that runs inside operand 1 is dropped, outside kept,
    // whatever operand 1's flag said before.
    EXPECT_FALSE(keeps_beside(Selection::Fuse, Flags{0, 0}, 0, 1, true));
    EXPECT_TRUE(keeps_beside(Selection::Fuse, Flags{0, 1}, 0, 1, false));
    // Common of three with operand 2 holding the point: kept only when inside operand 1 too.
    EXPECT_TRUE(keeps_beside(Selection::Common, Flags{0, 0, 1}, 0, 1, true));
    EXPECT_FALSE(keeps_beside(Selection::Common, Flags{0, 0, 1}, 0, 1, false));
    // Cut: a tool face is kept running inside the target.
    EXPECT_TRUE(keeps_beside(Selection::Cut, Flags{0, 0}, 1, 0, true));
    EXPECT_FALSE(keeps_beside(Selection::Cut, Flags{1, 0}, 1, 0, false));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
