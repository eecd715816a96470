// ops/edit/body_view.cpp
#include "ops/edit/body_view.h"

#include <cmath>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/precision.h"
#include "platform/fault.h"
#include "topo/held.h"

namespace norve::ops::edit {

using platform::Vec2;
using platform::Vec3;
using topo::Orientation;

// Indexes one body in a single walk over its shells, then answers questions about its edges from
// that index. The walk composes orientations downward and files each coedge under its edge, so an
// edge's faces are found without a search. The tangency and convexity queries share one path: take
// the edge's two uses, evaluate each pcurve at the edge parameter, and turn the resulting (u, v)
// into an outward normal. The index holds ids, so each query reads its geometry from the model it
// is given, which must be the one the view was built from.
std::expected<BodyView, OpError> BodyView::of(const topo::Model& model, topo::Body body) {
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    BodyView view;
    for (std::uint64_t i = 0; i < record->shells.size(); ++i) {
        const topo::Shell shell_use = record->shells[i];
        const Orientation in_body = compose(shell_use.orientation, body.orientation);
        const topo::record::Shell* shell = NORVE_TRY(model.shell(shell_use.id));
        for (const topo::Face& face_use : shell->faces) {
            // The maps are keyed by face id across all shells, so a second use would have no entry
            // of its own for its orientation or shell.
            if (view.orientation.contains(face_use.id)) return std::unexpected(OpError::not_found("a face used once"));
            const topo::record::Face* face = NORVE_TRY(model.face(face_use.id));
            view.orientation.emplace(face_use.id, compose(face_use.orientation, in_body));
            view.shell_of.emplace(face_use.id, i);
            view.faces.push_back(face_use.id);
            for (std::uint64_t l = 0; l < face->loops.size(); ++l) {
                const auto& coedges = face->loops[l].coedges;
                for (std::uint64_t c = 0; c < coedges.size(); ++c) {
                    const topo::record::Coedge& coedge = coedges[c];
                    const topo::record::Edge* edge = NORVE_TRY(model.edge(coedge.edge));
                    // A seam puts two entries here with the same face and different coedge
                    // positions, so two uses do not imply two faces.
                    view.uses[coedge.edge].push_back({face_use.id, l, c, coedge.pcurve, coedge.orientation});
                    view.edges_at[edge->start].insert(coedge.edge);
                    view.edges_at[edge->end].insert(coedge.edge);
                }
            }
        }
    }
    return view;
}

std::expected<Vec3, OpError> BodyView::outward(const topo::Model& model, topo::FaceId face, Vec2 uv) const {
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    const std::optional<Vec3> normal = surface->normal(uv.x, uv.y);
    if (!normal) return std::unexpected(OpError(Fault{Fault::NoNormal{face}}));
    auto it = orientation.find(face);
    if (it == orientation.end()) throw InternalFault("a face of the body view has its orientation");
    return it->second == Orientation::Forward ? *normal : -*normal;
}

namespace {

// The edge's two uses, or none when it has another number of them (or is not in the view).
const std::vector<UseAt>* two_uses(const std::map<topo::EdgeId, std::vector<UseAt>>& uses, topo::EdgeId edge) {
    // A boundary edge has one use and a non-manifold edge three or more; neither has a single pair
    // of faces to compare.
    auto it = uses.find(edge);
    if (it == uses.end() || it->second.size() != 2) return nullptr;
    return &it->second;
}

std::expected<Vec2, OpError> on_pcurve(const topo::Model& model, const UseAt& use, double t) {
    const auto pcurve = NORVE_TRY(model.curve2(use.pcurve));
    return pcurve->point(t);
}

}  // namespace

std::expected<std::optional<bool>, OpError> BodyView::tangent_at(const topo::Model& model, topo::EdgeId edge,
                                                                 double t, double reach, double /*linear*/,
                                                                 double angular) const {
    const std::vector<UseAt>* found = two_uses(uses, edge);
    if (!found) return std::nullopt;
    const UseAt& a = (*found)[0];
    const UseAt& b = (*found)[1];
    const Vec3 n1 = NORVE_TRY(outward(model, a.face, NORVE_TRY(on_pcurve(model, a, t))));
    const Vec3 n2 = NORVE_TRY(outward(model, b.face, NORVE_TRY(on_pcurve(model, b, t))));
    const double tolerance = NORVE_TRY(faces_tolerance(model, a.face, b.face));
    // Both normals have unit length, so the length of their cross product is the sine of the angle
    // between them.
    const double s = n1.cross(n2).norm();
    // The first test bounds how far the faces part over the distance `reach`. With reach 2, s =
    // 1e-7 and tolerance 1e-6 they part by 2e-7 and count as tangent, even if `angular` is 1e-9.
    return reach * s <= tolerance || s <= angular;
}

std::expected<std::optional<bool>, OpError> BodyView::convex(const topo::Model& model, topo::EdgeId edge) const {
    const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id) return std::nullopt;
    const std::vector<UseAt>* found = two_uses(uses, edge);
    if (!found) return std::nullopt;
    const UseAt& a = (*found)[0];
    const UseAt& b = (*found)[1];
    const math::Interval& range = record->geometry.range();
    // Halving each bound before adding keeps the sum from overflowing when both are huge; a range
    // from 0 to 2π gives π.
    const double t = range.hi() / 2 + range.lo() / 2;
    const Vec3 n1 = NORVE_TRY(outward(model, a.face, NORVE_TRY(on_pcurve(model, a, t))));
    const Vec3 n2 = NORVE_TRY(outward(model, b.face, NORVE_TRY(on_pcurve(model, b, t))));
    const auto curve = NORVE_TRY(model.curve(*curve_id));
    Vec3 tangent = curve->eval(t).d1;
    auto it = orientation.find(a.face);
    if (it == orientation.end()) throw InternalFault("a face of the body view has its orientation");
    // The coedge's orientation is relative to the edge in the stored loop, and a reversed face
    // runs that loop backwards. Equal orientations therefore leave the tangent along the edge,
    // since two reversals cancel, and unequal ones flip it. On a box whose top (normal +z) meets a
    // side (normal +x), the top runs the edge along +y, and z × x = +y gives a product of 1:
    // convex.
    if (a.orientation != it->second) tangent = -tangent;
    // Normals that agree up to rounding (a seam's two sides at u = 0 and u = 2π) are tangent
    // faces, never a convex dihedral, whatever sign the rounding leaves.
    return n1.cross(n2).dot(tangent) > math::kRelativeZero * tangent.norm();
}

std::expected<double, OpError> faces_tolerance(const topo::Model& model, topo::FaceId a, topo::FaceId b) {
    const topo::record::Face* first = NORVE_TRY(model.face(a));
    const topo::record::Face* second = NORVE_TRY(model.face(b));
    // fmax takes the other operand when one is NaN.
    return std::fmax(std::fmax(model.precision().default_tolerance, first->tolerance), second->tolerance);
}

}  // namespace norve::ops::edit
