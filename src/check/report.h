// check/report.h
#pragma once
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "check/unchecked.h"
#include "check/violation.h"
#include "topo/build/euler.h"

namespace norve::check {

// What the checker says of one body: the broken rows in report order, the body's Euler line
// (absent only when the body does not resolve) and the undecided full-level questions in
// unchecked order. Callers refuse a body on `violations` alone.
struct Report {
    std::vector<Violation> violations;
    std::optional<topo::EulerLine> euler;
    std::vector<Unchecked> unchecked;

    // The report order: entity, row code as text, the fields, and the debug texts when the
    // fields tie or a NaN leaves them unordered. Total, so a stable sort with it is deterministic.
    static std::weak_ordering order(const Violation& a, const Violation& b);

    // Sorts `entries` stably in unchecked order, drops each entry equal to the one before it and
    // puts the result in place of `unchecked`.
    Report with_unchecked(std::vector<Unchecked> entries) &&;

    // One line per violation, then one per unchecked entry, each ending in a line feed; the empty
    // report is the empty text.
    std::string text() const;

    friend bool operator==(const Report&, const Report&) = default;
};

}  // namespace norve::check
