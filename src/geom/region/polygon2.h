// geom/region/polygon2.h
#pragma once
#include "geom/region/point_buffers.h"
#include "platform/vec.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace norve::geom::region {

using platform::Vec2;

// One side of a polygon, from `start` to `end`.
struct Segment2 {
    Vec2 start;
    Vec2 end;
    friend constexpr bool operator==(Segment2 a, Segment2 b) = default;
};

// A pair (side of the first list, side of the second list); sides are numbered by their position
// among the non-degenerate sides, not by vertex index.
using SidePair = std::pair<std::size_t, std::size_t>;

// Whether the closed segments a0–a1 and b0–b1 have a point in common: crossing, touching at an end
// point, a T-junction and collinear overlap all meet. Decided by the exact orientation predicate.
bool segments_intersect(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1);

// What one side adds to the winding number at p under the half-open rule: +1 when it runs upward
// across p's height (start.y ≤ p.y < end.y) with p strictly to its left, −1 when it runs downward
// with p strictly to its right, else 0 (so also for a NaN coordinate).
int winding_crossing(Segment2 side, Vec2 p);

// A closed planar polygon: the closing side runs from the last vertex back to the first, which is
// not repeated. Sides whose two ends compare equal are degenerate and skipped by every query; a
// side with a NaN coordinate is never degenerate. Topological answers (winding, on-boundary,
// meeting sides) use exact predicates and no tolerance.
class Polygon2;

// A polygon's non-degenerate sides in side order, the box of its points and whether it is
// convex: made once, so that a polygon tested against many others is collected once rather than
// once per pair. The sides a sweep needs are sorted when it runs, only those that can meet the
// other polygon's. Borrows nothing from the polygon.
class SweptSides {
public:
    explicit SweptSides(const Polygon2& polygon);

    const std::vector<Segment2>& sides() const { return sides_; }
    // The least and greatest coordinates of the polygon's points (lo above hi without points).
    Vec2 lo() const { return lo_; }
    Vec2 hi() const { return hi_; }
    // Whether every coordinate is a finite number: only then do the sides lie within the box.
    bool bounded() const { return bounded_; }
    // Whether the two polygons' boxes leave a gap between them: then no side of one meets a side
    // of the other. False when either is unbounded.
    bool apart(const SweptSides& other) const;
    // Whether the polygon is bounded and strictly convex, turning one way at every vertex and
    // once around in all (decided by the exact orientation predicate): then no two sides that
    // are not neighbours meet.
    bool convex() const { return convex_; }

    // What the polygon's `intersections`, `self_intersections`, `meets` and `meets_itself` give.
    std::vector<SidePair> intersections(const SweptSides& other) const;
    std::vector<SidePair> self_intersections() const;
    bool meets(const SweptSides& other) const;
    bool meets_itself() const;

private:
    std::vector<Segment2> sides_;
    Vec2 lo_, hi_;
    bool bounded_ = true;
    bool convex_ = false;
};

// Every pair i < j of the polygons whose boxes are not `apart`, ascending: the only pairs whose
// sides can meet, found by a sweep over the boxes rather than by trying every pair.
std::vector<SidePair> unparted_pairs(std::span<const SweptSides> polygons);

class Polygon2 {
public:
    // The non-degenerate sides in side order, without copying the points.
    class Segments {
    public:
        class iterator {
        public:
            using value_type = Segment2;
            using difference_type = std::ptrdiff_t;
            using iterator_category = std::forward_iterator_tag;
            iterator() = default;
            Segment2 operator*() const { return {(*points_)[i_], (*points_)[next()]}; }
            iterator& operator++() {
                ++i_;
                skip();
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

        private:
            friend class Segments;
            iterator(const std::vector<Vec2>* points, std::size_t i, std::size_t n) : points_(points), i_(i), n_(n) {
                skip();
            }
            std::size_t next() const { return i_ + 1 == n_ ? 0 : i_ + 1; }
            void skip() {
                while (i_ < n_ && (*points_)[i_] == (*points_)[next()]) ++i_;
            }
            const std::vector<Vec2>* points_ = nullptr;
            std::size_t i_ = 0;
            std::size_t n_ = 0;
        };

