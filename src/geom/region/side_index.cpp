// geom/region/side_index.cpp
#include "geom/region/side_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

void SideIndex::file_in_one_band() {
    band_height_ = 0.0;
    starts_ = {0, sides_.size()};
    filed_.resize(sides_.size());
    std::iota(filed_.begin(), filed_.end(), std::size_t{0});
}

SideIndex SideIndex::make(std::span<const Polygon2> polygons, SearchPoll& asker) {
    // The poll is asked once per kChunk sides filed (SearchPoll asks every 64 chunks).
    constexpr std::size_t kChunk = 64;
    SideIndex index;
    // A stopped build keeps the sides it copied and no band, which its caller throws away.
    const auto stopped = [&index] {
        index.band_height_ = 0.0;
        index.starts_.assign(2, 0);
        index.filed_.clear();
        return std::move(index);
    };

    // The sides and their least and greatest height in one pass; fmin/fmax pass over a NaN.
    std::size_t total = 0;
    for (const Polygon2& polygon : polygons) total += polygon.points().size();
    index.sides_.reserve(total);
    double y_min = platform::kInf;
    double y_max = -platform::kInf;
    for (const Polygon2& polygon : polygons)
        for (const Segment2 s : polygon.segments()) {
            index.sides_.push_back(s);
            y_min = std::fmin(y_min, std::fmin(s.start.y, s.end.y));
            y_max = std::fmax(y_max, std::fmax(s.start.y, s.end.y));
            if (index.sides_.size() % kChunk == 0 && !asker.chunk()) return stopped();
        }
    const std::size_t n = index.sides_.size();

    const std::size_t f = std::max<std::size_t>(1, n / 8 + (n % 8 != 0));
    double h = n > 8 && y_min < y_max ? (y_max - y_min) / static_cast<double>(f) : 0.0;
    // A band may not be thinner than 2^-32 of the coordinates' magnitude.
    if (!(std::fmax(std::abs(y_min), std::abs(y_max)) * 0x1p-32 < h)) h = 0.0;
    index.y_min_ = y_min;
    index.band_height_ = h;
    if (!(h > 0.0)) {
        index.file_in_one_band();
        return index;
    }

    // Each side's first and last band, found again on the second pass rather than kept for every
    // side. Bands rise with y, so they are the bands of its ends in order, and a side that starts
    // where the one before it ended starts in the band that one ended in: about one division a
    // side. An end that is not a number takes the band of the other end (fmin/fmax pass over it).
    const auto reaches = [&index] {
        return [&index, last_y = std::numeric_limits<double>::quiet_NaN(),
                last_band = std::size_t{0}](const Segment2& s) mutable {
            const double a = s.start.y, b = s.end.y;
            if (std::isnan(a) || std::isnan(b))
                return std::pair{index.band_of(std::fmin(a, b)), index.band_of(std::fmax(a, b))};
            const std::size_t from = a == last_y ? last_band : index.band_of(a);
            const std::size_t to = index.band_of(b);
            last_y = b;
            last_band = to;
            return from <= to ? std::pair{from, to} : std::pair{to, from};
        };
    };
    // The first pass marks where each side's run of bands starts and ends (+1 at its first band,
    // −1 past its last, in wrapping arithmetic), so that it costs one step a side however many
    // bands the side reaches; a running sum then gives each band's count, and their sums the
    // bands' starts.
    index.starts_.assign(f + 1, 0);
    std::vector<std::size_t>& starts = index.starts_;
    auto reach = reaches();
    std::size_t entries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lo, hi] = reach(index.sides_[i]);
        if (i % kChunk == 0 && !asker.chunk()) return stopped();
        entries += hi - lo + 1;
        ++starts[lo];
        --starts[hi + 1];
        // Sides that each reach most bands (chords of a curve run over thousands of turns, as a
        // crafted file can give) would fill n·f entries: keep a single band then. Every answer
        // stays the same; only the scan per query grows.
        if (entries > kMaxBandsPerSide * n) {
            index.file_in_one_band();
            return index;
        }
    }
    std::size_t reaching = 0, filed = 0;
    for (std::size_t b = 0; b < f; ++b) {
        if (b % kChunk == 0 && !asker.chunk()) return stopped();
        reaching += starts[b];
        starts[b] = filed;
        filed += reaching;
    }
    starts[f] = filed;

    // Each band's entries in side order, so ascending; `starts[b]` runs on to the end of band b
    // as it fills, and is set back after.
    index.filed_.resize(entries);
    auto reach_again = reaches();
    for (std::size_t i = 0; i < n; ++i) {
        const auto [lo, hi] = reach_again(index.sides_[i]);
        if (i % kChunk == 0 && !asker.chunk()) return stopped();
        for (std::size_t b = lo; b <= hi; ++b) index.filed_[starts[b]++] = i;
    }
    for (std::size_t b = f - 1; b > 0; --b) starts[b] = starts[b - 1];
    starts[0] = 0;
    return index;
}

std::size_t SideIndex::band_of(double y) const {
    if (!(band_height_ > 0.0)) return 0;
    const double b = std::floor((y - y_min_) / band_height_);
    const std::size_t last = band_count() - 1;
    if (!(b > 0.0)) return 0;  // negative or NaN
    if (!(b < static_cast<double>(last))) return last;
    return static_cast<std::size_t>(b);
}

std::pair<std::size_t, std::size_t> SideIndex::near_bands(Vec2 p, double tol) const {
    if (!(band_height_ > 0.0)) return {0, 0};
    const std::size_t lo = band_of(p.y - tol), hi = band_of(p.y + tol);
    return {lo == 0 ? 0 : lo - 1, std::min(hi + 1, band_count() - 1)};
}

bool SideIndex::near_side(Vec2 p, double tol) const {
    const auto [first, last] = near_bands(p, tol);
    for (std::size_t b = first; b <= last; ++b)
        for (const std::size_t i : band(b))
            if (tol >= side_distance(p, sides_[i])) return true;
    return false;
}

bool SideIndex::clear_of_sides(Vec2 p, double tol) const {
    const auto [first, last] = near_bands(p, tol);
    for (std::size_t b = first; b <= last; ++b)
        for (const std::size_t i : band(b))
            if (!(side_distance(p, sides_[i]) > tol)) return false;
    return true;
}

std::int64_t SideIndex::winding_number(Vec2 p) const {
    std::int64_t winding = 0;
    for (const std::size_t i : band_at(p.y)) winding += winding_crossing(sides_[i], p);
    return winding;
}

RegionSide SideIndex::side(Vec2 p, double tol) const {
    if (near_side(p, tol)) return RegionSide::Boundary;
    return winding_number(p) != 0 ? RegionSide::Inside : RegionSide::Outside;
}

}  // namespace norve::geom::region
