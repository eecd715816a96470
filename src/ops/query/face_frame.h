// ops/query/face_frame.h
#pragma once
#include <expected>
#include <map>

#include "math/frame.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// Queries: read-only questions about bodies. This header answers the frames of faces and the
// orientations in which a body uses its faces; ray_fire.h fires rays at a body.
namespace norve::ops::query {

// Every face a body uses, once, with the orientation of its first use in walk order (shells in
// order, each shell's faces in order): body handle ⊕ shell use ⊕ face use.
using FaceUses = std::map<topo::FaceId, topo::Orientation>;

// The frame of a planar face, `z` its outward normal: the plane's own frame for a forward handle,
// (origin, −x, y, −z) for a reversed one. Any other surface is refused as "the face's surface is
// not a plane", naming the face.
std::expected<math::Frame, OpError> face_frame(const topo::Model& model, topo::Face face);

// The outward frame of the face's surface at `uv`: the surface point as origin, the unit normal
// (negated for a reversed handle) as `z`, `x` along the u tangent. A point outside the face's
// domain at its own tolerance (its boundary is inside) and a point where the surface has no
// normal are refused, naming the face.
std::expected<math::Frame, OpError> frame_at(const topo::Model& model, topo::Face face, platform::Vec2 uv);

// The face uses of a body, or the first body, shell or face that does not resolve.
std::expected<FaceUses, OpError> face_uses(const topo::Model& model, topo::Body body);

}  // namespace norve::ops::query
