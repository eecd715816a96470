// geom/param.h
#pragma once

namespace norve::geom {

// A range of a curve or surface parameter, lo..hi, as the geometry reports it: a domain may be
// unbounded (a line's is −∞..+∞), and a caller's range is taken as given, reversed or not.
struct ParamRange {
    double lo = 0.0;
    double hi = 0.0;

    friend constexpr bool operator==(ParamRange, ParamRange) = default;
};

// A box of a surface's parameter plane: the u range, then the v range.
struct ParamBox {
    ParamRange u;
    ParamRange v;

    friend constexpr bool operator==(ParamBox, ParamBox) = default;
};

}  // namespace norve::geom
