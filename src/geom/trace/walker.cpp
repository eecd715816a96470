#include "geom/trace/walker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geom/implicit.h"
#include "math/periodic.h"
#include "math/roots.h"

namespace norve::geom::trace {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The central-difference steps of the tube quotient's partials and of the separator's slope.
constexpr double kQuotientStep = 1e-5;
constexpr double kSeparatorStep = 1e-4;
// The arc model's tolerance: relative to the point's scale, and to the rounding of the parameter.
constexpr double kModelScale = 0x1p-44;
constexpr double kModelRounding = 0x1p-52;
constexpr int kModelTries = 61;

// The quadratic and higher terms P(s) = c2 + c3·s + c4·s² of the implicit polynomial along the
// line p + s·τ (τ a unit vector), all in the surface's frame.
std::array<double, 3> higher_terms(const Implicit& form, Vec3 p, Vec3 tau) {
    const auto& k = form.parameters();
    const double radial = tau.x * tau.x + tau.y * tau.y;
    switch (form.kind()) {
        case SurfaceKind::Plane: return {0.0, 0.0, 0.0};
        case SurfaceKind::Cylinder: return {radial, 0.0, 0.0};
        case SurfaceKind::EllipticCylinder: {
            const double x = tau.x / k[0], y = tau.y / k[1];
            return {x * x + y * y, 0.0, 0.0};
        }
        case SurfaceKind::Cone: return {k[2] * k[2] * radial - k[1] * k[1] * (tau.z * tau.z), 0.0, 0.0};
        case SurfaceKind::Sphere: return {1.0, 0.0, 0.0};
        case SurfaceKind::Torus: {
            const double pt = p.dot(tau);
            const double big2 = k[0] * k[0];
            return {2.0 * (p.norm_squared() + big2 - k[1] * k[1]) + 4.0 * (pt * pt) - 4.0 * big2 * radial, 4.0 * pt,
                    1.0};
        }
        case SurfaceKind::Nurbs: break;
    }
    return {kNaN, kNaN, kNaN};
}

// The tube quotient at many points, split into the terms that depend on v alone (a row: the
// meridian circle's point and slope there) and on u alone (a column: the chord's direction and
// half-angle), so that values sharing a u or a v share them. Every value has the bits the
// quotient worked out on its own gives: the same operations on the same operands.
class TubeQuotient {
public:
    struct Row {
        double rho = 0.0, rs = 0.0;  // the distance from the torus axis, and r·sin v
        Vec3 p, g;                   // the point at (u0, v) in the other surface's frame, and its ∇F
    };
    struct Column {
        Vec3 e, tau;        // the torus's radial direction at u (world), the chord's (local)
        double sin_h = 0.0;  // sin((u − u0)/2)
    };

    TubeQuotient(const Walker& walker, unsigned order, double u0)
        : form_(Implicit::of(walker.other)), walked_(geom::get_if<Torus>(&walker.torus)), order_(order), u0_(u0) {
        if (!valid()) return;
        const math::Frame& frame = form_->frame();
        const math::Frame& f = walked_->frame;
        x_ = frame.vec_to_local(f.x());
        y_ = frame.vec_to_local(f.y());
        const double c0 = std::cos(u0), s0 = std::sin(u0);
        e0_ = c0 * f.x() + s0 * f.y();
        n_ = c0 * x_ + s0 * y_;
    }

    bool valid() const { return form_ && walked_; }

    Row row(double v) const {
        const double rc = walked_->minor_radius * std::cos(v), rs = walked_->minor_radius * std::sin(v);
        const double rho = walked_->major_radius + rc;
        const Vec3 p = form_->frame().to_local(torus_point(rho, rs, e0_));
        return {rho, rs, p, form_->slope(p)};
    }

    Column column(double u) const {
        const double h = (u - u0_) / 2;
        const double m = u0_ + h;
        const math::Frame& f = walked_->frame;
        return {std::cos(u) * f.x() + std::sin(u) * f.y(), std::cos(m) * y_ - std::sin(m) * x_, std::sin(h)};
    }

