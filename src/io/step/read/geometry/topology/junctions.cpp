// io/step/read/geometry/topology/junctions.cpp
#include "io/step/read/geometry/topology/junctions.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/fitted.h"
#include "math/periodic.h"

namespace norve::io::step::reader::topology {

using platform::Vec2;
using platform::Vec3;

namespace {

// `k` is 0 for u and anything else for v, so a caller holding a singular row's `param` reads the
// coordinate across the row with it and the one along the row with `1 - param`.
double coordinate(Vec2 p, std::size_t k) { return k == 0 ? p.x : p.y; }
void set(Vec2& p, std::size_t k, double value) { (k == 0 ? p.x : p.y) = value; }

// Zero and NaN both give 0.0, which `singular_row` takes as "no side known".
double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// A use's tangents at its start and end, in its own direction.
Vec2 start_tangent(const Use& use) {
    // A reversed use runs from `range.hi` down to `range.lo`, so it starts at `hi`, and the
    // derivative there points against its travel and has to be negated.
    const Vec2 d = use.pcurve.eval(use.reversed ? use.range.hi : use.range.lo).d1;
    return use.reversed ? -d : d;
}
Vec2 end_tangent(const Use& use) {
    const Vec2 d = use.pcurve.eval(use.reversed ? use.range.lo : use.range.hi).d1;
    return use.reversed ? -d : d;
}
// The ends of a use may lie on the singular row itself and show no side, so the side is read at
// the middle of the parameter range.
Vec2 middle_of(const Use& use) { return use.pcurve.point((use.range.lo + use.range.hi) / 2.0); }

Vec3 point_on(const geom::Surface& surface, Vec2 uv) { return surface.point(uv.x, uv.y); }

}  // namespace

Junctions Junctions::of(geom::Surface surface, std::span<const Vec3> points, const math::Precision& precision,
                        double cap, bool reverse) {
    // Read before the surface is moved into the result on the next statement.
    std::vector<geom::Singularity> singular = surface.singularities();
    return Junctions{std::move(surface),
                     std::move(singular),
                     points,
                     precision.default_tolerance / 4.0,
                     cap,
                     precision.parametric_tolerance,
                     precision.angular_tolerance,
                     precision.default_tolerance,
                     reverse};
}

Vec2 Junctions::nearest_shift(Vec2 d) const {
    const geom::SurfacePeriod p = surface.period();
    // `shift_nearest_uv` gives the amount to subtract, and the callers here add the shift, hence
    // the minus. With a u period of 360 and d.x = 350 the shift is -360, which leaves -10.
    return -math::shift_nearest_uv(d, p.u, p.v);
}

// Keeps `current` back until its junction with the next use is decided, because a degenerate use
// may have to go between the two. The first open junction or gap ends the walk with that break.
std::expected<std::vector<Use>, Break> Junctions::walk(std::vector<Use> loop, std::vector<Rebuilt>& rebuilt) const {
    if (loop.empty()) return loop;
    // Begin away from the singular points, so that the closing junction is an ordinary one.
    const auto at_singular = [&](std::size_t v) {
        return std::any_of(singular.begin(), singular.end(),
                           [&](const geom::Singularity& s) { return (points[v] - s.point).norm() <= near; });
    };
    for (std::size_t i = 0; i < loop.size(); ++i) {
        // An index outside `points` counts as an ordinary start, and testing it first keeps
        // `at_singular` from reading past the span. If every use starts at a singular point, the
        // loop keeps its given order.
        if (loop[i].start >= points.size() || !at_singular(loop[i].start)) {
            std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(i), loop.end());
            break;
        }
    }
    std::vector<Use> out;
    out.reserve(loop.size() + 2);
    const auto chain = [&](Use&& current, std::optional<Use>&& extra) {
        out.push_back(std::move(current));
        if (extra) out.push_back(std::move(*extra));
    };
    Use current = std::move(loop[0]);
    for (std::size_t i = 1; i < loop.size(); ++i) {
        Use next = std::move(loop[i]);
        Junction j = junction(current, next, true, rebuilt);
        if (const auto* open = std::get_if<Junction::Open>(&j.value)) return std::unexpected(*open);
        if (const auto* gap = std::get_if<Junction::Gap>(&j.value)) return std::unexpected(*gap);
        auto& joined = std::get<Junction::Joined>(j.value);
        // Moved before `next` becomes `current`, so the later junctions are measured from the
        // moved pcurve and the shifts add up along the chain. With period 360, a use ending at 360
        // followed by one starting at 0 moves the second to start at 360.
        if (joined.shift != Vec2{0.0, 0.0}) next.pcurve = next.pcurve.translated(joined.shift);
        chain(std::move(current), std::move(joined.extra));
        current = std::move(next);
    }
    // A loop of one use has nothing in `out` yet and closes on itself. `first` may refer into
    // `out`, so it must not be read after the last `chain`, which can reallocate the vector.
    const Use& first = out.empty() ? current : out.front();
    // Uses the first use as it stands after the walk. An ordinary junction drops the shift here,
    // so a loop that goes once round a periodic surface closes although its ends differ by a
    // period.
    Junction closing = junction(current, first, false, rebuilt);
    if (const auto* open = std::get_if<Junction::Open>(&closing.value)) return std::unexpected(*open);
    if (const auto* gap = std::get_if<Junction::Gap>(&closing.value)) return std::unexpected(*gap);
    chain(std::move(current), std::move(std::get<Junction::Joined>(closing.value).extra));
    return out;
}

