// ops/boolean/pave/coincident/coincident.cpp: the blocks of coincident faces' edges and of edges lying on
// faces, paired into common blocks (a block matched with the coinciding block of another
// operand's edge) or laid onto the other face as images.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>

#include "check/classify/classifier.h"
#include "check/classify/domain/face_domain.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/geometry_error.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

double middle(const Block& block) { return 0.5 * block.t0 + 0.5 * block.t1; }

// Whether the foot parameter lies strictly inside the block, a tolerance's slack in from each end.
bool inside_block(const EdgeInfo& edge, const Block& block, double foot) {
    const auto u = edge.in_range(foot);
    if (!u) return false;
    const double s = edge.slack(*u);
    return block.t0 + s < *u && *u < block.t1 - s;
}

bool is_coincident(const FacePair& pair) { return pair.intersection.is<geom::SurfaceIntersection::Coincident>(); }

// A result vertex whose tolerance must be raised: a block end, and the tolerance it needs.
struct Raise {
    End end;
    double tolerance = 0.0;
};

void raise_ends(std::vector<Raise>& raises, const Block& block, double tolerance) {
    raises.push_back({block.from, tolerance});
    raises.push_back({block.to, tolerance});
}

// The first face of the operand whose boundary lists the edge, or its first face when none does.
const FaceInfo* face_holding(const Operands& b, std::size_t operand, topo::EdgeId edge) {
    const std::vector<FaceInfo>& faces = b.faces[operand];
    if (const auto it = b.edge_faces[operand].find(edge); it != b.edge_faces[operand].end() && !it->second.empty())
        return &faces[it->second.front()];
    return faces.empty() ? nullptr : &faces.front();
}

// What the passes of the coincident step read, with the fitter of the curves they lay.
struct Reading {
    const Paired& paired;
    const std::set<EdgePair>& overlapping;
    const Paves& paves;
    Fitter fitter;

    std::expected<std::optional<Match>, OpError> matching(std::size_t operand, const EdgeInfo& edge, const Block& block,
                                                          const FaceInfo& other, const Holders& holders) const {
        return matching_block(paired, overlapping, paves, operand, edge, block, other, holders);
    }
};

// The common block of pair `pair` whose merged block is `merged` of edge `merged_edge` (of the
// pair's second operand) and whose standing block is the match's.
std::expected<CommonBlock, OpError> common_block(Reading& in, std::size_t pair, const EdgeInfo& merged_edge,
                                                 const Block& merged, const Match& match,
                                                 std::vector<Raise>& raises) {
    const Paired& b = in.paired;
    const auto [first, second] = b.pairs[pair].operands;
    const EdgeInfo* standing = b.edge_record(first, match.edge);
    if (!standing) return std::unexpected(OpError::not_found("a's edge info for a common block"));
    const Block& kept = match.block;
    const platform::Vec3 p = standing->curve->point(0.5 * kept.t0 + 0.5 * kept.t1);
    const auto foot = merged_edge.curve->project(p);
    if (!foot)
        return std::unexpected(
            geometry_error(std::move(foot).error(), forward(merged_edge.edge), forward(standing->edge)));
    const double t = merged_edge.in_range(foot->t).value_or(0.5 * merged.t0 + 0.5 * merged.t1);
    const double w = platform::larger(standing->tolerance, merged_edge.tolerance);
    double tolerance = w;

    std::vector<std::pair<topo::Curve2Id, geom::Curve2>> pcurves;
    const FaceInfo* holding = face_holding(b, first, standing->edge);
    if (const auto faces = b.edge_faces[second].find(merged_edge.edge); faces != b.edge_faces[second].end())
        for (const std::size_t k : faces->second) {
            const FaceInfo& face = b.faces[second][k];
            const topo::record::Face* record = NORVE_TRY(b.model->face(face.face));
            for (const topo::record::Loop& loop : record->loops)
                for (const topo::record::Coedge& coedge : loop.coedges) {
                    if (coedge.edge != merged_edge.edge) continue;
                    const auto own = NORVE_TRY(b.model->curve2(coedge.pcurve));
                    const topo::FaceId other = holding ? holding->face : face.face;
                    Fitted laid = NORVE_TRY(in.fitter.pcurve_of(face, other, *standing->curve, kept.t0, kept.t1,
                                                                w + face.tolerance, {}, own->point(t)));
                    pcurves.emplace_back(coedge.pcurve, std::move(laid.pcurve));
                    tolerance = platform::larger(tolerance, laid.residual);
                }
        }
    if (tolerance > b.precision.max_tolerance)
        return std::unexpected(OpError::Tolerance{forward(merged_edge.edge), tolerance});
    raise_ends(raises, merged, tolerance);
    raise_ends(raises, kept, tolerance);
    return CommonBlock{.pair = pair,
                       .standing_edge = standing->edge,
                       .standing_block = kept.index,
                       .merged_edge = merged_edge.edge,
                       .merged_block = merged.index,
                       .reversed = match.reversed,
                       .tolerance = tolerance,
                       .pcurves = std::move(pcurves)};
}

