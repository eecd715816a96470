/*
 * Builds FaceTrees from lists of face boxes, and once from a body, and checks the tree's shape and
 * its ray and distance queries. Building sorts the boxed faces into a run of items and splits it
 * into nodes; faces without a box are kept apart and turn up in every query. Results come ordered
 * by ray parameter or distance and then by face id, so whole hit lists can be compared exactly.
 * The shape tests read nodes() and items() directly, the others only ask queries, and one compares
 * a large tree with a scan over one-box trees.
 */
#include "check/classify/face_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "platform/ieee.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::kInf;
using platform::Vec3;
using Pairs = std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>>;
using Hits = std::vector<std::pair<double, topo::FaceId>>;

topo::FaceId face(std::uint32_t i) { return topo::FaceId{i, 0}; }

const math::Aabb kUnit{{0, 0, 0}, {1, 1, 1}};

// Boxes scattered over [0, 100)^3 with sides up to 10, ids 0.. in order; a fixed seed.
Pairs scattered(std::uint32_t n, std::uint32_t seed) {
    // The generator's sequence is fixed by the standard, but the distribution's results may differ
    // between libraries, so no test should rest on particular coordinates. The braces below draw
    // from left to right, which keeps the order of the draws fixed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0.0, 100.0), side(0.0, 10.0);
    Pairs pairs;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vec3 lo{at(random), at(random), at(random)};
        pairs.emplace_back(face(i), math::Aabb{lo, lo + Vec3{side(random), side(random), side(random)}});
    }
    return pairs;
}

// The leaves in item order, checking on the way that parents precede children and every box is
// the union of what lies below it.
std::vector<std::uint32_t> leaf_sizes(const FaceTree& tree) {
    // In a leaf, `first` and `second` are the start and the count of its items; in a branch they
    // are the indices of its two child nodes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaves;  // (first, count)
    for (std::uint32_t i = 0; i < tree.nodes().size(); ++i) {
        const FaceTree::Node& node = tree.nodes()[i];
        if (node.leaf) {
            math::Aabb box = tree.items()[node.first].box;
            for (std::uint32_t k = node.first; k < node.first + node.second; ++k) box = box.united(tree.items()[k].box);
            EXPECT_EQ(node.box, box) << "leaf " << i;
            leaves.emplace_back(node.first, node.second);
            continue;
        }
        // Both children must lie strictly after their parent, which also rules out cycles and
        // makes node 0 the root.
        EXPECT_GT(node.first, i);
        EXPECT_GT(node.second, i);
        EXPECT_EQ(node.box, tree.nodes()[node.first].box.united(tree.nodes()[node.second].box)) << "branch " << i;
    }
    // The leaves need not be stored in item order, so they are sorted by their first item before
    // the runs are checked.
    std::sort(leaves.begin(), leaves.end());
    std::vector<std::uint32_t> sizes;
    std::uint32_t next = 0;
    for (const auto& [first, count] : leaves) {
        // Each leaf must start where the one before it ended, and the last must end at the item
        // count. Together this shows that no item is left out or held by two leaves.
        EXPECT_EQ(first, next) << "leaves cover contiguous runs";
        next = first + count;
        sizes.push_back(count);
    }
    EXPECT_EQ(next, tree.items().size());
    return sizes;
}

TEST(FaceTree, EveryLeafHoldsOneToFourItemsAndRunsSplitAtTheMiddle) {
    // The sizes pass through many uneven splits, such as 9 into 4 and 5, and the 5 into 2 and 3.
    for (std::uint32_t n = 1; n <= 70; ++n) {
        const FaceTree tree = FaceTree::of_boxes(scattered(n, n));
        for (const std::uint32_t size : leaf_sizes(tree)) {
            EXPECT_GE(size, 1u) << n;
            EXPECT_LE(size, 4u) << n;
        }
        // The build reorders the items; sorting the ids again shows that each face is still there
        // exactly once.
        std::vector<topo::FaceId> ids;
        for (const FaceTree::Item& item : tree.items()) ids.push_back(item.face);
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), n);
        for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(ids[i], face(i));
    }
    // Five items are one too many for a leaf. The middle is 5 / 2 = 2, so the left leaf gets two
    // items and the right one three.
    const FaceTree five = FaceTree::of_boxes(scattered(5, 9));
    ASSERT_EQ(five.nodes().size(), 3u);
    EXPECT_FALSE(five.nodes()[0].leaf);
    EXPECT_EQ(five.nodes()[five.nodes()[0].first].second, 2u);
    EXPECT_EQ(five.nodes()[five.nodes()[0].second].second, 3u);
    // Sixteen items: depth two, four leaves of four.
    EXPECT_EQ(leaf_sizes(FaceTree::of_boxes(scattered(16, 3))), (std::vector<std::uint32_t>{4, 4, 4, 4}));
}