Junction Junctions::junction(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt) const {
    const Vec2 e = end_of(current), s = start_of(next), d = s - e;
    const std::size_t v = current.end;
    // A vertex index outside `points` cannot be matched to a singular point and is handled as an
    // ordinary junction.
    if (v < points.size())
        for (const geom::Singularity& point : singular)
            if ((points[v] - point.point).norm() <= near) return singular_row(current, next, inner, rebuilt, point);
    const Vec2 shift = nearest_shift(d);
    const Vec2 g = d + shift;
    // Tests the surface point halfway along the jump, not only its far end: two ends can coincide
    // in space while the way between them in (u, v) leads far off. The negated comparison also
    // sends a distance that is NaN into this branch.
    if (g != Vec2{0.0, 0.0} && !((point_on(surface, e) - point_on(surface, e + g / 2.0)).norm() <= cap)) {
        const double distance = (point_on(surface, e) - point_on(surface, e + g)).norm();
        // Ends too far apart in space are a gap; ends that are close while the middle of the jump
        // is not leave the loop open.
        if (distance > cap) return Junction{Junction::Gap{v, distance}};
        return Junction{Junction::Open{v}};
    }
    // Whatever remains of `g` stays in the pcurves; `meet` is the step that closes it.
    return Junction{Junction::Joined{inner ? shift : Vec2{0.0, 0.0}, std::nullopt}};
}

Junction Junctions::singular_row(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt,
                                 const geom::Singularity& point) const {
    // `k` is the coordinate held fixed on the singular row and `j` the one that runs along it.
    const std::size_t k = point.param, j = 1 - k;
    const Vec2 e = end_of(current), d = start_of(next) - e;
    const std::size_t v = current.end;
    const double before = sign(coordinate(middle_of(current), k) - point.value);
    const double after = sign(coordinate(middle_of(next), k) - point.value);
    // A loop that comes to the row from one side and leaves it on the other passes through the
    // point (a double cone's apex): the face lies on both sides, so the loop goes on along the
    // row the shorter way, and not at all where its pcurves meet there. The turning rules below
    // are for a loop that meets the row and leaves it on the side it came from (a pole).
    if (before != 0.0 && after != 0.0 && before != after) return crossing(current, next, inner, rebuilt, point);
    // The side of the row the face lies on.
    double side = before;
    if (side == 0.0) side = after;
    if (side == 0.0) return Junction{Junction::Open{v}};
    // `side` becomes the direction of travel along the row that keeps the face on the left. Above
    // a row of constant v that is +u, but at greater u than a row of constant u it is -v, so the
    // sign flips for `k` 0.
    if (k == 0) side = -side;
    if (reverse) side = -side;

    Vec2 shift = nearest_shift(d);
    const Vec2 t1 = end_tangent(current), t2 = start_tangent(next);
    const double cross = t1.cross(t2);
    // The cross product is compared with the product of the lengths, which makes this a test on
    // the sine of the angle and independent of how fast the pcurves are parametrised. A zero
    // tangent never counts as a turn.
    const bool turns = (reverse ? cross < 0.0 : cross > 0.0) && std::abs(cross) > t1.norm() * t2.norm() * angular;

    const geom::SurfacePeriod periods = surface.period();
    const std::optional<double> along_period = j == 0 ? periods.u : periods.v;
    double travel = 0.0;
    if (!along_period) {
        // Without a period there is one way along the row, so `travel` keeps its sign; a negative
        // one runs against the face's side and ends as open below.
        travel = std::abs(coordinate(d, j)) <= parametric && turns ? 0.0 : side * coordinate(d, j);
    } else {
        const double p = *along_period;
        // The distance along the row in the direction of `side`, brought into one period. With
        // period 360, `side` +1 and a jump of -90 it is 270, not the shorter way back.
        double w = std::fmod(side * coordinate(d, j), p);
        if (w < 0.0) w += p;
        // Ends that coincide up to a period are ambiguous: a loop that turns there towards the
        // face simply passes the point, while one that does not must go a full period round it, as
        // when it comes up a seam and returns down it.
        if (std::min(w, p - w) <= parametric && turns)
            travel = 0.0;
        else
            travel = w <= parametric ? p : w;
        set(shift, j, std::round((side * travel - coordinate(d, j)) / p) * p);
    }
    // The closing junction meets the first use, which is already in the chain and cannot be moved.
    if (!inner && shift != Vec2{0.0, 0.0}) return Junction{Junction::Open{v}};
    if (travel == 0.0) return Junction{Junction::Joined{shift, std::nullopt}};
    const Vec2 g = d + shift;
    // The degenerate use is added only if the shifted jump really runs in the direction of `side`;
    // otherwise the junction is left open.
    if (travel >= 0.0 && side * coordinate(g, j) > 0.0) {
        std::optional<Use> extra = degenerate(v, e, rebuilt, g);
        if (extra) return Junction{Junction::Joined{shift, std::move(extra)}};
    }
    return Junction{Junction::Open{v}};
}

