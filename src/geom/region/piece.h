// geom/region/piece.h
#pragma once
#include "geom/curve2.h"
#include "platform/vec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace norve::geom::region {

// The most chords one piece is ever cut into, so that a tiny tolerance or a huge curvature cannot
// make a polygon unbounded.
inline constexpr std::uint32_t kMaxChords = 65536;

// How a piece is cut into equal parameter steps: the step count and the chord height estimate
// M·h²/8 of one step (0 for a line, NaN when M or h is not a number).
struct Chords {
    std::uint32_t count = 1;
    double sag = 0.0;
};

// One piece of a planar region's boundary: a curve of the plane run over t0..t1, or from t1 back
// to t0 when reversed. The piece borrows its curve (a pcurve in the model, a profile's curve), so
// the curve must outlive it. A closed chain of pieces lists them in traversal order.
struct Piece {
    const Curve2* curve = nullptr;
    double t0 = 0.0;
    double t1 = 0.0;
    bool reversed = false;

    // M, a bound on |C''| over the piece: the radius of a circle, the major radius of an ellipse
    // (absolute values), the largest |C''| over 24·(k + 1) + 1 even samples of a NURBS curve
    // with k knot breaks inside the range (NaN samples ignored). None for a line.
    std::optional<double> curvature_bound() const;
    // The step count under the chord-height tolerance `tol` (1 ..= 65536) with its sag, M
    // computed once. A `tol` that is not finite and positive asks for the kind's minimum count.
    Chords chords(double tol) const;
    std::uint32_t segment_count(double tol) const { return chords(tol).count; }
    // The parameter at k/count of the traversal: t0 for k = 0 (t1 when reversed).
    double sample_parameter(std::uint32_t k, std::uint32_t count) const {
        double s = count == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(count);
        if (reversed) s = 1.0 - s;
        return s * t1 + (1.0 - s) * t0;
    }
    // The point at k/count of the traversal: the start (t1 when reversed) for k = 0.
    platform::Vec2 sample_point(std::uint32_t k, std::uint32_t count) const;
    // The count + 1 points at k/count of the traversal, k = 0 ..= count.
    std::vector<platform::Vec2> sample(std::uint32_t count) const;
};

}  // namespace norve::geom::region
