// geom/trace/torus/tracer.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geom/error.h"
#include "geom/trace/section_trace.h"
#include "geom/trace/torus/patched_section.h"
#include "geom/trace/walker.h"
#include "math/control.h"
#include "math/tolerance.h"
#include "platform/vec.h"

namespace norve::geom::trace::torus {

// Why a walk ended without a section: a fault of the section, or the meter's stop.
using WalkFailure = std::variant<SectionFault, math::Interrupted>;

// Whether a cell of critical points that the common-zero search could not narrow (one spanning a
// whole patch, where F does not depend on u) provably holds none within the section's level:
// its patches are subdivided (twelve levels at most), one meter tick per part examined.
std::expected<bool, math::Interrupted> critical_cell_clear(const PatchedSection& section, const Zero2& cell,
                                                           math::Meter& meter);

// A meridian circle u = u0 lying in the section: order 1 where the other surface crosses the
// torus along it, 2 where it touches.
struct TubeFactor {
    double u0 = 0.0;
    unsigned order = 1;
    friend bool operator==(const TubeFactor&, const TubeFactor&) = default;
};

// A group of tube-circle candidates c + offset, lo ≤ 0 ≤ hi.
struct TubeGroup {
    double c = 0.0, lo = 0.0, hi = 0.0;
};

// The other surface's level at one tube sample v on the two sides a and b of a group.
struct TubeSample {
    double la = 0.0, lb = 0.0, v = 0.0;
};

// Sorts tube samples by their clearance min(|la|, |lb|), largest first (a NaN side counting as
// the other; a sample NaN on both sides last), equal clearances keeping their order.
void sort_by_clearance(std::span<TubeSample> samples);

// The cell around a point where the section turns back in u.
struct TurningCell {
    double fold_u = 0.0, fold_v = 0.0;
    double half_u = 0.0;       // the u half-width
    double reach_v = 0.0;      // the v half-width
    double reach_below = 0.0;  // how far in u, toward `side`, the lower v edge is not crossed
    double reach_above = 0.0;  // the same for the upper v edge
    double side = 1.0;         // the u direction in which the section leaves the turning point
    double kappa = 0.0;        // |u − fold_u| ≈ kappa·(v − fold_v)² near it
    friend bool operator==(const TurningCell&, const TurningCell&) = default;
};

// A critical point of the walker function close to the other surface, with the bump that makes
// it an exact singular point.
struct Singular {
    platform::Vec2 point_uv;
    std::array<double, 3> hessian{};  // H_uu, H_uv, H_vv
    platform::Vec2 bump_centre;
    double height = 0.0;              // F at the point
    std::array<double, 3> form{};     // a, b, c of |H|
    double bump_radius = 0.0;         // 2·√(2·|height|)
    bool saddle = false;

    // ρ·√(c/Δ) and ρ·√(a/Δ), Δ = a·c − b²: the bump's half-extents in u and v; 0 and 0 without a
    // bump, NaN or infinite when the form is singular.
    platform::Vec2 bump_extent() const;
    // Whether the bump is wider than π/32 in u or π/4 in v; one of a singular form always is.
    bool bump_too_wide() const;
    // √(x·form·x)/ρ for the offset x of `at` from the bump's centre, both angles wrapped.
    double elliptic_distance(platform::Vec2 at) const;
    // Whether `at` lies within `k` of the bump in its elliptic distance; NaN counts as within.
    bool bump_reaches(platform::Vec2 at, double k) const;

