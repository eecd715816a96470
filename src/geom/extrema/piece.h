// geom/extrema/piece.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/algebra/bernstein.h"
#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/jet.h"
#include "geom/nurbs/spline.h"
#include "platform/vec.h"

namespace norve::geom::extrema {

struct Target;

// Where `Piece::against` puts what it finds: stationary parameters in `isolated`, one entry per
// piece of constant distance in `continua`. Each entry is (curve parameter, second parameter);
// the second belongs to searches over two curves and is 0.0 here.
struct Collector {
    std::vector<std::pair<double, double>> isolated;
    std::vector<std::pair<double, double>> continua;
};

// One rational Bezier span of a circle, ellipse or NURBS curve, as Bernstein jets on the local
// parameter s in [0, 1] relative to an anchor point: the point at s is anchor + N(s)/W(s).
// Borrows the curve it was cut from (the curve as passed in, not its NURBS form), which must
// outlive the piece.
struct Piece {
    std::array<BoundedJet, 3> numerators;  // w_k·(x_k − anchor) per coordinate
    BoundedJet weight;                     // w_k
    const Curve* curve = nullptr;
    double t0 = 0.0, t1 = 0.0;     // the span's range on the curve's NURBS form
    std::size_t degree = 0;        // control points − 1 (0 for a span without any)
    platform::Vec3 anchor;

    // The vector from the anchor to the piece's point at s.
    platform::Vec3 point(double s) const;
    // The curve parameter at s: the angle of the evaluated point for circles and ellipses (their
    // rational form is not parametrised by angle), else t0 + s·(t1 − t0).
    double param(double s) const;
    // The Bernstein numerators T of the derivative T/W² (degree 2·degree − 1); the table must
    // cover that degree.
    std::array<BoundedJet, 3> tangent(const Binomials& binomials) const;

    // Appends the stationary parameters of the distance from the piece to the target (polished on
    // the curve and accepted within `tolerance`), or one continuum entry when the distance is
    // constant along the piece. Nothing fails: unusable candidates are dropped.
    void against(const Target& target, Collector& collector, double tolerance) const;
};

// The rational Bezier pieces of a curve, in parameter order: none for a line; the exact NURBS form
// of a circle or ellipse over 0..2π, or the NURBS curve itself, cut at its knots. Without an
// anchor, the centre of the box of the control points is used (NaN when there are none). A
// circle or ellipse whose NURBS form cannot be built fails with that error.
std::expected<std::vector<Piece>, GeomError> pieces(const Curve& curve, std::optional<platform::Vec3> anchor);

// The centre of the points' axis-aligned box, coordinate by coordinate with NaN coordinates passed
// over; NaN for no points, or in a coordinate that is NaN in every point. Finite points far out
// keep a finite centre.
platform::Vec3 middle(std::span<const platform::Vec3> points);

// One span as a piece relative to `anchor`.
Piece piece_of(const Curve& curve, const nurbs::BezierSpan& span, platform::Vec3 anchor);

}  // namespace norve::geom::extrema
