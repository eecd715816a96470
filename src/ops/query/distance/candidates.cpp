// ops/query/distance/candidates.cpp
#include "ops/query/distance/candidates.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "check/classify/classifier.h"
#include "check/classify/face_tree.h"
#include "geom/surface.h"
#include "ops/query/distance/pairs.h"
#include "ops/query/face_frame.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::query::distance {

// Builds the face's domain on first request and keeps it in `domains_`. A face sits in at most one
// of `domains_` and `outlines_`: its outline is moved out of the one to make the entry of the
// other. A failed build is not stored, so the next request tries again. The returned pointer leads
// into the cache and must not outlive the query.
std::expected<const check::FaceDomain*, OpError> Query::domain(topo::FaceId face) {
    if (const auto found = domains_.find(face); found != domains_.end()) return &found->second;
    // A face a tree placed has its outline already: only its sides are left to index.
    if (auto outline = outlines_.extract(face))
        return &domains_.emplace(face, check::FaceDomain(std::move(outline.mapped()))).first->second;
    check::FaceDomain built = NORVE_TRY(check::FaceDomain::of(model_, face, model_.precision().parametric_tolerance));
    return &domains_.emplace(face, std::move(built)).first->second;
}

// Takes over domains that a classifier has already built, so later `domain` and `tree_box` calls
// find them ready. A domain held already stays as it is, since pointers given out by `domain` may
// lead to it.
void Query::adopt(const std::map<topo::FaceId, check::FaceDomain>& domains) {
    for (const auto& [face, domain] : domains) {
        if (domains_.contains(face)) continue;
        domains_.emplace(face, domain);
        outlines_.erase(face);
    }
}

// Answers from the fullest record at hand: the domain, then the outline, then an outline built now
// and kept for `domain` to use up. None means that the outline failed or that it has no bounds;
// the walk treats both alike.
std::optional<math::Aabb> Query::tree_box(topo::FaceId face) {
    if (const auto found = domains_.find(face); found != domains_.end()) return found->second.bounds();
    if (const auto found = outlines_.find(face); found != outlines_.end()) return found->second.bounds();
    auto built = check::FaceOutline::of(model_, face, model_.precision().parametric_tolerance);
    if (!built) return std::nullopt;
    return outlines_.emplace(face, std::move(*built)).first->second.bounds();
}

// The standard heap functions keep the greatest element at the front, so the arguments are swapped
// here: the entry that `entry_before` puts first then stands at the front.
bool Query::Nearest::after(const Entry& a, const Entry& b) {
    return check::FaceTree::entry_before({b.distance, b.face}, {a.distance, a.face});
}

void Query::Nearest::push(Entry entry) {
    // The tree keeps a face whose box lies within the limit (a NaN distance never does).
    if (!(entry.distance <= limit_)) return;
    // `limit_` is fixed when the walk is made, so an entry turned away above cannot come back,
    // even if a later `next` is called with a larger distance.
    heap_.push_back(entry);
    std::push_heap(heap_.begin(), heap_.end(), after);
}

// Starts a walk over `faces` by their distance from `around`. Unless the query is eager, a face
// with neither domain nor outline enters under its enclosing bound alone, and its outline is put
// off until `next` reaches it. The walk keeps a pointer to this query and must not outlive it.
Query::Nearest Query::nearest(const std::vector<topo::FaceId>& faces, const math::Aabb& around, double limit) {
    Nearest walk;
    walk.query_ = this;
    walk.around_ = around;
    walk.limit_ = limit;
    const double tolerance = model_.precision().parametric_tolerance;
    for (const topo::FaceId face : faces) {
        if (!eager_ && !domains_.contains(face) && !outlines_.contains(face)) {
            auto bound = bounds_.find(face);
            if (bound == bounds_.end()) {
                std::optional<math::Aabb> b = check::FaceOutline::enclosing_bounds(model_, face, tolerance);
                // An infinite or NaN corner gives no usable distance, so the bound is stored as
                // none and the face goes on to its outline. Storing the empty result also keeps
                // the bound from being computed again.
                if (b && !(b->min.is_finite() && b->max.is_finite())) b.reset();
                bound = bounds_.emplace(face, b).first;
            }
            // A bound whose distance is not a number cannot stand below the outline's.
            if (bound->second && !std::isnan(around.distance(*bound->second))) {
                walk.push({around.distance(*bound->second), face, false});
                continue;
            }
        }
        const std::optional<math::Aabb> box = tree_box(face);
        if (!box) {
            // A face without a box cannot be ranked, yet it may be the nearest, so it is set aside
            // instead of dropped.
            walk.unboxed_.push_back(face);
            continue;
        }
        walk.push({around.distance(*box), face, true});
    }
    // Sorting makes the order in which these faces come out independent of the order of `faces`.
    std::sort(walk.unboxed_.begin(), walk.unboxed_.end());
    return walk;
}

