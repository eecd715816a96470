// geom/trace/walker.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "geom/surface.h"
#include "geom/trace/pencil.h"
#include "math/roots.h"
#include "platform/vec.h"

namespace norve::geom::trace {

// A meridian circle u = u0 of the torus that lies in the section and is divided out of the walker
// function: `order` 1 is a simple factor, any other value a double one.
struct Tube {
    double u0 = 0.0;
    unsigned order = 1;
    friend bool operator==(const Tube&, const Tube&) = default;
};

// Lowers the walker function by `amplitude` at its centre, smoothly to nothing on the ellipse
// where the quadratic form [[a, b], [b, c]] of the offset reaches ρ².
struct Bump {
    double u = 0.0, v = 0.0, amplitude = 0.0, a = 0.0, b = 0.0, c = 0.0, radius = 0.0;
    friend bool operator==(const Bump&, const Bump&) = default;
};

// A neighbourhood of a singular point of the section: two sheets crossing (passable) or an
// extremum of the walker function (an isolated point once bumped).
struct SingularCell {
    double u = 0.0, v = 0.0;
    double reach_u = 0.0;  // the u half-width
    double half_v = 0.0;   // the v half-width
    double slope = 0.0;    // dv/du of the line separating the two sheets (0 when not passable)
    bool passable = false;
    friend bool operator==(const SingularCell&, const SingularCell&) = default;
};

// A value of the walker function with its partial derivatives.
struct WalkerValue {
    double f = 0.0, du = 0.0, dv = 0.0;
    friend bool operator==(const WalkerValue&, const WalkerValue&) = default;
};

// A stretch of a marched arc in which the section is the one root of F in a v window.
struct Window {
    double lower_v = 0.0, upper_v = 0.0;
    friend bool operator==(const Window&, const Window&) = default;
};

// A stretch through a singular cell along one of its two sheets: `upper` for the sheet above the
// separator; the anchor is where the passage entered the cell.
struct Passage {
    bool upper = false;
    std::uint64_t cell = 0;
    double anchor_u = 0.0, anchor_v = 0.0;
    friend bool operator==(const Passage&, const Passage&) = default;
};

// One stretch of a marched arc over [u_lo, u_hi]; the variant index is its kind (0 window,
// 1 passage).
struct Cell {
    std::variant<Window, Passage> stretch;
    double u_lo = 0.0, u_hi = 0.0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The local form v = c0 + c1·s + c2·s² + c3·s³, s = √|u − fold u|, of an arc where it turns back
// in u; used within `reach` of the fold, whose cell lies in the u window lo..hi.
struct Fold {
    double u = 0.0, v = 0.0, lo = 0.0, hi = 0.0, reach = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
    friend bool operator==(const Fold&, const Fold&) = default;
};

// One marched arc: its folds at its start and end, its cells sorted by u (consecutive cells share
// their u ends), and its two end points (u, v).
struct TorusArc {
    std::array<std::optional<Fold>, 2> folds;
    std::vector<Cell> cells;
    platform::Vec2 from, to;
};

// The walker function F(u, v) of a torus against another analytic surface: the other surface's
// level at the torus point, or its quotient by a tube circle, lowered by bumps. Immutable once
// built and shared by every branch walked on it; a NURBS other surface makes every value NaN.
struct Walker {
    std::optional<Tube> tube;
    Surface torus;
    Surface other;
    std::vector<Bump> bumps;
    std::vector<SingularCell> singular_cells;

    // F and its partials: the plain or tube-divided function (partials of the latter by central
    // differences of step 1e-5), then the bumps.
    WalkerValue value(double u, double v) const;
    // The section function with the meridian circle u = u0 divided out, finite at u = u0.
    double quotient(unsigned order, double u0, double u, double v) const;
    // Lowers F and its partials by the bumps at (u, v).
    void lower_by_bumps(WalkerValue& w, double u, double v) const;
    // The other surface's level function at the torus point and its partials.
    WalkerValue distance(double u, double v) const;
    // How far the torus point lies from the other surface: its signed distance, or with a tube
    // the quotient; NaN for a NURBS other surface without a tube.
    double apart(double u, double v) const;
    // The v in [lo, hi] with F(u, v) = 0; lo when hi < lo; without a root, the end of smaller |F|.
    double root_v(double u, double lo, double hi) const;
    // The v of an arc at u.
    double v_on(const TorusArc& arc, double u) const;
    // The root in [lo, hi] of ∂F/∂v at u (the separator of two sheets), by Newton's method.
    std::expected<double, math::RootError> separator(double u, double lo, double hi) const;
    // The root in [lo, hi] of F(·, v), by Newton's method.
    std::expected<double, math::RootError> root_u(double v, double lo, double hi) const;
};

// The model of a branch near a point: the point alone, or an arc of a torus circle through it
// (centre, unit axis, half-angle) along which the section is that close.
struct TorusLocal {
    enum class Kind : std::uint8_t { Point = 0, Arc = 2 };
    Kind kind = Kind::Point;
    platform::Vec3 point, centre, axis;
    double half_angle = 0.0;
};

// The evaluator of a torus branch: one arc per branch span, the whole-turn shift the assembly
// gave each, and the shared walker. The hint of a point near a fold is the span's turning
// information: the fold's u and half the signed u offset from it.
struct TorusWalk {
    std::vector<TorusArc> arcs;
    std::vector<platform::Vec2> shifts;
    std::shared_ptr<const Walker> walker;

    // The (u, v) of a branch point; none past the last arc.
    std::optional<platform::Vec2> local(std::size_t arc, std::optional<Turning> hint, double t) const;
    // The branch's local model at that point.
    TorusLocal located(std::size_t arc, std::optional<Turning> hint, double t) const;
};

}  // namespace norve::geom::trace
