// check/classify/domain/face_domain.h
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/param.h"
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "geom/region/side_index.h"
#include "geom/surface.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/kept.h"
#include "topo/model.h"
#include "topo/walk.h"

// Classification: a face's parameter domain and where a point lies in it, and the errors of
// classifying points (classify_error.h) and of finding a solid's lumps (lump_error.h).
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

// A model-space length as parameter widths at one surface point.
struct ParamWidths {
    double u = 0.0;
    double v = 0.0;
    friend bool operator==(const ParamWidths&, const ParamWidths&) = default;
    // The smaller width; the other when one is not a number.
    double smaller() const;
};

// At (u, v) a length spans length/|Su| in u and length/|Sv| in v, or the length itself in a
// direction whose derivative is zero or at most 2^-49 times the other.
ParamWidths bands(const geom::Surface& surface, platform::Vec2 uv, double length);

// The parameter-space chord tolerance of a face: the smaller width of `length` at the point at
// parameter 0 of the first coedge pcurve that resolves, or at (0, 0) when none does.
double chord(const topo::Model& model, const topo::record::Face& face, const geom::Surface& surface, double length);

// The pcurves that region pieces borrow, one address per id.
using KeptPcurves = topo::Kept<geom::Curve2, topo::Curve2Id>;

// The pieces of a loop when every range is finite and strictly increasing, borrowing the loop
// pieces' pcurves (which must outlive them); none for a loop without pieces.
std::optional<std::vector<geom::region::Piece>> usable(const std::vector<topo::LoopPiece<geom::Curve2>>& pieces);

// A loop's pieces (pcurve, its edge's range, reversed when the coedge is), or none when the loop
// has none or a range is empty or not finite: only such loops can be integrated over. The
// pieces borrow their pcurves from `pcurves`, which must outlive them.
std::expected<std::optional<std::vector<geom::region::Piece>>, topo::NotFound> bounded_pieces(
    const topo::Model& model, const topo::record::Loop& loop, KeptPcurves& pcurves);

// A curve's own period: 2π for circles and ellipses, a periodic NURBS curve's period, else 0.
double curve_period(const geom::Curve& curve);

// The vertex, else the edge, among `edges` and their vertices that lies within its own tolerance
// (and `slack` beside it) of `point` (a forward shape), the lowest id first; none when nothing does.
std::expected<std::optional<topo::Shape>, topo::NotFound> boundary_entity(const topo::Model& model,
                                                                          std::span<const topo::EdgeId> edges,
                                                                          platform::Vec3 point, double slack = 0.0);

// Why an outline or domain built under a poll was not made: a lookup that failed, or the poll's
// stop.
using OutlineError = std::variant<topo::NotFound, math::Interrupted>;

// A face's domain in its surface's parameter plane before its sides are indexed: one polygon per
// loop with usable pieces, the parameter and space boxes, the face's edges and the period shifts
// of its surface. Enough to place the face in a face tree; `FaceDomain` adds the side index that
// classifies points. It holds a copy of its surface (a plane's frame, or a shared count).
class FaceOutline {
public:
    // The outline at model-space tolerance `tolerance`, which fixes the chord tolerance of the
    // loops. Fails with the first face, surface, loop piece, edge or curve that does not resolve.
    static std::expected<FaceOutline, topo::NotFound> of(const topo::Model& model, topo::FaceId face,
                                                         double tolerance);
    // `of`, asking `meter`'s poll (uncharged) before each loop it chords: a face with hundreds of
    // holes takes a while. The same outline otherwise.
    static std::expected<FaceOutline, OutlineError> of(const topo::Model& model, topo::FaceId face, double tolerance,
                                                       math::Meter& meter);

    // A box holding every box `of` can give the face at `tolerance`, found from the loops' curves
    // without chording them, so that a query can pass over the faces it does not reach before
    // their outlines are built. None when it cannot be told so cheaply (a lookup fails, a curve
    // has no such box): build the outline.
    static std::optional<math::Aabb> enclosing_bounds(const topo::Model& model, topo::FaceId face, double tolerance);