Junction Junctions::crossing(const Use& current, const Use& next, bool inner, std::vector<Rebuilt>& rebuilt,
                             const geom::Singularity& point) const {
    const std::size_t j = 1 - point.param;
    const Vec2 e = end_of(current), d = start_of(next) - e;
    const std::size_t v = current.end;
    // The face gives no preferred direction here, so the nearest period decides. With period 360 a
    // jump of 200 gets shift -360 and runs 160 the other way.
    const Vec2 shift = nearest_shift(d);
    if (!inner && shift != Vec2{0.0, 0.0}) return Junction{Junction::Open{v}};
    const Vec2 g = d + shift;
    if (std::abs(coordinate(g, j)) <= parametric) return Junction{Junction::Joined{shift, std::nullopt}};
    std::optional<Use> extra = degenerate(v, e, rebuilt, g);
    if (!extra) return Junction{Junction::Open{v}};
    return Junction{Junction::Joined{shift, std::move(extra)}};
}

std::optional<Use> Junctions::degenerate(std::size_t v, Vec2 e, std::vector<Rebuilt>& rebuilt, Vec2 g) {
    const double c = g.norm();
    // Written negated so that a NaN length is turned away together with zero, before the division
    // by `c`.
    if (!(c > 0.0)) return std::nullopt;
    // The edge has no curve in space and the same vertex at both ends. The line has unit
    // direction, so its parameter is length in (u, v): g = (3, 4) gives range [0, 5] and direction
    // (0.6, 0.8), which ends at e + g.
    rebuilt.push_back(Rebuilt{std::nullopt, {0.0, c}, v, v});
    return Use{UseEdge::rebuilt(rebuilt.size() - 1), geom::Line2{e, g / c}, {0.0, c}, v, v, false};
}

// Works in two passes: the first collects the wanted start and end of each use from the pcurves as
// they came, the second refits. Thus no target depends on a pcurve already refitted, and a use
// with two bad ends is refitted once.
std::expected<void, MeetFault> Junctions::meet(std::vector<Use>& loop, math::Meter& meter) const {
    const std::size_t n = loop.size();
    if (n == 0) return {};
    // Uses of a read edge met more than once by this loop run along a seam and are trusted.
    std::map<std::size_t, std::size_t> read_count;
    for (const Use& use : loop)
        if (const UseEdge::Read* r = use.edge.get_read()) ++read_count[r->index];
    const auto seam = [&](const Use& use) {
        const UseEdge::Read* r = use.edge.get_read();
        return r != nullptr && read_count[r->index] > 1;
    };
    const geom::SurfacePeriod periods = surface.period();
    std::vector<std::optional<Vec2>> starts(n), ends(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Use& current = loop[i];
        // The index wraps, so the last use is also checked against the first.
        const Use& next = loop[(i + 1) % n];
        const Vec2 e = end_of(current), s = start_of(next), d = s - e;
        const Vec2 shift = nearest_shift(d), g = d + shift;
        const check::ParamWidths bands = check::bands(surface, e, parametric);
        // Ends already within the parametric bands at `e` need no refit.
        if (std::abs(g.x) <= bands.u && std::abs(g.y) <= bands.v) continue;
        const bool current_seam = seam(current), next_seam = seam(next);
        if (current_seam && next_seam) continue;
        if (current_seam) {
            // The next use keeps its own period, so the target is taken back by the shift. With
            // `e` at 360 and `s` at 0.01 the shift is 360 and the next use must start at 0.
            starts[(i + 1) % n] = e - shift;
        } else if (next_seam) {
            ends[i] = s + shift;
        } else {
            // Neither end is fixed, so both move to the vertex's foot on the surface, taken in the
            // period nearest `e`. The midpoint of the gap serves when the vertex has no point or
            // does not project.
            Vec2 m = e + g / 2.0;
            if (current.end < points.size())
                if (const auto foot = surface.project(points[current.end]))
                    m = foot->uv - math::shift_nearest_uv(foot->uv - e, periods.u, periods.v);
            ends[i] = m;
            starts[(i + 1) % n] = m - shift;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!starts[i] && !ends[i]) continue;
        Use& use = loop[i];
        // Targets were stored in the loop's direction, but the refit takes them by parameter, so a
        // reversed use swaps them.
        const std::optional<Vec2> lo_end = use.reversed ? ends[i] : starts[i];
        const std::optional<Vec2> hi_end = use.reversed ? starts[i] : ends[i];
        auto refit = refit_doubling(
            [&](double tol) {
                return geom::pcurve_ending_on(use.pcurve, lo_end, hi_end, surface, meter, use.range.lo, use.range.hi,
                                              tol);
            },
            tolerance, cap);
        // Uses before this one keep their refitted pcurves when the refit fails here.
        if (!refit) return std::unexpected(MeetFault{use.edge, std::move(refit.error())});
        use.pcurve = std::move(*refit);
    }
    return {};
}

