// ops/boolean/pieces/touching.cpp: where a piece's loops pass twice through a point or meet
// without a node, and whether a piece is thinner than a face holds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/boolean/pieces/cycle_box.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pieces {

namespace {

// A loop's box, from its pieces where it can be (`cycle_box`); without one, the whole plane.
CycleBox loop_box(std::span<const geom::region::Piece> pieces, const geom::region::Polygon2& polygon) {
    constexpr double inf = platform::kInf;
    return cycle_box(pieces, polygon).value_or(CycleBox{{-inf, -inf}, {inf, inf}});
}

bool boxes_meet(const CycleBox& a, platform::Vec2 lo, platform::Vec2 hi) {
    return a.lo.x <= hi.x && lo.x <= a.hi.x && a.lo.y <= hi.y && lo.y <= a.hi.y;
}

}  // namespace

std::vector<topo::Shape> Arrangement::pinch(std::span<const std::size_t> cycle) const {
    std::vector<std::pair<std::size_t, std::size_t>> leaving;  // (node, position in the cycle)
    leaving.reserve(cycle.size());
    for (std::size_t k = 0; k < cycle.size(); ++k) leaving.emplace_back(halves[cycle[k]].from, k);
    std::sort(leaving.begin(), leaving.end());
    const auto twice = std::adjacent_find(leaving.begin(), leaving.end(),
                                          [](const auto& a, const auto& b) { return a.first == b.first; });
    if (twice == leaving.end()) return {};
    std::vector<topo::Shape> out{topo::Shape(topo::Face{face, topo::Orientation::Forward}),
                                 halves[cycle[twice->second]].origin, halves[cycle[(twice + 1)->second]].origin};
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// The outer loop's sides in runs of kRunSides, each with the box of its points: a hole's box is
// compared with a run's box first and with its sides only where the two meet. A loop with a
// point that is not finite has a side that may meet anything.
class OuterSides {
public:
    static constexpr std::size_t kRunSides = 32;

    explicit OuterSides(const geom::region::Polygon2& polygon) : points_(polygon.points()) {
        const std::size_t n = points_.size() < 2 ? 0 : points_.size();
        runs_.reserve((n + kRunSides - 1) / kRunSides);
        for (std::size_t first = 0; first < n && !unbounded_; first += kRunSides) {
            const std::size_t end = std::min(n, first + kRunSides);
            CycleBox run{points_[first], points_[first]};
            for (std::size_t i = first; i <= end; ++i) {
                const platform::Vec2 p = points_[i == n ? 0 : i];
                unbounded_ = unbounded_ || !p.is_finite();
                run.lo = {std::min(run.lo.x, p.x), std::min(run.lo.y, p.y)};
                run.hi = {std::max(run.hi.x, p.x), std::max(run.hi.y, p.y)};
            }
            runs_.push_back(run);
        }
    }

    // Whether the box of some side meets `box`.
    bool near(const CycleBox& box) const {
        if (unbounded_) return true;
        const std::size_t n = points_.size() < 2 ? 0 : points_.size();
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            if (!boxes_meet(box, runs_[r].lo, runs_[r].hi)) continue;
            const std::size_t end = std::min(n, (r + 1) * kRunSides);
            for (std::size_t i = r * kRunSides; i < end; ++i) {
                const platform::Vec2 a = points_[i], b = points_[i + 1 == n ? 0 : i + 1];
                if (boxes_meet(box, {std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}))
                    return true;
            }
        }
        return false;
    }

private:
    std::span<const platform::Vec2> points_;
    std::vector<CycleBox> runs_;
    bool unbounded_ = false;
};

}  // namespace

