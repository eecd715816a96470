// ops/blend/build/corners.cpp
#include "ops/blend/build/corners.h"

#include <optional>
#include <utility>

#include "math/interval.h"
#include "platform/fault.h"

namespace norve::ops::blend {

namespace {

// Puts each three-blend corner into the plan's rewrite in two passes over the same corner list.
// The first pass appends vertices and edges and notes their positions in one record per corner;
// the second turns those positions into a loop and a face. Other pieces may be inserted between
// the passes, since both only append and so leave earlier positions valid. Corner data that
// contradicts itself throws InternalFault instead of returning an error.
math::Interval corner_range(std::array<double, 2> range) {
    const auto interval = math::Interval::make(range[0], range[1]);
    if (!interval) throw InternalFault("a corner's arc or pole has a range that is no interval");
    return *interval;
}

}  // namespace

std::vector<CornerMade> add_corners(topo::Model& model, Plan& plan, const std::vector<Corner>& corners) {
    edit::Rewrite& rewrite = plan.rewrite;
    std::vector<CornerMade> out;
    out.reserve(corners.size());
    for (const Corner& c : corners) {
        CornerMade made;
        for (std::size_t k = 0; k < 3; ++k) {
            // The position is read before the push, so it is the one the new vertex takes: with 7
            // vertices already listed, the corner's three become 7, 8 and 9.
            made.vertices[k] = rewrite.vertices.size();
            rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{c.points[k], c.tolerance}});
        }
        const auto vertex_of = [&](std::uint8_t face) -> topo::VertexKey {
            // The face number is unsigned, so this single upper bound is enough to keep the lookup
            // in the three vertices in range.
            if (face > 2) throw InternalFault("a corner's arc or pole names a corner face past the third");
            return topo::VertexKey::Spec{made.vertices[face]};
        };
        const auto append = [&](topo::record::EdgeGeometry geometry, topo::VertexKey start, topo::VertexKey end) {
            rewrite.edges.emplace_back(topo::EdgeSpec(topo::EdgeSpec::New{geometry, start, end, c.tolerance}),
                                       std::nullopt);
            return rewrite.edges.size() - 1;
        };
        for (std::size_t i = 0; i < 3; ++i) {
            const CornerArc& arc = c.arcs[i];
            const topo::VertexKey start = vertex_of(arc.faces[0]), end = vertex_of(arc.faces[1]);
            const math::Interval range = corner_range(arc.range);
            made.edges[i] = append(topo::record::EdgeGeometry::Curve{model.add_curve(arc.curve), range}, start, end);
        }
        if (c.pole) {
            const topo::VertexKey at = vertex_of(c.pole->face);
            // The pole has only a parameter range and no curve, so nothing goes to the model here,
            // and the edge starts and ends at the same vertex.
            made.pole_edge = append(topo::record::EdgeGeometry::Degenerate{corner_range(c.pole->range)}, at, at);
        }
        out.push_back(made);
    }
    return out;
}

void add_corner_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan, const std::vector<Corner>& corners,
                      std::vector<CornerMade>& made) {
    if (corners.size() != made.size())
        throw InternalFault("the corners and the records of what was made for them differ in number");
    edit::Rewrite& rewrite = plan.rewrite;
    for (std::size_t n = 0; n < corners.size(); ++n) {
        const Corner& c = corners[n];
        CornerMade& m = made[n];
        // A pole without its edge, or an edge without its pole, would leave the loop open.
        if (c.pole.has_value() != m.pole_edge.has_value() || (c.pole && c.pole->position > 2))
            throw InternalFault("a corner's pole and the pole edge made for it disagree");
        const auto shell = ctx.view.shell_of.find(c.faces[0]);
        if (shell == ctx.view.shell_of.end()) throw InternalFault("a corner's first face is in no shell of the body");
        const topo::SurfaceId surface = model.add_surface(c.surface);
        edit::StoredLoop loop;
        loop.reserve(4);
        for (std::size_t j = 0; j < 3; ++j) {
            // `order` maps loop position to stripe number. The arcs and the made edges are both
            // indexed by stripe number, so the same `i` keeps each edge with its own pcurve.
            const std::uint8_t i = c.order[j];
            if (i > 2) throw InternalFault("a corner's loop names a stripe past the third");
            const CornerArc& arc = c.arcs[i];
            loop.push_back({topo::EdgeKey::Spec{m.edges[i]}, model.add_curve2(arc.on_corner),
                            arc.forward ? topo::Orientation::Forward : topo::Orientation::Reversed});
            // The pole's use follows the arc at loop position `position`: with 1 the loop reads
            // arc, arc, pole, arc. That makes at most four uses.
            if (c.pole && j == c.pole->position)
                loop.push_back({topo::EdgeKey::Spec{*m.pole_edge}, model.add_curve2(c.pole->pcurve),
                                topo::Orientation::Reversed});
        }
        m.face = rewrite.added.size();
        std::vector<edit::StoredLoop> loops;
        loops.push_back(std::move(loop));
        rewrite.added.push_back(edit::AddedFace{std::move(loops), shell->second, surface, c.tolerance,
                                                c.reversed ? topo::Orientation::Reversed : topo::Orientation::Forward});
    }
}

}  // namespace norve::ops::blend
