// check/classify/domain/loop_polygons.cpp
#include "check/classify/domain/loop_polygons.h"

#include <cmath>
#include <set>

#include "check/classify/domain/loop_pieces.h"
#include "check/classify/domain/param_widths.h"
#include "geom/curve.h"
#include "geom/region/discretise.h"
#include "platform/ieee.h"
#include "platform/min_max.h"
#include "topo/walk.h"

namespace norve::check {

using geom::region::Polygon2;
using platform::Vec2;

using platform::kInf;

// Chords a face's loops into parameter-plane polygons, boxes those polygons, and gathers the
// face's edges. One chord tolerance, computed before the first loop, serves the whole face. The
// polygons and the boxes from `boxes_of_polygons` run parallel by index, and `widened_box` relies
// on that when it pairs a box with its polygon's sag. A failed lookup or a stop returns the error
// and drops the polygons chorded so far.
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
        // An unusable loop is skipped without a placeholder, so polygon and loop indices can
        // differ: if loop 1 of 0, 1, 2 is unusable, polygon 1 comes from loop 2.
        if (const auto pieces = usable(*read)) polygons.push_back(geom::region::discretise(*pieces, c));
    }
    return polygons;
}

std::expected<std::vector<Polygon2>, topo::NotFound> loop_polygons(const topo::Model& model,
                                                                   const topo::record::Face& face,
                                                                   const geom::Surface& surface, double tolerance) {
    auto polygons = loop_polygons(model, face, surface, tolerance, nullptr);
    // With a null meter no poll is asked, so the error can only hold `NotFound`; `std::get` would
    // throw on the other alternative.
    if (!polygons) return std::unexpected(std::get<topo::NotFound>(polygons.error()));
    return std::move(*polygons);
}

std::vector<geom::region::PointsBox> boxes_of_polygons(const std::vector<Polygon2>& polygons) {
    std::vector<geom::region::PointsBox> out;
    out.reserve(polygons.size());
    for (const Polygon2& polygon : polygons) out.push_back(geom::region::points_box(polygon.points()));
    return out;
}

std::optional<geom::ParamBox> widened_box(const std::vector<Polygon2>& polygons, const std::vector<geom::region::PointsBox>& boxes) {
    using platform::lower_bound_with;
    using platform::upper_bound_with;
    // Bounds start inverted, so with no polygons lo stays above hi and the last test returns none.
    Vec2 lo = {kInf, kInf}, hi = {-kInf, -kInf};
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const geom::region::PointsBox& b = boxes[i];
        const double sag = polygons[i].sag();
        // A polygon without a number in a coordinate leaves that coordinate's bounds infinite,
        // which widen to themselves or to NaN and are passed over.
        lo = {lower_bound_with(lo.x, b.lo.x - sag), lower_bound_with(lo.y, b.lo.y - sag)};
        // A box from 1 to 3 in x with sag 0.25 contributes 0.75 and 3.25.
        hi = {upper_bound_with(hi.x, b.hi.x + sag), upper_bound_with(hi.y, b.hi.y + sag)};
    }
    const geom::ParamBox box{{lo.x, hi.x}, {lo.y, hi.y}};
    if (box.u.lo <= box.u.hi && box.v.lo <= box.v.hi) return box;
    return std::nullopt;
}

std::expected<FaceEdges, topo::NotFound> face_edges(const topo::Model& model, const topo::record::Face& face,
                                                    bool with_boxes) {
    FaceEdges out;
    std::set<topo::EdgeId> seen;
    for (const topo::record::Loop& loop : face.loops) {
        for (const topo::record::Coedge& coedge : loop.coedges) {
            auto edge = model.edge(coedge.edge);
            if (!edge) return std::unexpected(edge.error());
            // An edge used by two coedges of the face, in one loop or in two, is listed and boxed
            // once.
            if (!seen.insert(coedge.edge).second) continue;
            out.edges.push_back(coedge.edge);
            const topo::CurveId* curve_id = (*edge)->geometry.curve();
            // An edge without a curve stays in the list but adds no box, and `fully_bounded` is
            // left as it was.
            if (curve_id == nullptr) continue;
            auto curve = model.curve(*curve_id);
            if (!curve) return std::unexpected(curve.error());
            // Tested only after the curve lookup, so that a missing curve fails the call whether
            // or not boxes are wanted.
            if (!with_boxes) continue;
            const math::Interval& range = (*edge)->geometry.range();
            const std::optional<math::Aabb> b = (*curve)->bounds(range.lo(), range.hi());
            if (!b) {
                // The union goes on with the other edges, so `box` may then cover only part of
                // them and must be read together with this flag.
                out.fully_bounded = false;
                continue;
            }
            const math::Aabb grown = b->inflated((*edge)->tolerance);
            out.box = out.box ? out.box->united(grown) : grown;
        }
    }
    return out;
}

}  // namespace norve::check
