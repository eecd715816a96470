// ops/boolean/result/keep.cpp
#include "ops/boolean/result/keep.h"

#include <vector>

namespace norve::ops::boolean::result {

bool keeps(Selection selection, std::size_t own, std::span<const std::uint8_t> inside) {
    bool any_other = false, every_other = true, any_tool = false;
    for (std::size_t j = 0; j < inside.size(); ++j) {
        if (j == own) continue;
        any_other = any_other || inside[j];
        every_other = every_other && inside[j];
        if (j != 0) any_tool = any_tool || inside[j];
    }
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
