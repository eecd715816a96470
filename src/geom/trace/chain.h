// geom/trace/chain.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geom/trace/pencil.h"
#include "geom/trace/section_trace.h"
#include "math/tolerance.h"
#include "platform/vec.h"

namespace norve::geom::trace {

// A singular angle of a pencil, where the section pinches to a point or crosses itself: its
// exact point when inside the box, the bump's width (0 when the discriminant is exactly 0 there)
// and the double root t* (+∞ when A is negligible there).
struct Singular {
    std::optional<platform::Vec3> point;
    double angle = 0.0;
    double width = 0.0;
    double t_star = 0.0;
    friend bool operator==(const Singular&, const Singular&) = default;
};

// What cuts the angle circle, in the order breaks at one angle are kept.
enum class BreakKind : std::uint8_t { Singular, Turning, BoxLimit };

// A cut of the angle circle; `singular` indexes the trace's singulars for a singular break.
struct Break {
    double angle = 0.0;
    BreakKind kind = BreakKind::Turning;
    std::size_t singular = 0;
    friend bool operator==(const Break&, const Break&) = default;
};

// An interval of the angle circle between two consecutive breaks.
struct AngleInterval {
    double lo = 0.0, hi = 0.0;
    friend bool operator==(const AngleInterval&, const AngleInterval&) = default;
};

// How a chain ends: open (the root leaves the box or stops existing), or at a singular.
struct Terminal {
    std::optional<std::size_t> singular;
    friend bool operator==(const Terminal&, const Terminal&) = default;
};

// One (interval, label) piece of a chain: node 2i + label, walked from its start to its end when
// `forward`; `turning` when the walk leaves it through a turning angle.
struct ChainNode {
    std::size_t node = 0;
    bool forward = true;
    bool turning = false;
    friend bool operator==(const ChainNode&, const ChainNode&) = default;
};

// The pieces of one branch in walking order; `start` is none for a closed chain.
struct Chain {
    std::optional<Terminal> start;
    Terminal end;
    std::vector<ChainNode> nodes;
    std::shared_ptr<const std::vector<AngleInterval>> intervals;

    bool closed() const { return !start; }
};

// The intervals between sorted breaks (one interval (0, 2π) without breaks).
std::vector<AngleInterval> intervals_of(std::span<const Break> breaks);

// The chains of the pencil's roots that stay inside t_lo..t_hi: open chains first (in node
// order), then closed ones. The breaks are sorted by angle, one per angle.
std::vector<Chain> chains(const Pencil& pencil, std::span<const Break> breaks, double t_lo, double t_hi);

// The trace of the chains: section points at the singulars (tangent unless a kept branch ends
// there), one branch per chain that is longer than the linear tolerance, no circles.
SectionTrace assemble(const std::shared_ptr<const Pencil>& pencil, std::span<const Chain> chains,
                      std::span<const Singular> singulars, const math::Tolerance& tolerance);

}  // namespace norve::geom::trace
