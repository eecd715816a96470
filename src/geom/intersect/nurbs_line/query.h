// geom/intersect/nurbs_line/query.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "geom/algebra/common_zeros.h"
#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/nurbs/surface.h"
#include "geom/param.h"
#include "math/control.h"
#include "platform/ieee.h"
#include "platform/vec.h"

// The search for the meetings of an unbounded line with a NURBS surface. The line is seen through
// two height functions: for a point S, X = x·(S − origin) and Y = y·(S − origin) with x, y the
// first axes of the line's frame; S is on the line where both vanish. Each Bézier patch becomes a
// `Piece` (X, Y and the weight as Bernstein polynomials); their common zeros are the crossings,
// the critical points of the distance on the fold of the projection along the line the closest
// approaches, and local solvers settle both on the true surface.
namespace norve::geom::intersect::nurbs_line {

// 2^-43 times the scale: a distance from the line that counts as zero.
inline constexpr double kOnLine = 0x1p-43;
// 2^-46 times the scale (or a patch's magnitude): the slack of coefficients and margins.
inline constexpr double kSlack = 0x1p-46;

// Lexicographic order of keys under the IEEE total order, for the sorts of the search.
template <std::size_t N>
bool keyed_less(const std::array<double, N>& a, const std::array<double, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
        if (platform::total_less(a[i], b[i])) return true;
        if (platform::total_less(b[i], a[i])) return false;
    }
    return false;
}

// A crossing found by the search: surface parameters and the box of the cell it came from.
struct Found {
    platform::Vec2 uv, lo, hi;
};

// A closest approach of the line to the surface within the tolerance.
struct Touch {
    platform::Vec2 uv;
    double distance = 0.0;
};

// A patch side collapsed onto a point of the line; `tangent` when a crossing zero lies on it.
struct PoleHit {
    platform::Vec2 uv;
    platform::Vec3 point;
    bool tangent = false;
};

// A side condition on the cells of the common-zero solver: the polynomial's coefficients over a
// cell must meet [−tolerance, tolerance] (or, one-sided, reach down to tolerance).
struct GateSpec {
    const Poly2& poly;
    double tolerance = 0.0;
    bool one_sided = false;
};

// What one run collects, in the order it is found.
struct Collected {
    std::vector<Found> founds;
    std::vector<Touch> touches;
    std::vector<PoleHit> poles;
};

// The zeros of one isolation: isolated ones, and those collected from a continuum.
struct Isolated {
    std::vector<Zero2> zeros;
    std::vector<Zero2> continuum;
};

// A side of a patch, in piece-local terms: `direction` 0 for a side u = value, 1 for v = value.
struct Side {
    std::size_t direction = 0;
    double value = 0.0;
};

struct Query;

// One Bézier patch seen from the line.
struct Piece {
    Poly2 x, y, w;
    std::vector<Side> poles;
    std::vector<platform::Vec2> plan;
    ParamBox bounds;
    double slack = 0.0;
    double magnitude = 0.0;
    double weight = 0.0;

    static Piece of(const nurbs::Patch& patch, const Query& query);

    // Piece-local (s, t) to surface parameters.
    platform::Vec2 to_surface(platform::Vec2 local) const;
};

// `poly` divided by the linear factor that vanishes on the side, with the quotient's
// coefficient tolerance.
std::pair<Poly2, double> over_row(const Poly2& poly, std::size_t direction, const Binomials& binomials, double value,
                                  double slack);

// The gradient and Hessian of D = (X² + Y²)/2 at a surface point, with the point's evaluation.
struct SecondOrder {
    platform::Vec2 gradient;
    double duu = 0.0, duv = 0.0, dvv = 0.0;
    nurbs::SurfaceEval eval;
};

// The answer of `Query::extremum`: the fold point nearest a crossing, the step to it and the sag.
struct Fold {
    platform::Vec2 point;
    double step = 0.0;
    double sag = 0.0;

    // The line passes the fold within `tolerance`; a sag that is not a number does not.
    bool shallow(double tolerance) const { return sag <= tolerance; }
};

// Everything the search reads, built once per call.
struct Query {
    std::array<std::optional<double>, 2> period;
    const nurbs::NurbsSurface& surface;
    platform::Vec3 x, y, origin, direction;
    double tolerance = 0.0;
    double angular = 0.0;
    double size = 0.0;
    double scale = 0.0;
    ParamBox domain;

