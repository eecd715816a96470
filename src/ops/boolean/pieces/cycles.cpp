// ops/boolean/pieces/cycles.cpp: the cycles of a face's arrangement, their turning, the regions
// with their holes, and the pieces.
#include <algorithm>
#include <functional>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "check/classify/domain/face_domain.h"
#include "geom/region/discretise.h"
#include "geom/region/interior_point.h"
#include "math/periodic.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/boolean/pieces/cycle_box.h"
#include "ops/boolean/pieces/turning.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pieces {

namespace {

constexpr double kPi = std::numbers::pi;


// A region's polygon of fewer points is held from its box to its piece; a larger one is let go
// once its box and its interior point alone are taken, and chorded again only when a hole is
// tested against it or placed in it, so that a face split by many curves (a plate's face with a
// disc in each of its holes) holds no more than one piece's polygons at a time.
constexpr std::size_t kHeldPoints = 1024;

bool same_piece(const geom::region::Piece& a, const geom::region::Piece& b) {
    // The bits of the range, so that the points chorded are the same bits too.
    return a.curve == b.curve && std::bit_cast<std::uint64_t>(a.t0) == std::bit_cast<std::uint64_t>(b.t0) &&
           std::bit_cast<std::uint64_t>(a.t1) == std::bit_cast<std::uint64_t>(b.t1) && a.reversed == b.reversed;
}

// The chorded loops by their first piece's curve, each curve's loops in their order, so that a
// cycle is compared only with the loops that begin on its own first curve.
using LoopsByCurve = std::vector<std::pair<const geom::Curve2*, std::size_t>>;

LoopsByCurve loops_by_curve(std::span<const ChordedLoop> loops) {
    LoopsByCurve out;
    out.reserve(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i)
        if (!loops[i].pieces.empty()) out.emplace_back(loops[i].pieces.front().curve, i);
    std::ranges::sort(out, [](const auto& a, const auto& b) {
        return std::less<>{}(a.first, b.first) || (a.first == b.first && a.second < b.second);
    });
    return out;
}

// The polygon of the first chorded loop made of exactly `pieces`, in order from the first, if any.
const geom::region::Polygon2* chorded_polygon(std::span<const ChordedLoop> loops,
                                              std::span<const std::pair<const geom::Curve2*, std::size_t>> by_curve,
                                              std::span<const geom::region::Piece> pieces) {
    if (pieces.empty()) return nullptr;
    const geom::Curve2* first = pieces.front().curve;
    auto at = std::ranges::lower_bound(by_curve, first, std::less<>{}, [](const auto& entry) { return entry.first; });
    for (; at != by_curve.end() && at->first == first; ++at) {
        const ChordedLoop& loop = loops[at->second];
        if (std::ranges::equal(loop.pieces, pieces, same_piece)) return loop.polygon;
    }
    return nullptr;
}

}  // namespace

std::expected<Walks, OpError> Arrangement::walks() const {
    const OpError turning = not_a_subdivision(SplitFault::CycleTurning{face});
    Walks out;
    std::vector<bool> visited(halves.size(), false);
    for (std::size_t start = 0; start < halves.size(); ++start) {
        if (visited[start]) continue;
        NORVE_TRY(poll());
        std::vector<std::size_t> cycle;
        std::size_t h = start;
        do {
            if (cycle.size() % kPollStride == kPollStride - 1) NORVE_TRY(poll());
            if (visited[h]) return std::unexpected(turning);
            visited[h] = true;
            cycle.push_back(h);
            const Half& current = halves[h];
            if (current.to >= entries.size()) return std::unexpected(turning);  // the nodes were never ordered
            const std::vector<Entry>& list = entries[current.to];
            const Entry arrival = current.twin ? Entry{End::Leaving, *current.twin} : Entry{End::Arriving, h};
            const auto at = std::find(list.begin(), list.end(), arrival);
            if (at == list.end()) return std::unexpected(turning);
            if (list.size() == 1) return std::unexpected(not_a_subdivision(SplitFault::DanglingSectionEdge{face}));
            // The next entry clockwise keeps the region being traced on the left.
            const Entry next = at == list.begin() ? list.back() : *(at - 1);
            if (next.end == End::Arriving) return std::unexpected(turning);
            h = next.half;
        } while (h != start);
        std::vector<geom::region::Piece> pieces;
        std::vector<geom::region::Chords> chords;
        pieces.reserve(cycle.size());
        chords.reserve(cycle.size());
        for (std::size_t k = 0; k < cycle.size(); ++k) {
            if (k % kPollStride == kPollStride - 1) NORVE_TRY(poll());
            const Half& half = halves[cycle[k]];
            const geom::Curve2* curve = pcurves.find(half.pcurve);
            if (curve == nullptr) throw InternalFault("a half's pcurve was kept when the half was made");
            pieces.push_back({curve, half.t0, half.t1, half.reversed});
            chords.push_back(pieces.back().chords(clearance));
        }
        out.cycles.push_back(std::move(cycle));
        out.pieces.push_back(std::move(pieces));
        out.chords.push_back(std::move(chords));
    }
    return out;
}

