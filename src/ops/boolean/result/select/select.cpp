// ops/boolean/result/select/select.cpp
#include "ops/boolean/result/select/select.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "check/classify/classifier.h"
#include "geom/surface.h"
#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/result/contacts/normals.h"
#include "ops/boolean/result/faults/faults.h"
#include "ops/boolean/result/faults/invariant.h"
#include "ops/boolean/result/keep.h"
#include "ops/boolean/result/realise/entities.h"
#include "platform/fault.h"
#include "topo/held.h"

namespace norve::ops::boolean::result {
namespace {

using Flags = std::vector<std::uint8_t>;

// What selection makes of one piece.
struct Decision {
    bool keep = false;
    bool flip = false;
    std::vector<topo::FaceId> partners;
};

// One piece being decided: its face, its point and the flags and records of its classification.
struct Piece {
    std::size_t operand = 0;
    topo::Face face;
    const pieces::FacePiece& split;
    Flags inside;
    std::vector<std::pair<std::size_t, topo::Shape>> boundary;
};

// One classifier per operand, each built when a piece first asks it: a piece is classified only
// against the operands whose box holds its point, so most tools of a cut of many never are. The
// model is not written while pieces are selected, so a later build is the same classifier.
class Classifiers {
public:
    Classifiers(const topo::Model& model, std::span<const topo::Body> bodies, std::vector<topo::Closure> closures,
                PavedDomains* paved)
        : model_(model), bodies_(bodies), closures_(std::move(closures)), made_(closures_.size()), paved_(paved) {}

    std::size_t size() const { return made_.size(); }
    const check::Classifier& operator[](std::size_t j) {
        if (!made_[j]) {
            std::map<topo::FaceId, check::FaceDomain> given = taken(closures_[j].faces);
            made_[j] = check::Classifier::over(model_, bodies_[j], std::move(closures_[j].faces), std::move(given));
        }
        return *made_[j];
    }

private:
    // The paving's domains of `faces` made at the tolerance a classifier uses, which are the
    // domains it would make: the paving read the same face records, pcurves and edges, which
    // the result stage never writes.
    std::map<topo::FaceId, check::FaceDomain> taken(const std::vector<topo::FaceId>& faces) {
        std::map<topo::FaceId, check::FaceDomain> out;
        if (paved_ == nullptr) return out;
        const double tolerance = model_.precision().parametric_tolerance;
        for (const topo::FaceId face : faces) {
            auto found = paved_->find(face);
            if (found == paved_->end() || !(found->second.tolerance() == tolerance)) continue;
            auto rebound = std::move(found->second).rebound(model_);
            paved_->erase(found);
            if (rebound) out.emplace(face, std::move(*rebound));
        }
        return out;
    }

    const topo::Model& model_;
    std::span<const topo::Body> bodies_;
    std::vector<topo::Closure> closures_;
    std::vector<std::optional<check::Classifier>> made_;
    PavedDomains* paved_;
};

class Selector {
public:
    Selector(const SelectionSetup& setup, Selected& out, Classifiers classifiers)
        : setup_(setup), out_(out), lookup_(setup), classifiers_(std::move(classifiers)) {}

