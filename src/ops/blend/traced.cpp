// ops/blend/traced.cpp
#include "ops/blend/traced.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/trace/section.h"
#include "math/periodic.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec3;

namespace traced {

namespace {

// Finds the curve that closes a blend's end, by intersecting the blend surface with the one across
// it and picking the arc between two given points. traced_end runs the tracer and passes its
// result to end_in_trace, which views circles and branches alike as pieces, locates both points on
// each, and asks `keep` about the middle of every arc of positive length between them. One arc
// must survive; with none or two the caller's refusal is returned. A circle is then used as it is,
// while a branch is fitted with a curve over the chosen range.
constexpr double kGolden = 0.6180339887498949;

// The branch parameter nearest `point`: the first least of the samples, then golden-section
// steps over the samples on either side of it.
std::pair<double, double> nearest_on(const geom::trace::SectionBranch& branch, Vec3 point) {
    const double length = branch.length;
    // At most π/128 between samples and at least 16 intervals: a length of 2π gives 256. A
    // negative or NaN length must not get here; end_in_trace rejects it before locating points.
    const auto n = static_cast<std::size_t>(std::max(std::ceil(length / (math::kPi / 128)), 16.0));
    const double h = length / static_cast<double>(n);
    const auto distance = [&](double t) { return (branch.point(t) - point).norm(); };
    std::size_t best = 0;
    double least = distance(0.0);
    for (std::size_t i = 1; i <= n; ++i)
        if (const double d = distance(static_cast<double>(i) * h); d < least) least = d, best = i;
    // One sample either side of the best. On a closed branch the bracket may cross the seam, so
    // the answer can be slightly negative or above the length; candidates() takes differences
    // modulo the period. An open branch is clamped to its ends.
    double a = (static_cast<double>(best) - 1.0) * h, b = (static_cast<double>(best) + 1.0) * h;
    if (!branch.closed()) a = std::clamp(a, 0.0, length), b = std::clamp(b, 0.0, length);
    double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
    double fc = distance(c), fd = distance(d);
    // Each step keeps about 0.618 of the bracket, so 80 steps shrink it by a factor near 2e-17,
    // below what a double resolves. The fixed count also means the loop ends whatever the
    // distances are.
    for (int i = 0; i < 80; ++i) {
        if (fc < fd) {
            // The ratio g satisfies g² = 1 − g, so the old inner probe falls exactly where the new
            // bracket needs one and each step measures a single new distance.
            b = d, d = c, fd = fc;
            c = b - kGolden * (b - a), fc = distance(c);
        } else {
            a = c, c = d, fc = fd;
            d = a + kGolden * (b - a), fd = distance(d);
        }
    }
    // The midpoint wins a tie, then the earlier probe.
    const double mid = a / 2 + b / 2;
    std::pair<double, double> answer{mid, distance(mid)};
    for (const double t : {c, d})
        if (const double dt = distance(t); platform::total_less(dt, answer.second)) answer = {t, dt};
    return answer;
}

}  // namespace

std::expected<std::pair<double, double>, OpError> Piece::locate(Vec3 point) const {
    if (const auto* circle = std::get_if<Circle>(&value)) {
        const geom::CurveProjection foot = NORVE_TRY(circle->curve->project(point));
        return std::pair{foot.t, foot.distance};
    }
    return nearest_on(*std::get<Branch>(value).branch, point);
}

// On an open branch a point within `tolerance` of an end is taken to be that end, so the arc does
// not stop just short of it. Both ends are returned when both are close, and `t` itself when
// neither is, so the list is never empty.
std::vector<double> Piece::ends_at(Vec3 point, double t, double tolerance) const {
    const auto* branch = std::get_if<Branch>(&value);
    if (!branch) return {t};
    std::vector<double> ends;
    for (const double end : {0.0, branch->branch->length})
        if ((branch->branch->point(end) - point).norm() <= tolerance) ends.push_back(end);
    if (ends.empty()) ends.push_back(t);
    return ends;
}

Vec3 Piece::point(double t) const {
    if (const auto* circle = std::get_if<Circle>(&value)) return circle->curve->point(t);
    return std::get<Branch>(value).branch->point(t);
}

}  // namespace traced

namespace {

struct Candidate {
    // `start` is the lower parameter and `end` the higher; on a periodic piece `end` may pass the
    // period.
    double start = 0.0, end = 0.0;
    // True when points[0] sits at `start`, false when it sits at `end`.
    bool forward = false;
};

// The piece's period: a circle's 2π, a closed branch's length; none for an open branch.
std::optional<double> piece_period(const traced::Piece& piece) {
    if (std::holds_alternative<traced::Piece::Circle>(piece.value)) return math::kTwoPi;
    const geom::trace::SectionBranch& branch = *std::get<traced::Piece::Branch>(piece.value).branch;
    if (branch.closed()) return branch.length;
    return std::nullopt;
}

// The arcs of the piece between the two located parameters, one each way round for a periodic
// piece, or between each pair of ends the points may take on an open branch.
std::vector<Candidate> candidates(const traced::Piece& piece, const std::array<Vec3, 2>& points, double t_a, double t_b,
                                  double linear) {
    if (const std::optional<double> period = piece_period(piece)) {
        const auto m = [&](double x) {
            // fmod keeps the sign of its first argument, so a negative remainder is lifted by one
            // period.
            const double r = std::fmod(x, *period);
            return r < 0.0 ? r + *period : r;
        };
        // With period 2π, t_a = 5 and t_b = 1, the arcs are [5, 7.28] forward and [1, 5] backward,
        // which together go once round.
        return {{t_a, t_a + m(t_b - t_a), true}, {t_b, t_b + m(t_a - t_b), false}};
    }
    std::vector<Candidate> out;
    for (const double a : piece.ends_at(points[0], t_a, linear))
        for (const double b : piece.ends_at(points[1], t_b, linear)) out.push_back({std::min(a, b), std::max(a, b), b >= a});
    return out;
}

// The fault of a branch the tracer gave a length that is negative or not a number.
OpError bad_branch(const geom::Surface& blend, topo::EdgeId blended, double length) {
    return OpError(geom::GeomError{geom::GeomError::Degenerate{
        blend.geom_kind(), "the section traced for " + blended.text() + " has a branch of length " +
                               platform::plain(length)}});
}

// A geometry error of the tracer or the fit: the caller's refusal where the blend's closed forms
// end (`refused`), else converted like every geometry error.
template <class Refused>
OpError traced_error(geom::GeomError error, Refused refused, const Refusal& refuse) {
    if (refused(error)) return refuse();
    return OpError(std::move(error));
}

}  // namespace

