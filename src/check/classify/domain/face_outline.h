// check/classify/domain/face_outline.h
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::check {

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
    // `of(model, face, tolerance).uv_box()`, failing alike, without the space box and the edges'
    // boxes.
    static std::expected<std::optional<geom::ParamBox>, topo::NotFound> uv_box_of(const topo::Model& model,
                                                                                  topo::FaceId face,
                                                                                  double tolerance);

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

    // `of`, asking the poll of `meter` when one is given; without the space box and the edges'
    // boxes (for `uv_box_of`) unless `whole`.
    static std::expected<FaceOutline, OutlineError> outlined(const topo::Model& model, topo::FaceId face,
                                                             double tolerance, math::Meter* meter, bool whole);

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

}  // namespace norve::check