    // The face's pieces decided in turn; an `unseen` face's pieces are not classified, as no
    // other operand's box holds their points. `holders` gives, per piece, the operands whose
    // box holds its point, ascending.
    std::expected<void, OpError> face(std::size_t operand, topo::Face face, pieces::SplitFace& split, bool unseen,
                                      std::span<const std::vector<std::size_t>> holders, math::Meter& meter) {
        std::vector<std::size_t> kept;
        for (std::size_t k = 0; k < split.pieces.size(); ++k) {
            pieces::FacePiece& fp = split.pieces[k];
            NORVE_TRY(meter.tick());
            Piece piece{operand, face, fp, Flags(setup_.operands.bodies.size(), 0), {}};
            if (!unseen) NORVE_TRY(classify(piece, k < holders.size() ? std::span(holders[k]) : std::span<const std::size_t>()));
            Decision decision = NORVE_TRY(decide(piece));
            if (!decision.keep) continue;
            // A kept piece whose boundary passes twice through one point would be a face that
            // touches itself there: the result's boundary touches itself at a vertex.
            if (!fp.pinched.empty())
                return std::unexpected(OpError::Degenerate{InputReason{InputReason::ShellsTouch{}}, fp.pinched});
            // A kept piece thinner than a face holds (a sliver between a section and an edge that
            // runs within about the tolerance of it) would be a face of no area, which the checker
            // refuses: the result has no thickness there.
            if (!fp.thin.empty())
                return std::unexpected(OpError::Degenerate{InputReason{InputReason::NoThickness{}}, fp.thin});
            if (unseen) throw InternalFault("selection keeps a piece of a face it split without points");
            kept.push_back(out_.kept.size());
            const bool tool = setup_.selection == Selection::Cut && operand != 0;
            out_.kept.push_back(assemble::Kept{
                .loops = std::move(fp.loops),
                .partners = std::move(decision.partners),
                .operand = operand,
                .uv = fp.uv,
                .face = face,
                .unchanged = split.intact && !tool,
                .orientation = decision.flip ? topo::reversed(face.orientation) : face.orientation,
            });
        }
        split_order(setup_.paving, setup_.precision.parametric_tolerance, out_.kept, kept);
        out_.pieces_by_face.insert_or_assign(face.id, std::pair{split.intact, std::move(kept)});
        return {};
    }

private:
    // The piece's point against every other operand whose box holds it (`holders`, ascending,
    // those with a box), then every operand without one.
    std::expected<void, OpError> classify(Piece& piece, std::span<const std::size_t> holders) {
        const std::size_t boxed = std::min(setup_.paving.bounds.size(), classifiers_.size());
        for (std::size_t h = 0; h < holders.size() + (classifiers_.size() - boxed); ++h) {
            const std::size_t j = h < holders.size() ? holders[h] : boxed + (h - holders.size());
            if (j == piece.operand || j >= classifiers_.size()) continue;
            const auto where = classifiers_[j].classify(piece.split.point);
            if (!where)
                return std::unexpected(
                    classify_fault(setup_.model, setup_.operands.bodies[j], piece.face.id, where.error()));
            check::Location at = *where;
            if (at.kind == check::Location::Kind::Boundary && touches_alone(piece, at.shape))
                at = NORVE_TRY(beside(piece, j, at));
            if (at.kind == check::Location::Kind::Inside) piece.inside[j] = 1;
            if (at.kind == check::Location::Kind::Boundary) piece.boundary.emplace_back(j, at.shape);
        }
        return {};
    }

    // Whether the piece's point lies on a vertex, or on an edge with no tangent partner of the
    // face: an entity that touches the face there alone (the paving lays no edge that only
    // touches a face).
    bool touches_alone(const Piece& piece, const topo::Shape& on) const {
        if (on.id.get_if<topo::VertexId>()) return true;
        const auto* edge = on.id.get_if<topo::EdgeId>();
        return edge && !tangent_partner(setup_, lookup_, piece.operand, piece.face.id, *edge);
    }

    // A piece's point on a vertex or edge of operand j that touches the face there alone: no
    // section crosses the piece, so every other point of it lies on one side of operand j, which
    // points a little beside it in (u, v) tell. Where none of them decides, the entity stays the
    // answer.
    std::expected<check::Location, OpError> beside(const Piece& piece, std::size_t j,
                                                          const check::Location& on) {
        const topo::record::Face* face = NORVE_TRY(setup_.model.face(piece.face.id));
        const topo::Held<geom::Surface> surface = NORVE_TRY(setup_.model.surface(face->surface));
        const platform::Vec2 uv = piece.split.uv;
        const geom::SurfaceEval at = surface->eval(uv.x, uv.y);
        const double su = at.du.norm(), sv = at.dv.norm();
        if (!(su > 0.0) || !(sv > 0.0) || !std::isfinite(su) || !std::isfinite(sv)) return on;
        // A surface touching the face at the vertex stays within tolerance of it for a while, so
        // the steps grow from a thousand tolerances to a hundred thousand.
        double step = 1e3 * setup_.precision.default_tolerance;
        for (int k = 0; k < 3; ++k, step *= 10.0) {
            const platform::Vec2 moves[] = {{step / su, 0.0}, {-step / su, 0.0}, {0.0, step / sv}, {0.0, -step / sv}};
            for (const platform::Vec2& move : moves) {
                const platform::Vec3 p = surface->point(uv.x + move.x, uv.y + move.y);
                const auto where = classifiers_[j].classify(p);
                if (!where)
                    return std::unexpected(
                        classify_fault(setup_.model, setup_.operands.bodies[j], piece.face.id, where.error()));
                if (where->kind != check::Location::Kind::Boundary) return *where;
            }
        }
        return on;
    }