// The face of the pair that belongs to the operand.
topo::FaceId face_of(const FacePair& pair, std::size_t operand) {
    return pair.operands[0] == operand ? pair.faces[0] : pair.faces[1];
}

// The lists `coincident` makes, handed over only when every pass succeeds, with the
// indexes the passes look them up by.
struct Made {
    Made(const Paired& b, std::span<const VertexBuild> vertices) : build(b), holders(vertices) {}

    const Paired& build;
    const Holders holders;
    std::vector<EdgeImage> images;
    std::vector<CommonBlock> common_blocks;
    std::vector<Raise> raises;

    // The image, when there is one and the block is not laid onto that face yet, with its two
    // raises. An edge between two faces of its operand that both lie on one face of another (the
    // faces an earlier fuse left split along it) is seen from both pairs; laid twice, it would
    // split the face twice along one curve.
    void add(std::optional<EdgeImage> image, const Block& block) {
        if (!image) return;
        if (!laid.emplace(image->edge, image->block, face_of(build.pairs[image->pair], image->face_operand)).second)
            return;
        raise_ends(raises, block, image->tolerance);
        images.push_back(std::move(*image));
    }
    void add(CommonBlock block) {
        merged_blocks.emplace(block.merged_edge, block.merged_block);
        paired.emplace(block.standing_edge, block.standing_block, block.merged_edge, block.merged_block);
        common_blocks.push_back(std::move(block));
    }
    // Whether a common block merges the block.
    bool merged(topo::EdgeId edge, std::size_t block) const { return merged_blocks.contains({edge, block}); }
    // Whether a common block pairs the two blocks, either standing.
    bool pairs(topo::EdgeId e, std::size_t i, topo::EdgeId d, std::size_t j) const {
        return paired.contains({e, i, d, j}) || paired.contains({d, j, e, i});
    }
    // Whether an image lays the block onto the face.
    bool laid_on(topo::EdgeId edge, std::size_t block, topo::FaceId face) const {
        return laid.contains({edge, block, face});
    }

private:
    std::set<std::pair<topo::EdgeId, std::size_t>> merged_blocks;
    std::set<std::tuple<topo::EdgeId, std::size_t, topo::EdgeId, std::size_t>> paired;  // standing, then merged
    std::set<std::tuple<topo::EdgeId, std::size_t, topo::FaceId>> laid;
};

// Every block of the faces of each coincident pair, seen from either face: a common block when
// it matches a block of the other face's edge (made once, from the second operand's side), else
// an image when it lies on the other face.
std::expected<void, OpError> coincident_pairs(Reading& in, Made& made) {
    const Paired& b = in.paired;
    for (std::size_t p = 0; p < b.pairs.size(); ++p) {
        if (!is_coincident(b.pairs[p])) continue;
        const auto [fa, fb] = b.pair_infos(p);
        const auto [oa, ob] = b.pairs[p].operands;
        const struct {
            std::size_t operand;
            const FaceInfo& own;
            const FaceInfo& other;
        } sides[] = {{oa, fa, fb}, {ob, fb, fa}};
        for (const auto& side : sides)
            for (const topo::EdgeId id : side.own.domain.edges()) {
                const EdgeInfo* edge = b.edge_record(side.operand, id);
                if (!edge) continue;
                for (const Block& block : blocks_of(in.paves, *edge)) {
                    const auto match = NORVE_TRY(in.matching(side.operand, *edge, block, side.other, made.holders));
                    if (!match) {
                        made.add(NORVE_TRY(image(in.fitter, p, side.operand, *edge, side.own, side.other, block)),
                                 block);
                        continue;
                    }
                    if (side.operand != ob || made.merged(id, block.index)) continue;
                    made.add(NORVE_TRY(common_block(in, p, *edge, block, *match, made.raises)));
                }
            }
    }
    return {};
}

