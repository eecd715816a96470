// ops/boolean/pave/sections/sections.cpp: the section curves of the face pairs cut at the result vertices
// into section edges, one curve at a time.
#include <algorithm>
#include <cmath>
#include <compare>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/intersect/curves/coincide.h"
#include "math/boxes/aabb.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/pave/sections/stops.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The face pair a section curve is cut for: its faces with their operands and the pair tolerance.
struct Sides {
    const FaceInfo& a;
    const FaceInfo& b;
    std::size_t oa, ob;
    double tolerance;  // the larger face tolerance, a NaN on B giving A's

    Sides(const Paired& paired, std::size_t pair)
        : a(paired.pair_infos(pair).first),
          b(paired.pair_infos(pair).second),
          oa(paired.pairs[pair].operands[0]),
          ob(paired.pairs[pair].operands[1]),
          tolerance(platform::larger(a.tolerance, b.tolerance)) {}
};

bool same_ends(std::size_t x0, std::size_t x1, const Segment& s) {
    return (x0 == s.v0 && x1 == s.v1) || (x0 == s.v1 && x1 == s.v0);
}

// Whether the segment's middle lies strictly inside the range of one of the edges, farther than
// the edge's slack from both ends.
bool along_an_edge(const geom::Curve& curve, const Segment& s, std::span<const EdgeInfo* const> along) {
    const platform::Vec3 m = curve.point((s.t0 + s.t1) * 0.5);
    for (const EdgeInfo* edge : along) {
        const auto foot = edge->curve->project(m);
        if (!foot) continue;
        const std::optional<double> e = edge->in_range(foot->t);
        if (!e) continue;
        const double slack = edge->slack(*e);
        if (*e - edge->range.lo > slack && edge->range.hi - *e > slack) return true;
    }
    return false;
}

// Whether every sample lies on the edge's curve within `band_of` the edge times `w` (the band in
// which paving takes points as on a face's boundary edge), its foot inside the block's range
// widened by the slack there. On a closed edge a foot at its seam is at either end of the range.
bool runs_along_block(const EdgeInfo& edge, const Block& block, std::span<const platform::Vec3> samples, double w) {
    const double period = check::curve_period(*edge.curve);
    const auto in_block = [&](double e) {
        const double slack = edge.slack(e);
        return block.t0 - e <= slack && e - block.t1 <= slack;
    };
    return std::all_of(samples.begin(), samples.end(), [&](platform::Vec3 p) {
        const auto foot = edge.curve->project(p);
        if (!foot || !(foot->distance <= band_of(edge) * w)) return false;
        const std::optional<double> e = edge.in_range(foot->t);
        if (!e) return false;
        return in_block(*e) || (period != 0.0 && (in_block(*e + period) || in_block(*e - period)));
    });
}

// A face of the pair with its operand and the pair's other face.
struct FaceSide {
    const FaceInfo& face;
    std::size_t operand;
    const FaceInfo& other;
};

// The boundary edges of either face that the curve runs along: beside a face coincident with the
// other face and near the curve at the middle of its range, or coinciding with the curve.
std::expected<std::vector<const EdgeInfo*>, OpError> edges_along(const Paired& paired, const geom::Curve& curve,
                                                                 std::span<const FaceSide> sides, double tolerance,
                                                                 math::Meter& meter) {
    std::vector<const EdgeInfo*> along;
    for (const auto& [face, operand, other] : sides)
        for (const topo::EdgeId id : face.domain.edges()) {
            const EdgeInfo* edge = paired.edge_record(operand, id);
            if (!edge) continue;
            const double w = platform::larger(edge->tolerance, tolerance);
            if (paired.beside_on(operand, id, face.face, other.face)) {
                const auto foot = curve.project(edge->curve->point(0.5 * edge->range.lo + 0.5 * edge->range.hi));
                if (foot && foot->distance <= w) along.push_back(edge);
                continue;
            }
            const auto same = geom::intersect::curves_coincide(curve, *edge->curve, meter, w,
                                                               paired.precision.angular_tolerance);
            if (!same) return std::unexpected(geometry_error(same.error(), forward(sides[0].face.face), forward(id)));
            if (*same) along.push_back(edge);
        }
    return along;
}

// A block of a boundary edge of one face of the pair, with the result vertices at its two ends
// (none for an operand vertex no result vertex holds), its place among the edge's blocks and
// their count.
struct EdgeBlock {
    const FaceSide* side;
    const EdgeInfo* edge;
    Block block;
    std::array<std::optional<std::size_t>, 2> ends;
    std::size_t place = 0;
    std::size_t count = 0;
};

