// check/classify/nesting.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "check/unchecked.h"
#include "check/violation.h"
#include "topo/handle.h"

namespace norve::check {

// A shell of a solid with the signed volume it encloses: positive for an outer shell, otherwise
// a void. The handle carries the body's orientation composed with the shell's.
struct ShellVolume {
    topo::Shell shell;
    double volume = 0.0;
    friend bool operator==(const ShellVolume&, const ShellVolume&) = default;
};

// One lump of a solid: an outer shell and the voids whose nearest container it is, in shell-list
// order.
struct Lump {
    topo::Shell outer;
    std::vector<topo::Shell> voids;
    friend bool operator==(const Lump&, const Lump&) = default;
};

// How a solid's shells nest. `lumps` is non-empty only when `faults` and `unchecked` are both
// empty; both of those are non-empty only when both come from the contact test.
struct Nesting {
    std::vector<ShellNestingFault> faults;
    std::vector<Unchecked> unchecked;
    std::vector<Lump> lumps;
    friend bool operator==(const Nesting&, const Nesting&) = default;
};

// An n × n table: entry (i, j) says that the chosen point of shell i lies inside shell j. All
// false at the start; the diagonal stays false.
class InsideMatrix {
public:
    explicit InsideMatrix(std::size_t n) : n_(n), cells_(n * n, 0) {}

    std::size_t size() const { return n_; }
    bool at(std::size_t i, std::size_t j) const { return cells_[i * n_ + j] != 0; }
    // Setting a diagonal entry is a broken invariant.
    void set(std::size_t i, std::size_t j, bool inside);
    // The number of shells that contain shell i.
    std::size_t depth(std::size_t i) const;

private:
    std::size_t n_;
    std::vector<std::uint8_t> cells_;
};

// The faults that the volumes alone decide: `NoShells` for an empty list; otherwise `InsideOut`
// for each shell whose volume is zero or not finite, in list order, with `NoOuter` in front when
// no volume is greater than zero.
std::vector<ShellNestingFault> volume_faults(std::span<const ShellVolume> shells);

// Whether a solid's total volume passes row B2: greater than zero and finite, so a positive
// subnormal passes and zero, a negative, an infinite or a NaN total does not.
bool volume_passes(double total);

// The nearest container of each shell: among the shells containing it, the one of greatest
// depth, the lowest index among equal depths; none for a shell that nothing contains.
std::vector<std::optional<std::size_t>> parents(const InsideMatrix& inside);

// The containment faults (`VoidOutside`, `OuterInOuter`, `VoidInVoid`, in shell-list order) and,
// when there are none, the lumps: one per outer shell in list order, with the voids whose parent
// it is. The matrix is as large as the list.
Nesting nest_by_containment(std::span<const ShellVolume> shells, const InsideMatrix& inside);

}  // namespace norve::check
