// geom/region/side_index.cpp
#include "geom/region/side_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geom/region/search_poll.h"
#include "platform/ieee.h"

namespace norve::geom::region {

double side_distance(Vec2 p, Segment2 s) {
    const Vec2 d = s.end - s.start;
    const double length_squared = d.norm_squared();
    if (length_squared == 0.0) return (p - s.start).norm();
    const double t = std::clamp((p - s.start).dot(d) / length_squared, 0.0, 1.0);
    return (p - (s.start + t * d)).norm();
}

namespace {
// On average a side may reach this many bands before the index falls back to one band.
constexpr std::size_t kMaxBandsPerSide = 64;
}  // namespace

SideIndex SideIndex::make(std::span<const Polygon2> polygons) {
    SearchPoll never(nullptr);
    return make(polygons, never);
}

std::expected<SideIndex, math::Interrupted> SideIndex::make(std::span<const Polygon2> polygons, math::Meter& meter) {
    SearchPoll asker(&meter);
    SideIndex index = make(polygons, asker);
    if (asker.stop()) return std::unexpected(*asker.stop());
    return index;
}

SideIndex SideIndex::make(std::span<const Polygon2> polygons, SearchPoll& asker) {
    // The poll is asked once per kChunk sides filed (SearchPoll asks every 64 chunks).
    constexpr std::size_t kChunk = 64;
    SideIndex index;
    std::size_t total = 0;
    for (const Polygon2& polygon : polygons) total += polygon.points().size();
    index.sides_.reserve(total);
    for (const Polygon2& polygon : polygons)
        for (const Segment2 s : polygon.segments()) {
            index.sides_.push_back(s);
            if (index.sides_.size() % kChunk == 0 && !asker.chunk()) return index;
        }
    const std::size_t n = index.sides_.size();

    // fmin/fmax pass over a NaN coordinate.
    double y_min = platform::kInf;
    double y_max = -platform::kInf;
    for (const Segment2& s : index.sides_) {
        y_min = std::fmin(y_min, std::fmin(s.start.y, s.end.y));
        y_max = std::fmax(y_max, std::fmax(s.start.y, s.end.y));
    }
    const std::size_t f = std::max<std::size_t>(1, n / 8 + (n % 8 != 0));
    double h = n > 8 && y_min < y_max ? (y_max - y_min) / static_cast<double>(f) : 0.0;
    // A band may not be thinner than 2^-32 of the coordinates' magnitude.
    if (!(std::fmax(std::abs(y_min), std::abs(y_max)) * 0x1p-32 < h)) h = 0.0;
    index.y_min_ = y_min;
    index.band_height_ = h;
    // Every side in the one band, in order.
    const auto single_band = [&index, n] {
        index.band_height_ = 0.0;
        index.bands_.assign(1, {});
        index.bands_[0].reserve(n);
        for (std::size_t i = 0; i < n; ++i) index.bands_[0].push_back(i);
    };
    if (!(h > 0.0)) {
        single_band();
        return index;
    }
    index.bands_.resize(f);
    // Each side's first and last band, found again on each pass rather than kept for every side;
    // each band's count first, so that every band is allocated once.
    const auto reach = [&index](const Segment2& s) {
        return std::pair{index.band_of(std::fmin(s.start.y, s.end.y)), index.band_of(std::fmax(s.start.y, s.end.y))};
    };
    std::vector<std::size_t> counts(f, 0);
    std::size_t entries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lo, hi] = reach(index.sides_[i]);
        if (i % kChunk == 0 && !asker.chunk()) return index;
        entries += hi - lo + 1;
        for (std::size_t b = lo; b <= hi; ++b) ++counts[b];
        // Sides that each reach most bands (chords of a curve run over thousands of turns, as a
        // crafted file can give) would fill n·f entries: keep a single band then. Every answer
        // stays the same; only the scan per query grows.
        if (entries > kMaxBandsPerSide * n) {
            single_band();
            return index;
        }
    }
    for (std::size_t b = 0; b < f; ++b) {
        if (b % kChunk == 0 && !asker.chunk()) return index;
        index.bands_[b].reserve(counts[b]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lo, hi] = reach(index.sides_[i]);
        if (i % kChunk == 0 && !asker.chunk()) return index;
        for (std::size_t b = lo; b <= hi; ++b) index.bands_[b].push_back(i);
    }
    return index;
}

std::size_t SideIndex::band_of(double y) const {
    if (!(band_height_ > 0.0)) return 0;
    const double b = std::floor((y - y_min_) / band_height_);
    const std::size_t last = bands_.size() - 1;
    if (!(b > 0.0)) return 0;  // negative or NaN
    if (!(b < static_cast<double>(last))) return last;
    return static_cast<std::size_t>(b);
}

std::pair<std::size_t, std::size_t> SideIndex::near_bands(Vec2 p, double tol) const {
    if (!(band_height_ > 0.0)) return {0, 0};
    const std::size_t lo = band_of(p.y - tol), hi = band_of(p.y + tol);
    return {lo == 0 ? 0 : lo - 1, std::min(hi + 1, bands_.size() - 1)};
}

bool SideIndex::near_side(Vec2 p, double tol) const {
    const auto [first, last] = near_bands(p, tol);
    for (std::size_t b = first; b <= last; ++b)
        for (const std::size_t i : bands_[b])
            if (tol >= side_distance(p, sides_[i])) return true;
    return false;
}

bool SideIndex::clear_of_sides(Vec2 p, double tol) const {
    const auto [first, last] = near_bands(p, tol);
    for (std::size_t b = first; b <= last; ++b)
        for (const std::size_t i : bands_[b])
            if (!(side_distance(p, sides_[i]) > tol)) return false;
    return true;
}

std::int64_t SideIndex::winding_number(Vec2 p) const {
    std::int64_t winding = 0;
    for (const std::size_t i : bands_[band_of(p.y)]) winding += winding_crossing(sides_[i], p);
    return winding;
}

RegionSide SideIndex::side(Vec2 p, double tol) const {
    if (near_side(p, tol)) return RegionSide::Boundary;
    return winding_number(p) != 0 ? RegionSide::Inside : RegionSide::Outside;
}

}  // namespace norve::geom::region