    // The query for the line through `origin` along the unit frame axes `x`, `y`, `direction`.
    static Query make(const nurbs::NurbsSurface& surface, platform::Vec3 origin, platform::Vec3 x, platform::Vec3 y,
                      platform::Vec3 direction, double tolerance, double angular);

    // X and Y of a surface point.
    platform::Vec2 heights(platform::Vec3 s) const { return {x.dot(s - origin), y.dot(s - origin)}; }
    // The line parameter of a point.
    double along(platform::Vec3 s) const { return direction.dot(s - origin); }
    double distance_at(platform::Vec2 uv) const;
    // The surface points at two parameter pairs lie within |8·scale|·2^-49 of each other (never
    // when either point is not a number).
    bool same_surface_point(platform::Vec2 a, platform::Vec2 b) const;
    // The domain with each periodic direction widened by one period on both sides.
    ParamBox widened() const;

    // The normal curvatures II(e1, e1), II(e1, e2), II(e2, e2) in the frame of the line's
    // tangential direction e1 and e2 = n × e1; none where the surface or that frame degenerates.
    std::optional<std::array<double, 3>> form(platform::Vec2 uv) const;
    // The line between parameters t0 and t1 stays within the tolerance of the surface, judged at
    // its quarter points.
    bool joined(double t0, double t1) const;

    // Damped Gauss-Newton on (X, Y) from `start` within `ranges`: the point and its distance.
    std::pair<platform::Vec2, double> descend(platform::Vec2 start, const ParamBox& ranges) const;
    SecondOrder second_order(platform::Vec2 uv) const;
    // Modified Newton on ∇D = 0 from `start` within `ranges`, with a pass along the flattest
    // eigendirection at each trial.
    platform::Vec2 critical(platform::Vec2 start, const ParamBox& ranges) const;
    // Whether ∇D vanishes relative to the Jacobian's size, with |∇D|.
    std::pair<bool, double> is_critical(platform::Vec2 uv) const;
    std::optional<Fold> extremum(platform::Vec2 uv) const;
    // The parameters brought into the domain (periodic directions wrapped, others within a slack
    // of their ends clamped), or none when a direction lies beyond it.
    std::optional<platform::Vec2> settle(platform::Vec2 uv) const;

    // The common zeros of f and g over the piece-local box, with the gates; continua are
    // subdivided into quarters to depth 2.
    std::expected<void, math::Interrupted> isolate(const Poly2& f, const Poly2& g, std::array<double, 2> tolerances,
                                                   std::span<const GateSpec> gates, const ParamBox& box,
                                                   unsigned depth, Isolated& out, math::Meter& meter) const;
    // From a seed to a `Found` (the seed's box kept) or a `Touch`, or nothing.
    void search(const Found& seed, Collected& collected) const;
    // The continuum zeros of a piece grouped by overlapping boxes and searched from at most 16
    // members of each group.
    void search_front(const Piece& piece, std::span<const Zero2> zeros, Collected& collected) const;

    // The whole search for the line curve `line`.
    std::expected<CurveSurfaceIntersection, GeomError> run(const Curve& line, math::Meter& meter) const;
    // The fold phase of one piece.
    std::expected<void, math::Interrupted> folds(const Piece& piece, const Binomials& binomials, Collected& collected,
                                                 math::Meter& meter) const;
    // The assembly of the collected records into the answer.
    std::expected<CurveSurfaceIntersection, GeomError> hits(const Curve& line, Collected collected) const;

private:
    std::expected<void, math::Interrupted> crossings(const Piece& piece, const Binomials& binomials,
                                                     Collected& collected, math::Meter& meter) const;
};

// The groups of records whose closed boxes overlap (touching counts), transitively: each group's
// members in ascending index, the groups in the order of their first member.
std::vector<std::vector<std::size_t>> overlap_groups(std::span<const Found> records);

// The members of a group of `members` continuum records that seed searches: at most 16, spread
// evenly (positions ⌊k·v/m⌋ for m seeds of v members).
std::vector<std::size_t> seed_positions(std::size_t members);

// The control-hull filter: some plan point on each side of the square of half-width
// tolerance + 2^-46·scale about the line.
bool near_line(const Piece& piece, const Query& query);

}  // namespace norve::geom::intersect::nurbs_line