// Faces without a box come first, at distance 0 and whatever `within` is. Then the heap is refined
// as it is read: with bounds at 2 for A and 3 for B and `within` 10, A is outlined to 5 and goes
// back, B is outlined to 3.5, goes back and is returned, and A follows on the next call. Entries
// beyond `within` stay in the heap, so a caller may narrow the distance from call to call.
std::optional<std::pair<double, topo::FaceId>> Query::Nearest::next(double within) {
    if (at_ < unboxed_.size()) return std::pair{0.0, unboxed_[at_++]};
    // An outline's box lies within its bound, so its distance is no less than the bound's: the
    // nearest entry, once outlined, comes before every entry left.
    while (!heap_.empty() && heap_.front().distance <= within) {
        std::pop_heap(heap_.begin(), heap_.end(), after);
        const Entry entry = heap_.back();
        heap_.pop_back();
        if (entry.outlined) return std::pair{entry.distance, entry.face};
        const std::optional<math::Aabb> box = query_->tree_box(entry.face);
        // Only an entry pushed from a bound is not yet outlined, so `bounds_` holds a value for
        // this face.
        const math::Aabb& bound = *query_->bounds_.at(entry.face);
        if (!box || !(bound.min.x <= box->min.x && bound.min.y <= box->min.y && bound.min.z <= box->min.z &&
                      box->max.x <= bound.max.x && box->max.y <= bound.max.y && box->max.z <= bound.max.z)) {
            // A box that sticks out of its bound breaks the ordering argument above, and a face
            // without a box leaves the walk on the next line; the flag records both on the query.
            // The negated test makes a NaN coordinate count as straying too.
            query_->strayed_ = true;
            if (!box) continue;
        }
        // Goes through the limit again with the true box distance, so a face that its bound let in
        // may still drop out here.
        push({around_.distance(*box), entry.face, true});
    }
    return std::nullopt;
}

std::expected<void, OpError> Query::tick() {
    NORVE_TRY(meter_.tick());
    return {};
}

// Lowers `reach_` to the least distance offered plus the tolerance: a candidate at 5 with
// tolerance 0.01 gives 5.01. It is never raised here, and a NaN distance fails the comparison and
// changes nothing. `from` lets a caller skip candidates it has offered before.
void Query::offer(const std::vector<Candidate>& candidates, std::size_t from) {
    const double tol = model_.precision().default_tolerance;
    for (std::size_t i = from; i < candidates.size(); ++i)
        if (candidates[i].distance + tol < reach_) reach_ = candidates[i].distance + tol;
}

// True only if both boxes are known and lie farther apart than `reach_`. An unknown box gives
// false, so the pair is measured and not skipped.
bool Query::beyond(const std::optional<math::Aabb>& a, const std::optional<math::Aabb>& b) const {
    return a && b && a->distance(*b) > reach_;
}

