#include "math/boxes/aabb_pairs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::math {
namespace {

bool has_nan(const Aabb& b) {
    return std::isnan(b.min.x) || std::isnan(b.min.y) || std::isnan(b.min.z) || std::isnan(b.max.x) ||
           std::isnan(b.max.y) || std::isnan(b.max.z);
}

double low(const Aabb& b, int axis) { return axis == 0 ? b.min.x : axis == 1 ? b.min.y : b.min.z; }
double high(const Aabb& b, int axis) { return axis == 0 ? b.max.x : axis == 1 ? b.max.y : b.max.z; }

// One box of the search: its list (0 or 1), its position there and its group.
struct Entry {
    const Aabb* box;
    std::size_t list;
    std::size_t at;
    std::size_t group = 0;
};

// A tree over the entries (which it reorders): each node holds the union of the boxes of
// entries [begin, end), split at the median low side along the node's widest axis until a leaf
// holds eight or fewer, and whether its entries share one list and one group. Two nodes are
// opened only when their boxes meet, so a pair is tested only when each box meets the other's
// neighbourhood: a grid whose boxes touch along rows and columns costs about its boxes, where a
// sweep along one axis would test every box against its whole column.
class Tree {
public:
    // With a meter, its poll is asked (uncharged) every kAsked box tests and node visits; its stop
    // ends the search, kept in `stop`.
    Tree(std::vector<Entry>& entries, bool across, bool grouped, Meter* meter = nullptr)
        : entries_(entries), across_(across), grouped_(grouped), meter_(meter) {
        if (!entries_.empty()) grow(0, entries_.size());
    }

    const std::optional<Interrupted>& stop() const { return stop_; }

    // The pairs of entries that intersect, from different lists when `across` and from different
    // groups when `grouped`, each as (position in list 0 or the lower position, the other), in no
    // set order.
    std::vector<BoxPair> pairs() {
        if (!nodes_.empty()) within(0);
        return std::move(pairs_);
    }

private:
    struct Node {
        Aabb box;
        std::size_t begin = 0, end = 0;
        std::size_t left = 0, right = 0;  // none for a leaf (the root is no node's child)
        bool one_list = true, one_group = true;
    };

    static constexpr std::size_t kAsked = 4096;

    // Whether the search goes on after one more unit of work.
    bool going() {
        if (stop_) return false;
        if (meter_ == nullptr || ++work_ % kAsked != 0) return true;
        if (auto asked = meter_->poll(); !asked) stop_ = asked.error();
        return !stop_;
    }

    std::size_t grow(std::size_t begin, std::size_t end) {
        going();
        Node node{*entries_[begin].box, begin, end};
        for (std::size_t k = begin + 1; k < end; ++k) {
            node.box = node.box.united(*entries_[k].box);
            node.one_list = node.one_list && entries_[k].list == entries_[begin].list;
            node.one_group = node.one_group && entries_[k].group == entries_[begin].group;
        }
        const std::size_t at = nodes_.size();
        nodes_.push_back(node);
        if (end - begin <= 8) return at;
        int axis = 0;
        double widest = -1.0;
        for (int k = 0; k < 3; ++k)
            if (const double spread = high(node.box, k) - low(node.box, k); spread > widest) {
                widest = spread;
                axis = k;
            }
        const std::size_t mid = begin + (end - begin) / 2;
        std::nth_element(entries_.begin() + std::ptrdiff_t(begin), entries_.begin() + std::ptrdiff_t(mid),
                         entries_.begin() + std::ptrdiff_t(end), [axis](const Entry& p, const Entry& q) {
                             return platform::total_less(low(*p.box, axis), low(*q.box, axis));
                         });
        const std::size_t left = grow(begin, mid);
        const std::size_t right = grow(mid, end);
        nodes_[at].left = left;
        nodes_[at].right = right;
        return at;
    }

    void test(std::size_t k, std::size_t l) {
        if (!going()) return;
        const Entry& p = entries_[k];
        const Entry& q = entries_[l];
        if (across_ && p.list == q.list) return;
        if (grouped_ && p.group == q.group) return;
        if (!p.box->intersects(*q.box)) return;
        if (across_) pairs_.push_back(p.list == 0 ? BoxPair{p.at, q.at} : BoxPair{q.at, p.at});
        else pairs_.push_back(std::minmax(p.at, q.at));
    }

    // Every pair within node `a`.
    void within(std::size_t a) {
        if (!going()) return;
        const Node& n = nodes_[a];
        if (n.left == 0) {
            for (std::size_t k = n.begin; k < n.end; ++k)
                for (std::size_t l = k + 1; l < n.end; ++l) test(k, l);
            return;
        }
        if ((across_ && n.one_list) || (grouped_ && n.one_group)) return;
        within(n.left);
        within(n.right);
        between(n.left, n.right);
    }

