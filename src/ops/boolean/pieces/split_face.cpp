// ops/boolean/pieces/split_face.cpp: one face cut into pieces, and the metered pass over faces.
#include "ops/boolean/pieces/split_face.h"

#include <algorithm>
#include <utility>

#include "check/classify/face_domain.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/boolean/result/build.h"
#include "ops/pass.h"
#include "platform/try.h"

namespace norve::ops::boolean::pieces {

ResultEdges ResultEdges::of(const result::Build& build) {
    return ResultEdges{build.sub_edges, build.touched, build.aliases};
}

std::expected<SplitFace, OpError> split_face(const topo::Model& model, const math::Precision& precision,
                                             topo::FaceId face, const ResultEdges& edges,
                                             std::span<const EdgeOnFace> on_face,
                                             const check::FaceOutline* outline) {
    const topo::record::Face& record = *NORVE_TRY(model.face(face));
    const geom::Surface& surface = *NORVE_TRY(model.surface(record.surface));
    const bool intact = on_face.empty() && std::ranges::none_of(record.loops, [&](const topo::record::Loop& loop) {
                            return std::ranges::any_of(loop.coedges, [&](const topo::record::Coedge& c) {
                                return edges.touched.contains(c.edge);
                            });
                        });
    const double clearance = check::chord(model, record, surface, record.tolerance);

    Arrangement arrangement(model, surface, face, clearance, precision.angular_tolerance);
    // The outline chorded its loops at `chord` of the same face record, surface and tolerance: at
    // `clearance`. Its polygons are those of the loops with usable pieces, in loop order.
    if (outline != nullptr && outline->tolerance() == record.tolerance) {
        const std::vector<geom::region::Polygon2>& polygons = outline->polygons();
        std::size_t next = 0;
        for (const topo::record::Loop& loop : record.loops) {
            auto pieces = check::bounded_pieces(model, loop);
            if (!pieces || next == polygons.size()) {
                arrangement.chorded.clear();
                break;
            }
            if (*pieces) arrangement.chorded.push_back({std::move(**pieces), &polygons[next++]});
        }
        if (next != polygons.size()) arrangement.chorded.clear();
    }
    NORVE_TRY(arrangement.add_boundary(record, edges));
    NORVE_TRY(arrangement.add_sections(on_face));
    NORVE_TRY(arrangement.sorted());

    const Walks walks = NORVE_TRY(arrangement.walks());
    Regions regions = NORVE_TRY(arrangement.regions(walks));
    return SplitFace{NORVE_TRY(arrangement.pieces(walks, std::move(regions))), intact};
}

std::expected<std::vector<SplitFace>, OpError> split_faces(
    const result::Build& build, std::span<const topo::Face> faces,
    const std::map<topo::FaceId, std::vector<EdgeOnFace>>& on_faces, math::Meter& meter) {
    const ResultEdges edges = ResultEdges::of(build);
    return ops::pass(meter, faces, [&](const topo::Face& face, math::Meter&) -> std::expected<SplitFace, OpError> {
        const auto listed = on_faces.find(face.id);
        const std::span<const EdgeOnFace> on_face =
            listed == on_faces.end() ? std::span<const EdgeOnFace>() : std::span<const EdgeOnFace>(listed->second);
        const check::FaceOutline* outline = nullptr;
        if (build.paved != nullptr)
            if (const auto domain = build.paved->find(face.id); domain != build.paved->end())
                outline = &domain->second.outline();
        return split_face(build.model, build.precision, face.id, edges, on_face, outline);
    });
}

}  // namespace norve::ops::boolean::pieces
