// geom/region/polygon2.h
#pragma once
#include "geom/region/point_buffers.h"
#include "platform/vec.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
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

// The least and greatest coordinates of a list of points, a NaN passed over (lo above hi on an
// axis without a number), and whether every coordinate is finite. Of two equal bounds, +0 and -0
// among them, the first met stays.
struct PointsBox {
    Vec2 lo, hi;
    bool finite = true;
};
PointsBox points_box(std::span<const Vec2> points);

// A closed planar polygon: the closing side runs from the last vertex back to the first, which is
// not repeated. Sides whose two ends compare equal are degenerate and skipped by every query; a
// side with a NaN coordinate is never degenerate. Topological answers (winding, on-boundary,
// meeting sides) use exact predicates and no tolerance.
class Polygon2;

// A polygon's sides in runs of `kRunPoints` consecutive points, each run with the box of its
// points and the number of its first side: made once, so that a polygon asked about many points
// or boxes passes over the runs that cannot answer instead of testing every side. Sides follow
// the numbering of `Polygon2::segments`. Borrows the polygon's points, which must stay where they
// are while it is used (a moved polygon keeps them).
class SideRuns {
public:
    static constexpr std::size_t kRunPoints = 32;

    explicit SideRuns(const Polygon2& polygon);
    explicit SideRuns(const Polygon2&&) = delete;

    // `Polygon2::winding_number(p)`: a run whose points all lie above or all below p's height
    // holds no side that crosses it.
    std::int32_t winding_number(Vec2 p) const;
    // Calls f(number, side) for every non-degenerate side, in side order, whose box (its ends'
    // least and greatest coordinates) meets the closed box lo..hi, of finite bounds.
    template <class F>
    void each_side_meeting(Vec2 lo, Vec2 hi, F&& f) const {
        const std::size_t n = points_.size() < 2 ? 0 : points_.size();
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const Run& run = runs_[r];
            if (run.finite && (run.hi.x < lo.x || hi.x < run.lo.x || run.hi.y < lo.y || hi.y < run.lo.y)) continue;
            std::size_t number = run.first_side;
            const std::size_t end = std::min(n, (r + 1) * kRunPoints);
            for (std::size_t i = r * kRunPoints; i < end; ++i) {
                const Vec2 a = points_[i], b = points_[i + 1 == n ? 0 : i + 1];
                if (a == b) continue;
                if (std::fmin(a.x, b.x) <= hi.x && lo.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= hi.y &&
                    lo.y <= std::fmax(a.y, b.y))
                    f(number, Segment2{a, b});
                ++number;
            }
        }
    }

private:
    // The points first ..< first + kRunPoints and the one after the last (the sides they start),
    // with the number of the first side among them.
    struct Run {
        Vec2 lo, hi;
        bool finite = true;
        std::size_t first_side = 0;
    };
    std::span<const Vec2> points_;
    std::vector<Run> runs_;
};

// A polygon's non-degenerate sides in side order, the box of its points and whether it is
// convex: made once, so that a polygon tested against many others is scanned once rather than
// once per pair. The sides a sweep needs are gathered and sorted when it runs, only those that
// can meet the other polygon's. Borrows the polygon's points, which must stay where they are
// while it is used (a moved polygon keeps them).
class SweptSides {
public:
    explicit SweptSides(const Polygon2& polygon);
    // The same with the box of the polygon's points, found before (`points_box`).
    SweptSides(const Polygon2& polygon, const PointsBox& box);
    // The points of a temporary polygon would be gone before the first query.
    explicit SweptSides(const Polygon2&&) = delete;
    SweptSides(const Polygon2&&, const PointsBox&) = delete;

    // The number of non-degenerate sides.
    std::size_t size() const { return count_; }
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

    // Calls f(number, side) for every non-degenerate side in side order.
    template <class F>
    void each_side(F&& f) const {
        const std::size_t n = points_.size() < 2 ? 0 : points_.size();
        std::size_t number = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = points_[i], b = points_[i + 1 == n ? 0 : i + 1];
            if (!(a == b)) f(number++, Segment2{a, b});
        }
    }

    // The sides in runs, for the sweeps that gather only the sides reaching a box.
    const SideRuns& runs() const { return runs_; }

private:
    std::span<const Vec2> points_;
    SideRuns runs_;
    std::size_t count_ = 0;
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
    // The same area with every side's term taken about the first point. Wherever the area decides
    // something this is the one to ask: about the origin, the terms of a loop far out are huge and
    // cancel to nothing (a unit square 1e8 out has no area, or the wrong sense).
    double area_about_first_point() const;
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
