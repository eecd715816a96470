// check/classify/domain/face_domain.cpp
#include "check/classify/domain/face_domain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "geom/curve.h"
#include "geom/region/discretise.h"
#include "math/precision.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/min_max.h"
#include "topo/walk.h"

namespace norve::check {

namespace {

using geom::region::Piece;
using geom::region::Polygon2;
using platform::Vec2;
using platform::Vec3;

using platform::kInf;

// The probe shifts: (0, 0); (0, ±pv); then (+pu, 0), (+pu, ±pv), (−pu, 0), (−pu, ±pv).
struct Shifts {
    std::array<Vec2, 9> shift{};
    std::size_t count = 0;
};

Shifts shifts_of(const geom::Surface& surface) {
    const geom::SurfacePeriod period = surface.period();
    const double pu = period.u.value_or(0.0), pv = period.v.value_or(0.0);
    Shifts s;
    const auto add = [&s](double du, double dv) { s.shift[s.count++] = {du, dv}; };
    add(0.0, 0.0);
    if (pv != 0.0) {
        add(0.0, pv);
        add(0.0, -pv);
    }
    if (pu != 0.0) {
        for (const double du : {pu, -pu}) {
            add(du, 0.0);
            if (pv != 0.0) {
                add(du, pv);
                add(du, -pv);
            }
        }
    }
    return s;
}

}  // namespace

std::optional<std::vector<Piece>> usable(const std::vector<topo::LoopPiece<geom::Curve2>>& pieces) {
    if (pieces.empty()) return std::nullopt;
    std::vector<Piece> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) {
        if (!(std::isfinite(p.start) && std::isfinite(p.end) && p.start < p.end)) return std::nullopt;
        out.push_back({&*p.curve, p.start, p.end, p.orientation == topo::Orientation::Reversed});
    }
    return out;
}

double curve_period(const geom::Curve& curve) {
    if (geom::holds<geom::Circle>(curve) || geom::holds<geom::Ellipse>(curve))
        return 2.0 * std::numbers::pi;
    if (const auto* n = std::get_if<geom::nurbs::NurbsCurve>(&curve)) return n->period().value_or(0.0);
    return 0.0;
}

double ParamWidths::smaller() const { return std::fmin(u, v); }

ParamWidths bands(const geom::Surface& surface, Vec2 uv, double length) {
    const geom::SurfaceEval e = surface.eval(uv.x, uv.y);
    const double su2 = e.du.norm_squared(), sv2 = e.dv.norm_squared();
    const double su = std::sqrt(su2), sv = std::sqrt(sv2);
    const double wu = su <= math::kRelativeZero * sv || su2 == 0.0 ? length : length / su;
    const double wv = sv <= math::kRelativeZero * su || sv2 == 0.0 ? length : length / sv;
    return {wu, wv};
}

double chord(const topo::Model& model, const topo::record::Face& face, const geom::Surface& surface, double length) {
    Vec2 at{0.0, 0.0};
    bool found = false;
    for (const topo::record::Loop& loop : face.loops) {
        for (const topo::record::Coedge& c : loop.coedges) {
            if (auto pcurve = model.curve2(c.pcurve)) {
                at = (*pcurve)->point(0.0);
                found = true;
                break;
            }
        }
        if (found) break;
    }
    return bands(surface, at, length).smaller();
}

std::expected<std::optional<std::vector<Piece>>, topo::NotFound> bounded_pieces(const topo::Model& model,
                                                                                const topo::record::Loop& loop,
                                                                                KeptPcurves& pcurves) {
    auto read = topo::loop_pieces(model, loop);
    if (!read) return std::unexpected(read.error());
    auto pieces = usable(*read);
    // Each piece borrows its pcurve from the keeper instead of the loop pieces, which go.
    if (pieces)
        for (std::size_t i = 0; i < pieces->size(); ++i)
            (*pieces)[i].curve = pcurves.keep(loop.coedges[i].pcurve, *std::move((*read)[i].curve));
    return pieces;
}

