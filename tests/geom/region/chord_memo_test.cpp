#include "geom/region/chord_memo.h"
#include "geom/region/discretise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;

// Chains that share a circle table only where their range bits, count and direction agree: two
// circles of one radius in other frames (one left-handed) over one range, the same range run backward, a range one ulp
// longer, and a coarser tolerance (another count).
struct MemoChains {
    Curve2 off = Circle2{*math::Frame2::make({3.25, -1.5}, {0.6, 0.8}, false), 0.7};
    Curve2 left = Circle2{*math::Frame2::make({-2, 5}, {1, 0}, true), 0.7};
    Curve2 chord = Line2::make({3.25 + 0.7 * 0.6, -1.5 + 0.7 * 0.8}, {1, 0}).value();
    double longer = std::nextafter(2 * kPi, 7.0);

    std::vector<std::vector<Piece>> chains() const {
        return {
            {{&off, 0, 2 * kPi}},
            {{&left, 0, 2 * kPi}},
            {{&off, 0, 2 * kPi, true}},
            {{&left, 0, longer}},
            {{&off, 0.3, 5.9, true}},
            {{&off, 0, kPi / 2}, {&chord, 0, 1}, {&left, 1, 4, true}},
        };
    }
};

std::vector<Polygon2> chorded_each(const std::vector<std::vector<Piece>>& chains, double tol) {
    std::vector<Polygon2> out;
    for (const std::vector<Piece>& pieces : chains) out.push_back(discretise(pieces, tol));
    return out;
}

void expect_same_polygons(const std::vector<Polygon2>& got, const std::vector<Polygon2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].points(), want[i].points()) << what << ", chain " << i;
        EXPECT_EQ(got[i].piece_ends(), want[i].piece_ends()) << what << ", chain " << i;
    }
}

// Under a memo every chain has the bits it has without one, whether its table was computed for
// it, for another circle or for an earlier run; pieces differing in any part of the key compute
// their own table.
TEST(ChordMemo, ChordsAsWithoutAMemoAndSharesOnlyEqualKeys) {
    const MemoChains fixture;
    const std::vector<std::vector<Piece>> chains = fixture.chains();
    const std::vector<Polygon2> fine = chorded_each(chains, 1e-6), coarse = chorded_each(chains, 1e-3);
    ASSERT_EQ(ChordMemo::current(), nullptr);
    {
        const ChordMemo::Scope scope;
        const ChordMemo* memo = ChordMemo::current();
        ASSERT_NE(memo, nullptr);
        expect_same_polygons(chorded_each(chains, 1e-6), fine, "first run");
        // (0, 2π) forward, backward, (0, 2π + ulp), (0.3, 5.9) backward, (0, π/2), (1, 4) backward.
        EXPECT_EQ(memo->tables(), 6u);
        expect_same_polygons(chorded_each(chains, 1e-6), fine, "second run");
        EXPECT_EQ(memo->tables(), 6u);
        expect_same_polygons(chorded_each(chains, 1e-3), coarse, "coarser");
        EXPECT_EQ(memo->tables(), 12u);
    }
    EXPECT_EQ(ChordMemo::current(), nullptr);
}

// A range chorded one way, then the other: the second table copies the samples whose parameter
// has the same bits at the mirrored index and evaluates only the rest, in either order, with the
// points of direct chording.
TEST(ChordMemo, TheOtherDirectionCopiesTheSamplesOfEqualParameter) {
    const MemoChains fixture;
    for (const bool reversed_first : {false, true}) {
        const std::vector<std::vector<Piece>> chains = {{{&fixture.off, 0.3, 5.9, reversed_first}},
                                                        {{&fixture.left, 0.3, 5.9, !reversed_first}}};
        const std::vector<Polygon2> want = chorded_each(chains, 1e-6);
        const ChordMemo::Scope scope;
        const ChordMemo* memo = ChordMemo::current();
        const std::uint32_t count = chains[0][0].segment_count(1e-6);
        const Polygon2 first = discretise(chains[0], 1e-6);
        EXPECT_EQ(memo->evaluated(), count + 1u);
        const Polygon2 second = discretise(chains[1], 1e-6);
        const std::size_t copied = 2 * (count + 1u) - memo->evaluated();
        EXPECT_GT(copied, count / 4) << reversed_first;
        EXPECT_LT(copied, count + 1u) << reversed_first;  // 1 − k/n is not always (n − k)/n
        expect_same_polygons({first, second}, want, reversed_first ? "reversed first" : "forward first");
    }
}

