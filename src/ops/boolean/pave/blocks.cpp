// ops/boolean/pave/blocks.cpp: an operand edge block matched with a coinciding block of another
// operand's edge, or laid onto another operand's face.
#include <utility>
#include <variant>

#include "check/classify/face_domain.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/hits.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// Each block is judged by one interior point: its middle is projected onto the other operand's
// edges to find a coinciding block, or onto the other face to decide whether the block lies on it.
// Halving the ends before adding keeps their sum from overflowing.
double middle(const Block& block) { return 0.5 * block.t0 + 0.5 * block.t1; }

// Whether the foot parameter lies strictly inside the block, a tolerance's slack in from each end.
bool inside_block(const EdgeInfo& edge, const Block& block, double foot) {
    const auto u = edge.in_range(foot);
    if (!u) return false;
    const double s = edge.slack(*u);
    // With t0 = 0, t1 = 1 and s = 0.01, a foot at 0.5 is inside and one at 0.01 is not; a block no
    // longer than 2s holds no foot at all.
    return block.t0 + s < *u && *u < block.t1 - s;
}

}  // namespace

// An empty result means that no block on the other face's edges coincides with this one, while an
// error means that one overlaps it without agreeing on extent or ends. The first match in the
// domain's edge order is returned.
std::expected<std::optional<Build::Match>, OpError> Build::matching_block(std::size_t operand, const EdgeInfo& edge,
                                                                          const Block& block, const FaceInfo& other,
                                                                          const Holders& holders) const {
    const platform::Vec3 m = edge.curve->point(middle(block));
    const auto owner = face_operands.find(other.face);
    if (owner == face_operands.end()) return std::nullopt;
    const std::size_t theirs = owner->second;
    const auto unmatched = [&] { return std::unexpected(OpError(Fault{Fault::UnmatchedPiece{edge.edge, other.face}})); };
    // An end as a result vertex: a paved one's, or the first holding the operand vertex.
    using Mapped = std::variant<topo::VertexId, std::size_t>;
    const auto mapped = [&holders](const End& end) -> Mapped {
        if (const auto* paved = std::get_if<End::Paved>(&end.value)) return paved->vertex;
        const topo::VertexId id = std::get<End::Vertex>(end.value).id;
        if (const auto holder = holders.of(id)) return *holder;
        // An operand vertex that no result vertex holds keeps its id, so it equals only that same
        // vertex and never a result index.
        return id;
    };
    for (const topo::EdgeId id : other.domain.edges()) {
        // The key puts the lower operand's edge first: an edge of operand 2 against one of operand
        // 0 is looked up as (theirs, ours).
        const auto key = operand < theirs ? std::pair{edge.edge, id} : std::pair{id, edge.edge};
        if (!overlapping_edges.contains(key)) continue;
        const EdgeInfo* d = edge_record(theirs, id);
        if (!d) continue;
        const auto foot_m = d->curve->project(m);
        if (!foot_m) continue;
        for (const Block& c : blocks_of(*d)) {
            const auto foot_q = edge.curve->project(d->curve->point(middle(c)));
            if (!foot_q) continue;
            const bool m_in_c = inside_block(*d, c, foot_m->t);
            const bool q_in_b = inside_block(edge, block, foot_q->t);
            if (!m_in_c && !q_in_b) continue;
            // Both middles must fall inside the other block. On one line with equal parameters,
            // [0, 4] against [0, 1] fails: 0.5 lies in the first, but 2 is not in the second, so
            // the pieces overlap only in part.
            if (m_in_c != q_in_b) return unmatched();
            // The range lookup has a value here, since inside_block has already accepted the same
            // foot.
            const double u = *d->in_range(foot_m->t);
            const bool reversed = edge.curve->eval(middle(block)).d1.dot(d->curve->eval(u).d1) < 0.0;
            // Opposed tangents at the shared middle mean the blocks run against each other, so the
            // start of one must map to the end of the other.
            const bool ends_match = reversed ? mapped(block.from) == mapped(c.to) && mapped(block.to) == mapped(c.from)
                                             : mapped(block.from) == mapped(c.from) && mapped(block.to) == mapped(c.to);
            if (!ends_match) return unmatched();
            return Match{c, id, reversed};
        }
    }
    return std::nullopt;
}

// Gives no image when the block's middle falls outside the face, or on its boundary without the
// domain winding around it.
std::expected<std::optional<EdgeImage>, OpError> Build::image(std::size_t pair, std::size_t operand,
                                                              const EdgeInfo& edge, const FaceInfo& own,
                                                              const FaceInfo& other, const Block& block) {
    const auto foot = other.surface->project(edge.curve->point(middle(block)));
    if (!foot) return std::unexpected(geometry_error(std::move(foot).error(), forward(edge.edge), forward(other.face)));
    const check::ShiftedSide side = other.domain.side(foot->uv);
    if (side.side == check::DomainSide::Outside) return std::nullopt;
    if (side.side == check::DomainSide::On && !other.domain.winds_around(foot->uv)) return std::nullopt;
    // Face tolerances of 1e-6 and 3e-6 with an edge tolerance of 2e-6 give 5e-6.
    const double w = platform::larger(own.tolerance, other.tolerance) + edge.tolerance;
    Fitted laid =
        NORVE_TRY(pcurve_of(other, own.face, *edge.curve, block.t0, block.t1, w, {}, foot->uv + side.shift));
    // The image's tolerance grows to cover the fit: an edge at 1e-6 with a residual of 4e-6 gives
    // 4e-6, refused if above the model's maximum.
    const double tolerance = platform::larger(edge.tolerance, laid.residual);
    if (tolerance > precision.max_tolerance) return std::unexpected(OpError::Tolerance{forward(edge.edge), tolerance});
    const auto face_operand = face_operands.find(other.face);
    // An unknown operand is an error here, whereas matching_block treats it as no match.
    if (face_operand == face_operands.end()) return std::unexpected(OpError::not_found("the operand of an image's face"));
    return EdgeImage{.edge = edge.edge,
                     .block = block.index,
                     .t0 = block.t0,
                     .t1 = block.t1,
                     .pair = pair,
                     .operand = operand,
                     .face_operand = face_operand->second,
                     .pcurve = std::move(laid.pcurve),
                     .tolerance = tolerance};
}

}  // namespace norve::ops::boolean::pave
