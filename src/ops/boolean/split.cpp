// ops/boolean/split.cpp
#include "ops/boolean/split.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "geom/region/chord_memo.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/plane_box.h"
#include "ops/boolean/result/driver.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::boolean {

using platform::Vec3;

namespace {

OpError no_crossing(topo::Body body) { return OpError::Degenerate{Reason(SplitReason::NoCrossing), {body}}; }

// What the split's transaction makes: the box still to free and the finished split.
struct Sides {
    topo::Body box;
    Split split;
};

bool is_shell_or_body(const topo::EntityId& id) {
    return id.kind() == topo::EntityKind::Shell || id.kind() == topo::EntityKind::Body;
}

}  // namespace

bool empty_result(const OpError& error) {
    const auto* degenerate = error.get_if<OpError::Degenerate>();
    if (degenerate == nullptr) return false;
    if (const auto* reason = degenerate->reason.get_if<BooleanReason>()) return *reason == BooleanReason::NoMaterial;
    if (const auto* reason = degenerate->reason.get_if<InputReason>())
        return std::holds_alternative<InputReason::NoThickness>(reason->value);
    return false;
}

std::expected<EntitySet, OpError> entity_set(const topo::Model& model, topo::Body body) {
    const topo::Closure closure = NORVE_TRY(topo::closure(model, body));
    EntitySet out;
    for (topo::VertexId id : closure.vertices) out.insert(id);
    for (topo::EdgeId id : closure.edges) out.insert(id);
    for (topo::FaceId id : closure.faces) out.insert(id);
    for (topo::ShellId id : closure.shells) out.insert(id);
    out.insert(body.id);
    return out;
}

std::expected<std::optional<math::Aabb>, OpError> faces_box(const topo::Model& model, topo::Body body) {
    const std::vector<FaceInfo> faces = NORVE_TRY(FaceInfo::of_body(model, body));
    if (faces.empty()) return std::nullopt;
    // The face boxes are grown by their tolerances, so a plane that only touches the body, or lies
    // within a tolerance of a face, may cross this box: the boolean then finds one side without
    // thickness, which the split refuses all the same.
    math::Aabb box = faces.front().bounds;
    for (const FaceInfo& face : faces) box = box.united(face.bounds);
    return box;
}

math::Frame near_box(const math::Frame& plane, const math::Aabb& box) {
    // The caller's origin only fixes the plane; one far from the body (1e300 along the plane,
    // say) would leave no digits for the body's own extent in the plane's coordinates.
    const Vec3 centre = box.min * 0.5 + box.max * 0.5;  // no overflow for a box near the largest doubles
    const Vec3 foot = centre - plane.z() * plane.z().dot(centre - plane.origin());
    const auto moved = math::Frame::from_orthonormal(foot, plane.x(), plane.y(), plane.z());
    return moved && foot.is_finite() ? *moved : plane;
}

