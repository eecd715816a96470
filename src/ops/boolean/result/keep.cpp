// ops/boolean/result/keep.cpp
#include "ops/boolean/result/keep.h"

#include <algorithm>
#include <vector>

namespace norve::ops::boolean::result {

namespace {

// Whether any flag of [first, last) other than the one at `skip` is set (`set`) or clear: two
// searches of the plain bytes, which the library runs many at a time, where a cut of many tools
// asks this of every piece's flags.
bool any_but(std::span<const std::uint8_t> flags, std::size_t first, std::size_t skip, bool set) {
    const auto hit = [set](std::uint8_t f) { return (f != 0) == set; };
    first = std::min(first, flags.size());
    if (skip < first || skip >= flags.size()) return std::any_of(flags.begin() + std::ptrdiff_t(first), flags.end(), hit);
    return std::any_of(flags.begin() + std::ptrdiff_t(first), flags.begin() + std::ptrdiff_t(skip), hit) ||
           std::any_of(flags.begin() + std::ptrdiff_t(skip) + 1, flags.end(), hit);
}

}  // namespace

bool keeps(Selection selection, std::size_t own, std::span<const std::uint8_t> inside) {
    const bool any_other = any_but(inside, 0, own, true);
    const bool every_other = !any_but(inside, 0, own, false);
    const bool any_tool = any_but(inside, 1, own, true);
    switch (selection) {
    case Selection::Fuse: return !any_other;
    case Selection::Common: return every_other;
    case Selection::Cut: return own == 0 ? !any_tool : !inside.empty() && inside[0] && !any_tool;
    }
    return false;
}

bool flips(Selection selection, std::size_t own) { return selection == Selection::Cut && own != 0; }

bool member(Selection selection, std::span<const std::uint8_t> flags) {
    bool any = false, every = true, any_tool = false;
    for (std::size_t j = 0; j < flags.size(); ++j) {
        any = any || flags[j];
        every = every && flags[j];
        if (j != 0) any_tool = any_tool || flags[j];
    }
    switch (selection) {
    case Selection::Fuse: return any;
    case Selection::Common: return every;
    case Selection::Cut: return !flags.empty() && flags[0] && !any_tool;
    }
    return false;
}

bool keeps_beside(Selection selection, std::span<const std::uint8_t> flags, std::size_t own, std::size_t other,
                  bool side) {
    std::vector<std::uint8_t> changed(flags.begin(), flags.end());
    changed.at(other) = side ? 1 : 0;
    return keeps(selection, own, changed);
}

}  // namespace norve::ops::boolean::result