std::expected<int, OpError> Arrangement::cycle_turns(const Walks& walks, std::size_t c) const {
    const std::vector<std::size_t>& cycle = walks.cycles[c];
    std::vector<double> corners;  // per piece of the cycle, the turn at its end
    corners.reserve(cycle.size());
    for (std::size_t j = 0; j < cycle.size(); ++j) {
        if (j % kPollStride == kPollStride - 1) NORVE_TRY(poll());
        // At a cusp the walk doubles back: the curvatures tell which way it turns.
        const Half& h = halves[cycle[j]];
        const Half& g = halves[cycle[(j + 1) % cycle.size()]];
        const double arrival = math::wrap_angle(h.angle_to + kPi);
        double turn = wrapped_turn(g.angle_from - arrival);
        if (kPi - std::abs(turn) <= angular) {
            turn = g.curvature_from < h.curvature_to ? kPi : -kPi;
        } else if (kPi - std::abs(turn) <= kNearlyTangent) {
            // Nearly tangent ends are ordered by where they lie a little way along, which their
            // directions may contradict: the walk turns left when it left along the end just
            // clockwise of its arrival, right when it went round the node to reach it.
            const std::vector<Entry>& list = entries[h.to];
            const Entry arrival = h.twin ? Entry{End::Leaving, *h.twin} : Entry{End::Arriving, cycle[j]};
            turn = std::find(list.begin(), list.end(), arrival) == list.begin() ? -kPi : kPi;
        }
        corners.push_back(turn);
    }
    const std::optional<double> turns = whole_turns(walks.pieces[c], walks.chords[c], corners);
    if (turns && *turns == 1.0) return 1;
    if (turns && *turns == -1.0) return -1;
    return std::unexpected(not_a_subdivision(SplitFault::CycleTurning{face}));
}

std::expected<std::optional<FacePiece>, OpError> Arrangement::sole_piece(const Walks& walks) const {
    if (walks.cycles.size() != 1 || NORVE_TRY(cycle_turns(walks, 0)) != 1) return std::nullopt;
    FacePiece piece;
    piece.loops.push_back(uses(walks.cycles.front()));
    return piece;
}

geom::region::Polygon2 Arrangement::cycle_polygon(const Walks& walks, std::size_t c,
                                                  std::span<const std::pair<const geom::Curve2*, std::size_t>> by_curve) const {
    const std::vector<geom::region::Piece>& pieces = walks.pieces[c];
    const geom::region::Polygon2* known = chorded_polygon(chorded, by_curve, pieces);
    if (known != nullptr) return *known;
    return geom::region::discretise(pieces, walks.chords[c]);
}

std::expected<void, OpError> Arrangement::poll() const {
    if (meter != nullptr) NORVE_TRY(meter->poll());
    return {};
}

std::expected<std::optional<platform::Vec2>, OpError> Arrangement::interior(
    std::span<const geom::region::Polygon2> polygons, bool* narrow) const {
    double tolerance = 0.0;
    for (const geom::region::Polygon2& polygon : polygons)
        if (!std::isnan(polygon.sag())) tolerance = std::max(tolerance, polygon.sag());
    const auto search = [&](double tol) -> std::expected<std::optional<platform::Vec2>, OpError> {
        if (meter == nullptr) return geom::region::interior_point(polygons, tol);
        return NORVE_TRY(geom::region::interior_point(polygons, tol, *meter));
    };
    // A point nearer a side than the face's clearance is on that side for the classifiers,
    // which would then take the piece for one lying on the other operand's edge or face: the
    // clearance is asked first, the chords' deviation alone only of a piece thinner than it.
    std::optional<platform::Vec2> uv = NORVE_TRY(search(std::max(tolerance, clearance)));
    if (!uv && narrow) *narrow = true;
    if (!uv && clearance > tolerance) uv = NORVE_TRY(search(tolerance));
    return uv;
}

