// check/classify/face_tree.cpp
#include "check/classify/face_tree.h"

#include <algorithm>
#include <cmath>

#include "check/classify/domain/face_domain.h"
#include "platform/ieee.h"
#include "topo/walk.h"

namespace norve::check {

namespace {

using platform::Vec3;

constexpr std::uint32_t kLeafSize = 4;

// The slab test: where the ray origin + t·direction enters `box` within [t_min, t_max], or none
// when it misses. A NaN slab bound is ignored; a zero, infinite or NaN direction component
// keeps the ray in its plane, so the origin must lie within the box on that axis.
std::optional<double> entry(const math::Aabb& box, Vec3 origin, Vec3 direction, double t_min, double t_max) {
    double t_enter = t_min, t_exit = t_max;
    for (int axis = 0; axis < 3; ++axis) {
        const double c = direction[axis], o = origin[axis];
        const double lo = box.min[axis], hi = box.max[axis];
        if (std::isfinite(c) && c != 0.0) {
            const double t1 = (lo - o) / c, t2 = (hi - o) / c;
            // fmin and fmax take the other operand of a NaN.
            t_enter = std::fmax(t_enter, std::fmin(t1, t2));
            t_exit = std::fmin(t_exit, std::fmax(t1, t2));
            if (t_enter > t_exit) return std::nullopt;
        } else if (!(lo <= o && o <= hi)) {
            return std::nullopt;
        }
    }
    return t_enter;
}

// Hits by their key in the total order of doubles, ties by face id.
void sort_hits(std::vector<std::pair<double, topo::FaceId>>& hits) {
    std::stable_sort(hits.begin(), hits.end(), FaceTree::entry_before);
}

// The depth-first walk both queries share: `keep(box)` prunes a node, `record(item)` sees each
// item of a kept leaf. The left subtree is searched before the right.
template <class Keep, class Record>
void search(const std::vector<FaceTree::Node>& nodes, const std::vector<FaceTree::Item>& items, Keep&& keep,
            Record&& record) {
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const FaceTree::Node& node = nodes[stack.back()];
        stack.pop_back();
        if (!keep(node.box)) continue;
        if (!node.leaf) {
            stack.push_back(node.second);
            stack.push_back(node.first);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.second; ++i) record(items[i]);
    }
}

}  // namespace

std::expected<FaceTree, topo::NotFound> FaceTree::of_body(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    const double tolerance = model.precision().parametric_tolerance;
    std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> pairs;
    pairs.reserve(closure->faces.size());
    for (const topo::FaceId face : closure->faces) {
        // The outline holds the domain's bounds without the side index.
        auto outline = FaceOutline::of(model, face, tolerance);
        pairs.emplace_back(face, outline ? outline->bounds() : std::nullopt);
    }
    return of_boxes(pairs);
}

FaceTree FaceTree::of_boxes(std::span<const std::pair<topo::FaceId, std::optional<math::Aabb>>> pairs) {
    FaceTree tree;
    for (const auto& [face, box] : pairs) {
        if (box) {
            tree.items_.push_back({face, *box});
        } else {
            tree.unboxed_.push_back(face);
        }
    }
    std::stable_sort(tree.unboxed_.begin(), tree.unboxed_.end());
    if (!tree.items_.empty()) {
        tree.nodes_.reserve(2 * tree.items_.size() / kLeafSize + 1);
        tree.build(0, static_cast<std::uint32_t>(tree.items_.size()));
    }
    return tree;
}

std::uint32_t FaceTree::build(std::uint32_t lo, std::uint32_t hi) {
    math::Aabb box = items_[lo].box;
    for (std::uint32_t i = lo + 1; i < hi; ++i) box = box.united(items_[i].box);
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t n = hi - lo;
    if (n <= kLeafSize) {
        nodes_.push_back({box, true, lo, n});
        return index;
    }
    // The longest axis; x unless y is strictly longer, z only when strictly longer than both.
    const Vec3 extent = box.max - box.min;
    int axis = extent.y > extent.x ? 1 : 0;
    if (extent.z > extent.x && extent.z > extent.y) axis = 2;
    std::stable_sort(items_.begin() + lo, items_.begin() + hi, [axis](const Item& a, const Item& b) {
        const double ka = a.box.min[axis] + a.box.max[axis], kb = b.box.min[axis] + b.box.max[axis];
        if (std::strong_order(ka, kb) != 0) return platform::total_less(ka, kb);
        return a.face < b.face;
    });
    nodes_.push_back({box, false, 0, 0});
    const std::uint32_t left = build(lo, lo + n / 2);
    const std::uint32_t right = build(lo + n / 2, hi);
    nodes_[index].first = left;
    nodes_[index].second = right;
    return index;
}

std::optional<double> FaceTree::enters(const math::Aabb& box, Vec3 origin, Vec3 direction, double t_min,
                                       double t_max) {
    return entry(box, origin, direction, t_min, t_max);
}

bool FaceTree::entry_before(const std::pair<double, topo::FaceId>& a, const std::pair<double, topo::FaceId>& b) {
    if (std::strong_order(a.first, b.first) != 0) return platform::total_less(a.first, b.first);
    return a.second < b.second;
}

std::vector<std::pair<double, topo::FaceId>> FaceTree::entries(Vec3 origin, Vec3 direction, double t_min,
                                                               double t_max) const {
    std::vector<std::pair<double, topo::FaceId>> out;
    out.reserve(unboxed_.size());
    for (const topo::FaceId face : unboxed_) out.emplace_back(t_min, face);
    if (nodes_.empty() || std::isnan(t_min) || std::isnan(t_max)) return out;
    std::vector<std::pair<double, topo::FaceId>> hits;
    search(
        nodes_, items_, [&](const math::Aabb& box) { return entry(box, origin, direction, t_min, t_max).has_value(); },
        [&](const Item& item) {
            if (auto t = entry(item.box, origin, direction, t_min, t_max)) hits.emplace_back(*t, item.face);
        });
    sort_hits(hits);
    out.insert(out.end(), hits.begin(), hits.end());
    return out;
}

std::vector<topo::FaceId> FaceTree::along(Vec3 origin, Vec3 direction, double t_min, double t_max) const {
    const auto found = entries(origin, direction, t_min, t_max);
    std::vector<topo::FaceId> out;
    out.reserve(found.size());
    for (const auto& [t, face] : found) out.push_back(face);
    return out;
}

std::vector<std::pair<double, topo::FaceId>> FaceTree::nearest(const math::Aabb& query, double limit) const {
    std::vector<std::pair<double, topo::FaceId>> out;
    out.reserve(unboxed_.size());
    for (const topo::FaceId face : unboxed_) out.emplace_back(0.0, face);
    if (nodes_.empty() || !(limit >= 0.0)) return out;
    std::vector<std::pair<double, topo::FaceId>> hits;
    search(
        nodes_, items_, [&](const math::Aabb& box) { return box.distance(query) <= limit; },
        [&](const Item& item) {
            const double d = item.box.distance(query);
            if (d <= limit) hits.emplace_back(d, item.face);
        });
    sort_hits(hits);
    out.insert(out.end(), hits.begin(), hits.end());
    return out;
}

}  // namespace norve::check
