// ops/boolean/pieces/split_face.cpp: one face cut into pieces, and the metered pass over faces.
#include "ops/boolean/pieces/split_face.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "check/classify/domain/face_domain.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/pass.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::boolean::pieces {

namespace {

// The outline chorded its loops at `chord` of the same face record, surface and tolerance: at
// `clearance`. Its polygons are those of the loops with usable pieces, in loop order, which the
// arrangement borrows for the cycles that repeat a loop.
void take_outline(Arrangement& arrangement, const topo::Model& model, const topo::record::Face& record,
                  const check::FaceOutline* outline) {
    if (outline == nullptr || outline->tolerance() != record.tolerance) return;
    const std::vector<geom::region::Polygon2>& polygons = outline->polygons();
    std::size_t next = 0;
    for (const topo::record::Loop& loop : record.loops) {
        auto pieces = check::bounded_pieces(model, loop, arrangement.pcurves);
        if (!pieces || next == polygons.size()) {
            arrangement.chorded.clear();
            break;
        }
        if (*pieces) arrangement.chorded.push_back({std::move(**pieces), &polygons[next++]});
    }
    if (next != polygons.size()) arrangement.chorded.clear();
}

// A face's arrangement walked into its cycles, before any of them is chorded.
struct Walked {
    Arrangement arrangement;
    Walks walks;
    bool intact = false;
};

std::expected<Walked, OpError> walked(const topo::Model& model, const math::Precision& precision, topo::FaceId face,
                                      const ResultEdges& edges, std::span<const EdgeOnFace> on_face,
                                      const check::FaceOutline* outline, math::Meter* meter) {
    const topo::record::Face& record = *NORVE_TRY(model.face(face));
    geom::Surface surface = *NORVE_TRY(model.surface(record.surface));
    const bool intact = on_face.empty() && std::ranges::none_of(record.loops, [&](const topo::record::Loop& loop) {
                            return std::ranges::any_of(loop.coedges, [&](const topo::record::Coedge& c) {
                                return edges.touched.contains(c.edge);
                            });
                        });
    const double clearance = check::chord(model, record, surface, record.tolerance);

    Arrangement arrangement(model, std::move(surface), face, clearance, precision.angular_tolerance);
    arrangement.meter = meter;
    // An outline that let its polygons go chords them again here, loop by loop under the poll.
    if (outline != nullptr && meter != nullptr)
        if (auto chorded = outline->polygons(*meter); !chorded) return std::unexpected(OpError(chorded.error()));
    take_outline(arrangement, model, record, outline);
    NORVE_TRY(arrangement.add_boundary(record, edges));
    NORVE_TRY(arrangement.add_sections(on_face));
    NORVE_TRY(arrangement.sorted());
    Walks walks = NORVE_TRY(arrangement.walks());
    return Walked{std::move(arrangement), std::move(walks), intact};
}

std::expected<SplitFace, OpError> split_walked(Walked w) {
    return SplitFace{NORVE_TRY(w.arrangement.pieces(w.walks)), w.intact};
}

}  // namespace

std::expected<SplitFace, OpError> split_face(const topo::Model& model, const math::Precision& precision,
                                             topo::FaceId face, const ResultEdges& edges,
                                             std::span<const EdgeOnFace> on_face,
                                             const check::FaceOutline* outline, math::Meter* meter) {
    return split_walked(NORVE_TRY(walked(model, precision, face, edges, on_face, outline, meter)));
}

std::expected<SplitFace, OpError> split_face_unseen(const topo::Model& model, const math::Precision& precision,
                                                    topo::FaceId face, const ResultEdges& edges,
                                                    std::span<const EdgeOnFace> on_face,
                                                    const check::FaceOutline* outline, math::Meter* meter) {
    // The outline's polygons are read only if the face is split in full: an outline may have
    // let them go, and a face's one piece needs none.
    Walked w = NORVE_TRY(walked(model, precision, face, edges, on_face, nullptr, meter));
    if (std::optional<FacePiece> sole = NORVE_TRY(w.arrangement.sole_piece(w.walks))) {
        SplitFace out{{}, w.intact};
        out.pieces.push_back(std::move(*sole));
        return out;
    }
    take_outline(w.arrangement, model, *NORVE_TRY(model.face(face)), outline);
    return split_walked(std::move(w));
}

namespace {

// Whether a face's split failure is its arrangement's: a fault of the subdivision, or a sliver of
// it the split cannot decide against another face (refused as without a closed form).
bool is_arrangement_fault(const OpError& e) {
    if (e.get_if<OpError::Unsupported>()) return true;
    const auto* internal = e.get_if<OpError::Internal>();
    return internal && std::holds_alternative<Fault::Split>(internal->fault.value);
}

}  // namespace

std::expected<std::vector<SplitFace>, OpError> split_faces(
    const SplitInput& input, std::span<const topo::Face> faces,
    const std::map<topo::FaceId, std::vector<EdgeOnFace>>& on_faces, math::Meter& meter,
    std::span<const std::uint8_t> unseen) {
    if (!unseen.empty() && unseen.size() != faces.size())
        throw InternalFault("face splitting is told of unseen faces for every face or none");
    const ResultEdges& edges = input.edges;
    // The pass hands out the span's own elements, so a face's place in it is its flag's index; a
    // face from anywhere else would read another face's flag.
    const auto offset = [first = faces.data(), count = faces.size()](const topo::Face& face) {
        const auto at = std::less<>{}(&face, first) ? count : static_cast<std::size_t>(&face - first);
        if (at >= count) throw InternalFault("face splitting was handed a face from outside its list");
        return at;
    };
    const auto split_one = [&](const topo::Face& face, math::Meter& own) -> std::expected<SplitFace, OpError> {
        const auto listed = on_faces.find(face.id);
        const std::span<const EdgeOnFace> on_face =
            listed == on_faces.end() ? std::span<const EdgeOnFace>() : std::span<const EdgeOnFace>(listed->second);
        const check::FaceOutline* outline = nullptr;
        if (input.paved != nullptr)
            if (const auto domain = input.paved->find(face.id); domain != input.paved->end())
                outline = &domain->second.outline();
        if (!unseen.empty() && unseen[offset(face)])
            return split_face_unseen(input.model, input.precision, face.id, edges, on_face, outline, &own);
        return split_face(input.model, input.precision, face.id, edges, on_face, outline, &own);
    };
    // A face whose arrangement is no subdivision waits for the faces after it: the same touching
    // seen from another face may be what that face's split refuses, and which of the two comes
    // first is only the order of the operands. Any other error of a later face comes first; the
    // first such failure stands when every other face splits, a refusal before any fault.
    std::optional<OpError> broken;
    const auto waiting = [&](const topo::Face& face, math::Meter& own) -> std::expected<SplitFace, OpError> {
        auto made = split_one(face, own);
        if (made || !is_arrangement_fault(made.error())) return made;
        if (!broken || (broken->get_if<OpError::Internal>() && made.error().get_if<OpError::Unsupported>()))
            broken = std::move(made).error();
        return SplitFace{};
    };
    auto split = ops::pass(meter, faces, waiting);
    if (split && broken) return std::unexpected(std::move(*broken));
    return split;
}

}  // namespace norve::ops::boolean::pieces
