// check/report.cpp
#include "check/report.h"

#include <algorithm>

namespace norve::check {

// The steps run from the strongest key to the weakest, and the first difference decides. Two
// violations with the same entity and code get as far as their fields.
std::weak_ordering Report::order(const Violation& a, const Violation& b) {
    if (auto c = a.entity() <=> b.entity(); c != 0) return c;
    if (auto c = a.code().compare(b.code()) <=> 0; c != 0) return c;
    const std::partial_ordering content = a <=> b;
    if (content == std::partial_ordering::less) return std::weak_ordering::less;
    if (content == std::partial_ordering::greater) return std::weak_ordering::greater;
    // Both equivalent and unordered content arrive here, since only less and greater returned
    // above.
    return a.debug().compare(b.debug()) <=> 0;
}

Report Report::with_unchecked(std::vector<Unchecked> entries) && {
    std::stable_sort(entries.begin(), entries.end(), [](const Unchecked& a, const Unchecked& b) { return a < b; });
    // `unique` compares neighbours only, so equal entries must already have been sorted together.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    unchecked = std::move(entries);
    return std::move(*this);
}

std::string Report::text() const {
    std::string out;
    for (const Violation& v : violations) out += v.text() + "\n";
    for (const Unchecked& u : unchecked) out += u.text() + "\n";
    return out;
}

}  // namespace norve::check
