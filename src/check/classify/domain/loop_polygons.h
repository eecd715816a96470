// check/classify/domain/loop_polygons.h: a face's loops chorded into polygons, the boxes of those
// polygons, and the face's edges: what a face's outline and its parameter box are made of.
#pragma once
#include <expected>
#include <optional>
#include <vector>

#include "check/classify/domain/face_outline.h"
#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "topo/error.h"
#include "topo/model.h"

namespace norve::check {

// A face's loops with usable pieces, discretised at the chord its tolerance gives, the poll of
// `meter` (when given) asked before each loop.
std::expected<std::vector<geom::region::Polygon2>, OutlineError> loop_polygons(const topo::Model& model,
                                                                               const topo::record::Face& face,
                                                                               const geom::Surface& surface,
                                                                               double tolerance, math::Meter* meter);

// `loop_polygons` without a poll, whose only failure is a lookup.
std::expected<std::vector<geom::region::Polygon2>, topo::NotFound> loop_polygons(const topo::Model& model,
                                                                                 const topo::record::Face& face,
                                                                                 const geom::Surface& surface,
                                                                                 double tolerance);

// The box of each polygon's points, in polygon order.
std::vector<geom::region::PointsBox> boxes_of_polygons(const std::vector<geom::region::Polygon2>& polygons);

// The box of the polygons, each point widened by its polygon's deviation bound, from the boxes of
// their points. None when no point is a number. Rounding keeps the order of the points, so the
// least of the widened points is the least point widened, with the bits the point by point bounds
// gave (a NaN is passed over, as the bounds start infinite and take only numbers, and of two equal
// values, +0 and -0 among them, the bound stays).
std::optional<geom::ParamBox> widened_box(const std::vector<geom::region::Polygon2>& polygons,
                                          const std::vector<geom::region::PointsBox>& boxes);

// The face's edges in first-use order and, when asked, the union of their curves' boxes, each
// grown by the edge's tolerance (`fully_bounded` false when a curve has no box).
struct FaceEdges {
    std::vector<topo::EdgeId> edges;
    std::optional<math::Aabb> box;
    bool fully_bounded = true;
};

// Fails with the first edge or curve that does not resolve, boxes asked or not.
std::expected<FaceEdges, topo::NotFound> face_edges(const topo::Model& model, const topo::record::Face& face,
                                                    bool with_boxes);

}  // namespace norve::check
