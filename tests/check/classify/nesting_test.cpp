// The shell nesting decisions that the volumes and the inside matrix alone make.
#include "check/classify/nesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using F = ShellNestingFault;
using topo::ShellId;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;
// The tests feed hand-written volumes and containment matrices to the nesting decisions, so no
// model or geometry takes part. `shells` and `matrix` build the two inputs and `sid` names the ids
// expected in the faults. The volumes are judged on their own first, then the choice of container,
// then `nest_by_containment`, which uses both to give either lumps or faults. A position means the
// same shell in the list and in the matrix, so the two must have the same size.
constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();

// Shell k has id s(10 + k), so that ids and positions differ; voids are used reversed, as a
// cavity's handle is.
std::vector<ShellVolume> shells(std::initializer_list<double> volumes) {
    std::vector<ShellVolume> out;
    std::uint32_t k = 0;
    for (const double v : volumes) {
        // Zero and NaN fail `v > 0` too, so they get the reversed orientation of a void.
        const topo::Orientation o = v > 0 ? topo::Orientation::Forward : topo::Orientation::Reversed;
        // The post-increment gives the first shell id 10: `shells({8, -1})` is s10 forward and s11
        // reversed.
        out.push_back({{ShellId{10 + k++, 0}, o}, v});
    }
    return out;
}

ShellId sid(std::uint32_t k) { return ShellId{10 + k, 0}; }

// The matrix with entry (i, j) set for each pair given.
InsideMatrix matrix(std::size_t n, std::initializer_list<std::pair<std::size_t, std::size_t>> inside) {
    // Entry (i, j) says that shell i lies inside shell j, so `{1, 0}` puts the second shell in the
    // first. Pairs not listed stay false.
    InsideMatrix m(n);
    for (const auto& [i, j] : inside) m.set(i, j, true);
    return m;
}