std::expected<std::vector<topo::Shape>, OpError> Arrangement::touching_loops(
    const Walks& walks, std::span<const std::size_t> cycles, std::span<const geom::region::Polygon2> polygons) const {
    // Most pieces' loops lie well apart: only a hole whose box meets the box of a side of the
    // outer loop, or the box of another hole, is tested side by side. Each loop's sides are
    // gathered once, when it is first tested.
    std::vector<CycleBox> boxes;
    boxes.reserve(polygons.size());
    boxes.emplace_back();  // the outer loop is compared side by side
    for (std::size_t k = 1; k < polygons.size(); ++k) boxes.push_back(loop_box(walks.pieces[cycles[k]], polygons[k]));
    std::vector<std::size_t> holes(polygons.size() - 1);
    std::iota(holes.begin(), holes.end(), std::size_t{1});
    std::ranges::sort(holes, [&](std::size_t a, std::size_t b) {
        const double xa = boxes[a].lo.x, xb = boxes[b].lo.x;
        return platform::total_less(xa, xb) || (!platform::total_less(xb, xa) && a < b);
    });
    const OuterSides outer(polygons[0]);
    std::vector<std::optional<geom::region::SweptSides>> swept(polygons.size());
    const auto sides = [&](std::size_t k) -> const geom::region::SweptSides& {
        if (!swept[k]) swept[k].emplace(polygons[k]);
        return *swept[k];
    };
    std::optional<std::pair<std::size_t, std::size_t>> met;
    for (std::size_t i = 0; i < holes.size() && !met; ++i) {
        NORVE_TRY(poll());
        const CycleBox& box = boxes[holes[i]];
        if (outer.near(box) && sides(0).meets(sides(holes[i]))) met = {0, holes[i]};
        for (std::size_t j = i + 1; j < holes.size() && !met && !(box.hi.x < boxes[holes[j]].lo.x); ++j)
            if (boxes_meet(box, boxes[holes[j]].lo, boxes[holes[j]].hi) && sides(holes[i]).meets(sides(holes[j])))
                met = {holes[i], holes[j]};
    }
    if (!met) return std::vector<topo::Shape>{};
    const std::size_t two[] = {cycles[met->first], cycles[met->second]};
    return bounded_by(walks, two);
}

std::vector<topo::Shape> Arrangement::bounded_by(const Walks& walks, std::span<const std::size_t> cycles) const {
    std::vector<topo::Shape> out{topo::Shape(topo::Face{face, topo::Orientation::Forward})};
    for (const std::size_t c : cycles) {
        const std::vector<std::size_t>& cycle = walks.cycles[c];
        const std::size_t named = out.size();
        for (const std::size_t h : cycle)
            if (halves[h].twin) out.push_back(halves[h].origin);
        if (out.size() == named && !cycle.empty()) out.push_back(halves[cycle.front()].origin);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Arrangement::too_thin(const geom::region::Polygon2& polygon, bool narrow) const {
    const std::vector<platform::Vec2>& p = polygon.points();
    if (p.empty()) return false;
    const double width = check::bands(surface, p.front(), model.precision().parametric_tolerance).smaller();
    // A convex loop of no more area than that holds no point farther than the width from its
    // sides, so a region with a point clear by a clearance at least that wide is not walked
    // again; a face whose tolerance is below the parametric one has a narrower clearance.
    if (!narrow && clearance >= width) return false;
    double perimeter = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) perimeter += (p[i + 1 == p.size() ? 0 : i + 1] - p[i]).norm();
    const double area = polygon.area_about_first_point();
    return !std::isfinite(area) || 0.5 * perimeter * width >= std::fabs(area);
}

bool Arrangement::slender(std::span<const geom::region::Polygon2> polygons) const {
    double perimeter = 0.0, area = 0.0, sag = 0.0;
    for (const geom::region::Polygon2& polygon : polygons) {
        const std::vector<platform::Vec2>& p = polygon.points();
        for (std::size_t i = 0; i < p.size(); ++i) perimeter += (p[i + 1 == p.size() ? 0 : i + 1] - p[i]).norm();
        area += polygon.area_about_first_point();
        if (!std::isnan(polygon.sag())) sag = std::max(sag, polygon.sag());
    }
    return !std::isfinite(area) || std::fabs(area) <= 2.0 * perimeter * std::max(clearance, sag);
}

FacePiece Arrangement::piece_loops(const Walks& walks, const Region& region) const {
    FacePiece piece;
    piece.loops.push_back(uses(walks.cycles[region.cycle]));
    // The region's node set holds each node once: fewer nodes than halves is a node left twice.
    const std::vector<std::size_t>& outer = walks.cycles[region.cycle];
    if (region.nodes.size() < outer.size()) piece.pinched = pinch(outer);
    for (const std::size_t hole : region.holes) {
        if (piece.pinched.empty()) piece.pinched = pinch(walks.cycles[hole]);
        piece.loops.push_back(uses(walks.cycles[hole]));
    }
    return piece;
}

std::expected<void, OpError> Arrangement::mark_touching(const Walks& walks, const Region& region,
                                                        std::span<const geom::region::Polygon2> polygons,
                                                        FacePiece& piece) const {
    // Loops of one piece that share no node but whose polygons meet touch where no vertex was made.
    if (!piece.pinched.empty() || region.holes.empty()) return {};
    std::vector<std::size_t> cycles(1, region.cycle);
    cycles.insert(cycles.end(), region.holes.begin(), region.holes.end());
    piece.pinched = NORVE_TRY(touching_loops(walks, cycles, polygons));
    return {};
}

}  // namespace norve::ops::boolean::pieces