// Each case has five boxes, one more than a leaf holds, so the root is split and its run sorted.
// The key is min + max on the chosen axis, which orders the boxes as their centres would.
TEST(FaceTree, SortsEachRunByTwiceTheCentreOnTheLongestAxisThenById) {
    struct Case {
        const char* name;
        std::vector<math::Aabb> boxes;  // faces 0.. in order, given to the build in reverse
        std::vector<std::uint32_t> order;
    };
    const auto flat = [](double x0, double x1) { return math::Aabb{{x0, 0, 0}, {x1, 0.1, 0.1}}; };
    const auto on_y = [](double y) { return math::Aabb{{0, y, 0}, {0.5, y, 0.5}}; };
    const auto on_z = [](double z) { return math::Aabb{{0, 0, z}, {0.5, 0.5, z}}; };
    // In the second case the keys are 4, +0, -0, 2 and -2; a plain < would take the two zeros as
    // equal and put face 1 before face 2. In the last case the axis comes from the extent of the
    // boxes, 4 in x and 4 in y, not from the spread of the centres, which is 0 in x. Sorting on y
    // would give 2, 4, 3, 1, 0.
    const Case cases[] = {
        {"equal centres: by id", {flat(-1, 1), flat(-2, 2), flat(-3, 3), flat(-4, 4), flat(-5, 5)}, {0, 1, 2, 3, 4}},
        {"total order: -0 before +0",
         {flat(2, 2), flat(0.0, 0.0), flat(-0.0, -0.0), flat(1, 1), flat(-1, -1)},
         {4, 2, 1, 3, 0}},
        {"y strictly longest", {on_y(4), on_y(3), on_y(2), on_y(1), on_y(0)}, {4, 3, 2, 1, 0}},
        {"z strictly longest", {on_z(4), on_z(3), on_z(2), on_z(1), on_z(0)}, {4, 3, 2, 1, 0}},
        // x and y equally long: x holds, and every x centre is the same.
        {"x on a tie with y",
         {math::Aabb{{0, 4, 0}, {4, 4, 0}}, math::Aabb{{0, 3, 0}, {4, 3, 0}}, math::Aabb{{0, 0, 0}, {4, 0, 0}},
          math::Aabb{{0, 2, 0}, {4, 2, 0}}, math::Aabb{{0, 1, 0}, {4, 1, 0}}},
         {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Pairs pairs;
        // Counts an unsigned index down to 0 without wrapping. With the input reversed, equal keys
        // come out in id order only if the id is really compared.
        for (std::uint32_t i = static_cast<std::uint32_t>(c.boxes.size()); i-- > 0;)
            pairs.emplace_back(face(i), c.boxes[i]);
        const FaceTree tree = FaceTree::of_boxes(pairs);
        std::vector<std::uint32_t> order;
        for (const FaceTree::Item& item : tree.items()) order.push_back(item.face.index);
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// A face without a box cannot be ruled out by any query, so it is reported at the earliest value
// possible: t_min for a ray, 0 for a distance.
TEST(FaceTree, UnboxedFacesComeFirstInIdOrderForEveryQuery) {
    // Two ids share the index 2 and differ in their second part, which must decide between them.
    const Pairs pairs{{face(7), std::nullopt}, {face(1), kUnit}, {face(3), std::nullopt}, {topo::FaceId{2, 1}, std::nullopt},
                      {topo::FaceId{2, 0}, std::nullopt}};
    const FaceTree tree = FaceTree::of_boxes(pairs);
    const std::vector<topo::FaceId> unboxed{{2, 0}, {2, 1}, {3, 0}, {7, 0}};
    EXPECT_EQ(tree.unboxed(), unboxed);
    const Vec3 from{-1, 0.5, 0.5}, along{1, 0, 0};
    // The ray starts at x = -1 and reaches the unit box after 1. The unboxed faces stand at t_min
    // = -0.25, ahead of it.
    EXPECT_EQ(tree.entries(from, along, -0.25, kInf),
              (Hits{{-0.25, {2, 0}}, {-0.25, {2, 1}}, {-0.25, {3, 0}}, {-0.25, {7, 0}}, {1, face(1)}}));
    EXPECT_EQ(tree.along(from, along, -0.25, kInf),
              (std::vector<topo::FaceId>{{2, 0}, {2, 1}, {3, 0}, {7, 0}, {1, 0}}));
    const math::Aabb far{{5, 0, 0}, {5, 0, 0}};
    // From x = 5 to the box's side at x = 1 the distance is 4.
    EXPECT_EQ(tree.nearest(far, kInf), (Hits{{0, {2, 0}}, {0, {2, 1}}, {0, {3, 0}}, {0, {7, 0}}, {4, face(1)}}));

    // NaN ends, or a negative or NaN limit: only the unboxed faces.
    const Hits only{{-0.25, {2, 0}}, {-0.25, {2, 1}}, {-0.25, {3, 0}}, {-0.25, {7, 0}}};
    EXPECT_EQ(tree.entries(from, along, -0.25, NAN), only);
    // Only the count is compared: a hit at a NaN parameter would not equal even itself.
    EXPECT_EQ(tree.entries(from, along, NAN, kInf).size(), 4u);
    EXPECT_EQ(tree.nearest(far, -1.0).size(), 4u);
    EXPECT_EQ(tree.nearest(far, NAN).size(), 4u);

    // No face has a box: no nodes at all.
    const FaceTree bare = FaceTree::of_boxes(Pairs{{face(5), std::nullopt}, {face(4), std::nullopt}});
    EXPECT_TRUE(bare.nodes().empty());
    EXPECT_EQ(bare.entries(from, along, 0, kInf), (Hits{{0, face(4)}, {0, face(5)}}));
    EXPECT_EQ(bare.nearest(far, 1), (Hits{{0, face(4)}, {0, face(5)}}));
    EXPECT_TRUE(FaceTree::of_boxes(Pairs{}).entries(from, along, 0, kInf).empty());
}

// One box and one ray at a time, with the parameter at which the ray enters, or no value where it
// misses. The entry is the later of the line's own entry and t_min.
TEST(FaceTree, SlabTestOfOneBox) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
        double t_min, t_max;
        std::optional<double> enter;
    };
    // From the middle of the box the line enters at -0.5: with t_min = -2 that is the answer, with
    // t_min = -0.1 it is -0.1. The passing diagonal is within x for t in [1, 2] but within y only
    // for [0, 1/3], so it misses. On an axis with a zero, infinite or NaN component only the
    // origin decides. Plain division by infinity would give 0 for both x bounds and report a hit.
    const Case cases[] = {
        {"ahead along x", {-1, 0.5, 0.5}, {1, 0, 0}, 0, kInf, 1.0},
        {"the direction is not normalised", {-1, 0.5, 0.5}, {2, 0, 0}, 0, kInf, 0.5},
        {"parallel on the bound y = 1", {-1, 1, 0.5}, {1, 0, 0}, 0, kInf, 1.0},
        {"parallel just beside the box", {-1, std::nextafter(1.0, 2.0), 0.5}, {1, 0, 0}, 0, kInf, std::nullopt},
        {"behind", {2, 0.5, 0.5}, {1, 0, 0}, 0, kInf, std::nullopt},
        {"beyond t_max", {-1, 0.5, 0.5}, {1, 0, 0}, 0, 0.5, std::nullopt},
        {"touching at t_max", {-1, 0.5, 0.5}, {1, 0, 0}, 0, 1, 1.0},
        {"inside, line entry before t_min", {0.5, 0.5, 0.5}, {1, 0, 0}, -0.1, kInf, -0.1},
        {"inside, line entry after t_min", {0.5, 0.5, 0.5}, {1, 0, 0}, -2, kInf, -0.5},
        {"diagonal through a corner", {-1, -1, -1}, {1, 1, 1}, 0, kInf, 1.0},
        {"diagonal passing by", {-1, 0, -1}, {1, 3, 1}, 0, kInf, std::nullopt},
        {"infinite component, origin outside on x", {-1, 0.5, 0.5}, {kInf, 0, 0}, 0, kInf, std::nullopt},
        {"NaN component, origin within on x", {0.5, 0.5, 0.5}, {NAN, 0, 1}, 0, kInf, 0.0},
        {"zero direction inside", {0.5, 0.5, 0.5}, {0, 0, 0}, -3, 3, -3.0},
    };
    // With a single box there is nothing to prune or order, so a failure here points at the box
    // test itself.
    const FaceTree tree = FaceTree::of_boxes(Pairs{{face(0), kUnit}});
    for (const Case& c : cases) {
        const Hits hits = tree.entries(c.origin, c.direction, c.t_min, c.t_max);
        if (!c.enter) {
            EXPECT_TRUE(hits.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(hits.size(), 1u) << c.name;
        EXPECT_EQ(hits[0].first, *c.enter) << c.name;
    }
}

TEST(FaceTree, EqualEntriesAndEqualDistancesGoInIdOrder) {
    // Faces 9, 4 and 6 are entered at the same parameter; 2 later. Given in scrambled order.
    const Pairs pairs{{face(2), math::Aabb{{3, 0, 0}, {4, 1, 1}}},
                      {face(9), math::Aabb{{1, 0, 0}, {2, 1, 1}}},
                      {face(4), math::Aabb{{1, -1, -1}, {5, 2, 2}}},
                      {face(6), math::Aabb{{1, 0.25, 0.25}, {1, 0.75, 0.75}}},
                      {face(8), math::Aabb{{1, 5, 0}, {2, 6, 1}}}};
    const FaceTree tree = FaceTree::of_boxes(pairs);
    EXPECT_EQ(tree.entries({0, 0.5, 0.5}, {1, 0, 0}, 0, kInf), (Hits{{1, face(4)}, {1, face(6)}, {1, face(9)}, {3, face(2)}}));
    const math::Aabb query{{0, 0.5, 0.5}, {0, 0.5, 0.5}};
    // Face 2 is 3 away and falls outside the limit of 2.5.
    EXPECT_EQ(tree.nearest(query, 2.5), (Hits{{1, face(4)}, {1, face(6)}, {1, face(9)}}));
    // A query box overlapping a face box is at distance 0.
    const math::Aabb overlapping{{1.5, 0.5, 0.5}, {3.5, 0.5, 0.5}};
    // A limit of 0 still admits boxes that overlap the query. Face 6 is 0.5 away and drops out.
    EXPECT_EQ(tree.nearest(overlapping, 0), (Hits{{0, face(2)}, {0, face(4)}, {0, face(9)}}));
    const Hits all = tree.nearest(query, kInf);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.back().second, face(8));
    // Face 8 is 1 away in x and 5 - 0.5 = 4.5 in y, and level with the query in z.
    EXPECT_DOUBLE_EQ(all.back().first, std::sqrt(1 + 4.5 * 4.5));
}

// Over hundreds of boxes the tree finds exactly what one-box trees find one at a time, in the
// documented order: pruning drops no hit.
TEST(FaceTree, FindsWhatAScanOfEveryBoxFinds) {
    const Pairs pairs = scattered(300, 42);
    const FaceTree tree = FaceTree::of_boxes(pairs);
    // Puts the scan's hits in the order the tree promises: by parameter or distance, then by face
    // id.
    const auto by_key = [](Hits hits) {
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        return hits;
    };
    std::mt19937 random(7);
    // Origins reach 20 beyond the boxes' region on each side, so rays start both among the boxes
    // and outside them.
    std::uniform_real_distribution<double> at(-20.0, 120.0), unit(-1.0, 1.0);
    std::size_t found = 0;
    for (int q = 0; q < 40; ++q) {
        const Vec3 origin{at(random), at(random), at(random)};
        Vec3 direction{unit(random), unit(random), unit(random)};
        if (q % 4 == 0) direction = {0, direction.y, 0};  // rays in a plane of two axes
        Hits rays, near;
        for (const auto& pair : pairs) {
            // A one-box tree has no branches, so each hit or miss comes from that box alone. The
            // values can then be compared exactly with those of the large tree.
            const FaceTree one = FaceTree::of_boxes(Pairs{pair});
            for (const auto& hit : one.entries(origin, direction, -5, kInf)) rays.push_back(hit);
            for (const auto& hit : one.nearest(math::Aabb{origin, origin}, 25)) near.push_back(hit);
        }
        EXPECT_EQ(tree.entries(origin, direction, -5, kInf), by_key(rays)) << "query " << q;
        EXPECT_EQ(tree.nearest(math::Aabb{origin, origin}, 25), by_key(near)) << "query " << q;
        found += rays.size() + near.size();
    }
    EXPECT_GT(found, 200u);  // the queries meet many boxes, so the comparison means something
}

TEST(FaceTree, OfBodyBoxesEveryFaceOfABox) {
    topo::Model model;
    math::Meter meter;
    // A box from the origin with sides 1, 2 and 3, so that a mix-up of axes would show in the
    // bounds below.
    const topo::Body box = ops::primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter).value().body;
    const FaceTree tree = FaceTree::of_body(model, box).value();
    EXPECT_TRUE(tree.unboxed().empty());
    ASSERT_EQ(tree.items().size(), 6u);
    // The root's box covers all six faces. The margin of 1e-5 leaves room for face boxes that are
    // slightly larger than the faces.
    const math::Aabb& all = tree.nodes()[0].box;
    EXPECT_NEAR(all.min.x, 0, 1e-5);
    EXPECT_NEAR(all.max.y, 2, 1e-5);
    EXPECT_NEAR(all.max.z, 3, 1e-5);
    // A ray up the middle meets the bottom and top boxes only.
    const auto up = tree.along({0.5, 1, -1}, {0, 0, 1}, 0, kInf);
    ASSERT_EQ(up.size(), 2u);

    // No body with this id was made in the model; the error must carry the body's own id.
    const topo::Body gone{topo::BodyId{77, 0}, topo::Orientation::Forward};
    const auto missing = FaceTree::of_body(model, gone);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().id, topo::AnyId(gone.id));
}

}  // namespace
}  // namespace norve::check