std::optional<HalfSpace> half_space(const math::Aabb& box, const math::Frame& plane) {
    Vec3 lo = plane.to_local(box.min), hi = lo;
    for (int corner = 1; corner < 8; ++corner) {
        const Vec3 p = plane.to_local({corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                                       corner & 4 ? box.max.z : box.min.z});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    if (!(lo.z < 0.0 && hi.z > 0.0)) return std::nullopt;
    const double d = (hi - lo).norm();
    return HalfSpace{{lo.x - d, lo.y - d, 0.0}, {hi.x + 2 * d, hi.y + 2 * d, hi.z + d}};
}

std::expected<std::optional<HalfSpace>, OpError> half_space(const topo::Model& model, topo::Body body,
                                                            const math::Frame& plane) {
    const std::optional<math::Aabb> box = NORVE_TRY(faces_box(model, body));
    if (!box) return std::nullopt;
    return half_space(*box, plane);
}

topo::Provenance record(std::span<const std::pair<topo::Provenance, topo::PlaneSide>> sides,
                        const EntitySet& scratch) {
    // Built through the record's own appends, which stay a lookup per shape however many the cap
    // role gathers; an entry is made only with its first shape.
    topo::Provenance out;
    for (const auto& [side, plane_side] : sides) {
        const topo::Origin cap = topo::Role::split(topo::SplitPart{plane_side});
        for (const topo::Origin& origin : side.origins_recorded()) {
            const topo::Shape* entity = origin.entity();
            const bool from_box = entity != nullptr && scratch.contains(entity->id);
            if (from_box && is_shell_or_body(entity->id)) continue;
            const topo::Origin& kept = from_box ? cap : origin;
            for (const topo::Shape output : side.generated_from(origin)) out.add_generated(kept, output);
            for (const topo::Shape piece : side.modified_from(origin)) {
                if (from_box) out.add_generated(cap, piece);
                else if (entity != nullptr) out.add_modified(*entity, piece);
                else throw InternalFault("a boolean's record modifies entities only");
            }
        }
    }
    if (sides.size() == 2)
        for (const topo::Shape& shape : sides[0].first.deleted())
            if (sides[1].first.is_deleted(shape) && !scratch.contains(shape.id)) out.add_deleted(shape);
    return out;
}

std::expected<Split, OpError> split(topo::Model& model, topo::Body body, const math::Frame& given,
                                    math::Meter& meter) {
    // Freeing the scratch box cannot happen inside an open transaction, and a transaction does not
    // roll back on a throw: refuse the call before anything is written.
    if (model.in_transaction()) throw InternalFault("a split runs outside any open transaction");
    NORVE_TRY(check_operands(model, std::span(&body, 1)));
    const std::optional<math::Aabb> faces = NORVE_TRY(faces_box(model, body));
    if (!faces) return std::unexpected(no_crossing(body));
    const math::Frame plane = near_box(given, *faces);
    const std::optional<HalfSpace> half = half_space(*faces, plane);
    if (!half) return std::unexpected(no_crossing(body));
    const geom::region::ChordMemo::Scope chord_memo;  // equal circles chorded once for the whole call
    // Everything that can fail runs inside the transaction, the record included, so a failure
    // leaves the model as it was; only freeing the box, which a transaction cannot hold, follows,
    // and an allocation that fails there takes the sides back to this mark.
    const topo::Lengths mark = model.lengths();
    auto made = model.transaction([&](topo::Model& m) -> std::expected<Sides, OpError> {
        const topo::Body box = NORVE_TRY(plane_box(m, plane, half->low, half->high));
        const topo::Body operands[] = {body, box};
        const Interferences paving = NORVE_TRY(pave::build(m, operands, meter));
        static constexpr Selection selections[] = {Selection::Common, Selection::Cut};
        std::vector<Made> results = NORVE_TRY(result::boolean_each(m, paving, selections, meter));
        if (results.size() != 2) return std::unexpected(OpError::not_found("two results for two selections"));
        const EntitySet scratch = NORVE_TRY(entity_set(m, box));
        const std::array<std::pair<topo::Provenance, topo::PlaneSide>, 2> sides{
            std::pair{std::move(results[0].provenance), topo::PlaneSide::Positive},
            std::pair{std::move(results[1].provenance), topo::PlaneSide::Negative}};
        return Sides{box, {results[0].body, results[1].body, record(sides, scratch)}};
    });
    if (!made) {
        if (empty_result(made.error())) return std::unexpected(no_crossing(body));
        return std::unexpected(std::move(made.error()));
    }
    const topo::Body keep[] = {made->split.positive, made->split.negative};
    // The box and both sides were made just now, so every id resolves.
    model.free_after(mark, [&](topo::Model& m) {
        if (!m.discard(made->box, keep)) throw InternalFault("a split's scratch box and sides resolve once made");
    });
    return std::move(made->split);
}

}  // namespace norve::ops::boolean