TEST(Nesting, VolumeFaults) {
    struct Case {
        const char* name;
        std::vector<ShellVolume> shells;
        std::vector<F> faults;
    };
    // NoOuter depends only on whether some volume is greater than zero, and it precedes the
    // per-shell faults. For `{0, -5}` none is, so NoOuter comes first, then s10 is inside out for
    // its zero; -5 is a proper void and adds nothing.
    const Case cases[] = {
        {"no shells", {}, {{F::NoShells{}}}},
        {"one outer shell", shells({1}), {}},
        {"one void", shells({-1}), {{F::NoOuter{}}}},
        {"0 and 5: the first is inside out", shells({0, 5}), {{F::InsideOut{sid(0)}}}},
        {"0 and -5: no outer shell first", shells({0, -5}), {{F::NoOuter{}}, {F::InsideOut{sid(0)}}}},
        {"negative zero is zero", shells({-0.0, 2}), {{F::InsideOut{sid(0)}}}},
        {"NaN: inside out, and not an outer shell", shells({kNaN}), {{F::NoOuter{}}, {F::InsideOut{sid(0)}}}},
        {"infinity: inside out, but greater than zero", shells({-1, kInf}), {{F::InsideOut{sid(1)}}}},
        {"every bad volume in list order", shells({kNaN, 3, -kInf, 0}),
         {{F::InsideOut{sid(0)}}, {F::InsideOut{sid(2)}}, {F::InsideOut{sid(3)}}}},
        {"a positive subnormal is an outer shell", shells({kSubnormal}), {}},
        {"a negative subnormal is a void", shells({-kSubnormal}), {{F::NoOuter{}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(volume_faults(c.shells), c.faults) << c.name;
}

TEST(Nesting, ATotalVolumePassesOnlyWhenGreaterThanZeroAndFinite) {
    struct Case {
        double total;
        bool passes;
    };
    // NaN compares false with everything, so a test that only rejected totals `<= 0` would let it
    // through. The smallest subnormal passes, which shows that no tolerance is applied around
    // zero.
    const Case cases[] = {
        {1.0, true},    {std::numeric_limits<double>::max(), true},
        {kSubnormal, true},  {-kSubnormal, false},
        {0.0, false},   {-0.0, false},
        {-1.0, false},  {kInf, false},
        {-kInf, false}, {kNaN, false},
        {-kNaN, false},
    };
    for (const Case& c : cases) EXPECT_EQ(volume_passes(c.total), c.passes) << c.total;
}

// A container's depth is the number of shells it is itself inside, and the deepest one is the
// immediate parent.
TEST(Nesting, ContainersAreTheDeepestThenTheLowestIndex) {
    struct Case {
        const char* name;
        InsideMatrix inside;
        std::vector<std::optional<std::size_t>> parents;
    };
    // In the last case the depths are 0, 0, 1 and 2. Shell 3 is inside shell 0 (depth 0) and shell
    // 2 (depth 1), so its parent is 2. The matrix does not put shell 3 inside shell 1, although
    // shell 2 is: the entries are used as given, with no transitive closure.
    const Case cases[] = {
        {"nothing contains anything", matrix(3, {}), {std::nullopt, std::nullopt, std::nullopt}},
        {"a chain of four: each the parent of the next", matrix(4, {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}}),
         {std::nullopt, 0, 1, 2}},
        {"the same chain listed innermost first", matrix(4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}),
         {1, 2, 3, std::nullopt}},
        {"two containers of equal depth: the lower index", matrix(3, {{2, 1}, {2, 0}}), {std::nullopt, std::nullopt, 0}},
        {"the deeper container wins over a lower index", matrix(4, {{3, 0}, {3, 2}, {2, 1}}),
         {std::nullopt, std::nullopt, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(parents(c.inside), c.parents) << c.name;
}

TEST(Nesting, LumpsFromTheContainers) {
    struct Case {
        const char* name;
        std::vector<ShellVolume> shells;
        InsideMatrix inside;
        std::vector<std::vector<std::size_t>> lumps;  // outer position, then its voids' positions
    };
    // In the chain of four, shell 3 has containers of depth 0, 1 and 2 and goes to shell 2. Shell
    // 2 sits in the void 1, so it starts a lump of its own instead of joining shell 0's.
    const Case cases[] = {
        {"a block with a cavity", shells({8, -1}), matrix(2, {{1, 0}}), {{0, 1}}},
        {"the cavity listed first", shells({-1, 8}), matrix(2, {{0, 1}}), {{1, 0}}},
        {"two disjoint blocks", shells({1, 1}), matrix(2, {}), {{0}, {1}}},
        {"block, cavity, island, cavity: the island owns the innermost cavity", shells({64, -27, 8, -1}),
         matrix(4, {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}}), {{0, 1}, {2, 3}}},
        {"two cavities of one block, in list order", shells({-1, 27, -2}), matrix(3, {{0, 1}, {2, 1}}), {{1, 0, 2}}},
        {"a void in two overlapping blocks goes to the lower index", shells({5, 5, -1}), matrix(3, {{2, 0}, {2, 1}}),
         {{0, 2}, {1}}},
    };
    for (const Case& c : cases) {
        std::vector<Lump> expected;
        for (const auto& lump : c.lumps) {
            Lump l{c.shells[lump[0]].shell, {}};
            // Position 0 is the outer shell, so the voids start at 1; `{0}` alone gives a lump
            // without voids.
            for (std::size_t k = 1; k < lump.size(); ++k) l.voids.push_back(c.shells[lump[k]].shell);
            expected.push_back(std::move(l));
        }
        const Nesting got = nest_by_containment(c.shells, c.inside);
        EXPECT_EQ(got.faults, std::vector<F>{}) << c.name;
        EXPECT_TRUE(got.unchecked.empty()) << c.name;
        EXPECT_EQ(got.lumps, expected) << c.name;
    }
}

TEST(Nesting, ContainmentFaultsInListOrderAndNoLumps) {
    struct Case {
        const char* name;
        std::vector<ShellVolume> shells;
        InsideMatrix inside;
        std::vector<F> faults;
    };
    // In the last case only shell 2 has a container. Voids 0 and 3 have none, outer shell 1 needs
    // none, and shell 2 is an outer shell directly inside another, so three of the four shells
    // give a fault.
    const Case cases[] = {
        {"a void outside every outer shell", shells({1, -1}), matrix(2, {}), {{F::VoidOutside{sid(1)}}}},
        {"two nested outer shells", shells({8, 1}), matrix(2, {{1, 0}}), {{F::OuterInOuter{sid(1), sid(0)}}}},
        {"a void inside a void", shells({27, -8, -1}), matrix(3, {{1, 0}, {2, 0}, {2, 1}}),
         {{F::VoidInVoid{sid(2), sid(1)}}}},
        {"several faults, each shell in turn", shells({-1, 8, 1, -2}), matrix(4, {{2, 1}}),
         {{F::VoidOutside{sid(0)}}, {F::OuterInOuter{sid(2), sid(1)}}, {F::VoidOutside{sid(3)}}}},
    };
    for (const Case& c : cases) {
        const Nesting got = nest_by_containment(c.shells, c.inside);
        EXPECT_EQ(got.faults, c.faults) << c.name;
        // One fault withholds all the lumps, even that of a shell which nests properly.
        EXPECT_TRUE(got.lumps.empty()) << c.name;
    }
}

TEST(Nesting, InsideMatrixKeepsItsDiagonalAndSize) {
    InsideMatrix m = matrix(3, {{0, 1}, {0, 2}, {2, 1}});
    // Row 0 has two entries set, so shell 0 has depth 2; clearing (0, 2) below must bring it down
    // to 1.
    EXPECT_EQ(m.depth(0), 2u);
    EXPECT_EQ(m.depth(1), 0u);
    EXPECT_EQ(m.depth(2), 1u);
    m.set(0, 2, false);
    EXPECT_FALSE(m.at(0, 2));
    EXPECT_EQ(m.depth(0), 1u);
    // Entries on the diagonal or outside the matrix are a broken invariant, and say so.
    for (const auto& [i, j] : {std::pair<std::size_t, std::size_t>{1, 1}, {0, 3}, {3, 0}}) {
        // The size is 3, so valid indices are 0 to 2: the pairs try the diagonal, a column past
        // the end and a row past the end.
        try {
            m.set(i, j, true);
            // Reached only if `set` did not throw; the failure is not fatal, so the remaining
            // pairs are still tried.
            ADD_FAILURE() << i << ", " << j << " was set";
        } catch (const InternalFault& fault) {
            EXPECT_STREQ(fault.what(), "an inside matrix entry lies on the diagonal or outside the matrix") << i << ", " << j;
        }
    }
    // Two shells with a matrix for three break the rule that both share their positions.
    EXPECT_THROW(nest_by_containment(shells({1, 1}), InsideMatrix(3)), InternalFault);
}

}  // namespace
}  // namespace norve::check