// The result vertex at a block's end: the one paved there, else the first holding its operand
// vertex (none when no result vertex holds it).
std::optional<std::size_t> result_vertex(const Holders& holders, const End& end) {
    if (const auto* paved = std::get_if<End::Paved>(&end.value)) return paved->vertex;
    return holders.of(std::get<End::Vertex>(end.value).id);
}

// Every block of one edge appended to `out`, of face side `side` (none for a third operand's).
void append_blocks(const Paves& paves, const Holders& holders, const FaceSide* side, const EdgeInfo& edge,
                   std::vector<EdgeBlock>& out) {
    const std::vector<Block> of_edge = blocks_of(paves, edge);
    for (std::size_t k = 0; k < of_edge.size(); ++k)
        out.push_back({side, &edge, of_edge[k],
                       {result_vertex(holders, of_edge[k].from), result_vertex(holders, of_edge[k].to)}, k,
                       of_edge.size()});
}

// The blocks of every boundary edge of the faces, in face, edge and block order.
std::vector<EdgeBlock> edge_blocks(const Paired& paired, const Paves& paves, std::span<const FaceSide> sides,
                                   const Holders& holders) {
    std::vector<EdgeBlock> out;
    for (const FaceSide& side : sides)
        for (const topo::EdgeId id : side.face.domain.edges())
            if (const EdgeInfo* edge = paired.edge_record(side.operand, id))
                append_blocks(paves, holders, &side, *edge, out);
    return out;
}

// The edges of operands other than the pair's own two that lie on both faces' surfaces, each
// once, in the order they lie on the first face: a section of the two faces may run along one.
std::vector<std::pair<const EdgeInfo*, std::size_t>> lying_on_both(
    const Paired& paired, const std::map<topo::FaceId, std::vector<topo::EdgeId>>& lying, const Sides& sides) {
    const auto on_a = lying.find(sides.a.face), on_b = lying.find(sides.b.face);
    if (on_a == lying.end() || on_b == lying.end()) return {};
    std::vector<std::pair<const EdgeInfo*, std::size_t>> out;
    for (const topo::EdgeId id : on_a->second) {
        const auto owner = paired.edge_operands.find(id);
        if (owner == paired.edge_operands.end() || owner->second == sides.oa || owner->second == sides.ob) continue;
        if (std::find(on_b->second.begin(), on_b->second.end(), id) == on_b->second.end()) continue;
        const EdgeInfo* edge = paired.edge_record(owner->second, id);
        if (!edge || std::any_of(out.begin(), out.end(), [id](const auto& e) { return e.first->edge == id; })) continue;
        out.emplace_back(edge, owner->second);
    }
    return out;
}

// The blocks of one edge of one face, from block `first` on in the edge's order (round past its
// end when it closes on itself), that lead from one end of the segment to its other end: `first`
// alone when its ends are the segment's. A chain passes ends that are no stops of the segment's
// curve, as an edge's own vertex nearer the band of the face's boundary than the curve's
// tolerance. At most a few blocks; none when no chain that short joins the ends.
std::vector<std::size_t> chain_between(std::span<const EdgeBlock> blocks, std::size_t first, const Segment& s) {
    constexpr std::size_t kLongest = 4;
    const EdgeBlock& start = blocks[first];
    const auto [from, to] = start.ends;
    if (from && to && same_ends(*from, *to, s)) return {first};
    if (!from || (*from != s.v0 && *from != s.v1)) return {};
    const std::size_t goal = *from == s.v0 ? s.v1 : s.v0;
    const bool closed = start.edge->start.vertex == start.edge->end.vertex;
    std::vector<std::size_t> chain{first};
    std::size_t at = first;
    while (chain.size() < kLongest) {
        const EdgeBlock& b = blocks[at];
        if (b.ends[1] == goal) return chain.size() > 1 ? chain : std::vector<std::size_t>{};
        std::size_t next = 0;
        if (b.place + 1 < b.count) {
            next = at + 1;
        } else if (closed && b.count > 1) {
            next = at + 1 - b.count;
        } else {
            return {};
        }
        if (next == first) return {};
        chain.push_back(next);
        at = next;
    }
    return blocks[at].ends[1] == goal ? chain : std::vector<std::size_t>{};
}

