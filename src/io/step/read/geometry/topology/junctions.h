// io/step/read/geometry/topology/junctions.h
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geom/curve2.h"
#include "geom/error.h"
#include "geom/param.h"
#include "geom/surface.h"
#include "io/step/read/geometry/topology/records.h"
#include "io/step/read/refusal.h"
#include "math/control.h"
#include "math/precision.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::io::step::reader::topology {

// How one junction of a loop's pcurves in the parameter plane was decided.
struct Junction {
    // The next use's pcurve is moved by whole periods; a degenerate use along a singular row may
    // be inserted after the current one.
    struct Joined {
        platform::Vec2 shift;
        std::optional<Use> extra;
    };
    // The loop jumps in (u, v) at the vertex, and no singular row closes the jump.
    struct Open {
        std::size_t vertex = 0;
        friend bool operator==(Open, Open) = default;
    };
    // The two pcurve ends are farther apart in space than the cap.
    struct Gap {
        std::size_t vertex = 0;
        double distance = 0.0;
        friend bool operator==(Gap, Gap) = default;
    };
    std::variant<Joined, Open, Gap> value;
};

// Why a loop could not be walked into one chain.
using Break = std::variant<Junction::Open, Junction::Gap>;

// A use whose pcurve could not be refitted to meet its neighbours.
struct MeetFault {
    UseEdge edge;
    geom::GeomError error;
};

// One refit of a pcurve at a linear tolerance.
using RefitAt = std::function<std::expected<geom::Curve2, geom::GeomError>(double tolerance)>;

// The retries of a refit: at `tolerance`, then doubled after each fit failure, never above `cap`,
// for as long as the tolerance in use is below `cap`. Any other failure ends them at once.
std::expected<geom::Curve2, geom::GeomError> refit_doubling(const RefitAt& refit, double tolerance, double cap);

// The junction context of one face: its surface with the singular points and periods, the
// solid's vertex points (borrowed for the face's walks) and the tolerances of the repair.
struct Junctions {
    geom::Surface surface;
    std::vector<geom::Singularity> singular;
    std::span<const platform::Vec3> points;
    // A vertex within `near` of a singular point is at that point.
    double near = 0.0;
    double cap = 0.0;
    double parametric = 0.0;
    double angular = 0.0;
    double tolerance = 0.0;
    // The face is reversed: every side and turning test takes the opposite sign.
    bool reverse = false;

    static Junctions of(geom::Surface surface, std::span<const platform::Vec3> points,
                        const math::Precision& precision, double cap, bool reverse);

    // The loop as one chain: pcurves moved by whole periods to meet, degenerate edges inserted
    // along singular rows (appended to `rebuilt`).
    std::expected<std::vector<Use>, Break> walk(std::vector<Use> loop, std::vector<Rebuilt>& rebuilt) const;

    // The junction from `current` to `next`; `inner` is false for the closing junction, which
    // never moves the first use.
    Junction junction(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt) const;

    // The degenerate edge at vertex `v` and its use from `e` along `g`; none for a zero `g`.
    static std::optional<Use> degenerate(std::size_t v, platform::Vec2 e, std::vector<Rebuilt>& rebuilt,
                                         platform::Vec2 g);

    // Closes the small gaps left between consecutive pcurves by refitting their ends to meet.
    std::expected<void, MeetFault> meet(std::vector<Use>& loop, math::Meter& meter) const;

private:
    Junction singular_row(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt,
                          const geom::Singularity& point) const;
    // A junction at `point` where the loop passes from one side of its row to the other: the
    // pcurves meet, or a degenerate edge joins them along the row by the nearest period.
    Junction crossing(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt,
                      const geom::Singularity& point) const;
    // The (u, v) shift of whole periods that brings d nearest to zero.
    platform::Vec2 nearest_shift(platform::Vec2 d) const;
};

// One edge split at parameter `t`: the edge keeps [lo, t] ending at `vertex`, and `piece` holds
// [t, hi].
struct Split {
    std::size_t edge = 0;
    double t = 0.0;
    std::size_t vertex = 0;
    std::size_t piece = 0;

    // Whether the use is of the edge and holds `t` strictly inside its range.
    bool splits(const Use& use) const;
    // Every use that `splits` names becomes two uses; a loop with none is left untouched.
    void apply(std::vector<Use>& uses) const;
};

// A seam edge to add to a loop, from the loop's vertex `from` to `to` (an apex or a pole).
struct Seam {
    geom::Curve2 pcurve;
    std::size_t from = 0;
    std::size_t to = 0;
    topo::CurveId curve;
    geom::ParamRange range;

    // Rotates the loop to begin at `from`, appends the seam edge to `rebuilt` and its two uses
    // (up, then back down) to the loop; gives the new edge's index in `rebuilt`.
    std::size_t join(std::vector<Use>& loop, std::vector<Rebuilt>& rebuilt) const;
};

// The refusal of a build its caller's meter stopped, naming the solid's entity.
Refusal stopped_in(std::uint64_t id);

}  // namespace norve::io::step::reader::topology