    std::expected<Decision, OpError> decide(Piece& piece) {
        if (piece.boundary.empty()) {
            // Outside some other operand: one search of the flags on each side of its own.
            const auto clear = [](std::uint8_t f) { return f == 0; };
            const Flags& in = piece.inside;
            const auto own = in.begin() + std::ptrdiff_t(std::min(piece.operand, in.size()));
            if (std::any_of(in.begin(), own, clear) || (own != in.end() && std::any_of(own + 1, in.end(), clear)))
                mark_outside(piece);
            return kept_by_test(piece);
        }
        if (piece.boundary.size() == 1) return on_one_boundary(piece);
        return on_coincident_faces(piece);
    }

    void mark_outside(const Piece& piece) { out_.outside.at(piece.operand) = true; }

    Decision kept_by_test(const Piece& piece) const {
        return {keeps(setup_.selection, piece.operand, piece.inside), flips(setup_.selection, piece.operand), {}};
    }

    // Whether the piece's face and its coincident partner point the same way at the point.
    std::expected<bool, OpError> same_direction(const Piece& piece, topo::Face partner) const {
        const platform::Vec3 own =
            NORVE_TRY(outward_normal(setup_.model, piece.face, piece.split.uv, piece.split.point));
        const platform::Vec3 other = NORVE_TRY(outward_normal(setup_.model, partner, std::nullopt, piece.split.point));
        return own.dot(other) > 0.0;
    }

    Decision dropped_as_coincident() {
        out_.dropped_coincident = true;
        return {};
    }

    std::expected<Decision, OpError> on_one_boundary(Piece& piece) {
        const auto [c, entity] = piece.boundary.front();
        const std::size_t own = piece.operand;
        const bool cut = setup_.selection == Selection::Cut;
        if (const auto partner = coincident_partner(setup_.paving, lookup_, own, piece.face.id, entity.id)) {
            const bool same = NORVE_TRY(same_direction(piece, *partner));
            const bool k = setup_.selection == Selection::Fuse || (cut && own != 0 && c != 0);
            const bool deemed = same != k;
            if (!deemed) mark_outside(piece);
            if (!(own < c && (same != (cut && own == 0)))) return dropped_as_coincident();
            piece.inside[c] = deemed ? 1 : 0;
            Decision d = kept_by_test(piece);
            if (d.keep) d.partners = {partner->id};
            return d;
        }
        bool side = false;
        if (const auto partner = tangent_partner_of(piece, entity.id)) {
            side = NORVE_TRY(tangent_side_at(piece, *partner, entity));
        } else if (const std::optional<bool> crossed = NORVE_TRY(crossing_side(piece))) {
            side = *crossed;
        } else {
            // No section crossing the piece leans against the face its point lies on: the point
            // is within tolerance of a face the paving split nothing along there (a wall's line a
            // tolerance off a box's edge, whose section was taken as that edge), so the whole
            // piece lies on one side of that operand, which points a little beside it tell.
            const check::Location at = NORVE_TRY(beside(piece, c, check::Location::boundary(entity)));
            if (at.kind == check::Location::Kind::Boundary)
                return std::unexpected(unsupported(setup_.model, piece.face.id, entity));
            side = at.kind == check::Location::Kind::Inside;
        }
        piece.inside[c] = side ? 1 : 0;
        if (!side) mark_outside(piece);
        return kept_by_test(piece);
    }

