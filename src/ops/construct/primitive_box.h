// ops/construct/primitive_box.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "math/control.h"
#include "math/frame.h"
#include "ops/roles.h"
#include "platform/vec.h"
#include "topo/build/builder.h"
#include "topo/model.h"

// Construction: bodies made from nothing (this box, the cylinder of primitive_cylinder.h) and
// from a body (copy_body.h, mirror.h, transform.h).
namespace norve::ops {

// An axis-aligned solid box from two opposite corners, every entity named by a box role. The
// checks (finite corners, x then y then z extents positive, above the model's linear tolerance
// and short enough that the edge's squared length is finite) and the one meter tick come first
// and change nothing; the rest runs in one model transaction, so any error leaves the model as
// it was.
std::expected<Made, OpError> primitive_box(topo::Model& model, platform::Vec3 min, platform::Vec3 max,
                                           math::Meter& meter);

// The same box through the general path: `euler_box`, `plane_pcurves`, the builder's checked
// `finish`, and each entity's role read from its points. `primitive_box` writes the records
// directly and must leave the model and the record exactly as this does.
std::expected<Made, OpError> primitive_box_by_euler(topo::Model& model, platform::Vec3 min, platform::Vec3 max,
                                                    math::Meter& meter);

// Where a `BoxPart` stands in the order of `BoxPart` values (its kind, then its fields in
// declaration order): a lower rank means a lesser value, and no two values share a rank.
std::uint32_t box_rank(const topo::BoxPart& part);

// Nothing when the three coordinates are finite (x, then y, then z), else the degenerate
// "{name} is not finite".
std::expected<void, OpError> finite(std::string_view name, platform::Vec3 point);

// A staged face and the index of its frame.
using FaceFrames = std::vector<std::pair<topo::FaceRef, std::size_t>>;

// Adds the six planes and, as each edge is made, the twelve line curves, and stages the box on
// corners c0..c3 (`lower`) and c4..c7 (`upper`) in a new builder; `first_reversed` is the sense
// of the bottom face. Fewer than six frames is a broken invariant.
std::expected<std::pair<topo::Builder, FaceFrames>, OpError> euler_box(topo::Model& model, double tolerance,
                                                                       const std::array<platform::Vec3, 4>& lower,
                                                                       const std::array<platform::Vec3, 4>& upper,
                                                                       std::span<const math::Frame> frames,
                                                                       bool first_reversed);

// Adds the straight curve from `a` to `b` (unit direction, arc-length parameter 0..|b - a|); a
// length that overflows is refused as "edge length" not finite.
std::expected<topo::record::EdgeGeometry, OpError> line(topo::Model& model, platform::Vec3 a, platform::Vec3 b);

// Adds the pcurve of the edge from `a` to `b` in the plane of `frame`, running in the edge's
// direction with the edge's parameter.
std::expected<topo::Curve2Id, OpError> line_in_plane(topo::Model& model, const math::Frame& frame, platform::Vec3 a,
                                                     platform::Vec3 b);

// Gives every use of every staged face its line pcurve in its face's frame. Every lookup is
// done before the first pcurve is added. A staged face missing from `faces` is the kernel bug
// "{missing} was not found" (the error keeps the view: pass a literal).
std::expected<void, OpError> plane_pcurves(topo::Model& model, topo::Builder& builder, const FaceFrames& faces,
                                           std::span<const math::Frame> frames, std::string_view missing);

}  // namespace norve::ops