std::expected<std::optional<topo::Shape>, topo::NotFound> boundary_entity(const topo::Model& model,
                                                                          std::span<const topo::EdgeId> edges,
                                                                          Vec3 point, double slack) {
    using Result = std::expected<std::optional<topo::Shape>, topo::NotFound>;
    const std::set<topo::EdgeId> ids(edges.begin(), edges.end());
    std::set<topo::VertexId> vertices;
    for (const topo::EdgeId id : ids) {
        auto edge = model.edge(id);
        if (!edge) return std::unexpected(edge.error());
        vertices.insert((*edge)->start);
        vertices.insert((*edge)->end);
    }
    for (const topo::VertexId id : vertices) {
        auto vertex = model.vertex(id);
        if (!vertex) return std::unexpected(vertex.error());
        if ((point - (*vertex)->point).norm() <= (*vertex)->tolerance + slack)
            return Result(topo::Shape(topo::Vertex{id, topo::Orientation::Forward}));
    }
    for (const topo::EdgeId id : ids) {
        const topo::record::Edge& edge = **model.edge(id);  // resolved above
        const topo::CurveId* curve_id = edge.geometry.curve();
        if (curve_id == nullptr) continue;  // a degenerate edge is never the answer
        auto curve = model.curve(*curve_id);
        if (!curve) return std::unexpected(curve.error());
        const auto foot = (*curve)->project(point);
        if (!foot) continue;
        const math::Interval& range = edge.geometry.range();
        const auto in_range = [&range](double t) { return range.lo() <= t && t <= range.hi(); };
        const double t = foot->t, period = curve_period(**curve);
        const bool on_range = in_range(t) || (period != 0.0 && (in_range(t + period) || in_range(t - period)));
        if (on_range && foot->distance <= edge.tolerance + slack)
            return Result(topo::Shape(topo::Edge{id, topo::Orientation::Forward}));
    }
    return Result(std::nullopt);
}

namespace {

// A face's loops with usable pieces, discretised at the chord its tolerance gives, the poll of
// `meter` (when given) asked before each loop.
std::expected<std::vector<Polygon2>, OutlineError> loop_polygons(const topo::Model& model,
                                                                 const topo::record::Face& face,
                                                                 const geom::Surface& surface, double tolerance,
                                                                 math::Meter* meter) {
    const double c = chord(model, face, surface, tolerance);
    std::vector<Polygon2> polygons;
    polygons.reserve(face.loops.size());
    for (const topo::record::Loop& loop : face.loops) {
        if (meter)
            if (auto asked = meter->poll(); !asked) return std::unexpected(asked.error());
        // The pieces borrow the pcurves `read` holds, chorded while it lives.
        auto read = topo::loop_pieces(model, loop);
        if (!read) return std::unexpected(read.error());
        if (const auto pieces = usable(*read)) polygons.push_back(geom::region::discretise(*pieces, c));
    }
    return polygons;
}

// `loop_polygons` without a poll, whose only failure is a lookup.
std::expected<std::vector<Polygon2>, topo::NotFound> loop_polygons(const topo::Model& model,
                                                                   const topo::record::Face& face,
                                                                   const geom::Surface& surface, double tolerance) {
    auto polygons = loop_polygons(model, face, surface, tolerance, nullptr);
    if (!polygons) return std::unexpected(std::get<topo::NotFound>(polygons.error()));
    return std::move(*polygons);
}

std::vector<geom::region::PointsBox> boxes_of_polygons(const std::vector<Polygon2>& polygons) {
    std::vector<geom::region::PointsBox> out;
    out.reserve(polygons.size());
    for (const Polygon2& polygon : polygons) out.push_back(geom::region::points_box(polygon.points()));
    return out;
}

// The box of the polygons, each point widened by its polygon's deviation bound, from the boxes of
// their points. None when no point is a number. Rounding keeps the order of the points, so the
// least of the widened points is the least point widened, with the bits the point by point bounds
// gave (a NaN is passed over, as the bounds start infinite and take only numbers, and of two equal
// values, +0 and -0 among them, the bound stays).
std::optional<geom::ParamBox> widened_box(const std::vector<Polygon2>& polygons, const std::vector<geom::region::PointsBox>& boxes) {
    using platform::lower_bound_with;
    using platform::upper_bound_with;
    Vec2 lo = {kInf, kInf}, hi = {-kInf, -kInf};
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const geom::region::PointsBox& b = boxes[i];
        const double sag = polygons[i].sag();
        // A polygon without a number in a coordinate leaves that coordinate's bounds infinite,
        // which widen to themselves or to NaN and are passed over.
        lo = {lower_bound_with(lo.x, b.lo.x - sag), lower_bound_with(lo.y, b.lo.y - sag)};
        hi = {upper_bound_with(hi.x, b.hi.x + sag), upper_bound_with(hi.y, b.hi.y + sag)};
    }
    const geom::ParamBox box{{lo.x, hi.x}, {lo.y, hi.y}};
    if (box.u.lo <= box.u.hi && box.v.lo <= box.v.hi) return box;
    return std::nullopt;
}