std::expected<EndSection, OpError> traced_end(const geom::Surface& blend, const geom::Surface& across,
                                              const std::array<Vec3, 2>& points, const math::Aabb& box,
                                              const KeepPoint& keep, const Refusal& refuse, double linear,
                                              double angular, math::Meter& meter, topo::EdgeId blended) {
    // Charged before the trace, so a spent budget stops the work first.
    NORVE_TRY(meter.tick());
    auto traced = geom::trace::trace_section(blend, across, box, meter, {linear, angular});
    if (!traced)
        return std::unexpected(traced_error(std::move(traced).error(), [](const geom::GeomError& e) {
            return e.is<geom::GeomError::Unsupported>() || e.is<geom::GeomError::DegenerateSection>();
        }, refuse));
    // The pieces built there point into this local trace; the section returned owns its curve, so
    // nothing outlives it.
    return end_in_trace(*traced, blend, points, keep, refuse, linear, meter, blended);
}

std::expected<EndSection, OpError> end_in_trace(const geom::trace::SectionTrace& trace, const geom::Surface& blend,
                                                const std::array<Vec3, 2>& points, const KeepPoint& keep,
                                                const Refusal& refuse, double linear, math::Meter& meter,
                                                topo::EdgeId blended) {
    std::vector<traced::Piece> pieces;
    for (const geom::trace::SectionCircle& circle : trace.circles) pieces.push_back({traced::Piece::Circle{&circle.curve}});
    for (const geom::trace::SectionBranch& branch : trace.branches) pieces.push_back({traced::Piece::Branch{&branch}});
    std::optional<std::pair<Candidate, const traced::Piece*>> accepted;
    for (const traced::Piece& piece : pieces) {
        // A branch the tracer measured as negative or not a number is its fault, not a length.
        if (const auto* branch = std::get_if<traced::Piece::Branch>(&piece.value); branch && !(branch->branch->length >= 0.0))
            return std::unexpected(bad_branch(blend, blended, branch->branch->length));
        const auto [t_a, d_a] = NORVE_TRY(piece.locate(points[0]));
        const auto [t_b, d_b] = NORVE_TRY(piece.locate(points[1]));
        // Both points must lie on the same piece; an arc is never joined from two.
        if (d_a > linear || d_b > linear) continue;
        for (const Candidate& c : candidates(piece, points, t_a, t_b, linear)) {
            // The explicit NaN tests are needed because a NaN length would pass the next
            // comparison and reach `keep`.
            if (c.end < c.start || std::isnan(c.start) || std::isnan(c.end)) return std::unexpected(refuse());
            if (c.end - c.start <= 0.0) continue;
            // The middle point decides for the whole arc.
            const bool kept = NORVE_TRY(keep(piece.point(c.start / 2 + c.end / 2)));
            if (!kept) continue;
            if (accepted) return std::unexpected(refuse());  // two arcs close the end: neither is chosen
            accepted = {c, &piece};
        }
    }
    if (!accepted) return std::unexpected(refuse());
    const auto& [chosen, piece] = *accepted;
    geom::Curve curve;
    if (const auto* circle = std::get_if<traced::Piece::Circle>(&piece->value)) {
        curve = *circle->curve;
    } else {
        // The fit has to keep the branch's own parameter, since the curve is evaluated at the
        // chosen start and end below.
        auto fitted = geom::trace::fit_branch(*std::get<traced::Piece::Branch>(piece->value).branch, meter, chosen.start,
                                              chosen.end, linear);
        if (!fitted)
            return std::unexpected(traced_error(std::move(fitted).error(), [](const geom::GeomError& e) {
                // Only a fit that diverged becomes the caller's refusal; other errors are passed
                // on.
                const auto* fit = e.get_if<geom::GeomError::Fit>();
                return fit && std::holds_alternative<geom::nurbs::FitError::Diverged>(fit->error.value);
            }, refuse));
        curve = std::move(*fitted);
    }
    // For a backward arc [1, 5], points[0] belongs at 5 and points[1] at 1.
    const double at_first = chosen.forward ? chosen.start : chosen.end;
    const double at_second = chosen.forward ? chosen.end : chosen.start;
    // Measured on the final curve, so a branch's gaps include the fitting error. This has to
    // precede the move of `curve` into the result.
    const std::array<double, 2> gaps{(curve.point(at_first) - points[0]).norm(),
                                     (curve.point(at_second) - points[1]).norm()};
    return EndSection{std::move(curve), {chosen.start, chosen.end}, gaps, chosen.forward};
}

}  // namespace norve::ops::blend
