// geom/region/side_index.h
#pragma once
#include "geom/region/polygon2.h"
#include "math/control.h"
#include "platform/ieee.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace norve::geom::region {

class SearchPoll;

// Where a point lies with respect to a region.
enum class RegionSide : std::uint8_t { Inside, Outside, Boundary };

// The distance from p to the closed side s (to its start when the side has zero length).
double side_distance(Vec2 p, Segment2 s);

// An index of the sides of a run of polygons in horizontal bands of about eight sides each, so
// that a classification visits a few bands instead of every side. Winding counts use the exact
// half-open rule of `Polygon2::winding_number`; only the boundary band is metric.
class SideIndex {
public:
    static SideIndex make(std::span<const Polygon2> polygons);
    // `make`, asking `meter`'s poll (uncharged) every few thousand sides it files: a face with
    // hundreds of holes has millions of sides. The poll's stop ends the build as that interruption.
    static std::expected<SideIndex, math::Interrupted> make(std::span<const Polygon2> polygons, math::Meter& meter);
    // `make` asking `asker` as it files the sides; after the asker's stop, only what was filed
    // by then (the caller tells the stop from the asker).
    static SideIndex make(std::span<const Polygon2> polygons, SearchPoll& asker);

    // The non-degenerate sides of all polygons, polygon after polygon, each in side order.
    const std::vector<Segment2>& sides() const { return sides_; }
    // The number of bands (1 without sides).
    std::size_t band_count() const { return starts_.size() - 1; }
    // Band b's positions in `sides`, ascending: the sides whose y-range reaches it.
    std::span<const std::size_t> band(std::size_t b) const {
        return {filed_.data() + starts_[b], starts_[b + 1] - starts_[b]};
    }
    // The least y of any side end (+∞ without sides).
    double y_min() const { return y_min_; }
    // The height of one band; 0 when there is a single band.
    double band_height() const { return band_height_; }

    // `Boundary` when some side lies within `tol` of p, else `Inside` when the total winding
    // number of the polygons at p is not 0, else `Outside`.
    RegionSide side(Vec2 p, double tol) const;
    // The total winding number of the indexed polygons at p, from p's band alone (every side that
    // crosses p's height lies in it).
    std::int64_t winding_number(Vec2 p) const;
    // Whether some side lies within `tol` of p (distance ≤ tol). Scans the bands of p.y ± tol
    // and one more each way: a band is never thinner than 2^-32 of the coordinates, far more
    // than the rounding of a distance.
    bool near_side(Vec2 p, double tol) const;
    // Whether every side of the bands `near_side` scans lies farther than `tol` from p (a NaN
    // distance is not farther). For sides with finite ends this is "every side".
    bool clear_of_sides(Vec2 p, double tol) const;
    // The positions of the sides in the band of height y.
    std::span<const std::size_t> band_at(double y) const { return band(band_of(y)); }

private:
    // The first and last band within one band of p.y ± tol.
    std::pair<std::size_t, std::size_t> near_bands(Vec2 p, double tol) const;
    // The band of height y: ⌊(y − y_min)/h⌋ saturated into 0 ..= last (NaN gives 0).
    std::size_t band_of(double y) const;
    // Every side in the one band, in order.
    void file_in_one_band();

    // A default index is the index of no polygons: one empty band.
    std::vector<Segment2> sides_;
    // The bands one after another in one block: band b is filed_[starts_[b] .. starts_[b + 1]),
    // so that a face of hundreds of thousands of bands costs two allocations, not one a band.
    std::vector<std::size_t> starts_ = std::vector<std::size_t>(2, 0);
    std::vector<std::size_t> filed_;
    double y_min_ = platform::kInf;
    double band_height_ = 0.0;
};

}  // namespace norve::geom::region