// The face's edges in first-use order and, when asked, the union of their curves' boxes, each
// grown by the edge's tolerance (`fully_bounded` false when a curve has no box).
struct FaceEdges {
    std::vector<topo::EdgeId> edges;
    std::optional<math::Aabb> box;
    bool fully_bounded = true;
};

// Fails with the first edge or curve that does not resolve, boxes asked or not.
std::expected<FaceEdges, topo::NotFound> face_edges(const topo::Model& model, const topo::record::Face& face,
                                                    bool with_boxes) {
    FaceEdges out;
    std::set<topo::EdgeId> seen;
    for (const topo::record::Loop& loop : face.loops) {
        for (const topo::record::Coedge& coedge : loop.coedges) {
            auto edge = model.edge(coedge.edge);
            if (!edge) return std::unexpected(edge.error());
            if (!seen.insert(coedge.edge).second) continue;
            out.edges.push_back(coedge.edge);
            const topo::CurveId* curve_id = (*edge)->geometry.curve();
            if (curve_id == nullptr) continue;
            auto curve = model.curve(*curve_id);
            if (!curve) return std::unexpected(curve.error());
            if (!with_boxes) continue;
            const math::Interval& range = (*edge)->geometry.range();
            const std::optional<math::Aabb> b = (*curve)->bounds(range.lo(), range.hi());
            if (!b) {
                out.fully_bounded = false;
                continue;
            }
            const math::Aabb grown = b->inflated((*edge)->tolerance);
            out.box = out.box ? out.box->united(grown) : grown;
        }
    }
    return out;
}

}  // namespace

std::expected<FaceOutline, topo::NotFound> FaceOutline::of(const topo::Model& model, topo::FaceId face_id,
                                                           double tolerance) {
    auto outline = outlined(model, face_id, tolerance, nullptr);
    if (!outline) return std::unexpected(std::get<topo::NotFound>(outline.error()));
    return std::move(*outline);
}

std::expected<FaceOutline, OutlineError> FaceOutline::of(const topo::Model& model, topo::FaceId face_id,
                                                         double tolerance, math::Meter& meter) {
    return outlined(model, face_id, tolerance, &meter);
}