    double at(const Column& column, const Row& row) const {
        const Vec3 q = form_->frame().to_local(torus_point(row.rho, row.rs, column.e));
        const auto [c2, c3, c4] = higher_terms(*form_, row.p, column.tau);
        const double s = 2.0 * row.rho * column.sin_h;
        const double higher = c2 + c3 * s + c4 * (s * s);
        // (F(q) − F(p))/s for a simple factor; for a double one, where g·τ vanishes at u0,
        // (F(q) − F(p))/(2ρ·sin²h).
        const double d = order_ == 1 ? row.g.dot(column.tau) + s * higher : 2.0 * row.rho * higher - row.g.dot(n_);
        const double numerator = 2.0 * row.rho * d;
        const double g2 = form_->slope(q).norm_squared();
        return g2 > 0.0 ? numerator / std::sqrt(g2) : numerator;
    }

private:
    // The torus point as `Surface::eval` forms it from ρ, r·sin v and the radial direction.
    Vec3 torus_point(double rho, double rs, Vec3 e) const {
        const math::Frame& f = walked_->frame;
        return f.origin() + rho * e + rs * f.z();
    }

    std::optional<Implicit> form_;
    const Torus* walked_;
    unsigned order_;
    double u0_;
    Vec3 x_, y_, e0_, n_;
};

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// F and one partial along a line of one parameter with the other fixed (`in_u`: u varies), the
// bits `Walker::value` gives for them. With a tube, the fixed parameter's row or column is worked
// out once and the other partial not at all; the last value is remembered so that Newton's
// derivative at the same place costs nothing.
struct Along {
    const Walker& walker;
    double fixed;
    bool in_u;
    double last_at = kNaN;
    WalkerValue last{};
    std::optional<TubeQuotient> tube{};
    // The fixed parameter's terms: its row (u varies) or its column (v varies), and its two
    // neighbours' for the partial across it, which is not needed.
    std::optional<TubeQuotient::Row> row{};
    std::optional<TubeQuotient::Column> column{};

    WalkerValue at(double x) {
        const double u = in_u ? x : fixed, v = in_u ? fixed : x;
        if (!walker.tube) return walker.value(u, v);
        if (!tube) tube.emplace(walker, walker.tube->order, walker.tube->u0);
        if (!tube->valid()) return walker.value(u, v);
        const double h = kQuotientStep;
        WalkerValue w;
        if (in_u) {
            if (!row) row = tube->row(v);
            const auto c = tube->column(u), cp = tube->column(u + h), cm = tube->column(u - h);
            w = {tube->at(c, *row), (tube->at(cp, *row) - tube->at(cm, *row)) / (2.0 * h), 0.0};
        } else {
            if (!column) column = tube->column(u);
            const auto r = tube->row(v), rp = tube->row(v + h), rm = tube->row(v - h);
            w = {tube->at(*column, r), 0.0, (tube->at(*column, rp) - tube->at(*column, rm)) / (2.0 * h)};
        }
        walker.lower_by_bumps(w, u, v);
        return w;
    }
    double value(double x) {
        last = at(x);
        last_at = x;
        return last.f;
    }
    double slope(double x) {
        const WalkerValue w = same_bits(x, last_at) ? last : at(x);
        return in_u ? w.du : w.dv;
    }
};

// A branch point and which parameter it was given in: u on ordinary spans, v at a fold (u solved).
struct Resolved {
    double u = 0.0, v = 0.0;
    bool u_given = true;
};

std::optional<Resolved> resolve(const TorusWalk& walk, std::size_t index, std::optional<Turning> hint, double t) {
    if (index >= walk.arcs.size()) return std::nullopt;
    const TorusArc& arc = walk.arcs[index];
    const Walker& walker = *walk.walker;
    if (hint) {
        const double x = 2.0 * std::fabs(hint->half);
        const Fold* fold = nullptr;
        for (const auto& candidate : arc.folds)
            if (candidate && candidate->u == hint->angle && x <= candidate->reach) {
                fold = &*candidate;
                break;
            }
        if (fold) {
            const double s = std::sqrt(x);
            const double v = ((fold->c3 * s + fold->c2) * s + fold->c1) * s + fold->v;
            const double lo = std::fmin(fold->lo, fold->hi), hi = std::fmax(fold->lo, fold->hi);
            if (lo <= hi) {
                Along along{walker, v, true};
                const auto u = math::newton_in_interval([&](double w) { return along.value(w); },
                                                        [&](double w) { return along.slope(w); }, lo, hi, 0.0);
                if (u) return Resolved{*u, v, false};
            }
        }
    }
    return Resolved{t, walker.v_on(arc, t), true};
}

}  // namespace