// None stands for an edge whose box is not known: it has no curve, or a lookup or the curve's
// bounds failed. That result is cached as well.
const std::optional<math::Aabb>& Query::edge_box(topo::EdgeId edge) {
    if (const auto found = edge_boxes_.find(edge); found != edge_boxes_.end()) return found->second;
    std::optional<math::Aabb> box;
    if (auto record = model_.edge(edge); record && (*record)->geometry.curve()) {
        const topo::record::Edge& e = **record;
        if (auto curve = model_.curve(*e.geometry.curve()))
            if (auto b = (*curve)->bounds(e.geometry.range().lo(), e.geometry.range().hi())) {
                box = b->inflated(e.tolerance);
                // The end vertices are candidates in their own right and may lie off the curve, so
                // the box must cover them with their tolerances. Otherwise `beyond` could skip an
                // edge whose vertex is the nearest point.
                for (const topo::VertexId id : {e.start, e.end}) {
                    auto vertex = model_.vertex(id);
                    if (!vertex) {
                        box.reset();
                        break;
                    }
                    box = box->united(math::Aabb{(*vertex)->point, (*vertex)->point}.inflated((*vertex)->tolerance));
                }
            }
    }
    return edge_boxes_.emplace(edge, box).first->second;
}

// Unites the domain's bounds with the box of each boundary edge, tolerances included, unlike the
// free `face_box` below, which takes the domain's bounds alone. Errors become an empty box, which
// is cached.
const std::optional<math::Aabb>& Query::face_box(topo::FaceId face) {
    if (const auto found = face_boxes_.find(face); found != face_boxes_.end()) return found->second;
    std::optional<math::Aabb> box;
    if (auto held = domain(face); held && (*held)->bounds()) {
        box = *(*held)->bounds();
        if (auto edges = face_edges(model_, face)) {
            for (const topo::EdgeId edge : *edges) {
                const std::optional<math::Aabb>& b = edge_box(edge);
                if (!b) {
                    // A box that left out one edge would be too small to rule anything out, so one
                    // unknown edge makes the whole box unknown.
                    box.reset();
                    break;
                }
                box = box->united(*b);
            }
        } else {
            box.reset();
        }
    }
    return face_boxes_.emplace(face, box).first->second;
}

// Describes an edge that lies on a circle, for `edges_apart`; for other curves or a failed lookup
// it caches none. The edge's range is not kept: the whole circle contains the arc, so a lower
// bound for the circle holds for the arc.
const std::optional<Query::Round>& Query::round(topo::EdgeId edge) {
    if (const auto found = rounds_.find(edge); found != rounds_.end()) return found->second;
    std::optional<Round> made;
    if (auto record = model_.edge(edge); record && (*record)->geometry.curve()) {
        const topo::record::Edge& e = **record;
        auto start = model_.vertex(e.start);
        auto end = model_.vertex(e.end);
        if (auto curve = model_.curve(*e.geometry.curve()); curve && start && end)
            if (const auto* circle = geom::get_if<geom::Circle>(&**curve))
                made = Round{circle->frame.origin(), circle->frame.z(), std::fabs(circle->radius),
                             {(*start)->point, (*end)->point}};
    }
    return rounds_.emplace(edge, made).first->second;
}

namespace {

using platform::Vec3;

// The distance from p to the circle.
double to_circle(Vec3 p, Vec3 centre, Vec3 normal, double radius) {
    // `h` is the height above the circle's plane and `across` the distance from its axis; `normal`
    // must have unit length. For radius 5 about the origin with normal z, the point (8, 0, 4)
    // gives h = 4, across = 8 and hypot(4, 3) = 5.
    const Vec3 w = p - centre;
    const double h = w.dot(normal);
    const double across = (w - normal * h).norm();
    return std::hypot(h, across - radius);
}

// How far the points of circle b lie at least from the sphere of circle a: from the range of
// their distances to a's centre, which b's offset along and across its own axis gives.
double off_sphere(Vec3 ca, double ra, Vec3 cb, Vec3 nb, double rb) {
    // Circle a lies on its sphere, so no point of b is closer to a than to that sphere. With ra =
    // 1 and b of radius 3 centred 4 up its own axis, nearest and farthest are both 5 and the
    // result is 4, while coaxial circles are really hypot(4, 2), about 4.47, apart. If the range
    // from nearest to farthest contains ra, the result is 0.
    const Vec3 w = cb - ca;
    const double h = w.dot(nb);
    const double across = (w - nb * h).norm();
    const double nearest = std::hypot(h, across - rb), farthest = std::hypot(h, across + rb);
    return std::fmax(0.0, std::fmax(nearest - ra, ra - farthest));
}

}  // namespace

