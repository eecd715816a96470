// ops/construct/thickness.cpp
#include "ops/construct/thickness.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "check/check.h"
#include "math/boxes/aabb.h"
#include "math/isometry.h"
#include "math/precision.h"
#include "ops/geometry_error.h"
#include "topo/walk.h"

namespace norve::ops {

namespace {

std::array<double, 3> extents(const math::Aabb& box) {
    return {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
}

// The union of the edges' curve boxes over their ranges, each curve first moved by `shift` when
// there is one; none when no edge has a curve with a box.
std::expected<std::optional<math::Aabb>, OpError> edge_box(const topo::Model& model, const std::vector<topo::Edge>& edges,
                                                           const std::optional<math::Isometry>& shift) {
    std::optional<math::Aabb> out;
    for (const topo::Edge& edge : edges) {
        const topo::record::Edge* record = NORVE_TRY(model.edge(edge.id));
        const topo::CurveId* id = record->geometry.curve();
        if (!id) continue;
        const auto curve = NORVE_TRY(model.curve(*id));
        const math::Interval& range = record->geometry.range();
        const std::optional<math::Aabb> box =
            shift ? curve->transformed(*shift).bounds(range.lo(), range.hi()) : curve->bounds(range.lo(), range.hi());
        if (box) out = out ? out->united(*box) : *box;
    }
    return out;
}

}  // namespace

std::expected<void, OpError> thicker_than(double extent, double thinnest) {
    if (extent <= thinnest) return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    return {};
}

std::expected<bool, OpError> rounded_flat(const topo::Model& model, topo::Body body, double thinnest) {
    const std::vector<topo::Edge> edges = NORVE_TRY(topo::edges(model, body));
    const std::optional<math::Aabb> placed = NORVE_TRY(edge_box(model, edges, std::nullopt));
    if (!placed) return false;
    const std::array<double, 3> rounded = extents(*placed);
    auto thick = [&](double extent) { return thicker_than(extent, thinnest).has_value(); };
    if (thick(rounded[0]) && thick(rounded[1]) && thick(rounded[2])) return false;
    // Moved next to the origin, the same curves evaluate without the far coordinates' rounding.
    const std::optional<math::Aabb> near =
        NORVE_TRY(edge_box(model, edges, math::Isometry::from_translation(-placed->min)));
    if (!near) return false;
    const std::array<double, 3> exact = extents(*near);
    for (std::size_t i = 0; i < 3; ++i)
        if (thick(exact[i]) && !thick(rounded[i])) return true;
    return false;
}

std::expected<void, OpError> thickness_held(const topo::Model& model, topo::Body made, math::Meter& meter) {
    // The full check grows with the square of the faces: it runs under the call's meter.
    if (NORVE_TRY(check::check(model, made, check::Level::Full, meter)).violations.empty()) return {};
    return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
}

std::expected<bool, OpError> rounding_held(const topo::Model& model, topo::Body made, topo::Body source,
                                           double tolerance, math::Meter& meter) {
    const double rounding = math::kRelativeZero * farthest_coordinate(model, made);
    if (rounding <= tolerance) return true;
    // The full check grows with the square of the faces: it runs under the call's meter.
    if (NORVE_TRY(check::check(model, made, check::Level::Full, meter)).violations.empty()) return true;
    return !NORVE_TRY(check::check(model, source, check::Level::Full, meter)).violations.empty();
}

}  // namespace norve::ops