WalkerValue Walker::distance(double u, double v) const {
    const auto form = Implicit::of(other);
    if (!form) return {kNaN, kNaN, kNaN};
    const SurfaceEval e = torus.eval(u, v);
    const Level level = form->level(e.point);
    const math::Frame& frame = form->frame();
    return {level.value, level.gradient.dot(frame.vec_to_local(e.du)), level.gradient.dot(frame.vec_to_local(e.dv))};
}

double Walker::apart(double u, double v) const {
    if (tube) return quotient(tube->order, tube->u0, u, v);
    const auto form = Implicit::of(other);
    return form ? form->distance(torus.point(u, v)) : kNaN;
}

double Walker::quotient(unsigned order, double u0, double u, double v) const {
    const TubeQuotient q(*this, order, u0);
    if (!q.valid()) return kNaN;
    return q.at(q.column(u), q.row(v));
}

WalkerValue Walker::value(double u, double v) const {
    WalkerValue w;
    if (tube) {
        const TubeQuotient q(*this, tube->order, tube->u0);
        if (q.valid()) {
            const double h = kQuotientStep;
            const auto r = q.row(v);
            const auto c = q.column(u);
            const auto cp = q.column(u + h), cm = q.column(u - h);
            const auto rp = q.row(v + h), rm = q.row(v - h);
            w = {q.at(c, r), (q.at(cp, r) - q.at(cm, r)) / (2.0 * h), (q.at(c, rp) - q.at(c, rm)) / (2.0 * h)};
        } else {
            w = {kNaN, kNaN, kNaN};
        }
    } else {
        w = distance(u, v);
    }
    lower_by_bumps(w, u, v);
    return w;
}

void Walker::lower_by_bumps(WalkerValue& w, double u, double v) const {
    for (const Bump& b : bumps) {
        const double du = math::wrap_offset(u - b.u, math::kTwoPi);
        const double dv = math::wrap_offset(v - b.v, math::kTwoPi);
        const Vec2 g{b.a * du + b.b * dv, b.b * du + b.c * dv};
        const double form = du * g.x + dv * g.y;
        // std::max keeps a NaN form NaN, and a NaN level is skipped.
        const double level = std::sqrt(std::max(form, 0.0)) / b.radius;
        if (!(level < 1.0)) continue;
        w.f -= b.amplitude * (1.0 - (3.0 - 2.0 * level) * level * level);
        const double scale = 6.0 * b.amplitude * (1.0 - level) / (b.radius * b.radius);
        w.du += g.x * scale;
        w.dv += g.y * scale;
    }
}

double Walker::root_v(double u, double lo, double hi) const {
    if (!(lo <= hi)) return lo;
    Along along{*this, u, false};
    const auto root = math::newton_in_interval([&](double v) { return along.value(v); },
                                               [&](double v) { return along.slope(v); }, lo, hi, 0.0);
    if (root) return *root;
    return std::fabs(value(u, lo).f) <= std::fabs(value(u, hi).f) ? lo : hi;
}

