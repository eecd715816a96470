// ops/boolean/near_coincident.h: face pairs whose surfaces cross too nearly tangent to decide.
#pragma once
#include <array>
#include <expected>
#include <optional>
#include <span>

#include "math/control.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "topo/model.h"

namespace norve::ops::boolean {

// Two surfaces crossing at an angle whose sine is below this stay within the tolerance of each
// other over a band ten thousand tolerances wide on either side of their section: which of them
// lies outside the other there is decided by rounding, not by the geometry.
inline constexpr double kNearlyTangentCrossing = 1e-4;

// The first face pair, in pair order, whose surfaces cross along a section curve at less than
// that angle, measured at the curve's middle (a line's origin, as two ruled surfaces meet along a
// ruling at the same angle all along it); that were taken as coincident though their normals,
// at the first surface's (0, 0), turn apart by more than the angular tolerance and less than that
// angle; or that were taken as tangent along a curve though their normals turn apart by more
// than the angular tolerance at one of its quarters (a line: its origin); none when no pair does.
std::optional<std::array<topo::FaceId, 2>> nearly_coincident(const topo::Model& model,
                                                              std::span<const FacePair> pairs);
// The same, asking `meter`'s poll (uncharged) every 4,096 pairs: thousands of operands pair
// tens of thousands of faces. The poll's stop ends it as that interruption.
std::expected<std::optional<std::array<topo::FaceId, 2>>, math::Interrupted> nearly_coincident(
    const topo::Model& model, std::span<const FacePair> pairs, math::Meter& meter);

// The faces of the first section edge, in edge order, that ends where its pair's surfaces cross at
// an angle whose sine lies between the angular tolerance and `kNearlyTangentCrossing`, measured at
// the ends of its two pcurves; none when no edge does. A section meeting the faces' boundaries
// that nearly tangent stays within the tolerance of them along a stretch as long as the tolerance
// over that sine, so where along it the edge's end vertex stands, and how the boundary is cut
// there, is decided by rounding: a section crossing steeply in its middle may still end so.
std::optional<std::array<topo::FaceId, 2>> grazing_section_end(const topo::Model& model,
                                                                const Interferences& paving);

// "no closed form for {} ({}) against {} ({})": the two faces, forward, with their surfaces' kinds.
OpError too_nearly_coincident(const topo::Model& model, const std::array<topo::FaceId, 2>& faces);

// `error`, or the refusal of the two faces in its place when it is an internal fault: where the
// faces cross too nearly tangent, a broken arrangement is theirs, not a fault of the kernel.
OpError refused_near(const topo::Model& model, const std::optional<std::array<topo::FaceId, 2>>& near,
                     OpError error);

}  // namespace norve::ops::boolean
