#include "geom/extrema/bounded/system.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geom/extrema/bounded/jet2.h"
#include "geom/extrema/scales.h"
#include "platform/ieee.h"

namespace norve::geom::extrema {

namespace {

constexpr double kSquareSlack = 1e-9;

// The condition Σ_k D_k·T_k of the offset numerators D and a tangent's numerators T, each T lifted
// to the square along s or along t.
BoundedJet2 condition(const std::array<BoundedJet2, 3>& offset, const std::array<BoundedJet2, 3>& tangent,
                      const Binomials& binomials) {
    const std::array<BoundedJet2, 3> e{BoundedJet2::product(offset[0], tangent[0], binomials),
                                       BoundedJet2::product(offset[1], tangent[1], binomials),
                                       BoundedJet2::product(offset[2], tangent[2], binomials)};
    return BoundedJet2::sum({{1.0, e[0]}, {1.0, e[1]}, {1.0, e[2]}});
}

bool within(std::span<const double> coefficients, double slack) {
    return std::all_of(coefficients.begin(), coefficients.end(), [slack](double c) { return std::abs(c) <= slack; });
}

// Union of disjoint sets: the larger root is linked under the smaller, so a root is the smallest
// index of its set; finds compress the path.
class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t find(std::size_t i) {
        std::size_t root = i;
        while (parent_[root] != root) root = parent_[root];
        while (parent_[i] != root) i = std::exchange(parent_[i], root);
        return root;
    }
    void link(std::size_t i, std::size_t j) {
        const std::size_t a = find(i), b = find(j);
        if (a < b) parent_[b] = a;
        if (b < a) parent_[a] = b;
    }

private:
    std::vector<std::size_t> parent_;
};

bool cells_overlap(const Zero2& i, const Zero2& j) {
    return j.hi.x >= i.lo.x && i.hi.x >= j.lo.x && j.hi.y >= i.lo.y && i.hi.y >= j.lo.y;
}

}  // namespace

System System::of(const Piece& a, const Piece& b) {
    const Binomials binomials = Binomials::make(3 * std::max(a.degree, b.degree) + 1);
    const BoundedJet one = BoundedJet::of({1.0});
    const std::array<BoundedJet, 3> ta = a.tangent(binomials), tb = b.tangent(binomials);
    const auto per_coordinate = [](auto&& make) { return std::array<BoundedJet2, 3>{make(0), make(1), make(2)}; };
    // Wa·Wb·(P − Q) per coordinate, and the two tangents' numerators lifted to the square.
    const std::array<BoundedJet2, 3> offset = per_coordinate([&](int k) {
        return BoundedJet2::sum({{1.0, BoundedJet2::outer(a.numerators[k], b.weight)},
                                 {-1.0, BoundedJet2::outer(a.weight, b.numerators[k])}});
    });
    const std::array<BoundedJet2, 3> along_s = per_coordinate([&](int k) { return BoundedJet2::outer(ta[k], one); });
    const std::array<BoundedJet2, 3> along_t = per_coordinate([&](int k) { return BoundedJet2::outer(one, tb[k]); });
    const BoundedJet2 f1 = condition(offset, along_s, binomials);
    const BoundedJet2 f2 = condition(offset, along_t, binomials);
    return {f1.value, f2.value, {&a, &b}, {kZeroBound * f1.largest_bound(), kZeroBound * f2.largest_bound()}};
}

bool System::degenerate() const {
    return within(first.coefficients(), slack[0]) && within(second.coefficients(), slack[1]);
}

bool in_square(const Zero2& zero) {
    const auto inside = [](double x) { return x >= -kSquareSlack && x <= 1 + kSquareSlack; };
    return inside(zero.point.x) && inside(zero.point.y);
}

std::vector<std::vector<Zero2>> components(std::span<const Zero2> group) {
    const std::size_t n = group.size();
    DisjointSets sets(n);
    // A sweep in the order of lo_u: a cell whose hi_u lies below the current lo_u can overlap
    // no later cell, so each cell is tested only against those still open.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return platform::total_less(group[i].lo.x, group[j].lo.x); });
    std::vector<std::size_t> open;
    for (std::size_t j : order) {
        std::erase_if(open, [&](std::size_t i) { return group[i].hi.x < group[j].lo.x; });
        for (std::size_t i : open)
            if (cells_overlap(group[i], group[j])) sets.link(i, j);
        open.push_back(j);
    }
    std::vector<std::vector<Zero2>> out;
    std::vector<std::size_t> slot(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = sets.find(i);
        if (slot[root] == n) {
            slot[root] = out.size();
            out.emplace_back();
        }
        out[slot[root]].push_back(group[i]);
    }
    return out;
}

}  // namespace norve::geom::extrema