    std::optional<topo::Face> tangent_partner_of(const Piece& piece, const topo::EntityId& entity) const {
        if (const auto* edge = entity.get_if<topo::EdgeId>())
            return tangent_partner(setup_, lookup_, piece.operand, piece.face.id, *edge);
        if (const auto* face = entity.get_if<topo::FaceId>()) {
            const auto pairs = lookup_.pairs(piece.face.id, *face);
            if (std::any_of(pairs.begin(), pairs.end(),
                            [&](std::size_t p) { return touches(setup_.paving.pairs[p]); }))
                return lookup_.handle(*face, piece.operand);
        }
        return std::nullopt;
    }

    // The side of the tangent partner the piece runs on, across the nearest tangent curve of
    // their first face pair.
    std::expected<bool, OpError> tangent_side_at(const Piece& piece, topo::Face partner,
                                                 const topo::Shape& entity) const {
        const auto no_closed_form = [&] { return std::unexpected(unsupported(setup_.model, piece.face.id, entity)); };
        const auto pairs = lookup_.pairs(piece.face.id, partner.id);
        if (pairs.empty()) return no_closed_form();
        const FacePair& pair = setup_.paving.pairs[pairs.front()];
        const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
        if (!section) return no_closed_form();
        const std::optional<ContactTangent> tangent = contact_tangent(section->curves, piece.split.point);
        if (!tangent) return no_closed_form();
        const std::optional<bool> side = NORVE_TRY(tangent_side(setup_.model, setup_.precision, piece.face.id,
                                                                 piece.split.point, partner, tangent->derivative));
        if (!side) return no_closed_form();
        return *side;
    }

    // The side decided by the crossing section edges of the piece's own loops: the one whose
    // direction into the piece leans most steeply against the other face's outward normal; none
    // when no such edge leans.
    std::expected<std::optional<bool>, OpError> crossing_side(const Piece& piece) const {
        const Interferences& paving = setup_.paving;
        const topo::record::Face* face = NORVE_TRY(setup_.model.face(piece.face.id));
        const topo::Held<geom::Surface> surface = NORVE_TRY(setup_.model.surface(face->surface));
        std::optional<bool> decision;
        double best = 0.0;
        for (const auto& loop : piece.split.loops)
            for (const PieceUse& use : loop) {
                const auto* section_ref = std::get_if<ERef::Paving>(&use.eref.value);
                if (!section_ref) continue;
                const SectionEdge& edge = element(paving.section_edges, section_ref->index, "a section edge");
                const SectionCurve& curve = element(paving.section_curves, edge.curve, "a section curve");
                const FacePair* pair = &element(paving.pairs, curve.pair, "a face pair");
                const auto* section = pair->intersection.get_if<geom::SurfaceIntersection::Curves>();
                if (!section || curve.index >= section->curves.size() ||
                    section->curves[curve.index].kind == geom::MeetKind::Tangent)
                    continue;
                for (const SharedSection& shared : edge.shared)
                    if (shared.face == piece.face.id) {
                        pair = &element(paving.pairs, shared.pair, "a face pair");
                        break;
                    }
                const std::size_t other_side = pair->operands[0] == piece.operand ? 1 : 0;
                const auto other = lookup_.handle(pair->faces[other_side], piece.operand);
                if (!other) continue;
                const geom::CurveEval eval = curve.curve.eval(0.5 * edge.range[0] + 0.5 * edge.range[1]);
                const platform::Vec3 tangent = use.reversed ? -eval.d1 : eval.d1;
                auto foot = surface->project(eval.point);
                if (!foot) return std::unexpected(std::move(foot).error());
                const std::optional<platform::Vec3> n = surface->normal(foot->uv.x, foot->uv.y);
                if (!n) return std::unexpected(OpError(Fault{Fault::NoNormal{piece.face.id}}));
                const platform::Vec3 into = n->cross(tangent);
                const platform::Vec3 m = NORVE_TRY(outward_normal(setup_.model, *other, std::nullopt, eval.point));
                const double length = into.norm();
                if (!std::isfinite(length) || !(length > 0.0)) continue;
                const double lean = m.dot(into) / length;
                if (std::abs(lean) > setup_.precision.angular_tolerance && (!decision || std::abs(lean) > best)) {
                    decision = lean < 0.0;
                    best = std::abs(lean);
                }
            }
        return decision;
    }

