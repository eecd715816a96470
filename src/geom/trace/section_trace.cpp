/*
 * Turns a position s along a traced branch into a point, and measures how far a given point lies
 * from the branch there. The position is first reduced to the branch's range, then located in a
 * span as an angle, which the pencil or torus walk turns into a point. Distances are taken to a
 * small model around that point, a segment or an arc, so that rounding along it does not count as
 * deviation. `length_of` and `located` are two halves of one parametrisation and must change
 * together.
 */
#include "geom/trace/section_trace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/overload.h"

namespace norve::geom::trace {

using platform::Vec3;

namespace {

// The rounding of an angle and the relative noise of the quadratic's terms at a root.
constexpr double kAngleRounding = 0x1p-52;
constexpr double kTermNoise = 0x1p-44;

// The distance from p to the segment centre ± offset.
double to_segment(Vec3 p, Vec3 centre, Vec3 offset) {
    const double e2 = offset.norm_squared();
    // The negated test also catches a NaN offset; a zero one would divide by zero below.
    if (!(e2 > 0.0)) return (p - centre).norm();
    const double lambda = std::clamp((p - centre).dot(offset) / e2, -1.0, 1.0);
    return (p - (centre + lambda * offset)).norm();
}

// The distance from p to a torus circle's arc of half-angle δ about the model's point.
double to_model(Vec3 p, const TorusLocal& model) {
    if (model.kind != TorusLocal::Kind::Arc) return (p - model.point).norm();
    const Vec3 r0 = model.point - model.centre;
    const Vec3 w = p - model.centre;
    // Dropping the axial part puts `flat` in the circle's plane, so atan2 gives the signed angle
    // from the model's point. For p on the axis any angle gives the same distance.
    const Vec3 flat = w - w.dot(model.axis) * model.axis;
    const double phi = std::clamp(std::atan2(model.axis.dot(r0.cross(flat)), r0.dot(flat)), -model.half_angle,
                                  model.half_angle);
    // This is r0 turned by phi about the axis; it needs a unit axis perpendicular to r0.
    const Vec3 nearest = model.centre + std::cos(phi) * r0 + std::sin(phi) * model.axis.cross(r0);
    return (p - nearest).norm();
}

// The branch near a position as a point alone.
BranchNear point_near(Vec3 p) {
    BranchNear near;
    near.arc.point = p;
    return near;
}

// The pencil branch near a position: the root's point, with the segment its rounding spans.
BranchNear pencil_near(const PencilWalk& walk, const SpanPosition& at) {
    const Pencil& pencil = *walk.pencil;
    if (!at.angle || at.span >= walk.labels.size()) return point_near(pencil.frame().origin());
    const double theta = *at.angle;
    const RulingRoot root = pencil.root(theta, walk.labels[at.span], at.turning);
    const Vec3 x = pencil.point(root);
    const RulingQuadratic q = pencil.at(theta);
    const RulingQuadratic dq = pencil.rate(theta);
    const double t = root.t;
    const double by_angle = dq.a * t * t + dq.f * t + dq.c;
    const double terms = std::fabs(q.a * t * t) + std::fabs(q.f * t) + std::fabs(q.c);
    const double noise = kAngleRounding * std::fabs(theta * by_angle) + kTermNoise * terms;
    // Away from a double root the error in t is noise over the slope 2At + F. At a double root the
    // slope vanishes and the error is √(noise/|A|) instead, so the smaller bound holds. With A = 1
    // and noise 1e-12, slope 2 gives 5e-13 and slope 0 gives 1e-6.
    const double delta = std::min(noise / std::fabs(2.0 * q.a * t + q.f), std::sqrt(noise / std::fabs(q.a)));
    BranchNear near = point_near(x);
    if (std::isfinite(delta) && delta > 0.0) near.offset = delta * pencil.frame().vec_to_world(root.direction);
    return near;
}

}  // namespace

// Next to a turn the angle grows as d²/2, which keeps the speed finite where the root moves as the
// square root of the angle. Spans of angle 2 with two turns and of angle 4 with one both have
// length π.
double BranchSpan::length_of(double from, double to, bool turn_at_start, bool turn_at_end) {
    const double a = std::fabs(to - from);
    if (turn_at_start && turn_at_end) return std::numbers::pi * std::sqrt(a / 2);
    if (turn_at_start || turn_at_end) return (std::numbers::pi / 2) * std::sqrt(a);
    return a;
}

// Spans must be sorted by `start`. A position shared by two spans belongs to the later one, and
// one before the first start falls in span 0.
SpanPosition SectionBranch::located(std::span<const BranchSpan> spans, double s) {
    if (spans.empty()) return {};
    const auto after = std::partition_point(spans.begin(), spans.end(), [&](const BranchSpan& b) { return b.start <= s; });
    const std::size_t i = after == spans.begin() ? 0 : static_cast<std::size_t>(after - spans.begin()) - 1;
    const BranchSpan& span = spans[i];
    const double d = std::clamp(s - span.start, 0.0, span.length);
    const double delta = span.to - span.from;
    const double sigma = delta < 0.0 ? -1.0 : 1.0;
    const double a = std::fabs(delta);
    SpanPosition at{i, std::nullopt, std::nullopt};
    if (span.turn_at_start && span.turn_at_end) {
        const double x = d / (2.0 * std::sqrt(a / 2));
        const double sx = std::sin(x), cx = std::cos(x);
        // The offset is measured from the nearer turn, so it stays accurate where it is small. For
        // a span from 0 to 2, d = π/2 gives x = π/4 and the middle angle 1.
        if (sx <= cx) {
            at.angle = span.from + sigma * a * (sx * sx);
            at.turning = Turning{span.from, sigma * a * (sx * sx) / 2};
        } else {
            at.angle = span.to - sigma * a * (cx * cx);
            at.turning = Turning{span.to, -sigma * a * (cx * cx) / 2};
        }
    } else if (span.turn_at_start) {
        const double w = std::sin(d / (2.0 * std::sqrt(a)));
        at.angle = span.from + sigma * 2.0 * a * (w * w);
        // `half` is half the angle's offset, taken before the addition to `from` can round it
        // away.
        at.turning = Turning{span.from, sigma * a * (w * w)};
    } else if (span.turn_at_end) {
        // Counting back from the end makes w zero at d = length, so the angle lands exactly on
        // `to`.
        const double w = std::sin((span.length - d) / (2.0 * std::sqrt(a)));
        at.angle = span.to - sigma * 2.0 * a * (w * w);
        at.turning = Turning{span.to, -sigma * a * (w * w)};
    } else {
        at.angle = span.from + sigma * d;
    }
    return at;
}

double SectionBranch::reduced(double s) const {
    if (closed()) {
        // fmod keeps the sign of s: with length 10, -3 becomes 7, 23 becomes 3 and 10 becomes 0.
        double r = std::fmod(s, length);
        if (r < 0.0) r += length;
        return r;
    }
    return std::clamp(s, 0.0, length);
}

Vec3 SectionBranch::point(double s) const {
    s = reduced(s);
    // Stored ends are returned as they are, without solving for a root; `near` makes the same two
    // tests, so both agree there.
    if (s <= 0.0 && start) return *start;
    if (end && s >= length) return *end;
    const SpanPosition at = located(spans, s);
    return std::visit(platform::Overload{
                          [&](const PencilWalk& w) {
                              if (!at.angle || at.span >= w.labels.size()) return w.pencil->frame().origin();
                              return w.pencil->point(w.pencil->root(*at.angle, w.labels[at.span], at.turning));
                          },
                          [&](const TorusWalk& w) {
                              const auto uv = w.local(at.span, at.turning, at.angle.value_or(0.0))
                                                  .value_or(platform::Vec2{});
                              return w.walker->torus.point(uv.x, uv.y);
                          },
                      },
                      walk);
}

// This works the model out afresh on each call; to measure several points at one s, keep the
// result of `near` and use the other overload.
double SectionBranch::distance(Vec3 p, double s) const { return distance(p, near(s)); }

BranchNear SectionBranch::near(double s) const {
    s = reduced(s);
    if (s <= 0.0 && start) return point_near(*start);
    if (end && s >= length) return point_near(*end);
    const SpanPosition at = located(spans, s);
    return std::visit(platform::Overload{
                          [&](const PencilWalk& w) { return pencil_near(w, at); },
                          [&](const TorusWalk& w) {
                              return BranchNear{w.located(at.span, at.turning, at.angle.value_or(0.0)), {}};
                          },
                      },
                      walk);
}

double SectionBranch::distance(Vec3 p, const BranchNear& near) {
    // A segment of zero offset measures from its point alone, as the point and arc kinds do.
    if (near.arc.kind == TorusLocal::Kind::Arc) return to_model(p, near.arc);
    return to_segment(p, near.arc.point, near.offset);
}

SectionTrace SectionTrace::with_circles(SectionTrace trace, std::vector<SectionCircle> circles) {
    trace.circles = std::move(circles);
    return trace;
}

}  // namespace norve::geom::trace