    const std::optional<geom::ParamBox>& uv_box() const { return uv_box_; }
    const std::optional<math::Aabb>& bounds() const { return bounds_; }
    // The loops' polygons; after `release_polygons`, chorded again on the first call (once, safe
    // from several threads at once), the same bits.
    const std::vector<geom::region::Polygon2>& polygons() const;
    // Chords the polygons let go again under `meter`'s poll (uncharged), when they are not yet:
    // a stop leaves them for the next call to chord. Nothing to do for polygons kept.
    std::expected<void, math::Interrupted> polygons(math::Meter& meter) const;
    // Lets the polygons go, keeping the boxes: for a face whose boxes are all that most callers
    // read of it (one no other operand of a boolean reaches). `model` is this outline's model or
    // a later state of it holding the face unchanged, and must outlive this outline and its
    // copies or their next `rebound` (they share what is chorded again).
    void release_polygons(const topo::Model& model);
    // The box of each polygon's points, in polygon order: taken in the pass that finds `uv_box`,
    // so that a row asking where a polygon lies need not walk its points again. Kept when the
    // polygons are let go.
    const std::vector<geom::region::PointsBox>& polygon_boxes() const { return polygon_boxes_; }
    const std::vector<topo::EdgeId>& edges() const { return edges_; }
    const geom::Surface& surface() const { return surface_; }
    topo::FaceId face() const { return face_; }
    double tolerance() const { return tolerance_; }
    // The period shifts a query probes, in their order: (0, 0) first.
    std::span<const platform::Vec2> shifts() const { return {shifts_.data(), shift_count_}; }

    // This outline read against `model`, a later state of the model it was made on that holds
    // the face, its loops, pcurves, edges and surface unchanged (entities added since do not
    // matter): the surface is looked up again, nothing is chorded again. Fails when the face or
    // its surface does not resolve.
    std::expected<FaceOutline, topo::NotFound> rebound(const topo::Model& model) &&;

private:
    FaceOutline() = default;

    // `of`, asking the poll of `meter` when one is given.
    static std::expected<FaceOutline, OutlineError> outlined(const topo::Model& model, topo::FaceId face,
                                                             double tolerance, math::Meter* meter);

    // The polygons chorded again after `release_polygons`, from the model they were let go on.
    struct Released {
        const topo::Model* model = nullptr;
        // Guards the chording, which a poll may stop; `chorded` tells readers that it is done.
        std::mutex chording;
        std::atomic<bool> chorded = false;
        std::vector<geom::region::Polygon2> polygons;
    };

    std::optional<geom::ParamBox> uv_box_;
    std::optional<math::Aabb> bounds_;
    std::vector<geom::region::Polygon2> polygons_;
    std::vector<geom::region::PointsBox> polygon_boxes_;
    std::shared_ptr<Released> released_;  // set once the polygons are let go
    std::vector<topo::EdgeId> edges_;
    geom::Surface surface_;
    topo::FaceId face_;
    double tolerance_ = 0.0;
    // Taken once from the surface.
    std::array<platform::Vec2, 9> shifts_{};
    std::size_t shift_count_ = 0;
};

// A face's domain: its outline and a band index over the polygons' sides, which places parameter
// points inside, outside or on the boundary. The index is built on its first use, once, whichever
// thread asks first: many domains (a tool's far faces in a boolean) are only ever placed by their
// boxes. Copies share the index, as they share the polygons it is made of. Like its outline it
// holds a copy of the surface.
class FaceDomain {
public:
    // The domain at model-space tolerance `tolerance`, which fixes the chord tolerance of the
    // loops and the boundary band of `side`. Fails with the first face, surface, loop piece, edge
    // or curve that does not resolve.
    static std::expected<FaceDomain, topo::NotFound> of(const topo::Model& model, topo::FaceId face,
                                                        double tolerance);
    // `of` under `meter`'s poll, as `FaceOutline::of` is.
    static std::expected<FaceDomain, OutlineError> of(const topo::Model& model, topo::FaceId face, double tolerance,
                                                      math::Meter& meter);
    // `of(model, face, tolerance).uv_box()`, failing alike, without the index and the space box.
    static std::expected<std::optional<geom::ParamBox>, topo::NotFound> uv_box_of(const topo::Model& model,
                                                                                  topo::FaceId face,
                                                                                  double tolerance);
    // The domain of an outline, its sides to be indexed. `of` is `FaceOutline::of` followed by this.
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