double Walker::v_on(const TorusArc& arc, double u) const {
    if (arc.cells.empty()) return arc.from.y;
    auto it = std::lower_bound(arc.cells.begin(), arc.cells.end(), u,
                               [](const Cell& cell, double at) { return cell.u_hi < at; });
    if (it == arc.cells.end()) --it;
    if (const Window* w = std::get_if<Window>(&it->stretch)) return root_v(u, w->lower_v, w->upper_v);
    const Passage& p = std::get<Passage>(it->stretch);
    if (p.cell >= singular_cells.size() || u == p.anchor_u) return p.anchor_v;
    const SingularCell& cell = singular_cells[p.cell];
    const double lo = p.anchor_v - cell.half_v, hi = p.anchor_v + cell.half_v;
    const double predicted = p.anchor_v + (u - p.anchor_u) * cell.slope;
    double separator = predicted;
    if (hi >= lo) {
        const auto root = this->separator(u, lo, hi);
        separator = root ? *root : std::clamp(predicted, lo, hi);
    }
    return p.upper ? root_v(u, separator, hi) : root_v(u, lo, separator);
}

std::expected<double, math::RootError> Walker::separator(double u, double lo, double hi) const {
    // Where ∂F/∂v vanishes across a singular cell.
    Along along{*this, u, false};
    auto f = [&](double v) { return along.at(v).dv; };
    auto df = [&](double v) {
        return (along.at(v + kSeparatorStep).dv - along.at(v - kSeparatorStep).dv) / (2.0 * kSeparatorStep);
    };
    return math::newton_in_interval(f, df, lo, hi, 0.0);
}

std::expected<double, math::RootError> Walker::root_u(double v, double lo, double hi) const {
    Along along{*this, v, true};
    return math::newton_in_interval([&](double u) { return along.value(u); },
                                    [&](double u) { return along.slope(u); }, lo, hi, 0.0);
}

std::optional<Vec2> TorusWalk::local(std::size_t arc, std::optional<Turning> hint, double t) const {
    const auto found = resolve(*this, arc, hint, t);
    if (!found) return std::nullopt;
    return Vec2{found->u, found->v};
}

TorusLocal TorusWalk::located(std::size_t arc, std::optional<Turning> hint, double t) const {
    const Resolved at = resolve(*this, arc, hint, t).value_or(Resolved{});
    const Surface& torus = walker->torus;
    const SurfaceEval e = torus.eval(at.u, at.v);
    const Vec3 along = at.u_given ? e.du : e.dv;
    const Vec3 across = at.u_given ? e.dv : e.du;
    const Vec3 bend = at.u_given ? e.dvv : e.duu;
    TorusLocal model;
    model.point = e.point;
    const auto form = Implicit::of(walker->other);
    const Torus* walked = geom::get_if<Torus>(&torus);
    const Vec3 normal = across.cross(bend);
    if (!form || !walked || normal == Vec3{}) return model;

    const math::Frame& frame = form->frame();
    const Vec3 q = frame.to_local(e.point);
    const double scale = e.point.norm() + q.norm() + walked->major_radius + walked->minor_radius;
    const Vec3 g = frame.vec_to_world(form->gradient(e.point));
    const double parameter = at.u_given ? at.u : at.v;
    const double tol = kModelScale * scale + kModelRounding * std::fabs(parameter * g.dot(along));
    const double d0 = form->distance(e.point);
    double delta = std::min(std::numbers::pi, tol / std::fabs(g.dot(across)));
    for (int attempt = 0; attempt < kModelTries; ++attempt, delta /= 2) {
        if (!std::isfinite(delta)) continue;
        const Vec3 above = at.u_given ? torus.point(at.u, at.v + delta) : torus.point(at.u + delta, at.v);
        const Vec3 below = at.u_given ? torus.point(at.u, at.v - delta) : torus.point(at.u - delta, at.v);
        if (std::fabs(form->distance(above) - d0) <= tol && std::fabs(form->distance(below) - d0) <= tol) {
            model.kind = TorusLocal::Kind::Arc;
            model.centre = e.point + bend;
            model.axis = normal / normal.norm();
            model.half_angle = delta;
            return model;
        }
    }
    return model;
}

}  // namespace norve::geom::trace
