// ops/boolean/pave/pairs.cpp: the candidate face pairs and the pass that intersects them.
#include "ops/boolean/pave/pairs.h"

#include <utility>

#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/geometry_error.h"
#include "ops/pass.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The section of one candidate pair, clipped to its operands' region, ticking `meter`.
std::expected<geom::SurfaceIntersection, OpError> intersect_pair(const Operands& operands, const Candidate& c,
                                                                 math::Meter& meter) {
    // The indexes are used unchecked: they must come from `candidates` run over these same face
    // records.
    const FaceInfo& fi = operands.faces[c.a][c.i];
    const FaceInfo& fj = operands.faces[c.b][c.j];
    // `region` throws when both operands are the same, which the a < b rule of `candidates` rules
    // out.
    const math::Aabb region = operands.region(c.a, c.b);
    const math::Tolerance tolerance{platform::larger(fi.tolerance, fj.tolerance),
                                    operands.precision.angular_tolerance};
    auto section = geom::intersect::intersect_surfaces(*fi.surface, *fj.surface, region, meter, tolerance);
    // Whether the faces would touch in the result is not known here when the section is refused:
    // the curve may run along their boundaries, and the selection may keep neither face there.
    if (!section)
        return std::unexpected(section_error(std::move(section).error(), forward(fi.face), fi.surface->geom_kind(),
                                             forward(fj.face), fj.surface->geom_kind()));
    return std::move(*section);
}

}  // namespace

std::vector<Candidate> candidates(std::span<const std::vector<FaceInfo>> faces) {
    math::Meter unpolled;
    return *candidates(faces, unpolled);
}

std::expected<std::vector<Candidate>, OpError> candidates(std::span<const std::vector<FaceInfo>> faces,
                                                           math::Meter& meter) {
    // Boxes are filed in the order of the face records, so the positions the search returns are
    // face positions as well.
    std::vector<std::vector<math::Aabb>> boxes(faces.size());
    for (std::size_t o = 0; o < faces.size(); ++o)
        for (const FaceInfo& f : faces[o]) boxes[o].push_back(f.bounds);
    std::vector<Candidate> out;
    // The groups are searched against themselves, and a < b keeps one order of each pair: operands
    // (0, 1) stay, (1, 0) goes, and so would a pair within one operand.
    for (const auto& [a, i, b, j] : NORVE_TRY(math::intersecting_pairs_across_groups(boxes, boxes, meter)))
        if (a < b) out.push_back({a, i, b, j});
    return out;
}

// The references point into `faces`, so they last only as long as those records stay in place. The
// order is that of the pair's operands.
std::pair<const FaceInfo&, const FaceInfo&> Paired::pair_infos(std::size_t pair) const {
    if (pair >= pairs.size() || pair >= pair_faces.size()) throw InternalFault("a face pair index is past the pairs");
    const auto [a, b] = pairs[pair].operands;
    const auto [i, j] = pair_faces[pair];
    if (a >= faces.size() || b >= faces.size() || i >= faces[a].size() || j >= faces[b].size())
        throw InternalFault("a face pair names faces of its operands");
    return {faces[a][i], faces[b][j]};
}

// Lists the candidates, intersects them all in one pass, then files each section with its faces.
// The first error ends the work and no partial result is returned.
std::expected<Paired, OpError> intersect_pairs(Operands operands, math::Meter& meter) {
    const std::vector<Candidate> listed = NORVE_TRY(candidates(operands.faces, meter));
    // Holds `operands` by reference, so the pass has to finish before the records are moved into
    // the result.
    auto work = [&operands](const Candidate& c, math::Meter& fresh) { return intersect_pair(operands, c, fresh); };
    std::vector<geom::SurfaceIntersection> sections =
        NORVE_TRY(pass(meter, std::span<const Candidate>(listed), work));
    // From here the records are read through `out`, as `operands` has been moved from.
    Paired out{std::move(operands), {}, {}, {}};
    out.pairs.reserve(listed.size());
    out.pair_faces.reserve(listed.size());
    // Filed under the poll (uncharged), as they were listed.
    for (std::size_t k = 0; k < listed.size(); ++k) {
        // Polled at k = 0, 4096, 8192 and so on, so a cancel is noticed without asking at every
        // pair.
        if (k % 4096 == 0) NORVE_TRY(meter.poll());
        const Candidate& c = listed[k];
        const topo::FaceId fi = out.faces[c.a][c.i].face, fj = out.faces[c.b][c.j].face;
        // Must come before the push: the current size is the index the pair is about to get, 0 for
        // the first.
        out.pair_of.emplace(std::pair{fi, fj}, out.pairs.size());
        out.pairs.push_back({std::move(sections[k]), {fi, fj}, {c.a, c.b}});
        // Pushed in step with `pairs`, because `pair_infos` reads both tables at the same index.
        out.pair_faces.push_back({c.i, c.j});
    }
    return out;
}

}  // namespace norve::ops::boolean::pave