std::expected<FaceOutline, OutlineError> FaceOutline::outlined(const topo::Model& model, topo::FaceId face_id,
                                                               double tolerance, math::Meter* meter) {
    auto face_found = model.face(face_id);
    if (!face_found) return std::unexpected(face_found.error());
    const topo::record::Face& face = **face_found;
    auto surface = model.surface(face.surface);
    if (!surface) return std::unexpected(surface.error());

    FaceOutline outline;
    outline.surface_ = **surface;
    outline.face_ = face_id;
    outline.tolerance_ = tolerance;
    auto polygons = loop_polygons(model, face, **surface, tolerance, meter);
    if (!polygons) return std::unexpected(polygons.error());
    outline.polygons_ = std::move(*polygons);
    outline.polygon_boxes_ = boxes_of_polygons(outline.polygons_);
    outline.uv_box_ = widened_box(outline.polygons_, outline.polygon_boxes_);
    auto edges = face_edges(model, face, true);
    if (!edges) return std::unexpected(edges.error());
    outline.edges_ = std::move(edges->edges);

    // The space box: the surface's over the parameter box, with the edges' when every edge has one.
    if (outline.uv_box_) {
        std::optional<math::Aabb> b = (*surface)->bounds(*outline.uv_box_);
        if (b && edges->fully_bounded) {
            if (edges->box) b = b->united(*edges->box);
            outline.bounds_ = b->inflated(face.tolerance);
        }
    }
    const Shifts shifts = shifts_of(**surface);
    outline.shifts_ = shifts.shift;
    outline.shift_count_ = shifts.count;
    return outline;
}

std::expected<FaceOutline, topo::NotFound> FaceOutline::rebound(const topo::Model& model) && {
    auto face = model.face(face_);
    if (!face) return std::unexpected(face.error());
    auto surface = model.surface((*face)->surface);
    if (!surface) return std::unexpected(surface.error());
    surface_ = **std::move(surface);
    if (released_) released_->model = &model;
    return std::move(*this);
}

const std::vector<Polygon2>& FaceOutline::polygons() const {
    if (!released_) return polygons_;
    Released& released = *released_;
    if (released.chorded.load(std::memory_order_acquire)) return released.polygons;
    // The lock orders the chording before every later read of `chorded`, in every thread.
    const std::lock_guard<std::mutex> lock(released.chording);
    if (!released.chorded.load(std::memory_order_relaxed)) {
        auto face = released.model->face(face_);
        if (!face) throw InternalFault("a face whose outline let its polygons go stays in its model");
        auto polygons = loop_polygons(*released.model, **face, surface_, tolerance_);
        if (!polygons) throw InternalFault("a face whose outline let its polygons go chords again");
        released.polygons = std::move(*polygons);
        released.chorded.store(true, std::memory_order_release);
    }
    return released.polygons;
}

std::expected<void, math::Interrupted> FaceOutline::polygons(math::Meter& meter) const {
    if (!released_ || released_->chorded.load(std::memory_order_acquire)) return {};
    Released& released = *released_;
    const std::lock_guard<std::mutex> lock(released.chording);
    if (released.chorded.load(std::memory_order_relaxed)) return {};
    auto face = released.model->face(face_);
    if (!face) throw InternalFault("a face whose outline let its polygons go stays in its model");
    auto polygons = loop_polygons(*released.model, **face, surface_, tolerance_, &meter);
    if (!polygons) {
        if (const auto* stop = std::get_if<math::Interrupted>(&polygons.error())) return std::unexpected(*stop);
        throw InternalFault("a face whose outline let its polygons go chords again");
    }
    released.polygons = std::move(*polygons);
    released.chorded.store(true, std::memory_order_release);
    return {};
}

void FaceOutline::release_polygons(const topo::Model& model) {
    if (released_) return;
    released_ = std::make_shared<Released>();
    released_->model = &model;
    std::vector<Polygon2>().swap(polygons_);
}

FaceDomain::FaceDomain(FaceOutline outline)
    : outline_(std::move(outline)), index_(std::make_shared<LazyIndex>()) {}

