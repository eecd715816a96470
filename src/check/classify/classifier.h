// check/classify/classifier.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "check/classify/classify_error.h"
#include "check/classify/domain/face_domain.h"
#include "check/classify/face_tree.h"
#include "geom/surface_intersection.h"
#include "math/precision.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"

// Classification: where a point lies against a body, and the errors of classifying points
// (classify_error.h) and of finding a solid's lumps (lump_error.h); where a point lies in one
// face's domain is the family domain/.
namespace norve::check {

// Where a point lies against a body: on its boundary (a vertex, edge or face, forward), inside
// or outside.
struct Location {
    enum class Kind : std::uint8_t { Boundary, Inside, Outside };
    Kind kind = Kind::Outside;
    topo::Shape shape;  // the boundary entity; meaningful only for `Boundary`

    static Location boundary(topo::Shape on) { return {Kind::Boundary, on}; }
    static Location inside() { return {Kind::Inside, {}}; }
    static Location outside() { return {Kind::Outside, {}}; }
    friend bool operator==(const Location&, const Location&) = default;
};

// The verdict of casting rays from a point: the parity of the crossings of the first direction
// that does not graze the boundary, or undecided when all of them graze it.
enum class Cast : std::uint8_t { Inside, Outside, Undecided };

// What one hit of a ray does to its direction: nothing, one crossing, or abandon the direction.
enum class HitEffect : std::uint8_t { Pass, Crossing, Abandon };

// The effect of a hit at ray parameter `t` on a face of tolerance `tolerance`, given where the
// face's domain places the hit and how the ray meets the surface there. At the point itself
// (|t| at most the tolerance) a hit not outside the domain abandons; ahead of it (t above the
// tolerance) a crossing inside counts, a tangent inside or a hit on the boundary band abandons;
// behind it, outside the domain, or with a t or tolerance that is not a number, nothing happens.
HitEffect hit_effect(double t, double tolerance, DomainSide side, geom::MeetKind kind);

// Tells whether points lie inside, outside or on the boundary of a body, or of a chosen list of
// its faces (one shell, say). Built once, then read-only; it borrows the model, which must stay
// alive and unwritten while the classifier is used.
class Classifier {
public:
    // The ray directions, tried in this order, each normalised for the ray itself.
    static constexpr platform::Vec3 kDirections[8] = {{1, 0, 0}, {0, 1, 0},  {0, 0, 1},  {1, 1, 1},
                                                      {1, 2, 3}, {-3, 1, 2}, {2, -3, 1}, {1, -2, -5}};

    // The classifier over every face `body` reaches, sorted by id; or the body's `NotFound`.
    static std::expected<Classifier, topo::NotFound> of_body(const topo::Model& model, topo::Body body);
    // The classifier over exactly `faces`, in their order. Never fails: a face that does not
    // resolve gets no domain and no box, and adds nothing to the margin.
    static Classifier over(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces);
    // The same, with the domains of `made` standing for those it would make (see the
    // `discretise_faces` that takes them).
    static Classifier over(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces,
                           std::map<topo::FaceId, FaceDomain> made);

    // `of_body` building a face's domain only when a point or a ray first reaches the face: the
    // tree places each face by a box bound from its loops' curves without chording them
    // (`FaceOutline::enclosing_bounds`, its domain's box when there is none), and a ray keeps only
    // the faces whose own domain box it crosses, so every answer is `of_body`'s. For a body of
    // many faces asked about a few points (a plate with a hundred holes and a distance query).
    // Its answers build what they reach, so one such classifier serves one thread at a time.
    static std::expected<Classifier, topo::NotFound> of_body_on_demand(const topo::Model& model, topo::Body body);

    // The boundary entity, else the ray-casting verdict; `Grazed` when every direction grazes.
    std::expected<Location, ClassifyError> classify(platform::Vec3 point) const;
    // The vertex, else the edge, within its tolerance of `point`, else the first face whose
    // surface lies within the face's tolerance with the foot not outside its domain; none when
    // nothing is that near.
    std::expected<std::optional<topo::Shape>, topo::NotFound> on(platform::Vec3 point) const;
    // The parity verdict of the rays from `point`; candidates come from the tree when `use_tree`,
    // else every face is a candidate. Fails with a `NotFound` or `Geom` error, never `Grazed`.
    std::expected<Cast, ClassifyError> cast(platform::Vec3 point, bool use_tree) const;

    const std::vector<topo::FaceId>& faces() const { return faces_; }
    // The tree; when built on demand, over the bounds that placed the faces.
    const FaceTree& tree() const { return tree_; }
    // The domains built so far: every face's, unless built on demand.
    const std::map<topo::FaceId, FaceDomain>& domains() const { return domains_; }
    // The largest tolerance of the faces that resolve, 0 when none does.
    double margin() const { return margin_; }
    topo::Body body() const { return body_; }

private:
    // One ray direction from `point`: the verdict, or none when the direction is abandoned.
    std::expected<std::optional<Cast>, ClassifyError> ray(platform::Vec3 point, platform::Vec3 direction,
                                                          bool use_tree) const;

    // The classifier over `faces` with these domains, its tree over the `placed` boxes.
    static Classifier placing(const topo::Model& model, topo::Body body, std::vector<topo::FaceId> faces,
                              std::map<topo::FaceId, FaceDomain> domains,
                              std::span<const std::pair<topo::FaceId, std::optional<math::Aabb>>> placed);
    // The face's domain, built on its first use when building on demand; none when it cannot be built.
    const FaceDomain* domain_of(topo::FaceId face) const;
    // The faces whose domain boxes the ray crosses, as the tree of those boxes gives them.
    std::vector<topo::FaceId> along(platform::Vec3 point, platform::Vec3 direction) const;

    // What building on demand keeps: the faces whose domain has not been asked for, and the
    // faces the tree placed by a bound rather than by their domain's box, with that bound.
    struct OnDemand {
        std::set<topo::FaceId> unbuilt;
        std::map<topo::FaceId, math::Aabb> placed;
    };

    std::vector<topo::FaceId> faces_;
    mutable FaceTree tree_;
    const topo::Model* model_ = nullptr;
    math::Precision precision_;
    mutable std::map<topo::FaceId, FaceDomain> domains_;
    mutable std::optional<OnDemand> on_demand_;
    double margin_ = 0.0;
    topo::Body body_;
    // The edges of every coedge of the faces, in face, loop and coedge order: the boundary test's
    // list, gathered once.
    std::vector<topo::EdgeId> edges_;
};

}  // namespace norve::check
