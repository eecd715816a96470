// check/classify/classifier.cpp
#include "check/classify/classifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geom/curve.h"
#include "geom/intersect/curve_surface.h"
#include "math/control.h"
#include "platform/ieee.h"
#include "topo/walk.h"

namespace norve::check {

namespace {

using platform::Vec3;

}  // namespace

// Places a point against a set of faces in two stages: a search for a boundary entity near it,
// then a count of the crossings along a ray, where an odd count means inside. `classify` runs `on`
// and then `cast`, which hands one direction at a time to `ray`; there each surface hit is judged
// by `hit_effect`. The makers all end in `placing`, which fills the shared state. When built on
// demand, const queries still add to `domains_` and may replace `tree_`, so queries reach a domain
// through `domain_of` and not through the map.
HitEffect hit_effect(double t, double tolerance, DomainSide side, geom::MeetKind kind) {
    if (side == DomainSide::Outside) return HitEffect::Pass;
    // At the point itself: the point lies on the face.
    if (std::fabs(t) <= tolerance) return HitEffect::Abandon;
    // Behind the point, or a comparison that cannot be made.
    if (!(t > tolerance)) return HitEffect::Pass;
    // Ahead: on the boundary band, or touching inside, grazes.
    if (side == DomainSide::On || kind == geom::MeetKind::Tangent) return HitEffect::Abandon;
    return HitEffect::Crossing;
}

std::expected<Classifier, topo::NotFound> Classifier::of_body(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    return over(model, body, std::move(closure->faces));
}

Classifier Classifier::over(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces) {
    return over(model, body, std::move(faces), {});
}

Classifier Classifier::over(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces,
                            std::map<topo::FaceId, FaceDomain> made) {
    // `faces` is read here and in the loop below, so it may be moved away only in the final call;
    // `placed` holds its own copies of the ids.
    std::map<topo::FaceId, FaceDomain> domains = discretise_faces(model, faces, std::move(made));
    std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> placed;
    placed.reserve(faces.size());
    for (const topo::FaceId face : faces) {
        const auto domain = domains.find(face);
        placed.emplace_back(face, domain == domains.end() ? std::nullopt : domain->second.bounds());
    }
    return placing(model, body, std::move(faces), std::move(domains), placed);
}

std::expected<Classifier, topo::NotFound> Classifier::of_body_on_demand(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    OnDemand on_demand;
    std::map<topo::FaceId, FaceDomain> domains;
    const double tolerance = model.precision().parametric_tolerance;
    std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> placed;
    placed.reserve(closure->faces.size());
    for (const topo::FaceId face : closure->faces) {
        const std::optional<math::Aabb> bound = FaceOutline::enclosing_bounds(model, face, tolerance);
        // Only a finite box may stand in for the domain's box. A face without one has its domain
        // built at once and is left out of both on-demand sets.
        if (bound && bound->min.is_finite() && bound->max.is_finite()) {
            // The two sets part ways later: `unbuilt` shrinks as domains are asked for, while
            // `placed` goes on recording which boxes in the tree are loose bounds.
            on_demand.unbuilt.insert(face);
            on_demand.placed.emplace(face, *bound);
            placed.emplace_back(face, bound);
            continue;
        }
        // Without a bound the face is placed as `over` places it, by its domain's box.
        auto domain = FaceDomain::of(model, face, tolerance);
        placed.emplace_back(face, domain ? domain->bounds() : std::nullopt);
        if (domain) domains.emplace(face, std::move(*domain));
    }
    Classifier c = placing(model, body, std::move(closure->faces), std::move(domains), placed);
    // With nothing left to build, `on_demand_` stays empty and the queries take the same path as
    // for a classifier made by `over`.
    if (!on_demand.unbuilt.empty()) c.on_demand_ = std::move(on_demand);
    return c;
}

Classifier Classifier::placing(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces,
                               std::map<topo::FaceId, FaceDomain> domains,
                               std::span<const std::pair<topo::FaceId, std::optional<math::Aabb>>> placed) {
    Classifier c;
    c.domains_ = std::move(domains);
    c.tree_ = FaceTree::of_boxes(placed);
    // A face that does not resolve is skipped here but stays in `faces_`, so `on` reports it as
    // `NotFound` if it gets that far. An edge used by two faces is listed twice in `edges_`;
    // `boundary_entity` removes the repeats.
    for (const topo::FaceId id : faces) {
        auto face = model.face(id);
        if (!face) continue;
        // A tolerance that is not a number loses to the margin so far.
        c.margin_ = platform::larger(c.margin_, (*face)->tolerance);
        for (const topo::record::Loop& loop : (*face)->loops)
            for (const topo::record::Coedge& coedge : loop.coedges) c.edges_.push_back(coedge.edge);
    }
    c.faces_ = std::move(faces);
    c.model_ = &model;
    c.precision_ = model.precision();
    c.body_ = body;
    return c;
}

const FaceDomain* Classifier::domain_of(topo::FaceId id) const {
    if (const auto found = domains_.find(id); found != domains_.end()) return &found->second;
    // The id is erased before the build, so a domain that cannot be built is tried once and gives
    // null from then on.
    if (!on_demand_ || on_demand_->unbuilt.erase(id) == 0) return nullptr;
    auto made = FaceDomain::of(*model_, id, precision_.parametric_tolerance);
    if (!made) return nullptr;
    // Map nodes do not move on later insertions, so a pointer returned here stays valid while
    // other domains are built.
    return &domains_.emplace(id, std::move(*made)).first->second;
}

std::vector<topo::FaceId> Classifier::along(Vec3 point, Vec3 direction) const {
    // The ray starts `margin_` behind the point, because a hit slightly behind it, within a face's
    // tolerance, must still reach `hit_effect` and abandon the direction.
    std::vector<topo::FaceId> found = tree_.along(point, direction, -margin_, platform::kInf);
    if (!on_demand_ || on_demand_->placed.empty()) return found;
    // A face placed by a bound is kept when the ray crosses its domain's box, as the tree of those
    // boxes would keep it; a bound holds that box, so no face the ray crosses is missed. Should a
    // domain have no box, or one the bound does not hold, the tree of domain boxes is built and
    // asked instead.
    std::vector<topo::FaceId> kept;
    kept.reserve(found.size());
    for (const topo::FaceId id : found) {
        const auto placed = on_demand_->placed.find(id);
        if (placed == on_demand_->placed.end()) {
            kept.push_back(id);
            continue;
        }
        const FaceDomain* domain = domain_of(id);
        const std::optional<math::Aabb> box = domain ? domain->bounds() : std::nullopt;
        const math::Aabb& bound = placed->second;
        // Written as a negated containment so that a NaN corner also counts as not held. A bound
        // of 0 to 10 in x holds a box of 1 to 9, but not one of 1 to 11.
        if (!box || !(bound.min.x <= box->min.x && bound.min.y <= box->min.y && bound.min.z <= box->min.z &&
                      box->max.x <= bound.max.x && box->max.y <= bound.max.y && box->max.z <= bound.max.z)) {
            std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> pairs;
            pairs.reserve(faces_.size());
            for (const topo::FaceId face : faces_) {
                const FaceDomain* d = domain_of(face);
                pairs.emplace_back(face, d ? d->bounds() : std::nullopt);
            }
            // The faces kept so far are dropped, since the old tree may have missed some. This
            // builds every domain still outstanding; clearing `placed` then sends later calls out
            // at the early return. It also ends the life of `bound`, so nothing after it may read
            // that reference.
            tree_ = FaceTree::of_boxes(pairs);
            on_demand_->placed.clear();
            return tree_.along(point, direction, -margin_, platform::kInf);
        }
        if (FaceTree::enters(*box, point, direction, -margin_, platform::kInf)) kept.push_back(id);
    }
    return kept;
}

std::expected<Location, ClassifyError> Classifier::classify(Vec3 point) const {
    auto entity = on(point);
    if (!entity) return std::unexpected(ClassifyError(entity.error()));
    // The boundary has to be ruled out first: from a point on a face, the hit at t near 0 would
    // abandon the direction instead of giving a verdict.
    if (*entity) return Location::boundary(**entity);
    auto verdict = cast(point, true);
    if (!verdict) return std::unexpected(std::move(verdict.error()));
    switch (*verdict) {
        case Cast::Inside: return Location::inside();
        case Cast::Outside: return Location::outside();
        case Cast::Undecided: break;
    }
    return std::unexpected(ClassifyError(ClassifyError::Grazed{body_, point}));
}

std::expected<std::optional<topo::Shape>, topo::NotFound> Classifier::on(Vec3 point) const {
    auto entity = boundary_entity(*model_, edges_, point);
    // Passes on both a failure and a vertex or edge already found; the faces are searched only
    // when neither came back.
    if (!entity || *entity) return entity;
    for (const topo::FaceId id : faces_) {
        auto face = model_->face(id);
        if (!face) return std::unexpected(face.error());
        auto surface = model_->surface((*face)->surface);
        if (!surface) return std::unexpected(surface.error());
        auto foot = (*surface)->project(point);
        // The distance is checked before the domain, so on-demand building is spent only on faces
        // whose surface is near. The negated comparison also skips a distance that is NaN.
        if (!foot || !(foot->distance <= (*face)->tolerance)) continue;
        const FaceDomain* domain = domain_of(id);
        if (!domain) continue;
        if (domain->side(foot->uv).side != DomainSide::Outside)
            return topo::Shape(topo::EntityId(id), topo::Orientation::Forward);
    }
    return std::nullopt;
}

std::expected<Cast, ClassifyError> Classifier::cast(Vec3 point, bool use_tree) const {
    for (const Vec3 direction : kDirections) {
        auto verdict = ray(point, direction, use_tree);
        if (!verdict) return std::unexpected(std::move(verdict.error()));
        // The first direction with a verdict settles the answer and the rest are not tried. An
        // empty verdict means an abandoned direction, whereas an error ends the whole cast.
        if (*verdict) return **verdict;
    }
    return Cast::Undecided;
}

std::expected<std::optional<Cast>, ClassifyError> Classifier::ray(Vec3 point, Vec3 direction, bool use_tree) const {
    auto line = geom::Line::make(point, direction);
    if (!line) return std::unexpected(ClassifyError(std::move(line.error())));
    const geom::Curve ray_curve = *line;

    std::vector<topo::FaceId> candidates = use_tree ? along(point, direction) : faces_;
    // No candidate means no crossing, and zero is even, so the point is outside.
    if (candidates.empty()) return Cast::Outside;
    // Sorting by id fixes which face is met first. That matters because an error on one face and a
    // graze on another both end the loop, with different results.
    std::stable_sort(candidates.begin(), candidates.end());

    std::uint64_t crossings = 0;
    for (const topo::FaceId id : candidates) {
        auto face = model_->face(id);
        if (!face) return std::unexpected(ClassifyError(face.error()));
        auto surface = model_->surface((*face)->surface);
        if (!surface) return std::unexpected(ClassifyError(surface.error()));
        const double tolerance = (*face)->tolerance;
        math::Meter meter;
        auto met = geom::intersect::intersect_curve_surface(ray_curve, **surface, meter, tolerance,
                                                            precision_.angular_tolerance);
        if (!met) return std::unexpected(ClassifyError(std::move(met.error())));
        const auto* hits = met->get_if<geom::CurveSurfaceIntersection::Hits>();
        // This comes before any look at the domain, so a ray lying in the surface abandons the
        // direction even where the face itself covers none of it.
        if (!hits) return std::nullopt;  // the ray lies in the surface
        const FaceDomain* domain = domain_of(id);
        if (!domain) continue;
        for (const geom::CurveSurfaceHit& hit : hits->hits) {
            // Behind the point, or at a parameter that is not a number: no domain test needed.
            if (!(std::fabs(hit.t) <= tolerance || hit.t > tolerance)) continue;
            switch (hit_effect(hit.t, tolerance, domain->side(hit.uv).side, hit.kind)) {
                case HitEffect::Pass: break;
                case HitEffect::Crossing: ++crossings; break;
                case HitEffect::Abandon: return std::nullopt;
            }
        }
    }
    // Three crossings give inside, two give outside. This is reached only when no hit abandoned
    // the direction, so each counted hit is a clean pass through a face's interior.
    return crossings % 2 == 1 ? Cast::Inside : Cast::Outside;
}

}  // namespace norve::check