// Tries to prove, without solving the pair, that two circular edges lie farther apart than
// `reach_`. False means only that there is no proof.
bool Query::edges_apart(topo::EdgeId a, topo::EdgeId b) {
    // Until a finite distance has been offered there is nothing to exceed.
    if (!std::isfinite(reach_)) return false;
    const std::optional<Round>& ra = round(a);
    if (!ra) return false;
    // `ra` is still in use after this call, so inserting into `rounds_` must leave references to
    // its elements valid.
    const std::optional<Round>& rb = round(b);
    if (!rb) return false;
    // Both values are lower bounds for the same distance, so the larger one holds too.
    double gap = std::fmax(off_sphere(ra->centre, ra->radius, rb->centre, rb->normal, rb->radius),
                           off_sphere(rb->centre, rb->radius, ra->centre, ra->normal, ra->radius));
    double scale = 1.0 + ra->radius + rb->radius + std::fmax(ra->centre.norm(), rb->centre.norm());
    // The vertices may lie off their circles, where the sphere bound says nothing about them.
    // Their distances to the other circle and to the other edge's vertices can therefore only
    // lower the gap.
    for (const Vec3 p : ra->ends) {
        gap = std::fmin(gap, to_circle(p, rb->centre, rb->normal, rb->radius));
        for (const Vec3 q : rb->ends) gap = std::fmin(gap, (p - q).norm());
        scale = std::fmax(scale, 1.0 + p.norm());
    }
    for (const Vec3 q : rb->ends) {
        gap = std::fmin(gap, to_circle(q, ra->centre, ra->normal, ra->radius));
        scale = std::fmax(scale, 1.0 + q.norm());
    }
    // Far above the rounding of the bound and of the candidates' own distances.
    return gap - 0x1p-30 * scale > reach_;
}

// Brings a parameter into the range by at most one period either way. With range [6, 7] and period
// 2π, t = 0.5 lies outside but 0.5 + 6.283 = 6.783 lies inside and is returned. `t` itself is
// preferred, and a zero, negative or NaN period allows no shift.
std::optional<double> in_range(double t, const math::Interval& range, double period) {
    const auto inside = [&](double x) { return range.lo() <= x && x <= range.hi(); };
    if (inside(t)) return t;
    if (!(period > 0)) return std::nullopt;
    if (inside(t + period)) return t + period;
    if (inside(t - period)) return t - period;
    return std::nullopt;
}