    friend bool operator==(const Singular&, const Singular&) = default;
};

// Where a marched arc ends, ordered by variant and then by its numbers.
struct AtTurning {
    std::size_t cell = 0;
    unsigned sheet = 0;  // 0 below fold_v, 1 above
    friend auto operator<=>(const AtTurning&, const AtTurning&) = default;
};
struct AtSingular {
    std::size_t cell = 0;
    unsigned code = 0;  // bit 0: above the separator; bit 1: marched toward −u
    friend auto operator<=>(const AtSingular&, const AtSingular&) = default;
};
struct Closed {
    friend auto operator<=>(const Closed&, const Closed&) = default;
};
using ArcEnd = std::variant<AtTurning, AtSingular, Closed>;

// One marched arc with where it started and where it stopped.
struct Marched {
    TorusArc arc;
    std::array<ArcEnd, 2> ends;
};

// How one march ended: the stop, the cells in ascending u, and the end point.
struct MarchStop {
    ArcEnd stop;
    std::vector<Cell> cells;
    platform::Vec2 end;
};

// The torus walker's state: the walker function, its patched sign tests, and the critical
// structure the phases of `run` find.
struct Tracer {
    Walker walker;
    PatchedSection section;
    std::vector<TurningCell> turning_cells;
    std::vector<TubeFactor> tube_factors;
    math::Tolerance tolerance;

    // The tracer of a torus against an analytic surface, its patches bounded for the tolerance;
    // none when `torus` is not a torus or `other` has no implicit form.
    static std::optional<Tracer> make(const Surface& torus, const Surface& other, const math::Tolerance& tolerance);

    // The tube circle a group of candidates stands for, located and probed; none when its
    // probes fail.
    std::optional<TubeFactor> tube_circle_of(const TubeGroup& group) const;
    // Finds the meridian circles lying in the section (at most two).
    std::expected<void, SectionFault> tube_circles();
    // Stores the circles found, sorted by u0; more than two is a tangency along a curve.
    std::expected<void, SectionFault> keep_tube_factors(std::vector<TubeFactor> found);
    // Divides the tube factors out of the patch numerators. With two factors the section is
    // those two circles, returned; with one the walker gets its tube.
    std::expected<std::optional<SectionTrace>, SectionFault> divide_tube_circles();
    // One exact circle per tube factor.
    std::expected<std::vector<SectionCircle>, SectionFault> section_circles() const;

    // One singular cell per record, in order, into the walker's `singular_cells`; the turning
    // points are the neighbours its windows must avoid.
    std::expected<void, SectionFault> build_singular_cells(std::span<const Singular> records,
                                                           std::span<const platform::Vec2> turning);
    // One turning cell per turning point, in order, avoiding the singular cells.
    std::expected<void, SectionFault> build_turning_cells(std::span<const platform::Vec2> turning);

    // Follows the section from (u, v) in the u direction `direction` (±1) until it meets a
    // turning or a passable singular cell, or, when `closing`, comes back to its start on the seam.
    std::expected<MarchStop, WalkFailure> march(double u, double v, double direction, bool closing,
                                                math::Meter& meter) const;
    // The u distance in the march direction to the nearest place where a march must be able to
    // stop; at most 2π.
    double next_edge(double u, double direction, bool closing) const;
    // A march from a start the caller has placed: its first cell, its end and its point `from`;
    // the march itself begins at `at`.
    std::expected<Marched, WalkFailure> arc_from(const Cell& start, const ArcEnd& start_end, platform::Vec2 from,
                                                 platform::Vec2 at, double direction, math::Meter& meter) const;
    // The critical structure: tube circles, turning points, critical points with their bumps,
    // and the cells around them. With two tube circles the section is found here: those circles.
    std::expected<std::optional<SectionTrace>, WalkFailure> analyse(math::Meter& meter);
    // `analyse`, then the assembly.
    static std::expected<SectionTrace, WalkFailure> run(Tracer tracer, math::Meter& meter);
    // The marches, chains, branches and points of the section.
    static std::expected<SectionTrace, WalkFailure> assemble(Tracer tracer, math::Meter& meter);

    // The fold form of an arc at its start (0) or stop (1) end, when that end is at a turning cell.
    std::optional<Fold> fold(const Marched& marched, std::size_t end) const;
    // The linear tolerance with the rounding of a distance evaluated at the torus's size: what a
    // tube circle's samples and a critical point's distance are both held to, so that a circle
    // of critical points lying a tolerance off the other surface is not a tube circle to one test
    // and close to the section to the other by a rounding.
    double reach() const;
};

}  // namespace norve::geom::trace::torus
