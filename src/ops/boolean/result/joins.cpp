// ops/boolean/result/joins.cpp
#include "ops/boolean/result/joins.h"

#include "check/pcurve_joins.h"

namespace norve::ops::boolean::result {
namespace {

// The pair named for a break on a piece of operand face `face`.
std::optional<std::array<topo::FaceId, 2>> pair_named_for(const Interferences& paving, topo::FaceId face) {
    for (const EdgeImage& image : paving.images) {
        // An image whose pair index lies beyond the list is skipped rather than thrown on, since
        // this search only picks names for an error already found.
        if (image.pair >= paving.pairs.size()) continue;
        const FacePair& pair = paving.pairs[image.pair];
        // The side the edge was laid onto: with operands {0, 2} and face operand 2 this is side 1,
        // so `faces[1]` is compared.
        const std::size_t side = pair.operands[0] == image.face_operand ? 0 : 1;
        if (pair.faces[side] == face) return pair.faces;
    }
    for (const FacePair& pair : paving.pairs)
        if (pair.faces[0] == face || pair.faces[1] == face) return pair.faces;
    return std::nullopt;
}

}  // namespace

std::optional<Unjoined> unjoined_face(
    const topo::Model& model, const Interferences& paving,
    const std::map<topo::FaceId, std::pair<bool, std::vector<std::size_t>>>& pieces,
    const std::map<std::size_t, topo::FaceId>& faces) {
    for (const auto& [origin, entry] : pieces) {
        for (const std::size_t piece : entry.second) {
            const auto built = faces.find(piece);
            // A piece with no built face is skipped before the gap check, which needs a face id of
            // the built body.
            if (built == faces.end() || !check::pcurve_gap(model, built->second)) continue;
            return Unjoined{built->second, pair_named_for(paving, origin)};
        }
    }
    return std::nullopt;
}

}  // namespace norve::ops::boolean::result