// Whether a tangent meet curve of the pair passes within `tolerance` of the point.
bool on_tangent_curve(const FacePair& pair, platform::Vec3 point, double tolerance) {
    const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section) return false;
    return std::any_of(section->curves.begin(), section->curves.end(), [&](const geom::MeetCurve& c) {
        if (c.kind != geom::MeetKind::Tangent) return false;
        const auto foot = c.curve.project(point);
        return foot && foot->distance <= tolerance;
    });
}

// Whether a crossing section curve of the pair runs beside the point, inside `beside` (a face of
// the pair), farther than `tolerance` (beyond which it is not taken onto the edge there) but
// within `near`: a strip of the other face that narrow lies between the edge and that section,
// which probes a step of `near` beside the edge pass over.
bool crossed_beside(const FacePair& pair, const FaceInfo& beside, platform::Vec3 point, double tolerance,
                    double near) {
    const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section) return false;
    return std::any_of(section->curves.begin(), section->curves.end(), [&](const geom::MeetCurve& c) {
        if (c.kind != geom::MeetKind::Crossing) return false;
        const auto foot = c.curve.project(point);
        if (!foot || !(foot->distance > tolerance) || !(foot->distance <= near)) return false;
        const auto on = beside.surface->project(foot->point);
        return on && beside.domain.side(on->uv).side == check::DomainSide::Inside;
    });
}

// Whether an edge lying on a face only touches it: the points of the face a little beside the
// edge's middle, on either side of it, fall on the same side of the edge's operand (both inside
// or both outside), so the face's pieces there are one and the edge splits nothing. A face
// touched along an operand's edge, as a plane tangent to a wall along its edge, would otherwise
// hold the edge alone, reached by nothing else. The steps grow as `beside` probes of the result
// stage do, since a touching face stays within tolerance of the edge for a while; a probe that
// leaves the face, lies on the operand's boundary or does not evaluate leaves the edge laid.
class Touching {
public:
    explicit Touching(const Paired& paired) : paired_(paired), classifiers_(paired.bodies.size()) {}

    // The first step beside the edge.
    double first_step() const { return kFirstStep * paired_.precision.default_tolerance; }

    std::expected<bool, OpError> only(std::size_t operand, const EdgeInfo& edge, double t, const FaceInfo& face) {
        const geom::CurveEval along = edge.curve->eval(t);
        const auto foot = face.surface->project(along.point);
        if (!foot) return false;
        const geom::SurfaceEval at = face.surface->eval(foot->uv.x, foot->uv.y);
        const platform::Vec3 n = at.du.cross(at.dv);
        const platform::Vec3 across = n.cross(along.d1);
        // The (u, v) step of unit length across the edge: the least-squares solve against du, dv.
        const double a = at.du.dot(at.du), b = at.du.dot(at.dv), c = at.dv.dot(at.dv);
        const double det = a * c - b * b, length = across.norm();
        if (!(det > 0.0) || !(length > 0.0) || !std::isfinite(det) || !std::isfinite(length)) return false;
        const double pu = across.dot(at.du), pv = across.dot(at.dv);
        const platform::Vec2 unit{(c * pu - b * pv) / (det * length), (a * pv - b * pu) / (det * length)};
        const check::Classifier* classifier = NORVE_TRY(of(operand));
        double step = first_step();
        for (int k = 0; k < 3; ++k, step *= 10.0) {
            std::optional<check::Location::Kind> sides[2];
            for (int s = 0; s < 2; ++s) {
                const platform::Vec2 uv = foot->uv + (s == 0 ? step : -step) * unit;
                if (face.domain.side(uv).side != check::DomainSide::Inside) return false;
                const auto where = classifier->classify(face.surface->point(uv.x, uv.y));
                if (!where) return false;
                if (where->kind != check::Location::Kind::Boundary) sides[s] = where->kind;
            }
            if (sides[0] && sides[1]) return *sides[0] == *sides[1];
        }
        return false;
    }

private:
    static constexpr double kFirstStep = 1e3;  // tolerances

