#include "math/aabb_pairs.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/ieee.h"

namespace norve::math {
namespace {

bool has_nan(const Aabb& b) {
    return std::isnan(b.min.x) || std::isnan(b.min.y) || std::isnan(b.min.z) || std::isnan(b.max.x) ||
           std::isnan(b.max.y) || std::isnan(b.max.z);
}

double low(const Aabb& b, int axis) { return axis == 0 ? b.min.x : axis == 1 ? b.min.y : b.min.z; }
double high(const Aabb& b, int axis) { return axis == 0 ? b.max.x : axis == 1 ? b.max.y : b.max.z; }

// One box of the sweep: its list (0 or 1), its position there and its group.
struct Entry {
    const Aabb* box;
    std::size_t list;
    std::size_t at;
    std::size_t group = 0;
};

// The pairs of entries that intersect, from different lists when `across` and from different
// groups when `grouped`, each as (position in list 0 or the lower position, the other), ascending.
// Pairs of one group are passed over before they are tested or stored: one operand's own faces
// may overlap by the thousand (a shaft's coaxial rings), and none of those pairs is wanted.
std::vector<BoxPair> sweep(std::vector<Entry> entries, bool across, bool grouped = false) {
    // The axis where the boxes spread most (x, then y, then z on ties), so that the fewest boxes
    // overlap along it.
    int axis = 0;
    double widest = -1.0;
    for (int k = 0; k < 3; ++k) {
        double lo = platform::kInf, hi = -platform::kInf;
        for (const Entry& e : entries) {
            lo = std::fmin(lo, low(*e.box, k));
            hi = std::fmax(hi, high(*e.box, k));
        }
        if (const double spread = hi - lo; spread > widest) {
            widest = spread;
            axis = k;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [axis](const Entry& p, const Entry& q) {
        return platform::total_less(low(*p.box, axis), low(*q.box, axis));
    });
    std::vector<BoxPair> pairs;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& p = entries[k];
        const double reach = high(*p.box, axis);
        for (std::size_t l = k + 1; l < entries.size() && low(*entries[l].box, axis) <= reach; ++l) {
            const Entry& q = entries[l];
            if (across && p.list == q.list) continue;
            if (grouped && p.group == q.group) continue;
            if (!p.box->intersects(*q.box)) continue;
            if (across) pairs.push_back(p.list == 0 ? BoxPair{p.at, q.at} : BoxPair{q.at, p.at});
            else pairs.push_back(std::minmax(p.at, q.at));
        }
    }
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

}  // namespace

std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> boxes) {
    std::vector<Entry> entries;
    entries.reserve(boxes.size());
    add(entries, boxes, 0);
    return sweep(std::move(entries), false);
}

std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> a, std::span<const Aabb> b) {
    std::vector<Entry> entries;
    entries.reserve(a.size() + b.size());
    add(entries, a, 0);
    add(entries, b, 1);
    return sweep(std::move(entries), true);
}

std::vector<GroupBoxPair> intersecting_pairs_across_groups(std::span<const std::vector<Aabb>> first,
                                                           std::span<const std::vector<Aabb>> second) {
    std::vector<Entry> entries;
    std::vector<BoxPair> at_a, at_b;
    add_groups(entries, first, 0, at_a);
    add_groups(entries, second, 1, at_b);
    std::vector<GroupBoxPair> out;
    for (const auto& [p, q] : sweep(std::move(entries), true, true))
        out.push_back({at_a[p].first, at_a[p].second, at_b[q].first, at_b[q].second});
    std::sort(out.begin(), out.end(), [](const GroupBoxPair& x, const GroupBoxPair& y) {
        return std::tie(x.a, x.b, x.i, x.j) < std::tie(y.a, y.b, y.i, y.j);
    });
    return out;
}

}  // namespace norve::math