    // Two or more boundary records: coincident faces of several operands at once.
    std::expected<Decision, OpError> on_coincident_faces(const Piece& piece) {
        struct Record {
            std::size_t operand = 0;
            bool same = false;
        };
        std::vector<topo::Face> partners;
        for (const auto& [c, entity] : piece.boundary) {
            const auto partner = coincident_partner(setup_.paving, lookup_, piece.operand, piece.face.id, entity.id);
            if (!partner) return std::unexpected(unsupported(setup_.model, piece.face.id, entity));
            partners.push_back(*partner);
        }
        std::vector<Record> records;
        std::vector<topo::FaceId> partner_ids;
        for (std::size_t k = 0; k < partners.size(); ++k) {
            records.push_back({piece.boundary[k].first, NORVE_TRY(same_direction(piece, partners[k]))});
            partner_ids.push_back(partners[k].id);
        }
        for (const Record& r : records)
            if (r.operand < piece.operand) return dropped_as_coincident();
        Flags front = piece.inside, back = piece.inside;
        front[piece.operand] = 0;
        back[piece.operand] = 1;
        for (const Record& r : records) {
            front[r.operand] = r.same ? 0 : 1;
            back[r.operand] = r.same ? 1 : 0;
        }
        const bool f = member(setup_.selection, front), b = member(setup_.selection, back);
        if (f == b) return dropped_as_coincident();
        return Decision{true, f, std::move(partner_ids)};
    }

    const SelectionSetup& setup_;
    Selected& out_;
    Lookup lookup_;
    Classifiers classifiers_;
};

// Per face, per piece of a face that is not unseen, the operands whose box in the paving holds
// the piece's point, ascending: found for every piece at once through the boxes' tree, where a
// test of every operand's box for each piece grows with the square of the operands of a cut of
// many tools.
std::vector<std::vector<std::vector<std::size_t>>> box_holders(const SelectionSetup& setup, const Split& split) {
    std::vector<std::vector<std::vector<std::size_t>>> out(split.faces.size());
    std::vector<math::Aabb> points;
    std::vector<std::pair<std::size_t, std::size_t>> at;  // each point's face and piece
    for (std::size_t i = 0; i < split.faces.size(); ++i) {
        if (i >= split.pieces.size() || (!split.unseen.empty() && split.unseen[i])) continue;
        out[i].resize(split.pieces[i].pieces.size());
        for (std::size_t k = 0; k < split.pieces[i].pieces.size(); ++k) {
            const platform::Vec3 p = split.pieces[i].pieces[k].point;
            points.push_back({p, p});
            at.emplace_back(i, k);
        }
    }
    for (const auto& [q, j] : math::intersecting_pairs(points, setup.paving.bounds))
        out[at[q].first][at[q].second].push_back(j);
    return out;
}

}  // namespace

std::expected<Selected, OpError> select(const SelectionSetup& setup, Split split, math::Meter& meter) {
    // The closures are read up front, so that a body that does not resolve fails before any piece
    // is decided, as a classifier built at once would.
    std::vector<topo::Closure> closures;
    closures.reserve(setup.operands.bodies.size());
    for (const topo::Body& body : setup.operands.bodies) {
        auto closure = topo::closure(setup.model, body);
        if (!closure) return std::unexpected(check::ClassifyError(closure.error()));
        closures.push_back(std::move(*closure));
    }
    Selected out;
    out.outside.assign(setup.operands.bodies.size(), false);
    Selector selector(setup, out,
                      Classifiers(setup.model, setup.operands.bodies, std::move(closures), setup.paved));
    const std::vector<std::vector<std::vector<std::size_t>>> holders = box_holders(setup, split);
    for (std::size_t i = 0; i < split.faces.size(); ++i)
        NORVE_TRY(selector.face(split.owners[i], split.faces[i], split.pieces[i],
                                !split.unseen.empty() && split.unseen[i], holders[i], meter));
    return out;
}

}  // namespace norve::ops::boolean::result