    std::expected<const check::Classifier*, OpError> of(std::size_t operand) {
        std::optional<check::Classifier>& slot = classifiers_.at(operand);
        if (!slot) {
            auto made = check::Classifier::of_body(*paired_.model, paired_.bodies.at(operand));
            if (!made) return std::unexpected(OpError(made.error()));
            slot = std::move(*made);
        }
        return &*slot;
    }

    const Paired& paired_;
    std::vector<std::optional<check::Classifier>> classifiers_;
};

// Every block of an edge lying on a face of another operand, unless the edge bounds a face
// coincident with it (the pairs did it) or its faces touch that face along a tangent curve
// through the edge's middle: an image, or the common block the pairs made.
std::expected<void, OpError> lay_edges_on_faces(Reading& in, const Meetings& meetings, Made& made,
                                                Touching& touching) {
    const Paired& b = in.paired;
    if (meetings.edges_on_faces.empty()) return {};
    // Per face id, the operands whose records hold it, ascending, each with its first record.
    std::map<topo::FaceId, std::vector<std::pair<std::size_t, std::size_t>>> records;
    for (std::size_t k = 0; k < b.faces.size(); ++k)
        for (std::size_t i = 0; i < b.faces[k].size(); ++i) {
            auto& held = records[b.faces[k][i].face];
            if (held.empty() || held.back().first != k) held.emplace_back(k, i);
        }
    for (const auto& [id, face_id] : meetings.edges_on_faces) {
        const auto owner = b.edge_operands.find(id);
        if (owner == b.edge_operands.end()) continue;
        const std::size_t o = owner->second;
        // The face's first record in the first other operand holding it.
        const FaceInfo* face = nullptr;
        std::size_t face_operand = 0;
        if (const auto held = records.find(face_id); held != records.end())
            for (const auto& [k, i] : held->second)
                if (k != o) {
                    face = &b.faces[k][i], face_operand = k;
                    break;
                }
        const EdgeInfo* edge = face ? b.edge_record(o, id) : nullptr;
        const auto holding = b.edge_faces[o].find(id);
        if (!edge || holding == b.edge_faces[o].end() || holding->second.empty()) continue;

        // The faces of the edge's operand beside it, each with its pair with the face, if any.
        std::vector<std::pair<const FaceInfo*, std::optional<std::size_t>>> beside;
        for (const std::size_t k : holding->second) {
            const FaceInfo& g = b.faces[o][k];
            const auto key = o < face_operand ? std::pair{g.face, face_id} : std::pair{face_id, g.face};
            const auto pair = b.pair_of.find(key);
            beside.emplace_back(&g, pair == b.pair_of.end() ? std::nullopt : std::optional{pair->second});
        }
        const auto has_pair = [](const auto& g) { return g.second.has_value(); };
        if (std::any_of(beside.begin(), beside.end(),
                        [&](const auto& g) { return g.second && is_coincident(b.pairs[*g.second]); }))
            continue;
        const auto first = std::find_if(beside.begin(), beside.end(), has_pair);
        if (first == beside.end()) continue;
        const platform::Vec3 middle = edge->curve->point(0.5 * edge->range.lo + 0.5 * edge->range.hi);
        const bool carried = std::all_of(beside.begin(), beside.end(), [&](const auto& g) {
            return g.second && on_tangent_curve(b.pairs[*g.second], middle, edge->tolerance);
        });
        if (carried) continue;
        for (const Block& block : blocks_of(in.paves, *edge)) {
            // A section of a face beside the edge that runs along it a little beyond the
            // tolerance bounds a strip of the face between them, which the edge closes where the
            // other faces' sections are taken onto the edge: the sections at the strip's ends
            // reach the edge's vertices. Where every face's section runs beside the edge, the
            // strip lies between two sections, which bound it without the edge. The sections are
            // sought only where the probes found the edge touching, as projecting onto them costs.
            const double t = 0.5 * block.t0 + 0.5 * block.t1;
            if (NORVE_TRY(touching.only(o, *edge, t, *face))) {
                const platform::Vec3 at = edge->curve->point(t);
                const double apart = platform::larger(edge->tolerance, face->tolerance);
                const auto crossed = std::count_if(beside.begin(), beside.end(), [&](const auto& g) {
                    return g.second &&
                           crossed_beside(b.pairs[*g.second], *g.first, at, apart, touching.first_step());
                });
                if (crossed == 0 || static_cast<std::size_t>(crossed) == beside.size()) continue;
            }
            const auto match = NORVE_TRY(in.matching(o, *edge, block, *face, made.holders));
            if (!match) {
                made.add(NORVE_TRY(image(in.fitter, *first->second, o, *edge, *first->first, *face, block)), block);
                continue;
            }
            if (!made.pairs(id, block.index, match->edge, match->block.index))
                return std::unexpected(OpError::not_found("an edge along a face's boundary with no common block"));
        }
    }
    return {};
}

