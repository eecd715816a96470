// check/classify/domain/face_domain.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "check/classify/domain/boundary_entity.h"
#include "check/classify/domain/face_outline.h"
#include "check/classify/domain/loop_pieces.h"
#include "check/classify/domain/param_widths.h"
#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/region/side_index.h"
#include "geom/surface.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"

// Face domains: a face's loops chorded in its surface's parameter plane (the outline, with its
// boxes, face_outline.h), the side index that places parameter points in it, and what the domain
// and its users share: the parameter widths of a length (param_widths.h), a loop's pieces
// (loop_pieces.h) and the boundary entity near a point (boundary_entity.h), which come with it.
namespace norve::check {

// Where a parameter point lies with respect to a face's domain.
enum class DomainSide : std::uint8_t { Inside, Outside, On };

// The answer of `FaceDomain::side`: the side and the multiple of the surface periods that was
// added to the query point when it was found ((0, 0) for `Outside`).
struct ShiftedSide {
    DomainSide side = DomainSide::Outside;
    platform::Vec2 shift;
    friend bool operator==(const ShiftedSide&, const ShiftedSide&) = default;
};

// A face's domain: its outline and a band index over the polygons' sides, which places parameter
// points inside, outside or on the boundary. The index is built on its first use, once, whichever
// thread asks first: many domains (a tool's far faces in a boolean) are only ever placed by their
// boxes. Copies share the index, as they share the polygons it is made of. Like its outline it
// holds a copy of the surface.
class FaceDomain {
public:
    // The domain of `FaceOutline::of(model, face, tolerance)`, failing alike, with or without a
    // poll; the tolerance also fixes the boundary band of `side`.
    static std::expected<FaceDomain, topo::NotFound> of(const topo::Model& model, topo::FaceId face, double tolerance);
    static std::expected<FaceDomain, OutlineError> of(const topo::Model& model, topo::FaceId face, double tolerance,
                                                      math::Meter& meter);
    // `FaceOutline::uv_box_of`: the parameter box `of` would give, without the index and the space box.
    static std::expected<std::optional<geom::ParamBox>, topo::NotFound> uv_box_of(const topo::Model& model,
                                                                                  topo::FaceId face,
                                                                                  double tolerance);
    // The domain of an outline, its sides to be indexed.
    explicit FaceDomain(FaceOutline outline);

    const FaceOutline& outline() const { return outline_; }
    // `FaceOutline::release_polygons`, before the side index is built (after it, nothing is let
    // go: the index reads the polygons).
    void release_polygons(const topo::Model& model) {
        if (!indexed()) outline_.release_polygons(model);
    }
    const std::optional<geom::ParamBox>& uv_box() const { return outline_.uv_box(); }
    const std::optional<math::Aabb>& bounds() const { return outline_.bounds(); }
    const std::vector<geom::region::Polygon2>& polygons() const { return outline_.polygons(); }
    // The side index, built on the first call (safe from several threads at once).
    const geom::region::SideIndex& index() const;
    // `index`, built under `meter`'s poll when not built yet (a face with hundreds of holes has
    // millions of sides): a stop leaves it unbuilt, for the next call to build.
    std::expected<void, math::Interrupted> index(math::Meter& meter) const;
    // Whether the side index has been built yet.
    bool indexed() const;
    const std::vector<topo::EdgeId>& edges() const { return outline_.edges(); }
    const geom::Surface& surface() const { return outline_.surface(); }
    topo::FaceId face() const { return outline_.face(); }
    double tolerance() const { return outline_.tolerance(); }

    // The side of (u, v), probing it shifted by whole periods in a fixed order of up to nine
    // shifts: the first probe inside wins, else the first on the boundary band, else outside.
    ShiftedSide side(platform::Vec2 uv) const;
    // `side` without building the side index when it is not built yet: each polygon whose box,
    // grown by the boundary band, holds the probe counts by its own sides, and the others, whose
    // winding number there is 0 and whose sides lie beyond the band, are passed over. The same
    // answer as `side`, at the cost of a box test per polygon and a walk of the few polygons near
    // the point: for a few points on a face of many loops, far less than the index.
    ShiftedSide side_by_polygons(platform::Vec2 uv) const;
    // Whether the loops wind around (u, v) or one of its period shifts, with no band.
    bool winds_around(platform::Vec2 uv) const;
    // `boundary_entity` over the face's edges.
    std::expected<std::optional<topo::Shape>, topo::NotFound> boundary_entity(const topo::Model& model,
                                                                              platform::Vec3 point) const;

    // This domain read against a later state of its model, as `FaceOutline::rebound`: the side
    // index is kept.
    std::expected<FaceDomain, topo::NotFound> rebound(const topo::Model& model) &&;

private:
    // The index once built; `building` guards the build (which a poll may stop, so that a later
    // call builds it again), `built` tells readers that it is done.
    struct LazyIndex {
        std::mutex building;
        std::atomic<bool> built = false;
        geom::region::SideIndex index;
        // Per polygon, its box (none with a coordinate that is not finite) and, for a polygon of
        // many sides, an index of its own, built when a point first comes near it.
        struct Part {
            std::optional<geom::ParamBox> box;
            std::once_flag once;
            geom::region::SideIndex index;
        };
        std::once_flag parts_once;
        std::vector<Part> parts;
    };

    std::vector<LazyIndex::Part>& parts() const;

    FaceDomain(FaceOutline outline, std::shared_ptr<LazyIndex> index)
        : outline_(std::move(outline)), index_(std::move(index)) {}

    FaceOutline outline_;
    std::shared_ptr<LazyIndex> index_;
};

// The domains of the full check: one per face, at the model's parametric tolerance; a face whose
// domain cannot be built gets no entry.
std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces);
// The same, taking the domain of a face from `made` when it holds one: each must be the domain
// `FaceDomain::of` gives the face at that tolerance on `model`.
std::map<topo::FaceId, FaceDomain> discretise_faces(const topo::Model& model, std::span<const topo::FaceId> faces,
                                                    std::map<topo::FaceId, FaceDomain> made);

}  // namespace norve::check
