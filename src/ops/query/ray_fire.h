// ops/query/ray_fire.h
#pragma once
#include <expected>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/curve.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::ops::query {

// One place a ray meets a body. `entity` is the vertex or edge of the face's boundary the hit
// lies on, else the face with the orientation of its use; `uv` and `normal` (outward, unit) are
// the lowest-id face's for a hit on a vertex or an edge; `t` is never negative.
struct RayHit {
    topo::Shape entity;
    double t = 0.0;
    platform::Vec2 uv;
    platform::Vec3 point;
    platform::Vec3 normal;
    bool tangent = false;

    friend bool operator==(const RayHit&, const RayHit&) = default;
};

// A hit before merging, with the face whose intersection gave it.
struct Candidate {
    RayHit hit;
    topo::FaceId face;
};

// Where the ray from `origin` along `direction` (any length but zero) meets `body`: every hit
// by ascending `t` when `all`, else at most the nearest. Hits on one vertex or edge through
// several faces within the merge tolerance (the largest face tolerance) are one hit. Refuses a
// coordinate that is not finite, a zero direction, a ray lying in a face and running through
// it, and a hit where the surface has no normal.
std::expected<std::vector<RayHit>, OpError> ray_fire(const topo::Model& model, topo::Body body, platform::Vec3 origin,
                                                     platform::Vec3 direction, bool all);

// `ray_fire` by the walk it keeps to: every face outlined first and placed by its outline's box in
// a tree, whose order of entries the cheaper walk of `ray_fire` gives too. The same answers, at the
// cost of chording every face on every ray.
std::expected<std::vector<RayHit>, OpError> ray_fire_outlined(const topo::Model& model, topo::Body body,
                                                              platform::Vec3 origin, platform::Vec3 direction,
                                                              bool all);

// For a ray whose line lies in the face's surface: whether the ray runs through the face. Tested
// at the midpoints between the origin and the places the ray crosses the face's edges, or at the
// origin alone; an edge the ray overlaps answers true at once.
std::expected<bool, OpError> lies_in_face(const topo::Model& model, const topo::record::Face& face,
                                          const check::FaceDomain& domain, const geom::Curve& ray, double tolerance,
                                          double angular, platform::Vec3 origin, platform::Vec3 direction);

// The candidates sorted by `t` (total order), entity and face, a vertex or edge candidate within
// `tau` of an earlier entry on the same entity absorbed by it (the lower face's values kept), then
// sorted again by `t` and entity.
std::vector<RayHit> merge(std::vector<Candidate> candidates, double tau);

}  // namespace norve::ops::query