// The chain of `blocks` from one end of the segment to the other that every sample runs along,
// within the larger of its edge's tolerance and `tolerance`; none when no chain does.
std::vector<std::size_t> chain_along(std::span<const EdgeBlock> blocks, const Segment& s,
                                     std::span<const platform::Vec3> samples, double tolerance) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        // A chain, one block or more, starts at an end of the segment.
        if (blocks[k].ends[0] != s.v0 && blocks[k].ends[0] != s.v1) continue;
        const std::vector<std::size_t> chain = chain_between(blocks, k, s);
        if (chain.empty()) continue;
        const EdgeInfo& edge = *blocks[k].edge;
        const double w = platform::larger(edge.tolerance, tolerance);
        const auto along = [&](platform::Vec3 p) {
            const platform::Vec3 one[] = {p};
            return std::any_of(chain.begin(), chain.end(),
                               [&](std::size_t c) { return runs_along_block(edge, blocks[c].block, one, w); });
        };
        if (std::all_of(samples.begin(), samples.end(), along)) return chain;
    }
    return {};
}

// Whether the segment runs along a block of a boundary edge of the pair's faces between its own
// two vertices; if so, and not also along the other face's boundary, the blocks are recorded for
// the coincident step.
bool on_boundary_block(const Paired& paired, std::size_t pair, const Sides& sides, std::span<const EdgeBlock> blocks,
                       const Segment& s, std::span<const platform::Vec3> samples, Sections& made) {
    const std::vector<std::size_t> chain = chain_along(blocks, s, samples, sides.tolerance);
    if (chain.empty()) return false;
    const EdgeBlock& e = blocks[chain.front()];
    const bool bounding = std::all_of(samples.begin(), samples.end(),
                                      [&](platform::Vec3 p) { return paired.along_boundary(pair, e.side->other, p); });
    if (!bounding)
        for (const std::size_t c : chain) made.blocks.push_back({blocks[c].block, pair, e.side->operand, e.edge->edge});
    return true;
}

// The blocks of the third operands' edges lying on both faces of a pair, with each one's operand.
struct ThirdBlocks {
    std::vector<EdgeBlock> blocks;
    std::vector<std::size_t> operands;  // per block
};

ThirdBlocks third_blocks(const Paired& paired, const Paves& paves, const Holders& holders,
                         const std::map<topo::FaceId, std::vector<topo::EdgeId>>& lying, const Sides& sides) {
    ThirdBlocks out;
    for (const auto& [edge, operand] : lying_on_both(paired, lying, sides)) {
        append_blocks(paves, holders, nullptr, *edge, out.blocks);
        out.operands.resize(out.blocks.size(), operand);
    }
    return out;
}

// Whether the segment runs along a block of a third operand's edge lying on both faces between its
// own two vertices (boxes of a grid: the edge where one box's faces meet lies in the faces of two
// others that cross there). If so it is that edge, recorded for the coincident step to lay onto
// both faces: a section edge besides would split each face twice along one curve.
bool on_third_edge(std::size_t pair, const Sides& sides, const ThirdBlocks& thirds, const Segment& s,
                   std::span<const platform::Vec3> samples, Sections& made) {
    const std::vector<std::size_t> chain = chain_along(thirds.blocks, s, samples, sides.tolerance);
    if (chain.empty()) return false;
    for (const std::size_t c : chain)
        made.blocks.push_back({thirds.blocks[c].block, pair, thirds.operands[c], thirds.blocks[c].edge->edge, true});
    return true;
}

// The stops of a closed curve that meets no result vertex given one of its own at the start of
// its domain when the curve lies inside both faces.
void add_closed_stop(const Paired& paired, const Sides& sides, std::size_t pair, std::size_t index,
                     const geom::Curve& curve, std::vector<VertexBuild>& vertices, std::vector<Pave>& stops) {
    const geom::ParamRange domain = curve.domain();
    if (!paired.inside_along(sides.a, sides.b, curve, domain.lo, domain.hi,
                             Operands::along_block(curve, paired.sample_params(domain.lo, domain.hi))))
        return;
    VertexBuild made;
    made.points = {curve.point(domain.lo)};
    made.origin = VertexOrigin{VertexOrigin::ClosedSection{pair, index}};
    made.margin = sides.tolerance;
    vertices.push_back(std::move(made));
    stops.push_back({domain.lo, vertices.size() - 1});
}

}  // namespace

