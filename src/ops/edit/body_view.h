// ops/edit/body_view.h
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::ops::edit {

// One use of an edge by a face: where it sits in the face, its pcurve, and its orientation with
// respect to the edge (`Forward` when the loop runs along the edge).
struct UseAt {
    topo::FaceId face;
    std::uint64_t loop_position = 0;
    std::uint64_t coedge_position = 0;
    topo::Curve2Id pcurve;
    topo::Orientation orientation = topo::Orientation::Forward;

    friend bool operator==(const UseAt&, const UseAt&) = default;
};

// An edit's private index of one body, built once from the model's records: ids only, never
// references into the model, and blind to later changes of it. Maps walk in id order.
struct BodyView {
    // Every face of the body's shells in walk order (shells in the body's order, faces in each
    // shell's order).
    std::vector<topo::FaceId> faces;
    // A face's orientation in its shell composed with the shell's in the body: `Reversed` means
    // the face's outward side is against its surface's normal.
    std::map<topo::FaceId, topo::Orientation> orientation;
    // The position of the face's shell in the body's shells.
    std::map<topo::FaceId, std::uint64_t> shell_of;
    // Every use of an edge by a face of the body, in walk order.
    std::map<topo::EdgeId, std::vector<UseAt>> uses;
    // The edges used by a face that start or end at the vertex (a closed edge once).
    std::map<topo::VertexId, std::set<topo::EdgeId>> edges_at;

    // The view of `body`; an id that does not resolve is `Unresolved`, a face met twice an
    // internal fault ("a face used once").
    static std::expected<BodyView, OpError> of(const topo::Model& model, topo::Body body);

    // The face's outward unit normal at (u, v); `Fault::NoNormal` where its surface has none.
    // A face outside the view is a broken invariant.
    std::expected<platform::Vec3, OpError> outward(const topo::Model& model, topo::FaceId face,
                                                   platform::Vec2 uv) const;

    // Whether the two faces at `edge` are tangent at edge parameter `t`: the sine s of the angle
    // between their outward normals is at most `angular`, or `reach` · s is at most the faces'
    // tolerance (which stands in for `linear`). Absent unless the edge has exactly two uses.
    std::expected<std::optional<bool>, OpError> tangent_at(const topo::Model& model, topo::EdgeId edge, double t,
                                                           double reach, double linear, double angular) const;

    // Whether the dihedral at the middle of `edge` is convex: (N1 × N2) · T > 2^-49 |T| with the
    // outward normals of its two uses' faces and the tangent along the first use as its face runs.
    // Absent for a degenerate edge and unless the edge has exactly two uses; faces tangent there,
    // up to rounding, are not convex.
    std::expected<std::optional<bool>, OpError> convex(const topo::Model& model, topo::EdgeId edge) const;
};

// The larger of the model's `default_tolerance` and the two faces' tolerances, a NaN tolerance
// ignored.
std::expected<double, OpError> faces_tolerance(const topo::Model& model, topo::FaceId a, topo::FaceId b);

}  // namespace norve::ops::edit