        iterator begin() const { return {points_, 0, sides_}; }
        iterator end() const { return {points_, sides_, sides_}; }

    private:
        friend class Polygon2;
        Segments(const std::vector<Vec2>* points, std::size_t sides) : points_(points), sides_(sides) {}
        const std::vector<Vec2>* points_;
        std::size_t sides_;  // the number of candidate sides: 0 below two points
    };

    Polygon2() = default;
    // A polygon's large point storage goes back to its thread's kept buffers (point_buffers.h),
    // and a copy takes its room from them.
    ~Polygon2() { give_points(std::move(points_)); }
    Polygon2(const Polygon2& other)
        : points_(take_points(other.points_.size())), piece_ends_(other.piece_ends_), sag_(other.sag_) {
        points_.assign(other.points_.begin(), other.points_.end());
    }
    Polygon2(Polygon2&&) noexcept = default;
    Polygon2& operator=(const Polygon2& other) {
        if (this != &other) *this = Polygon2(other);
        return *this;
    }
    Polygon2& operator=(Polygon2&& other) noexcept {
        if (this != &other) {
            give_points(std::move(points_));
            points_ = std::move(other.points_);
            piece_ends_ = std::move(other.piece_ends_);
            sag_ = other.sag_;
        }
        return *this;
    }
    // Keeps `points` exactly as given (no repeat is dropped): for polygons assembled from boundary
    // pieces, with the first and last sample of each piece and the largest chord sag.
    Polygon2(std::vector<Vec2> points, std::vector<std::pair<Vec2, Vec2>> piece_ends, double sag)
        : points_(std::move(points)), piece_ends_(std::move(piece_ends)), sag_(sag) {}

    // Keeps the points in order, dropping a point equal to the one kept just before it (a point
    // with a NaN coordinate is always kept), then a last point equal to the first.
    static Polygon2 from_points(std::span<const Vec2> points);
    // The same over any sequence of points, e.g. a view that maps each point on the way in.
    template <class Range>
    static Polygon2 from_points_of(Range&& points) {
        Polygon2 polygon;
        for (const Vec2 p : points) polygon.push_filtered(p);
        polygon.drop_closing_point();
        return polygon;
    }

    const std::vector<Vec2>& points() const { return points_; }
    const std::vector<std::pair<Vec2, Vec2>>& piece_ends() const { return piece_ends_; }
    double sag() const { return sag_; }

    Segments segments() const& { return {&points_, points_.size() < 2 ? 0 : points_.size()}; }
    // The range borrows the points: a temporary polygon would leave it dangling.
    Segments segments() const&& = delete;

    // Half the sum of a.x·b.y − b.x·a.y over the sides: positive when counter-clockwise.
    double signed_area() const;
    // How many times the boundary winds counter-clockwise around p. A point on the boundary gets
    // whatever the half-open rule gives; ask `contains` as well.
    std::int32_t winding_number(Vec2 p) const;
    // Whether p lies exactly on a side (interior points give false).
    bool contains(Vec2 p) const;
    // Every pair (side of this, side of other) that meet as closed segments, ascending, no repeats.
    std::vector<SidePair> intersections(const Polygon2& other) const;
    // Every pair i < j of meeting sides that are not adjacent, ascending, no repeats.
    std::vector<SidePair> self_intersections() const;
    // Whether `intersections` / `self_intersections` would be non-empty, stopping at the first
    // meeting: a loop wound many times over itself meets at nearly every side.
    bool meets(const Polygon2& other) const;
    bool meets_itself() const;

private:
    void push_filtered(Vec2 p) {
        if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
    }
    void drop_closing_point() {
        if (points_.size() >= 2 && points_.back() == points_.front()) points_.pop_back();
    }

    std::vector<Vec2> points_;
    std::vector<std::pair<Vec2, Vec2>> piece_ends_;
    double sag_ = 0.0;
};

}  // namespace norve::geom::region
