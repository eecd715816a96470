// geom/region/integral/breaks.h
#pragma once
#include <optional>
#include <vector>

namespace norve::geom::region {

// The parameter values of one direction at which a face integral splits its panels. With a
// `period`, the pattern repeats: the breaks are every value plus every whole multiple of the
// period, and `values` holds those of one period. Values are finite, ascending and distinct when
// built by `at`.
struct Breaks {
    std::optional<double> period;
    std::vector<double> values;

    // The finite values, sorted by the IEEE total order, exact repeats removed; no period (a
    // caller that wants one sets it afterwards).
    static Breaks at(std::vector<double> values);

    // No breaks and no period. A periodic list without values is not empty: the crossing search
    // of the region integral looks at both.
    bool empty() const { return !period && values.empty(); }

    // The breaks strictly inside (lo, hi), ascending and distinct; none when there would be 256
    // or more, or when a periodic pattern cannot be expanded over the range (an end that is not
    // finite, more than 256 candidates): the caller then falls back to equal panels.
    std::optional<std::vector<double>> inside(double lo, double hi) const;
    // The same answer written into `out` (cleared first), so that hot loops reuse one buffer;
    // false for none.
    bool inside(double lo, double hi, std::vector<double>& out) const;

    friend bool operator==(const Breaks&, const Breaks&) = default;
};

// Sorts stably by the IEEE total order (-0.0 before +0.0) and removes each value equal (==) to
// its predecessor: the one order of every break list.
void sort_distinct(std::vector<double>& values);

}  // namespace norve::geom::region