std::expected<Regions, OpError> Arrangement::regions(const Walks& walks) const {
    Regions out;
    out.polygons.reserve(walks.cycles.size());
    const LoopsByCurve by_curve = loops_by_curve(chorded);
    for (std::size_t c = 0; c < walks.cycles.size(); ++c) {
        NORVE_TRY(poll());
        out.polygons.push_back(cycle_polygon(walks, c, by_curve));
        if (NORVE_TRY(cycle_turns(walks, c)) == 1) {
            Region region{c, {}, {}};
            for (const std::size_t i : walks.cycles[c]) region.nodes.insert(halves[i].from);
            out.regions.push_back(std::move(region));
        } else {
            out.holes.push_back(c);
        }
    }
    std::vector<std::optional<CycleBox>> boxes;
    boxes.reserve(out.regions.size());
    for (const Region& region : out.regions)
        boxes.push_back(cycle_box(walks.pieces[region.cycle], out.polygons[region.cycle]));
    NORVE_TRY(place_holes(walks, out.regions, out.holes, boxes,
                          [&](std::size_t c) -> const geom::region::Polygon2& { return out.polygons[c]; }));
    return out;
}

std::expected<void, OpError> Arrangement::place_holes(
    const Walks& walks, std::vector<Region>& regions, std::span<const std::size_t> holes,
    std::span<const std::optional<CycleBox>> boxes,
    const std::function<const geom::region::Polygon2&(std::size_t)>& polygon_of) const {
    // Each hole goes to the smallest region winding around its first node. A point beyond a
    // region's box has winding number 0 there, so the box spares the scan of its sides; a region
    // asked about gathers its sides in runs and finds its area once, for every hole after.
    std::vector<std::optional<std::pair<geom::region::SideRuns, double>>> runs(regions.size());
    for (const std::size_t hole : holes) {
        NORVE_TRY(poll());
        const std::size_t node = halves[walks.cycles[hole].front()].from;
        const platform::Vec2 p = nodes[node].uv;
        Region* smallest = nullptr;
        double area = 0.0;
        for (std::size_t r = 0; r < regions.size(); ++r) {
            Region& region = regions[r];
            if (region.nodes.contains(node)) continue;
            if (boxes[r] && boxes[r]->beyond(p)) continue;
            if (!runs[r]) {
                const geom::region::Polygon2& polygon = polygon_of(region.cycle);
                runs[r].emplace(geom::region::SideRuns(polygon), std::abs(polygon.area_about_first_point()));
            }
            if (runs[r]->first.winding_number(p) == 0) continue;
            const double a = runs[r]->second;
            if (smallest == nullptr || platform::total_less(a, area)) {
                smallest = &region;
                area = a;
            }
        }
        if (smallest == nullptr) return std::unexpected(not_a_subdivision(SplitFault::HoleOutside{face}));
        smallest->holes.push_back(hole);
    }
    return {};
}

std::vector<PieceUse> Arrangement::uses(std::span<const std::size_t> cycle) const {
    std::vector<PieceUse> out;
    out.reserve(cycle.size());
    for (const std::size_t i : cycle) out.push_back({halves[i].eref, halves[i].pcurve, halves[i].reversed});
    return out;
}

std::expected<FacePiece, OpError> Arrangement::placed(const Walks& walks, const Region& region, FacePiece piece,
                                                     std::optional<platform::Vec2> uv, bool slim) const {
    if (!uv) {
        // A piece with no point clear of its sides is no fault of the walk: its sides run within
        // the clearance of each other, and no point of it tells on which side of the other
        // operand it lies, whether or not its area is thin enough for the checker to refuse it as
        // a face (a strip between one and two tolerances wide is not, and holds no such point
        // either). The rest of the result has its thickness, so this is not a result of none:
        // the kernel cannot decide the face against the other face bounding the piece, and
        // refuses the pair as one without a closed form. A piece wider than that on the whole has
        // such points, and their absence is the walk's fault.
        std::vector<std::size_t> loops(1, region.cycle);
        loops.insert(loops.end(), region.holes.begin(), region.holes.end());
        std::vector<topo::Shape> bounds = piece.thin;
        if (bounds.empty() && slim) bounds = bounded_by(walks, loops);
        for (const topo::Shape& bound : bounds)
            if (const auto* other = bound.id.get_if<topo::FaceId>(); other && *other != face)
                if (const auto of = model.face(*other))
                    if (const auto s = model.surface((*of)->surface))
                        return std::unexpected(OpError::Unsupported{topo::Face{face, topo::Orientation::Forward},
                                                                    surface.geom_kind(), bound, (*s)->geom_kind()});
        return std::unexpected(not_a_subdivision(SplitFault::PieceWithoutInterior{face}));
    }
    piece.uv = *uv;
    piece.point = surface.point(uv->x, uv->y);
    return piece;
}