SectionCut::SectionCut(const Paired& paired, const Meetings& meetings, const Paves& paves,
                       std::vector<VertexBuild>& vertices, Sections& made, math::Meter& meter)
    : paired_(paired),
      meetings_(meetings),
      paves_(paves),
      vertices_(vertices),
      made_(made),
      fitter_{paired, vertices, paves, meter},
      pass_(*paired.model, vertices) {
    for (std::size_t k = 0; k < made.edges.size(); ++k)
        between_[std::minmax(made.edges[k].vertices[0], made.edges[k].vertices[1])].push_back(k);
    for (const auto& [edge, face] : meetings.edges_on_faces) lying_[face].push_back(edge);
}

std::expected<Sections, OpError> cut_sections(const Paired& paired, const Meetings& meetings, const Paves& paves,
                                              std::vector<VertexBuild>& vertices, math::Meter& meter) {
    Sections made;
    SectionCut cut(paired, meetings, paves, vertices, made, meter);
    for (std::size_t p = 0; p < paired.pairs.size(); ++p) {
        const auto* section = paired.pairs[p].intersection.get_if<geom::SurfaceIntersection::Curves>();
        if (!section) continue;
        // A cut ticks little or nothing, and thousands of operands cut curves for seconds: the
        // poll is asked (uncharged) before each curve.
        for (std::size_t k = 0; k < section->curves.size(); ++k)
            if (section->curves[k].kind == geom::MeetKind::Crossing) {
                NORVE_TRY(meter.poll());
                NORVE_TRY(cut.curve(p, k, section->curves[k].curve));
            }
    }
    return made;
}

std::expected<void, OpError> SectionCut::curve(std::size_t pair, std::size_t index, const geom::Curve& curve) {
    const Sides sides(paired_, pair);
    const bool closed = is_closed(curve);
    const double period = check::curve_period(curve);
    std::vector<Pave> stops =
        stops_of(*paired_.model, meetings_, vertices_, pass_, pair, index, curve, {sides.a, sides.b, sides.tolerance},
                 section_reach(paired_, pair, curve));
    if (closed && stops.empty()) add_closed_stop(paired_, sides, pair, index, curve, vertices_, stops);
    if (closed && period == 0.0) return std::unexpected(OpError::not_found("a periodic curve's period"));
    const std::vector<Segment> segments = segments_of(stops, closed, period);

    const FaceSide faces_of[] = {{sides.a, sides.oa, sides.b}, {sides.b, sides.ob, sides.a}};
    const std::vector<const EdgeInfo*> along =
        NORVE_TRY(edges_along(paired_, curve, faces_of, sides.tolerance, fitter_.meter));
    // The faces' boundary blocks, found once for every segment of the curve; the third operands'
    // when a segment first gets past the inside test, as most curves have none.
    const std::vector<EdgeBlock> blocks =
        segments.empty() ? std::vector<EdgeBlock>{} : edge_blocks(paired_, paves_, faces_of, pass_.holders);
    std::optional<ThirdBlocks> thirds;

    std::vector<std::size_t> edges;
    for (const Segment& s : segments) {
        if (!(s.t1 - s.t0 > 0.0) || along_an_edge(curve, s, along)) continue;
        const std::vector<platform::Vec3> samples = Operands::along_block(curve, paired_.sample_params(s.t0, s.t1));
        if (on_boundary_block(paired_, pair, sides, blocks, s, samples, made_)) continue;
        const auto middle = paired_.inside_along(sides.a, sides.b, curve, s.t0, s.t1, samples);
        if (!middle) continue;
        if (!thirds) thirds = third_blocks(paired_, paves_, pass_.holders, lying_, sides);
        if (on_third_edge(pair, sides, *thirds, s, samples, made_)) continue;
        if (NORVE_TRY(shared_section(pair, curve, s, samples))) continue;
        NORVE_TRY(section_edge(pair, curve, s, *middle, edges));
    }
    made_.curves.push_back({curve, std::move(stops), std::move(edges), pair, index});
    return {};
}

