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
    Classifier c;
    c.domains_ = discretise_faces(model, faces, std::move(made));
    std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> pairs;
    pairs.reserve(faces.size());
    for (const topo::FaceId face : faces) {
        const auto domain = c.domains_.find(face);
        pairs.emplace_back(face, domain == c.domains_.end() ? std::nullopt : domain->second.bounds());
    }
    c.tree_ = FaceTree::of_boxes(pairs);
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

std::expected<Location, ClassifyError> Classifier::classify(Vec3 point) const {
    auto entity = on(point);
    if (!entity) return std::unexpected(ClassifyError(entity.error()));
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
    if (!entity || *entity) return entity;
    for (const topo::FaceId id : faces_) {
        auto face = model_->face(id);
        if (!face) return std::unexpected(face.error());
        auto surface = model_->surface((*face)->surface);
        if (!surface) return std::unexpected(surface.error());
        auto foot = (*surface)->project(point);
        if (!foot || !(foot->distance <= (*face)->tolerance)) continue;
        const auto domain = domains_.find(id);
        if (domain == domains_.end()) continue;
        if (domain->second.side(foot->uv).side != DomainSide::Outside)
            return topo::Shape(topo::EntityId(id), topo::Orientation::Forward);
    }
    return std::nullopt;
}

std::expected<Cast, ClassifyError> Classifier::cast(Vec3 point, bool use_tree) const {
    for (const Vec3 direction : kDirections) {
        auto verdict = ray(point, direction, use_tree);
        if (!verdict) return std::unexpected(std::move(verdict.error()));
        if (*verdict) return **verdict;
    }
    return Cast::Undecided;
}

std::expected<std::optional<Cast>, ClassifyError> Classifier::ray(Vec3 point, Vec3 direction, bool use_tree) const {
    auto line = geom::Line::make(point, direction);
    if (!line) return std::unexpected(ClassifyError(std::move(line.error())));
    const geom::Curve ray_curve = *line;

    std::vector<topo::FaceId> candidates =
        use_tree ? tree_.along(point, direction, -margin_, platform::kInf) : faces_;
    if (candidates.empty()) return Cast::Outside;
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
        if (!hits) return std::nullopt;  // the ray lies in the surface
        const auto domain = domains_.find(id);
        if (domain == domains_.end()) continue;
        for (const geom::CurveSurfaceHit& hit : hits->hits) {
            // Behind the point, or at a parameter that is not a number: no domain test needed.
            if (!(std::fabs(hit.t) <= tolerance || hit.t > tolerance)) continue;
            switch (hit_effect(hit.t, tolerance, domain->second.side(hit.uv).side, hit.kind)) {
                case HitEffect::Pass: break;
                case HitEffect::Crossing: ++crossings; break;
                case HitEffect::Abandon: return std::nullopt;
            }
        }
    }
    return crossings % 2 == 1 ? Cast::Inside : Cast::Outside;
}

}  // namespace norve::check