// Circles so small beside their distance from the origin that consecutive samples round to one
// point, or some of them do, and one of the least radius, whose points round absolutely: kept
// once each, as without a memo.
TEST(ChordMemo, SamplesThatRoundToOnePointAreKeptOnce) {
    const Curve2 tiny = Circle2{*math::Frame2::make({1e6, -1e6}, {0.6, 0.8}, false), 1e-11};
    const Curve2 small = Circle2{*math::Frame2::make({-1e6, 3}, {1, 0}, true), 2e-9};
    const Curve2 fine = Circle2{*math::Frame2::make({4e3, -7}, {1, 0}, false), 1e-9};
    const Curve2 least = Circle2{math::Frame2::identity(), 0x1p-1074};
    const std::vector<std::vector<Piece>> chains = {
        {{&tiny, 0, 2 * kPi}}, {{&small, 0, 2 * kPi}}, {{&small, 1, 3, true}, {&small, 3, 7.28, true}},
        {{&fine, 0, 2 * kPi}}, {{&least, 0, 2.4}, {&least, 0, 2.5}, {&least, 0, 3.2}}};
    for (const double tol : {1e-6, 1e-16}) {
        const std::vector<Polygon2> want = chorded_each(chains, tol);
        EXPECT_LT(want[0].points().size(), chains[0][0].segment_count(tol)) << tol;  // some coincide
        const ChordMemo::Scope scope;
        expect_same_polygons(chorded_each(chains, tol), want, "at " + std::to_string(tol));
    }
}

TEST(ChordMemo, InnerScopesShareTheOuterMemo) {
    const MemoChains fixture;
    const ChordMemo::Scope outer;
    ChordMemo* const memo = ChordMemo::current();
    (void)discretise(fixture.chains().front(), 1e-6);
    {
        const ChordMemo::Scope inner;
        EXPECT_EQ(ChordMemo::current(), memo);
        (void)discretise(fixture.chains().front(), 1e-6);
        EXPECT_EQ(memo->tables(), 1u);
    }
    EXPECT_EQ(ChordMemo::current(), memo);
}

// A full memo computes no more tables; the pieces it turns away are chorded directly, with the
// same bits. Each table is charged its overhead as well as its samples, so that many small tables
// stay within the memory the cap allows as a few large ones do.
TEST(ChordMemo, AFullMemoLeavesNewPiecesToBeEvaluated) {
    const Curve2 unit = Circle2{math::Frame2::identity(), 1.0};
    struct Case {
        const char* name;
        double tol;
        double length;  // of each piece's range
    };
    const Case cases[] = {
        {"the most chords", 1e-30, 6.0},
        {"one chord", 1e-3, 1e-4},
    };
    for (const Case& c : cases) {
        const Piece probe{&unit, 0.0, c.length};
        const std::size_t cost = probe.segment_count(c.tol) + 1 + ChordMemo::kTableOverhead;
        const std::size_t fit = ChordMemo::kMostSamples / cost;
        std::vector<std::vector<Piece>> chains;
        for (std::size_t i = 0; i < fit + 2; ++i) {
            const double t0 = 1e-3 * double(i);
            chains.push_back({{&unit, t0, t0 + c.length}});
            ASSERT_EQ(chains.back().front().segment_count(c.tol), probe.segment_count(c.tol)) << c.name << i;
        }
        std::vector<Polygon2> want;
        for (const std::vector<Piece>& pieces : chains) want.push_back(discretise(pieces, c.tol));
        const ChordMemo::Scope scope;
        const ChordMemo* memo = ChordMemo::current();
        std::vector<Polygon2> got;
        for (const std::vector<Piece>& pieces : chains) got.push_back(discretise(pieces, c.tol));
        EXPECT_EQ(memo->tables(), fit) << c.name;
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].points(), want[i].points()) << c.name << i;
    }
}

}  // namespace
}  // namespace norve::geom::region