std::expected<std::vector<FacePiece>, OpError> Arrangement::pieces(const Walks& walks, Regions regions) const {
    std::vector<FacePiece> out;
    out.reserve(regions.regions.size());
    std::vector<geom::region::Polygon2> polygons;
    for (const Region& region : regions.regions) {
        NORVE_TRY(poll());
        FacePiece piece = piece_loops(walks, region);
        polygons.clear();
        polygons.push_back(std::move(regions.polygons[region.cycle]));
        for (const std::size_t hole : region.holes) polygons.push_back(std::move(regions.polygons[hole]));
        NORVE_TRY(mark_touching(walks, region, polygons, piece));
        bool narrow = false;
        const std::optional<platform::Vec2> uv = NORVE_TRY(interior(polygons, &narrow));
        if (too_thin(polygons.front(), narrow)) piece.thin = bounded_by(walks, std::span(&region.cycle, 1));
        out.push_back(NORVE_TRY(placed(walks, region, std::move(piece), uv, !uv && slender(polygons))));
    }
    return out;
}

std::expected<std::vector<FacePiece>, OpError> Arrangement::pieces(const Walks& walks) const {
    const LoopsByCurve by_curve = loops_by_curve(chorded);
    // Per cycle, its polygon while it is held; per region, its interior point alone when its
    // polygon was let go (the point it gets if no hole is placed in it).
    std::vector<std::optional<geom::region::Polygon2>> held(walks.cycles.size());
    std::vector<Region> regions;
    std::vector<std::size_t> holes;
    std::vector<std::optional<CycleBox>> boxes;
    std::vector<std::optional<std::optional<platform::Vec2>>> alone;
    std::vector<bool> thin;  // per region, whether its outer loop is thinner than a face holds
    std::vector<bool> slim;  // per region let go without a point, whether its polygon is slender
    for (std::size_t c = 0; c < walks.cycles.size(); ++c) {
        NORVE_TRY(poll());
        if (NORVE_TRY(cycle_turns(walks, c)) != 1) {
            holes.push_back(c);
            continue;
        }
        Region region{c, {}, {}};
        for (const std::size_t i : walks.cycles[c]) region.nodes.insert(halves[i].from);
        regions.push_back(std::move(region));
        geom::region::Polygon2 polygon = cycle_polygon(walks, c, by_curve);
        thin.push_back(false);
        slim.push_back(false);
        boxes.push_back(cycle_box(walks.pieces[c], polygon));
        if (polygon.points().size() < kHeldPoints) {
            held[c] = std::move(polygon);
            alone.emplace_back();
        } else {
            bool narrow = false;
            alone.emplace_back(NORVE_TRY(interior(std::span(&polygon, 1), &narrow)));
            thin.back() = too_thin(polygon, narrow);
            slim.back() = !*alone.back() && slender(std::span(&polygon, 1));
        }
    }
    NORVE_TRY(place_holes(walks, regions, holes, boxes, [&](std::size_t c) -> const geom::region::Polygon2& {
        if (!held[c]) held[c] = cycle_polygon(walks, c, by_curve);
        return *held[c];
    }));
    std::vector<FacePiece> out;
    out.reserve(regions.size());
    std::vector<geom::region::Polygon2> polygons;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        NORVE_TRY(poll());
        const Region& region = regions[r];
        FacePiece piece = piece_loops(walks, region);
        if (thin[r]) piece.thin = bounded_by(walks, std::span(&region.cycle, 1));
        if (region.holes.empty() && alone[r]) {
            held[region.cycle].reset();
            out.push_back(NORVE_TRY(placed(walks, region, std::move(piece), *alone[r], slim[r])));
            continue;
        }
        polygons.clear();
        const auto take = [&](std::size_t c) {
            polygons.push_back(held[c] ? std::move(*held[c]) : cycle_polygon(walks, c, by_curve));
            held[c].reset();
        };
        take(region.cycle);
        for (const std::size_t hole : region.holes) {
            // A hole's polygon let go is chorded again here: a face's whole outline, for the
            // region around every hole.
            NORVE_TRY(poll());
            take(hole);
        }
        NORVE_TRY(mark_touching(walks, region, polygons, piece));
        bool narrow = false;
        const std::optional<platform::Vec2> uv = NORVE_TRY(interior(polygons, &narrow));
        if (too_thin(polygons.front(), narrow)) piece.thin = bounded_by(walks, std::span(&region.cycle, 1));
        out.push_back(NORVE_TRY(placed(walks, region, std::move(piece), uv, !uv && slender(polygons))));
    }
    return out;
}

}  // namespace norve::ops::boolean::pieces