const geom::region::SideIndex& FaceDomain::index() const {
    // A moved-from domain has no index of its own: it reads as the empty domain it now is.
    if (!index_) {
        static const geom::region::SideIndex empty = geom::region::SideIndex::make({});
        return empty;
    }
    LazyIndex& lazy = *index_;
    if (lazy.built.load(std::memory_order_acquire)) return lazy.index;
    // The lock orders the build before every later read of `built`, in every thread.
    const std::lock_guard<std::mutex> lock(lazy.building);
    if (!lazy.built.load(std::memory_order_relaxed)) {
        lazy.index = geom::region::SideIndex::make(outline_.polygons());
        lazy.built.store(true, std::memory_order_release);
    }
    return lazy.index;
}

std::expected<void, math::Interrupted> FaceDomain::index(math::Meter& meter) const {
    if (!index_ || indexed()) return {};
    LazyIndex& lazy = *index_;
    const std::lock_guard<std::mutex> lock(lazy.building);
    if (lazy.built.load(std::memory_order_relaxed)) return {};
    if (auto chorded = outline_.polygons(meter); !chorded) return std::unexpected(chorded.error());
    auto made = geom::region::SideIndex::make(outline_.polygons(), meter);
    if (!made) return std::unexpected(made.error());
    lazy.index = std::move(*made);
    lazy.built.store(true, std::memory_order_release);
    return {};
}

bool FaceDomain::indexed() const { return index_ && index_->built.load(std::memory_order_acquire); }

std::expected<FaceDomain, topo::NotFound> FaceDomain::of(const topo::Model& model, topo::FaceId face_id,
                                                         double tolerance) {
    auto outline = FaceOutline::of(model, face_id, tolerance);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline));
}

std::expected<FaceDomain, OutlineError> FaceDomain::of(const topo::Model& model, topo::FaceId face_id,
                                                       double tolerance, math::Meter& meter) {
    auto outline = FaceOutline::of(model, face_id, tolerance, meter);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline));
}

std::expected<std::optional<geom::ParamBox>, topo::NotFound> FaceDomain::uv_box_of(const topo::Model& model,
                                                                                  topo::FaceId face_id,
                                                                                  double tolerance) {
    auto face_found = model.face(face_id);
    if (!face_found) return std::unexpected(face_found.error());
    const topo::record::Face& face = **face_found;
    auto surface = model.surface(face.surface);
    if (!surface) return std::unexpected(surface.error());
    auto polygons = loop_polygons(model, face, **surface, tolerance);
    if (!polygons) return std::unexpected(polygons.error());
    const std::optional<geom::ParamBox> box = widened_box(*polygons, boxes_of_polygons(*polygons));
    // The same lookups as `of`, so that a face fails here exactly when its domain would.
    auto edges = face_edges(model, face, false);
    if (!edges) return std::unexpected(edges.error());
    return box;
}

ShiftedSide FaceDomain::side(Vec2 uv) const {
    const double band = bands(surface(), uv, tolerance()).smaller();
    const geom::region::SideIndex& sides = index();
    std::optional<Vec2> on;
    for (const Vec2 shift : outline_.shifts()) {
        const geom::region::RegionSide r = sides.side(uv + shift, band);
        if (r == geom::region::RegionSide::Inside) return {DomainSide::Inside, shift};
        if (r == geom::region::RegionSide::Boundary && !on) on = shift;
    }
    if (on) return {DomainSide::On, *on};
    return {DomainSide::Outside, {0.0, 0.0}};
}

std::vector<FaceDomain::LazyIndex::Part>& FaceDomain::parts() const {
    LazyIndex& lazy = *index_;
    std::call_once(lazy.parts_once, [&] {
        // The outline took each polygon's box as it found its own: a box with a coordinate that
        // is not finite is not kept.
        const std::vector<geom::region::PointsBox>& boxes = outline_.polygon_boxes();
        lazy.parts = std::vector<LazyIndex::Part>(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].finite) lazy.parts[i].box = geom::ParamBox{{boxes[i].lo.x, boxes[i].hi.x}, {boxes[i].lo.y, boxes[i].hi.y}};
    });
    return lazy.parts;
}