std::expected<bool, OpError> SectionCut::shared_section(std::size_t pair, const geom::Curve& curve,
                                                        const Segment& segment,
                                                        std::span<const platform::Vec3> samples) {
    const Sides sides(paired_, pair);
    const double period = check::curve_period(curve);
    const auto between = between_.find(std::minmax(segment.v0, segment.v1));
    if (between == between_.end()) return false;
    for (const std::size_t k : between->second) {
        SectionEdge& e = made_.edges[k];
        if (e.curve >= made_.curves.size()) continue;
        const SectionCurve& theirs = made_.curves[e.curve];
        const std::size_t q = theirs.pair;
        if (q == pair) continue;
        const auto of_q = [&](topo::FaceId f) {
            return paired_.pairs[q].faces[0] == f || paired_.pairs[q].faces[1] == f;
        };
        // The face in common and this pair's other face F, with F's operand and (u, v) side.
        const bool b_common = of_q(sides.b.face);
        if (!b_common && !of_q(sides.a.face)) continue;
        const FaceInfo& f = b_common ? sides.a : sides.b;
        const FaceInfo& common = b_common ? sides.b : sides.a;
        if (of_q(f.face) || std::any_of(e.shared.begin(), e.shared.end(),
                                        [&f](const SharedSection& x) { return x.face == f.face; }))
            continue;
        const double w = platform::larger(e.tolerance, sides.tolerance);
        const bool near = std::all_of(samples.begin(), samples.end(), [&](platform::Vec3 p) {
            const auto foot = theirs.curve.project(p);
            return foot && foot->distance <= w;
        });
        if (!near) continue;
        const platform::Vec3 mid = theirs.curve.point(0.5 * e.range[0] + 0.5 * e.range[1]);
        const auto foot = curve.project(mid);
        if (!foot || !(foot->distance <= w)) continue;
        const double t = period == 0.0 ? foot->t : wrapped_from(segment.t0, period, foot->t);
        if (!(segment.t0 <= t && t <= segment.t1)) continue;
        const auto inside = paired_.inside_both(sides.a, sides.b, mid);
        if (!inside) continue;

        const EndPoint ends[] = {fitter_.end_point(e.vertices[0]), fitter_.end_point(e.vertices[1])};
        const std::size_t operand = b_common ? sides.oa : sides.ob;
        Fitted fitted = NORVE_TRY(fitter_.pcurve_of(f, common.face, theirs.curve, e.range[0], e.range[1], w, ends,
                                                    b_common ? inside->first : inside->second));
        fitted = NORVE_TRY(fitter_.ended(operand, f, common.face, theirs.curve, e.range[0], e.range[1], w, e.vertices,
                                         std::move(fitted)));
        const double needed = platform::larger(w, fitted.residual);
        if (needed > paired_.precision.max_tolerance)
            return std::unexpected(OpError::Tolerance{forward(f.face), needed});
        e.tolerance = platform::larger(e.tolerance, needed);
        e.shared.push_back({std::move(fitted.pcurve), pair, f.face});
        pass_.raise(vertices_, e.vertices[0], needed);
        pass_.raise(vertices_, e.vertices[1], needed);
        return true;
    }
    return false;
}

std::expected<void, OpError> SectionCut::section_edge(std::size_t pair, const geom::Curve& curve,
                                                      const Segment& segment,
                                                      std::pair<platform::Vec2, platform::Vec2> midpoint,
                                                      std::vector<std::size_t>& edges) {
    const Sides sides(paired_, pair);
    const auto [t0, t1, v0, v1] = segment;
    const EndPoint ends[] = {fitter_.end_point(v0), fitter_.end_point(v1)};
    const double tol = sides.tolerance;
    Fitted on_a = NORVE_TRY(fitter_.pcurve_of(sides.a, sides.b.face, curve, t0, t1, tol, ends, midpoint.first));
    Fitted on_b = NORVE_TRY(fitter_.pcurve_of(sides.b, sides.a.face, curve, t0, t1, tol, ends, midpoint.second));
    on_a = NORVE_TRY(fitter_.ended(sides.oa, sides.a, sides.b.face, curve, t0, t1, tol, {v0, v1}, std::move(on_a)));
    on_b = NORVE_TRY(fitter_.ended(sides.ob, sides.b, sides.a.face, curve, t0, t1, tol, {v0, v1}, std::move(on_b)));
    const double tolerance = platform::larger(platform::larger(tol, on_a.residual), on_b.residual);
    if (tolerance > paired_.precision.max_tolerance)
        return std::unexpected(OpError::Tolerance{forward(sides.a.face), tolerance});
    pass_.raise(vertices_, v0, tolerance);
    pass_.raise(vertices_, v1, tolerance);
    between_[std::minmax(v0, v1)].push_back(made_.edges.size());
    edges.push_back(made_.edges.size());
    made_.edges.push_back(SectionEdge{
        {std::move(on_a.pcurve), std::move(on_b.pcurve)}, {}, made_.curves.size(), {t0, t1}, {v0, v1}, tolerance});
    return {};
}

}  // namespace norve::ops::boolean::pave
