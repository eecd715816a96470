// check/classify/nesting.cpp: the steps of the shell nesting that the volumes and the inside
// matrix alone settle.
#include "check/classify/nesting.h"

#include <cmath>

#include "platform/fault.h"

namespace norve::check {
namespace {

// An outer shell: its volume is greater than zero (so never NaN).
bool outer(double volume) { return volume > 0.0; }

}  // namespace

// The bounds are checked before the write because depth() and parents() sum and scan whole rows: a
// true diagonal entry would count a shell among its own containers and could make it its own
// parent.
void InsideMatrix::set(std::size_t i, std::size_t j, bool inside) {
    if (i == j || i >= n_ || j >= n_) throw InternalFault("an inside matrix entry lies on the diagonal or outside the matrix");
    // Rows lie one after another, so with n = 3 the entry (1, 2) is cell 5.
    cells_[i * n_ + j] = inside ? 1 : 0;
}

std::size_t InsideMatrix::depth(std::size_t i) const {
    std::size_t d = 0;
    for (std::size_t j = 0; j < n_; ++j) d += at(i, j);
    return d;
}

std::vector<ShellNestingFault> volume_faults(std::span<const ShellVolume> shells) {
    if (shells.empty()) return {{ShellNestingFault::NoShells{}}};
    std::vector<ShellNestingFault> faults;
    bool any_outer = false;
    for (const ShellVolume& s : shells) {
        // A finite negative volume passes here as a void. NaN compares unequal to zero, so only
        // the isfinite test catches it.
        if (s.volume == 0.0 || !std::isfinite(s.volume)) faults.push_back({ShellNestingFault::InsideOut{s.shell.id}});
        any_outer = any_outer || outer(s.volume);
    }
    // Volumes {-1, -2} give NoOuter alone, {0} gives NoOuter then InsideOut, and {+inf} gives
    // InsideOut alone, since infinity still counts as outer.
    if (!any_outer) faults.insert(faults.begin(), {ShellNestingFault::NoOuter{}});
    return faults;
}

bool volume_passes(double total) { return outer(total) && std::isfinite(total); }

std::vector<std::optional<std::size_t>> parents(const InsideMatrix& inside) {
    const std::size_t n = inside.size();
    std::vector<std::size_t> depth(n);
    for (std::size_t i = 0; i < n; ++i) depth[i] = inside.depth(i);
    // For shell 1 inside 0 and shell 2 inside both, the depths are 0, 1, 2: shell 2 first takes 0,
    // then 1 because 1 > 0. The strict comparison keeps the earlier index on a tie.
    std::vector<std::optional<std::size_t>> out(n);
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t m = 0; m < n; ++m)
            if (inside.at(c, m) && (!out[c] || depth[m] > depth[*out[c]])) out[c] = m;
    return out;
}

Nesting nest_by_containment(std::span<const ShellVolume> shells, const InsideMatrix& inside) {
    if (inside.size() != shells.size()) throw InternalFault("the inside matrix and the shell list differ in size");
    const std::vector<std::optional<std::size_t>> parent = parents(inside);
    Nesting out;
    for (std::size_t c = 0; c < shells.size(); ++c) {
        const bool c_outer = outer(shells[c].volume);
        const topo::ShellId id = shells[c].shell.id;
        if (!parent[c]) {
            if (!c_outer) out.faults.push_back({ShellNestingFault::VoidOutside{id}});
            // A shell without a parent ends here, because the lines below dereference the parent.
            continue;
        }
        const topo::ShellId container = shells[*parent[c]].shell.id;
        const bool p_outer = outer(shells[*parent[c]].volume);
        if (c_outer && p_outer) out.faults.push_back({ShellNestingFault::OuterInOuter{id, container}});
        if (!c_outer && !p_outer) out.faults.push_back({ShellNestingFault::VoidInVoid{id, container}});
    }
    // The gathering below dereferences each void's parent unchecked, which holds only once
    // VoidOutside has been ruled out.
    if (!out.faults.empty()) return out;
    // Without faults every void has an outer parent: gather each lump's voids in one pass.
    std::vector<std::vector<topo::Shell>> voids(shells.size());
    // Volumes 1000, -100, 10, each shell directly inside the one before, have parents none, 0, 1
    // and give two lumps: shell 0 with void 1, and shell 2 without voids.
    for (std::size_t v = 0; v < shells.size(); ++v)
        if (!outer(shells[v].volume)) voids[*parent[v]].push_back(shells[v].shell);
    for (std::size_t l = 0; l < shells.size(); ++l)
        if (outer(shells[l].volume)) out.lumps.push_back({shells[l].shell, std::move(voids[l])});
    return out;
}

}  // namespace norve::check
