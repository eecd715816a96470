// io/step/read/geometry/spline.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "io/step/read/entities.h"
#include "io/step/read/exchange.h"
#include "io/step/read/refusal.h"

namespace norve::io::step::reader::geometry {

// How a B-spline's knots are written.
enum class SplineForm : std::uint8_t { WithKnots, Uniform, QuasiUniform, Bezier };

// A STEP B-spline curve or surface taken apart into what the NURBS constructors need: its knot
// form, its degrees (one per parameter direction, 1 to 25) and the records, all borrowed from the
// exchange, that hold the control points, the knots and the weights. A simple instance names
// itself in parameter 1, so its degrees start at position 1; a complex one's base part at 0.
struct Spline {
    SplineForm form = SplineForm::WithKnots;
    // The position of the first multiplicity list in `knot_record` (explicit knots only).
    std::size_t knots_at = 0;
    std::optional<Args> knot_record;
    // u then v; `directions` of them are used.
    std::array<std::size_t, 2> degrees{};
    std::size_t directions = 1;
    // The record of the degrees and control points, and the position of its first degree.
    Args record;
    std::size_t first = 0;
    std::optional<Args> rational;

    // The spline of instance `id`: `directions` 1 for a curve, 2 for a surface.
    static std::expected<Spline, Refusal> of(std::uint64_t id, const part21::Instance& instance,
                                             std::size_t directions);

    // The n + p + 1 knots of `direction` (0 for u) for `p` = degree and `n` control points along
    // it, with stray outer values of end knots of multiplicity p clamped.
    std::expected<std::vector<double>, Refusal> knots(std::size_t direction, std::size_t p, std::size_t n) const;

    // The weights of a rational record, a surface's rows one after the other; none without one.
    static std::expected<std::optional<std::vector<double>>, Refusal> weights(const std::optional<Args>& rational,
                                                                              std::uint64_t id);

    std::uint64_t id() const { return record.entity(); }
};

}  // namespace norve::io::step::reader::geometry
