// geom/trace/section_trace.h
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/surface_intersection.h"
#include "geom/trace/pencil.h"
#include "geom/trace/walker.h"
#include "platform/vec.h"

namespace norve::geom::trace {

// An isolated point of a traced section, or a point where branches end.
struct SectionPoint {
    platform::Vec3 point;
    MeetKind kind = MeetKind::Tangent;
    friend bool operator==(const SectionPoint&, const SectionPoint&) = default;
};

// An exact circle of a traced section.
struct SectionCircle {
    Curve curve;
    MeetKind kind = MeetKind::Crossing;
    MeetCurve meet_curve() const { return {curve, kind}; }
    friend bool operator==(const SectionCircle&, const SectionCircle&) = default;
};

// One stretch of a branch: its local coordinate (a pencil angle, a torus u) runs from `from` to
// `to` while the branch parameter runs over [start, start + length]. At a turning end the two
// roots meet and the parameter grows like the square root of the angle's offset.
struct BranchSpan {
    double from = 0.0, to = 0.0, start = 0.0, length = 0.0;
    bool turn_at_start = false, turn_at_end = false;

    // |Δ| with no turning end, (π/2)·√|Δ| with one, π·√(|Δ|/2) with two (Δ = to − from).
    static double length_of(double from, double to, bool turn_at_start, bool turn_at_end);
    friend bool operator==(const BranchSpan&, const BranchSpan&) = default;
};

// The evaluator of a pencil branch: the root each span follows and the trace's shared pencil.
struct PencilWalk {
    std::vector<Label> labels;
    std::shared_ptr<const Pencil> pencil;
};

// A branch's evaluator: the torus walker's, or a quadric pencil's.
using Walk = std::variant<TorusWalk, PencilWalk>;

// A branch that is a loop: its parameter is periodic with period `length`.
struct ClosedEnds {
    friend bool operator==(ClosedEnds, ClosedEnds) = default;
};
// A branch with two ends, each possibly at one of the trace's `points`.
struct OpenEnds {
    std::optional<std::size_t> start, end;
    friend bool operator==(const OpenEnds&, const OpenEnds&) = default;
};
using BranchEnds = std::variant<ClosedEnds, OpenEnds>;

// Where a branch parameter falls: the span, its local coordinate, and the turning angle with the
// half offset (θ − θt)/2 when a turning end governs it.
struct SpanPosition {
    std::size_t span = 0;
    std::optional<double> angle;
    std::optional<Turning> turning;
};

// The exact branch near a parameter, as `SectionBranch::distance` measures from it: a torus
// circle's arc, or (`arc.kind` Point) the segment arc.point ± offset, the point alone when the
// offset is zero.
struct BranchNear {
    TorusLocal arc;
    platform::Vec3 offset;
};

// One connected branch of a traced section, parametrised over [0, length] and evaluated to full
// precision on demand. `start` and `end`, when present, are the exact points at 0 and `length`.
struct SectionBranch {
    std::optional<platform::Vec3> start, end;
    Walk walk;
    BranchEnds ends;
    std::vector<BranchSpan> spans;
    double length = 0.0;

    bool closed() const { return std::holds_alternative<ClosedEnds>(ends); }
    // The span and angle of a parameter (the span list alone decides).
    static SpanPosition located(std::span<const BranchSpan> spans, double s);
    // The parameter wrapped (closed) or clamped (open) into the branch's range.
    double reduced(double s) const;
    // The section point at s; the stored end points exactly at the ends.
    platform::Vec3 point(double s) const;
    // How far p lies from the exact branch near s: within the rounding of the point itself.
    double distance(platform::Vec3 p, double s) const;
    // The branch near s, and how far p lies from it: `distance(p, s)` is `distance(p, near(s))`,
    // and the point of `near(s).arc` is `point(s)`, bit for bit.
    BranchNear near(double s) const;
    static double distance(platform::Vec3 p, const BranchNear& near);
};

// A traced section: its branches in the tracer's order, its points and its exact circles.
struct SectionTrace {
    std::vector<SectionBranch> branches;
    std::vector<SectionPoint> points;
    std::vector<SectionCircle> circles;

    // The trace with its circles replaced.
    static SectionTrace with_circles(SectionTrace trace, std::vector<SectionCircle> circles);
};

}  // namespace norve::geom::trace