std::expected<std::vector<topo::EdgeId>, OpError> face_edges(const topo::Model& model, topo::FaceId face) {
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    std::vector<topo::EdgeId> edges;
    for (const topo::record::Loop& loop : record->loops)
        for (const topo::record::Coedge& coedge : loop.coedges) edges.push_back(coedge.edge);
    // An edge that the loops use more than once, such as a seam, must be measured once only;
    // `unique` removes neighbours alone, hence the sort.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

namespace {

Foot vertex_foot(topo::VertexId id, Vec3 point) { return {topo::Shape(topo::Vertex{id}), point, {}}; }

// The least distance among `candidates` from `first` on that is a number, else `floor`.
double least_from(const std::vector<Candidate>& candidates, std::size_t first, double floor) {
    // Callers pass their running minimum as `floor`, so the result never exceeds it; a NaN
    // distance fails the comparison and is passed over.
    double least = floor;
    for (std::size_t i = first; i < candidates.size(); ++i)
        if (candidates[i].distance < least) least = candidates[i].distance;
    return least;
}

}  // namespace

// Appends the candidates between a point and an edge: both end vertices, then the feet on the
// curve that fall within the edge's range. The vertices cover the case where the nearest point of
// the unbounded curve lies outside the range. A closed edge, with equal start and end, gives its
// vertex twice.
std::expected<void, OpError> edge_candidates(Query& query, const Foot& point, topo::EdgeId edge,
                                             std::vector<Candidate>& out) {
    NORVE_TRY(query.tick());
    const topo::Model& model = query.model();
    const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
    for (const topo::VertexId id : {record->start, record->end}) {
        const topo::record::Vertex* vertex = NORVE_TRY(model.vertex(id));
        out.push_back({point, vertex_foot(id, vertex->point), apart(point.point, vertex->point), false});
    }
    const topo::CurveId* curve_id = record->geometry.curve();
    // An edge without a curve has no feet, so its vertices are the whole answer.
    if (!curve_id) return {};
    const auto curve = NORVE_TRY(model.curve(*curve_id));
    auto feet = curve->feet(point.point, query.meter(), {record->tolerance, model.precision().angular_tolerance});
    if (!feet) return std::unexpected(std::move(feet.error()));
    const double period = check::curve_period(*curve);
    const math::Interval& range = record->geometry.range();
    const topo::Shape named(topo::Edge{edge});
    for (const auto* list : {&feet->isolated, &feet->continua}) {
        const bool family = list == &feet->continua;
        for (const geom::CurveProjection& foot : *list) {
            // The feet belong to the whole curve and may be given a period away from the edge's
            // range. The shifted parameter is the one stored, so a foot's parameter lies within
            // the range.
            const std::optional<double> t = in_range(foot.t, range, period);
            if (t) out.push_back({point, {named, foot.point, *t}, foot.distance, family});
        }
    }
    return {};
}

// Appends the candidates between a point and a trimmed face: feet on the surface that the domain
// does not put outside, then the candidates of the boundary edges, since the nearest point may lie
// on the boundary where no foot falls inside.
std::expected<void, OpError> face_candidates(Query& query, const Foot& point, topo::Face face,
                                             std::vector<Candidate>& out) {
    NORVE_TRY(query.tick());
    const topo::Model& model = query.model();
    const topo::record::Face* record = NORVE_TRY(model.face(face.id));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    const check::FaceDomain* domain = NORVE_TRY(query.domain(face.id));
    auto feet = surface->feet(point.point, query.meter(), {record->tolerance, model.precision().angular_tolerance});
    if (!feet) return std::unexpected(std::move(feet.error()));
    const topo::Shape named(face);
    for (const auto* list : {&feet->isolated, &feet->continua}) {
        const bool family = list == &feet->continua;
        for (const geom::SurfaceProjection& foot : *list)
            if (domain->side_by_polygons(foot.uv).side != check::DomainSide::Outside)
                out.push_back({point, {named, foot.point, foot.uv}, foot.distance, family});
    }
    const std::vector<topo::EdgeId> edges = NORVE_TRY(face_edges(model, face.id));
    const std::optional<math::Aabb> at = math::Aabb{point.point, point.point};
    // Starting at 0 makes the first round offer everything in `out`, including what earlier faces
    // of the same body left there.
    std::size_t offered = 0;
    for (const topo::EdgeId edge : edges) {
        // Offering before the test lets each edge's candidates tighten `reach_` for the edges
        // after it.
        query.offer(out, offered);
        offered = out.size();
        // The edge's box covers its vertices too, so a skipped edge holds no candidate within the
        // tolerance of the least distance offered.
        if (query.beyond(at, query.edge_box(edge))) continue;
        NORVE_TRY(edge_candidates(query, point, edge, out));
    }
    return {};
}

namespace {


// A body's face uses and the faces of its closure, which `Query::nearest` walks; a face of the
// closure that no use names is skipped.
struct BodyFaces {
    FaceUses uses;
    std::vector<topo::FaceId> faces;
};

std::expected<BodyFaces, OpError> body_faces(Query& query, topo::Body body) {
    FaceUses uses = NORVE_TRY(face_uses(query.model(), body));
    topo::Closure closure = NORVE_TRY(topo::closure(query.model(), body));
    return BodyFaces{std::move(uses), std::move(closure.faces)};
}

math::Aabb point_box(Vec3 p) { return {p, p}; }

// Returns a finished distance only for a point inside the body; otherwise it fills `out` and
// returns none, leaving the choice to the caller.
std::expected<std::optional<Distance>, OpError> point_against_body(Query& query, const Foot& point, topo::Body body,
                                                                   std::vector<Candidate>& out) {
    auto classifier = query.eager() ? check::Classifier::of_body(query.model(), body)
                                    : check::Classifier::of_body_on_demand(query.model(), body);
    if (!classifier) return std::unexpected(check::ClassifyError(classifier.error()));
    auto location = classifier->classify(point.point);
    if (!location) return std::unexpected(std::move(location.error()));
    // A point inside is part of the solid, so the distance is 0 and the second foot is the point
    // itself, naming no entity. A point on the boundary goes on to the walk, which finds the
    // entity it touches.
    if (location->kind == check::Location::Kind::Inside)
        return Distance{point, {std::nullopt, point.point, {}}, 0.0, true, true};
    // Must come before the walk, which would otherwise outline again faces that the classifier has
    // already worked through.
    query.adopt(classifier->domains());

    const BodyFaces faces = NORVE_TRY(body_faces(query, body));
    // A face whose box lies within the tolerance of the least distance so far may hold a foot as
    // near as the best, which `choose` must see to tell whether the answer is unique.
    const double tol = query.model().precision().default_tolerance;
    double m = platform::kInf;
    Query::Nearest near = query.nearest(faces.faces, point_box(point.point), platform::kInf);
    // The limit shrinks as `m` falls. With tolerance 0.01 and m = 2, a face whose box is 2.005
    // away is still measured, while one at 2.02 ends the walk.
    while (const auto next = near.next(m + tol)) {
        const auto [bound, face] = *next;
        if (bound > m + tol) break;
        const auto use = faces.uses.find(face);
        if (use == faces.uses.end()) continue;
        const std::size_t first = out.size();
        NORVE_TRY(face_candidates(query, point, topo::Face{face, use->second}, out));
        // Only this face's candidates are scanned; `m` carries the minimum of those before.
        m = least_from(out, first, m);
    }
    return std::nullopt;
}

}  // namespace

// None means that the answer is among the candidates in `out`; only a body can give a finished
// distance. A point as `other` is a caller's mistake and throws, instead of coming back as an
// `OpError`.
std::expected<std::optional<Distance>, OpError> point_against(Query& query, const Foot& point,
                                                              const ResolvedOperand& other,
                                                              std::vector<Candidate>& out) {
    if (const auto* body = std::get_if<topo::Body>(&other)) return point_against_body(query, point, *body, out);
    const auto* entity = std::get_if<Entity>(&other);
    if (!entity) throw InternalFault("the distance driver measures two points itself");
    if (const auto* edge = std::get_if<topo::EdgeId>(entity)) {
        NORVE_TRY(edge_candidates(query, point, *edge, out));
    } else {
        NORVE_TRY(face_candidates(query, point, std::get<topo::Face>(*entity), out));
    }
    return std::nullopt;
}

namespace {

// The box of one face of an operand: its domain's, none when the domain cannot be built or has none.
std::optional<math::Aabb> face_box(Query& query, topo::FaceId face) {
    auto domain = query.domain(face);
    return domain ? (*domain)->bounds() : std::nullopt;
}

// Splits the second operand into parts that `body_vs` measures one by one: a body into its faces,
// a face or an edge into itself.
std::expected<std::vector<OperandPart>, OpError> parts_of_operand(Query& query, const ResolvedOperand& other) {
    if (const auto* body = std::get_if<topo::Body>(&other)) return parts_of(query, *body);
    const auto* entity = std::get_if<Entity>(&other);
    if (!entity) throw InternalFault("a body is measured against an edge, a face or a body only");
    if (const auto* face = std::get_if<topo::Face>(entity)) return std::vector{OperandPart{*face, face_box(query, face->id)}};
    const topo::EdgeId edge = std::get<topo::EdgeId>(*entity);
    const topo::record::Edge* record = NORVE_TRY(query.model().edge(edge));
    // Stays empty for an edge without a curve, which `body_vs` then measures against every face.
    // The box of a curve is taken over the edge's range, without the tolerances that
    // `Query::edge_box` adds.
    std::optional<math::Aabb> box;
    if (const topo::CurveId* curve_id = record->geometry.curve()) {
        const auto curve = NORVE_TRY(query.model().curve(*curve_id));
        box = curve->bounds(record->geometry.range().lo(), record->geometry.range().hi());
    }
    return std::vector{OperandPart{edge, box}};
}

// A no-closed-form error set aside with the box distance of its pair.
struct Deferred {
    // No point of the pair is taken to be closer than this, so it decides at the end whether the
    // error matters.
    double bound = 0.0;
    OpError error;
};

}  // namespace

// A face whose box is not known still becomes a part; leaving it out could lose the nearest pair.
std::expected<std::vector<OperandPart>, OpError> parts_of(Query& query, topo::Body body) {
    const FaceUses uses = NORVE_TRY(face_uses(query.model(), body));
    std::vector<OperandPart> parts;
    parts.reserve(uses.size());
    for (const auto& [id, orientation] : uses) parts.push_back({topo::Face{id, orientation}, face_box(query, id)});
    return parts;
}

// Measures each part of `other` against the body's faces, nearest box first, and stops a part's
// walk once no face can come within `tol` of the best distance. An unsupported pair does not end
// the search at once, because a nearer pair may make it irrelevant.
std::expected<void, OpError> body_vs(Query& query, double tol, topo::Body body, const ResolvedOperand& other,
                                     std::vector<Candidate>& out) {
    const BodyFaces faces = NORVE_TRY(body_faces(query, body));
    const std::vector<OperandPart> parts = NORVE_TRY(parts_of_operand(query, other));
    // Carried from part to part, so later parts start with a limit that is already narrow.
    double best = platform::kInf;
    std::vector<Deferred> deferred;
    std::vector<Candidate> found;
    for (const OperandPart& part : parts) {
        // A part without a box meets every face at 0, in the order of their distance from the origin.
        Query::Nearest near = query.nearest(faces.faces, part.box ? *part.box : point_box({0, 0, 0}),
                                            part.box ? tol + best : platform::kInf);
        while (true) {
            const auto next = near.next(part.box ? tol + best : platform::kInf);
            if (!next) break;
            // For a part without a box the walk's distance is measured from the origin and says
            // nothing about the pair, so the bound is 0, which neither ends the walk nor excuses a
            // deferred error.
            const double bound = part.box ? next->first : 0.0;
            const topo::FaceId face = next->second;
            if (bound > tol + best) break;
            const auto use = faces.uses.find(face);
            if (use == faces.uses.end()) continue;
            NORVE_TRY(query.tick());
            found.clear();
            auto pair = entity_vs(query, topo::Face{face, use->second}, part.entity, found);
            if (!pair) {
                // Other errors, an interruption among them, end the search at once.
                if (!pair.error().get_if<OpError::Unsupported>()) return std::unexpected(std::move(pair.error()));
                deferred.push_back({bound, std::move(pair.error())});
                continue;
            }
            // Updated before the filter below, so this pair's own farther candidates are dropped
            // too. A NaN distance passes that filter, as its comparison is false.
            best = least_from(found, 0, best);
            // A candidate farther than tol beyond the best so far can never be near the least
            // distance `choose` finds, so it is not kept; the kept ones stay in generation order.
            for (const Candidate& c : found)
                if (!(c.distance > best + tol)) out.push_back(c);
        }
    }
    // Puts the error of the nearest pair first; pairs with equal bounds keep the order in which
    // they were met.
    std::stable_sort(deferred.begin(), deferred.end(),
                     [](const Deferred& x, const Deferred& y) { return platform::total_less(x.bound, y.bound); });
    // An unsupported pair counts only if it could hold the least distance. With best = 3 and tol =
    // 0.01, a bound of 5 is forgotten and a bound of 2 returns its error. If nothing could be
    // measured, `best` is still infinite and the first deferred error is returned.
    for (Deferred& d : deferred)
        if (d.bound <= tol + best) return std::unexpected(std::move(d.error));
    return {};
}

}  // namespace norve::ops::query::distance