    // Every pair of one entry of node `a` and one of node `b`.
    void between(std::size_t a, std::size_t b) {
        if (!going()) return;
        const Node& x = nodes_[a];
        const Node& y = nodes_[b];
        if (!x.box.intersects(y.box)) return;
        if (across_ && x.one_list && y.one_list && entries_[x.begin].list == entries_[y.begin].list) return;
        if (grouped_ && x.one_group && y.one_group && entries_[x.begin].group == entries_[y.begin].group) return;
        if (x.left == 0 && y.left == 0) {
            for (std::size_t k = x.begin; k < x.end; ++k)
                for (std::size_t l = y.begin; l < y.end; ++l) test(k, l);
            return;
        }
        if (x.left == 0 || (y.left != 0 && y.end - y.begin > x.end - x.begin)) {
            between(a, y.left);
            between(a, y.right);
        } else {
            between(x.left, b);
            between(x.right, b);
        }
    }

    std::vector<Entry>& entries_;
    bool across_, grouped_;
    std::vector<Node> nodes_;
    std::vector<BoxPair> pairs_;
    Meter* meter_;
    std::size_t work_ = 0;
    std::optional<Interrupted> stop_;
};

// The pairs of `Tree::pairs`, ascending.
std::vector<BoxPair> meeting_pairs(std::vector<Entry> entries, bool across, bool grouped = false) {
    std::vector<BoxPair> pairs = Tree(entries, across, grouped).pairs();
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void add(std::vector<Entry>& entries, std::span<const Aabb> boxes, std::size_t list) {
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (!has_nan(boxes[i])) entries.push_back({&boxes[i], list, i});
}

// The groups' boxes as entries of one list, numbered end to end, with each flat place's group and
// position in `place`.
void add_groups(std::vector<Entry>& entries, std::span<const std::vector<Aabb>> groups, std::size_t list,
                std::vector<BoxPair>& place) {
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t k = 0; k < groups[g].size(); ++k) {
            if (!has_nan(groups[g][k])) entries.push_back({&groups[g][k], list, place.size(), g});
            place.push_back({g, k});
        }
}

// The pairs of `intersecting_pairs_across_groups`, the poll of `meter` (when given) asked as the
// search goes and after each of the two orderings that follow it, which for thousands of operands
// are no short stretch either.
std::expected<std::vector<GroupBoxPair>, Interrupted> across_groups(std::span<const std::vector<Aabb>> first,
                                                                    std::span<const std::vector<Aabb>> second,
                                                                    Meter* meter) {
    const auto asked = [meter]() -> std::expected<void, Interrupted> {
        if (meter == nullptr) return {};
        return meter->poll();
    };
    std::vector<Entry> entries;
    std::vector<BoxPair> at_a, at_b;
    add_groups(entries, first, 0, at_a);
    add_groups(entries, second, 1, at_b);
    Tree tree(entries, true, true, meter);
    std::vector<BoxPair> pairs = tree.pairs();
    if (tree.stop()) return std::unexpected(*tree.stop());
    std::sort(pairs.begin(), pairs.end());
    NORVE_TRY(asked());
    std::vector<GroupBoxPair> out;
    out.reserve(pairs.size());
    for (const auto& [p, q] : pairs) out.push_back({at_a[p].first, at_a[p].second, at_b[q].first, at_b[q].second});
    std::sort(out.begin(), out.end(), [](const GroupBoxPair& x, const GroupBoxPair& y) {
        return std::tie(x.a, x.b, x.i, x.j) < std::tie(y.a, y.b, y.i, y.j);
    });
    NORVE_TRY(asked());
    return out;
}

}  // namespace

std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> boxes) {
    std::vector<Entry> entries;
    entries.reserve(boxes.size());
    add(entries, boxes, 0);
    return meeting_pairs(std::move(entries), false);
}

std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> a, std::span<const Aabb> b) {
    std::vector<Entry> entries;
    entries.reserve(a.size() + b.size());
    add(entries, a, 0);
    add(entries, b, 1);
    return meeting_pairs(std::move(entries), true);
}

std::vector<GroupBoxPair> intersecting_pairs_across_groups(std::span<const std::vector<Aabb>> first,
                                                           std::span<const std::vector<Aabb>> second) {
    // Without a meter nothing stops the search.
    return *across_groups(first, second, nullptr);
}

std::expected<std::vector<GroupBoxPair>, Interrupted> intersecting_pairs_across_groups(
    std::span<const std::vector<Aabb>> first, std::span<const std::vector<Aabb>> second, Meter& meter) {
    return across_groups(first, second, &meter);
}

}  // namespace norve::math