// Every edge block a section segment runs along laid onto the pair's other face (onto both faces
// for a third operand's edge), unless an image of it there was already made.
std::expected<void, OpError> lay_section_blocks(Reading& in, const Sections& sections, Made& made,
                                                Touching& touching) {
    const Paired& b = in.paired;
    for (const Along& along : sections.blocks) {
        const auto [fa, fb] = b.pair_infos(along.pair);
        const FacePair& pair = b.pairs[along.pair];
        if (along.lying) {
            // The faces cross along the block, so it parts both whatever its own operand does there.
            const EdgeInfo* edge = b.edge_record(along.operand, along.edge);
            if (!edge) continue;
            for (const auto& [onto, from] : {std::pair{&fa, &fb}, std::pair{&fb, &fa}}) {
                if (made.laid_on(along.edge, along.block.index, onto->face)) continue;
                made.add(NORVE_TRY(image(in.fitter, along.pair, along.operand, *edge, *from, *onto, along.block)),
                         along.block);
            }
            continue;
        }
        const bool first = pair.operands[0] == along.operand;
        const FaceInfo& own = first ? fa : fb;
        const FaceInfo& other = first ? fb : fa;
        const EdgeInfo* edge = b.edge_record(along.operand, along.edge);
        if (!edge) continue;
        if (made.laid_on(along.edge, along.block.index, other.face)) continue;
        if (NORVE_TRY(touching.only(along.operand, *edge, middle(along.block), other))) continue;
        made.add(NORVE_TRY(image(in.fitter, along.pair, along.operand, *edge, own, other, along.block)), along.block);
    }
    return {};
}

}  // namespace

std::expected<std::optional<Match>, OpError> matching_block(const Paired& paired,
                                                            const std::set<EdgePair>& overlapping, const Paves& paves,
                                                            std::size_t operand, const EdgeInfo& edge,
                                                            const Block& block, const FaceInfo& other,
                                                            const Holders& holders) {
    const platform::Vec3 m = edge.curve->point(middle(block));
    const auto owner = paired.face_operands.find(other.face);
    if (owner == paired.face_operands.end()) return std::nullopt;
    const std::size_t theirs = owner->second;
    const auto unmatched = [&] { return std::unexpected(OpError(Fault{Fault::UnmatchedPiece{edge.edge, other.face}})); };
    // An end as a result vertex: a paved one's, or the first holding the operand vertex.
    using Mapped = std::variant<topo::VertexId, std::size_t>;
    const auto mapped = [&holders](const End& end) -> Mapped {
        if (const auto* paved = std::get_if<End::Paved>(&end.value)) return paved->vertex;
        const topo::VertexId id = std::get<End::Vertex>(end.value).id;
        if (const auto holder = holders.of(id)) return *holder;
        return id;
    };
    for (const topo::EdgeId id : other.domain.edges()) {
        const auto key = operand < theirs ? std::pair{edge.edge, id} : std::pair{id, edge.edge};
        if (!overlapping.contains(key)) continue;
        const EdgeInfo* d = paired.edge_record(theirs, id);
        if (!d) continue;
        const auto foot_m = d->curve->project(m);
        if (!foot_m) continue;
        for (const Block& c : blocks_of(paves, *d)) {
            const auto foot_q = edge.curve->project(d->curve->point(middle(c)));
            if (!foot_q) continue;
            const bool m_in_c = inside_block(*d, c, foot_m->t);
            const bool q_in_b = inside_block(edge, block, foot_q->t);
            if (!m_in_c && !q_in_b) continue;
            if (m_in_c != q_in_b) return unmatched();
            const double u = *d->in_range(foot_m->t);
            const bool reversed = edge.curve->eval(middle(block)).d1.dot(d->curve->eval(u).d1) < 0.0;
            const bool ends_match = reversed ? mapped(block.from) == mapped(c.to) && mapped(block.to) == mapped(c.from)
                                             : mapped(block.from) == mapped(c.from) && mapped(block.to) == mapped(c.to);
            if (!ends_match) return unmatched();
            return Match{c, id, reversed};
        }
    }
    return std::nullopt;
}