ShiftedSide FaceDomain::side_by_polygons(Vec2 uv) const {
    if (!index_ || indexed() || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return side(uv);
    const double band = bands(surface(), uv, tolerance()).smaller();
    if (!(std::isfinite(band) && band >= 0.0)) return side(uv);
    std::vector<LazyIndex::Part>& parts = this->parts();
    if (std::any_of(parts.begin(), parts.end(), [](const LazyIndex::Part& part) { return !part.box; })) return side(uv);
    const std::vector<Polygon2>& polygons = outline_.polygons();
    // A polygon of more sides than this is placed by an index of its own.
    constexpr std::size_t kWalked = 32;
    std::optional<Vec2> on;
    for (const Vec2 shift : outline_.shifts()) {
        const Vec2 p = uv + shift;
        bool near = false;
        std::int64_t winding = 0;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            LazyIndex::Part& part = parts[i];
            const geom::ParamBox& box = *part.box;
            // Beyond the band by far more than a distance's rounding, every side is farther than
            // the band, and outside the box the polygon winds 0 times.
            const double scale = 1.0 + std::fmax(std::fmax(std::fabs(p.x), std::fabs(p.y)),
                                                 std::fmax(std::fmax(std::fabs(box.u.lo), std::fabs(box.u.hi)),
                                                           std::fmax(std::fabs(box.v.lo), std::fabs(box.v.hi))));
            const double grow = band * (1.0 + 0x1p-20) + 0x1p-30 * scale;
            if (!(box.u.lo - grow <= p.x && p.x <= box.u.hi + grow && box.v.lo - grow <= p.y && p.y <= box.v.hi + grow))
                continue;
            if (polygons[i].points().size() <= kWalked) {
                for (const geom::region::Segment2 side : polygons[i].segments()) {
                    if (band >= geom::region::side_distance(p, side)) near = true;
                    winding += geom::region::winding_crossing(side, p);
                }
                continue;
            }
            std::call_once(part.once, [&] { part.index = geom::region::SideIndex::make({&polygons[i], 1}); });
            near = near || part.index.near_side(p, band);
            winding += part.index.winding_number(p);
        }
        if (near) {
            if (!on) on = shift;
        } else if (winding != 0) {
            return {DomainSide::Inside, shift};
        }
    }
    if (on) return {DomainSide::On, *on};
    return {DomainSide::Outside, {0.0, 0.0}};
}

std::expected<FaceDomain, topo::NotFound> FaceDomain::rebound(const topo::Model& model) && {
    auto outline = std::move(outline_).rebound(model);
    if (!outline) return std::unexpected(outline.error());
    return FaceDomain(std::move(*outline), std::move(index_));
}

bool FaceDomain::winds_around(Vec2 uv) const {
    // The index's band totals equal the sums of the polygons' winding numbers.
    const geom::region::SideIndex& sides = index();
    for (const Vec2 shift : outline_.shifts())
        if (sides.winding_number(uv + shift) != 0) return true;
    return false;
}

std::expected<std::optional<topo::Shape>, topo::NotFound> FaceDomain::boundary_entity(const topo::Model& model,
                                                                                      Vec3 point) const {
    return check::boundary_entity(model, edges(), point);
}

std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces) {
    return discretise_faces(model, faces, {});
}

std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces,
                                                    std::map<topo::FaceId, FaceDomain> made) {
    std::map<topo::FaceId, FaceDomain> out;
    const double tolerance = model.precision().parametric_tolerance;
    for (const topo::FaceId face : faces) {
        if (out.contains(face)) continue;
        if (auto given = made.extract(face)) {
            out.insert(std::move(given));
        } else if (auto domain = FaceDomain::of(model, face, tolerance)) {
            out.emplace(face, std::move(*domain));
        }
    }
    return out;
}

}  // namespace norve::check
