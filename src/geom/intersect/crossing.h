// geom/intersect/crossing.h
#pragma once
#include <cmath>
#include <expected>
#include <string>

#include "geom/error.h"
#include "math/roots.h"
#include "platform/number_text.h"

namespace norve::geom::intersect {

// The root of f on the bracket [lo, hi] that a sign change between two stops of a distance search
// found, by `newton_in_interval` with tolerance 0. A reversed (or NaN) bracket is
// "crossing bracket [lo, hi]" and a root error "crossing in [lo, hi]: <its text>", both
// `Degenerate` naming `kind` (the curve searched).
template <class F, class DF>
std::expected<double, GeomError> crossing_root(const GeomKind& kind, F&& f, DF&& df, double lo, double hi) {
    if (!(lo <= hi))
        return std::unexpected(GeomError::Degenerate{
            kind, "crossing bracket [" + platform::plain(lo) + ", " + platform::plain(hi) + "]"});
    auto root = math::newton_in_interval(f, df, lo, hi, 0.0);
    if (!root)
        return std::unexpected(GeomError::Degenerate{kind, "crossing in [" + platform::plain(lo) + ", " +
                                                               platform::plain(hi) +
                                                               "]: " + math::message(root.error())});
    return *root;
}

}  // namespace norve::geom::intersect
