// ops/boolean/pieces/turning.cpp: how far the tangent of a cycle's pieces turns.
#include "ops/boolean/pieces/turning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <variant>
#include <vector>

#include "geom/curve2.h"
#include "math/periodic.h"

namespace norve::ops::boolean::pieces {

namespace {

// What one sampled step can add beyond the exact change of the tangent angle: the rounding of
// the derivative's sine, cosine and products, of atan2, of the two wraps by a rounded 2π and of
// the difference stays below some 2^-46 (a sixty-four-fold margin).
constexpr double kStepError = 0x1p-40;
// What the frame's axes, orthonormal to within 2^-49, let the tangent angle stray from the
// parameter at either end.
constexpr double kFrameError = 0x1p-44;

// Whether a sampled sum of `steps` wrapped differences over a circle's piece telescopes to the
// swept angle: every tangent finite and far from zero, every step far below half a turn, so that
// no wrap picks the wrong branch (each computed parameter lies within a few units in the last
// place of 2^40 of its exact value).
bool telescopes(const geom::Circle2& circle, const geom::region::Piece& piece, std::uint32_t steps) {
    const double r = circle.radius;
    if (!(r >= 0x1p-480 && r <= 0x1p480)) return false;
    if (!(std::abs(piece.t0) <= 0x1p40 && std::abs(piece.t1) <= 0x1p40)) return false;
    return std::abs(piece.t1 - piece.t0) / static_cast<double>(steps) <= 1.0;
}

// The steps of a piece's sampling from its chords at the clearance: at least one.
std::uint32_t steps_of(const geom::region::Chords& chords) { return std::max<std::uint32_t>(1, chords.count); }

std::vector<geom::region::Chords> chords_of(std::span<const geom::region::Piece> pieces, double clearance) {
    std::vector<geom::region::Chords> out;
    out.reserve(pieces.size());
    for (const geom::region::Piece& piece : pieces) out.push_back(piece.chords(clearance));
    return out;
}

std::optional<double> turning_in(const geom::region::Piece& piece, std::uint32_t steps) {
    double total = 0.0;
    double previous = 0.0;
    for (std::uint32_t k = 0; k <= steps; ++k) {
        const double f = static_cast<double>(k) / static_cast<double>(steps);
        const double t = piece.reversed ? (1.0 - f) * piece.t1 + f * piece.t0 : f * piece.t1 + (1.0 - f) * piece.t0;
        platform::Vec2 d = piece.curve->first_derivative(t);
        if (piece.reversed) d = -d;
        const double squared = d.x * d.x + d.y * d.y;
        if (!(squared > 0.0) || !std::isfinite(std::sqrt(squared))) return std::nullopt;
        const double angle = math::wrap_angle(std::atan2(d.y, d.x));
        if (k > 0) total += wrapped_turn(angle - previous);
        previous = angle;
    }
    return total;
}

std::optional<TurningEstimate> estimated_in(const geom::region::Piece& piece, std::uint32_t steps) {
    const auto* circle = piece.curve ? piece.curve->get_if<geom::Circle2>() : nullptr;
    if (circle != nullptr && telescopes(*circle, piece, steps)) {
        // The sampled differences telescope to the angle swept from the first sample (t0, or
        // t1 when reversed) to the last: the parameter's change, negated on a clockwise frame
        // or a reversed run. Each step adds its rounding, the running sum its own.
        const double span = piece.t1 - piece.t0;
        const double sign = circle->frame.left_handed() != piece.reversed ? -1.0 : 1.0;
        const double n = static_cast<double>(steps);
        const double error =
            n * kStepError + n * 0x1p-52 * (std::abs(span) + 1.0) + 0x1p-52 * std::abs(span) + kFrameError;
        return TurningEstimate{sign * span, error};
    }
    const std::optional<double> sampled = turning_in(piece, steps);
    if (!sampled) return std::nullopt;
    return TurningEstimate{*sampled, 0.0};
}

std::optional<double> sampled_turns_in(std::span<const geom::region::Piece> pieces,
                                       std::span<const geom::region::Chords> chords, std::span<const double> corners) {
    double total = 0.0;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        const std::optional<double> along = turning_in(pieces[j], steps_of(chords[j]));
        if (!along) return std::nullopt;
        total += *along;
        total += corners[j];
    }
    return std::round(total / math::kTwoPi);
}

}  // namespace

double wrapped_turn(double x) {
    double r = std::fmod(x + std::numbers::pi, math::kTwoPi);
    if (r < 0.0) r += math::kTwoPi;
    return r - std::numbers::pi;
}

std::optional<double> sampled_turning(const geom::region::Piece& piece, double clearance) {
    return turning_in(piece, steps_of(piece.chords(clearance)));
}

std::optional<TurningEstimate> estimated_turning(const geom::region::Piece& piece, double clearance) {
    return estimated_in(piece, steps_of(piece.chords(clearance)));
}

std::optional<double> sampled_turns(std::span<const geom::region::Piece> pieces, std::span<const double> corners,
                                    double clearance) {
    return sampled_turns_in(pieces, chords_of(pieces, clearance), corners);
}

std::optional<double> whole_turns(std::span<const geom::region::Piece> pieces, std::span<const double> corners,
                                  double clearance) {
    return whole_turns(pieces, chords_of(pieces, clearance), corners);
}

std::optional<double> whole_turns(std::span<const geom::region::Piece> pieces,
                                  std::span<const geom::region::Chords> chords, std::span<const double> corners) {
    double total = 0.0, error = 0.0, magnitude = 0.0;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        const std::optional<TurningEstimate> along = estimated_in(pieces[j], steps_of(chords[j]));
        if (!along) return std::nullopt;
        total += along->value;
        total += corners[j];
        error += along->error;
        magnitude += std::abs(along->value) + along->error + std::abs(corners[j]);
    }
    if (error == 0.0) return std::round(total / math::kTwoPi);  // every piece sampled: the exact sum
    // The sampled sum lies within the pieces' errors and the two sums' roundings of this one; the
    // bound is doubled and widened by the rounding of its own ends. When both ends round to the
    // same count, so does the sampled sum, whatever it is.
    const double adds = 2.0 * static_cast<double>(pieces.size());
    const double bound = 2.0 * (error + 2.0 * adds * 0x1p-53 * magnitude) + 0x1p-50 * std::abs(total);
    const double lo = std::round((total - bound) / math::kTwoPi);
    const double hi = std::round((total + bound) / math::kTwoPi);
    if (lo == hi) return lo;
    // Too near a half turn to tell: the sum of the samples decides, as it always would.
    return sampled_turns_in(pieces, chords, corners);
}

}  // namespace norve::ops::boolean::pieces