std::expected<geom::Curve2, geom::GeomError> refit_doubling(const RefitAt& refit, double tolerance, double cap) {
    // With tolerance 1 and cap 5 the tries are at 1, 2, 4 and 5. A tolerance already at or above
    // the cap gets one try.
    double tol = tolerance;
    while (true) {
        auto result = refit(tol);
        if (result) return result;
        // Doubled up to the cap; a tolerance that cannot grow ends the retries.
        const double doubled = std::min(2.0 * tol, cap);
        if (!result.error().is<geom::GeomError::Fit>() || !(tol < cap) || !(doubled > tol)) return result;
        tol = doubled;
    }
}

bool Split::splits(const Use& use) const {
    const UseEdge::Read* r = use.edge.get_read();
    // Strict at both ends, so that a split never leaves a half of zero length.
    return r != nullptr && r->index == edge && use.range.lo < t && t < use.range.hi;
}

void Split::apply(std::vector<Use>& uses) const {
    const auto extra = static_cast<std::size_t>(std::count_if(uses.begin(), uses.end(),
                                                              [this](const Use& use) { return splits(use); }));
    if (extra == 0) return;
    // Every use moves once; only a split use is copied, once, for its second half.
    std::vector<Use> out;
    out.reserve(uses.size() + extra);
    for (Use& use : uses) {
        if (!splits(use)) {
            out.push_back(std::move(use));
            continue;
        }
        // Copied before the range of `use` is cut, because the second half needs the old
        // `range.hi`. Both halves keep the whole pcurve and differ in range, edge and end
        // vertices.
        Use second = use;
        second.edge = UseEdge::read(piece);
        second.range = {t, use.range.hi};
        use.range = {use.range.lo, t};
        (use.reversed ? use.start : use.end) = vertex;
        (use.reversed ? second.end : second.start) = vertex;
        // In the use's own direction: the lower half first unless it runs against its edge.
        const bool reversed = use.reversed;
        // The flag was saved because `use` may be moved from by the next line. For range [0, 10]
        // split at 4, a reversed use gives [4, 10] and then [0, 4], running 10 to 4 to 0.
        out.push_back(std::move(reversed ? second : use));
        out.push_back(std::move(reversed ? use : second));
    }
    uses = std::move(out);
}

std::size_t Seam::join(std::vector<Use>& loop, std::vector<Rebuilt>& rebuilt) const {
    const auto begin = std::find_if(loop.begin(), loop.end(), [&](const Use& use) { return use.start == from; });
    // A closed loop that begins at `from` also ends there, so the two uses appended below go out
    // to `to` and come back without breaking the chain.
    if (begin != loop.end()) std::rotate(loop.begin(), begin, loop.end());
    rebuilt.push_back(Rebuilt{curve, range, from, to});
    const std::size_t j = rebuilt.size() - 1;
    loop.push_back(Use{UseEdge::rebuilt(j), pcurve, range, from, to, false});
    loop.push_back(Use{UseEdge::rebuilt(j), pcurve, range, to, from, true});
    return j;
}

Refusal stopped_in(std::uint64_t id) { return Refusal::Malformed{id, "stopped by its caller"}; }

}  // namespace norve::io::step::reader::topology