std::expected<std::optional<EdgeImage>, OpError> image(const Fitter& fitter, std::size_t pair, std::size_t operand,
                                                       const EdgeInfo& edge, const FaceInfo& own, const FaceInfo& other,
                                                       const Block& block) {
    const Operands& operands = fitter.operands;
    const auto foot = other.surface->project(edge.curve->point(middle(block)));
    if (!foot) return std::unexpected(geometry_error(std::move(foot).error(), forward(edge.edge), forward(other.face)));
    const check::ShiftedSide side = other.domain.side(foot->uv);
    if (side.side == check::DomainSide::Outside) return std::nullopt;
    if (side.side == check::DomainSide::On && !other.domain.winds_around(foot->uv)) return std::nullopt;
    // A block taken along the face from its boundary band lies off the surface by more than the
    // tolerances: the fit may stray as far again. Only a block whose middle lies off the surface is
    // sampled for how far.
    double off = 0.0;
    if (foot->distance > 0.25 * edge.tolerance)
        for (const double t : operands.sample_params(block.t0, block.t1))
            if (const auto at = other.surface->project(edge.curve->point(t))) off = platform::larger(off, at->distance);
    const double w = platform::larger(own.tolerance, other.tolerance) + edge.tolerance + 2.0 * off;
    Fitted laid =
        NORVE_TRY(fitter.pcurve_of(other, own.face, *edge.curve, block.t0, block.t1, w, {}, foot->uv + side.shift));
    const double tolerance = platform::larger(edge.tolerance, laid.residual);
    if (tolerance > operands.precision.max_tolerance)
        return std::unexpected(OpError::Tolerance{forward(edge.edge), tolerance});
    const auto face_operand = operands.face_operands.find(other.face);
    if (face_operand == operands.face_operands.end())
        return std::unexpected(OpError::not_found("the operand of an image's face"));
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

std::expected<Laid, OpError> coincident(const Paired& paired, const Meetings& meetings, const Sections& sections,
                                        const Paves& paves, std::vector<VertexBuild>& vertices, math::Meter& meter) {
    Reading in{paired, meetings.overlapping_edges, paves, Fitter{paired, vertices, paves, meter}};
    Made made(paired, vertices);
    NORVE_TRY(coincident_pairs(in, made));
    Touching touching(paired);
    NORVE_TRY(lay_edges_on_faces(in, meetings, made, touching));
    NORVE_TRY(lay_section_blocks(in, sections, made, touching));
    for (const Raise& r : made.raises) {
        std::optional<std::size_t> raised;
        if (const auto* paved = std::get_if<End::Paved>(&r.end.value))
            raised = paved->vertex;
        else
            raised = made.holders.of(std::get<End::Vertex>(r.end.value).id);
        if (raised && *raised < vertices.size())
            vertices[*raised].base_tolerance = platform::larger(vertices[*raised].base_tolerance, r.tolerance);
    }
    return Laid{std::move(made.images), std::move(made.common_blocks)};
}

}  // namespace norve::ops::boolean::pave
