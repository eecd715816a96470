// geom/region/discretise.cpp
#include "geom/region/discretise.h"

#include "geom/region/chord_memo.h"
#include "geom/region/point_buffers.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

namespace norve::geom::region {

namespace {

// A piece's samples, a circle's taken straight from its parameters' cosines and sines (the circle
// found once, not per sample; the cosines and sines from the thread's chord memo when one is open),
// each the bits `Piece::sample_point` gives.
struct Sampler {
    const Piece& piece;
    const Circle2* circle;
    std::span<const CosSin> table;  // empty: evaluated here

    Sampler(const Piece& piece, std::uint32_t count, ChordMemo* memo)
        : piece(piece), circle(piece.curve != nullptr ? piece.curve->get_if<Circle2>() : nullptr) {
        if (circle != nullptr && memo != nullptr) table = memo->table(piece, count);
    }

    Vec2 operator()(std::uint32_t k, std::uint32_t count) const {
        if (circle == nullptr) return piece.sample_point(k, count);
        if (!table.empty()) return circle->point_from(table[k].cs, table[k].sn);
        const double t = piece.sample_parameter(k, count);
        return circle->point_from(std::cos(t), std::sin(t));
    }
};

// Whether consecutive samples of a circle piece are always distinct points, however they round:
// the parameters of consecutive samples differ by at least `gap` (the step less twice a bound on
// each parameter's rounding), so their exact points lie at least (2/π)·r·gap apart (the step is
// at most an eighth of a turn), one coordinate at least that over √2; each computed coordinate
// lies within `error` of its exact value (the cosines and sines within an ulp, five roundings
// after them), so points farther apart than 2·error cannot compare equal. That rounding is
// relative only while the products stay normal: a radius below 2^-960 is refused, its points
// rounding by an absolute amount that may make two samples one point.
bool samples_apart(const Circle2& circle, const Piece& piece, std::uint32_t count) {
    constexpr double u = 0x1p-53;
    const Vec2 o = circle.frame.origin();
    const double r = std::abs(circle.radius);
    if (!(o.is_finite() && std::isfinite(r) && std::isfinite(piece.t0) && std::isfinite(piece.t1))) return false;
    if (!(r >= 0x1p-960)) return false;
    const double span = std::abs(piece.t1 - piece.t0);
    const double step = span / static_cast<double>(count);
    if (!(step <= std::numbers::pi / 4.0 * (1.0 + 1e-9))) return false;
    const double gap = step * (1.0 - 1e-9) - 16.0 * u * (std::abs(piece.t0) + std::abs(piece.t1));
    const double error = 32.0 * u * (std::abs(o.x) + std::abs(o.y) + r);
    return gap > 0.0 && r * gap > 8.0 * error;
}

// Appends the samples from ..< count of a circle taken from its table, the first sample (k = 0)
// as `first`, each point not equal to the one before it; once one sample is in, the others need
// no comparing when they are always apart. The circle is copied so that its frame stays in
// registers while the points are written.
void append_from_table(std::vector<Vec2>& points, const Circle2& circle, std::span<const CosSin> table,
                       std::uint32_t from, std::uint32_t count, Vec2 first, bool apart) {
    const Circle2 local = circle;
    const auto push_new = [&points](Vec2 p) {
        if (points.empty() || !(points.back() == p)) points.push_back(p);
    };
    std::uint32_t k = from;
    if (k == 0) {
        push_new(first);
        k = 1;
    }
    if (k < count) push_new(local.point_from(table[k].cs, table[k].sn));
    ++k;
    if (apart && k < count) {
        // Written in place: the room was reserved for every sample.
        const std::size_t at = points.size();
        points.resize(at + (count - k));
        Vec2* out = points.data() + at;
        for (; k < count; ++k) *out++ = local.point_from(table[k].cs, table[k].sn);
        return;
    }
    if (apart) return;
    Vec2 back = points.back();
    for (; k < count; ++k) {
        const Vec2 p = local.point_from(table[k].cs, table[k].sn);
        if (back == p) continue;
        points.push_back(p);
        back = p;
    }
}

}  // namespace

Polygon2 discretise(std::span<const Piece> pieces, double tol) {
    std::vector<Chords> chords;
    chords.reserve(pieces.size());
    for (const Piece& piece : pieces) chords.push_back(piece.chords(tol));
    return discretise(pieces, chords);
}

Polygon2 discretise(std::span<const Piece> pieces, std::span<const Chords> chords) {
    // Counts first, so that the points are allocated once.
    std::size_t total = 1;
    for (const Chords& c : chords) total += c.count;
    std::vector<Vec2> points = take_points(total);
    std::vector<std::pair<Vec2, Vec2>> ends;
    ends.reserve(pieces.size());
    double sag = 0.0;
    ChordMemo* const memo = ChordMemo::current();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::uint32_t count = chords[i].count;
        const Sampler sample(pieces[i], count, memo);
        if (chords[i].sag > sag) sag = chords[i].sag;
        const Vec2 first = sample(0, count);
        const Vec2 last = sample(count, count);
        ends.emplace_back(first, last);
        // Every later piece starts where the one before ended: its first sample is not repeated.
        const std::uint32_t from = i == 0 ? 0 : 1;
        if (sample.circle != nullptr && !sample.table.empty() && from < count) {
            append_from_table(points, *sample.circle, sample.table, from, count, first,
                              samples_apart(*sample.circle, pieces[i], count));
            if (!(points.back() == last)) points.push_back(last);
            continue;
        }
        for (std::uint32_t k = from; k <= count; ++k) {
            const Vec2 p = k == 0 ? first : (k == count ? last : sample(k, count));
            if (points.empty() || !(points.back() == p)) points.push_back(p);
        }
    }
    // The last point closes the chain onto the first; it goes without being compared.
    if (points.size() > 1) points.pop_back();
    return Polygon2(std::move(points), std::move(ends), sag);
}

}  // namespace norve::geom::region
