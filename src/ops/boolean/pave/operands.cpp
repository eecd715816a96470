// ops/boolean/pave/operands.cpp: the operands' records gathered once, and the boxes of their sections.
#include "ops/boolean/pave/operands.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "math/boxes/aabb_pairs.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pave {

namespace {

math::Aabb united_boxes(std::span<const FaceInfo> faces) {
    if (faces.empty()) return math::Aabb{};
    math::Aabb box = faces.front().bounds;
    for (const FaceInfo& f : faces.subspan(1)) box = box.united(f.bounds);
    return box;
}

// Per operand, per face in walk order, 1 when no other operand can reach the face: its box as
// `FaceOutline::enclosing_bounds` tells it without chording meets no other operand's union of
// those boxes. Such a face pairs with no other face and meets no other operand's edge, so only
// its boxes are read unless a classifier asks where a point lies on it: its polygons can go as
// soon as its boxes are made, and a grid of tools does not hold every far cap's circle at once. A
// face without such a box is never far, and an operand with one reaches everything; a lookup
// that fails leaves every flag clear (the records' own reads then report it). The poll is asked
// per operand, as the records after it are, so a cancel stops thousands of operands here too.
std::expected<std::vector<std::vector<std::uint8_t>>, math::Interrupted> far_faces(
    const topo::Model& model, std::span<const topo::Body> operands, math::Meter& meter) {
    std::vector<std::vector<std::uint8_t>> out(operands.size());
    std::vector<math::Aabb> boxes;               // the faces' enclosing boxes
    std::vector<std::pair<std::size_t, std::size_t>> boxed;  // each box's operand and face
    std::vector<std::optional<math::Aabb>> reach(operands.size());
    const math::Aabb everywhere{{-platform::kInf, -platform::kInf, -platform::kInf},
                                {platform::kInf, platform::kInf, platform::kInf}};
    for (std::size_t o = 0; o < operands.size(); ++o) {
        NORVE_TRY(meter.poll());
        const auto faces = topo::faces(model, operands[o]);
        if (!faces) return std::vector<std::vector<std::uint8_t>>(operands.size());
        out[o].assign(faces->size(), 0);
        bool bounded = true;
        for (std::size_t k = 0; k < faces->size(); ++k) {
            const auto face = model.face((*faces)[k].id);
            if (!face) return std::vector<std::vector<std::uint8_t>>(operands.size());
            const std::optional<math::Aabb> box =
                check::FaceOutline::enclosing_bounds(model, (*faces)[k].id, (*face)->tolerance);
            if (!box || !box->min.is_finite() || !box->max.is_finite()) {
                bounded = false;
                continue;
            }
            boxes.push_back(*box);
            boxed.emplace_back(o, k);
            reach[o] = reach[o] ? reach[o]->united(*box) : *box;
        }
        if (!bounded) reach[o] = everywhere;
    }
    std::vector<math::Aabb> operand_reach;
    operand_reach.reserve(operands.size());
    for (const std::optional<math::Aabb>& r : reach) operand_reach.push_back(r.value_or(math::Aabb{}));
    for (std::size_t b = 0; b < boxed.size(); ++b) out[boxed[b].first][boxed[b].second] = 1;
    for (const auto& [b, o] : math::intersecting_pairs(boxes, operand_reach))
        if (o != boxed[b].first && reach[o]) out[boxed[b].first][boxed[b].second] = 0;
    return out;
}

}  // namespace

math::Aabb region(std::span<const FaceInfo> i, std::span<const FaceInfo> j) {
    return region_of(united_boxes(i), united_boxes(j));
}

math::Aabb region_of(const math::Aabb& bi, const math::Aabb& bj) {
    const platform::Vec3 lo{std::fmax(bi.min.x, bj.min.x), std::fmax(bi.min.y, bj.min.y),
                            std::fmax(bi.min.z, bj.min.z)};
    const platform::Vec3 hi{std::fmin(bi.max.x, bj.max.x), std::fmin(bi.max.y, bj.max.y),
                            std::fmin(bi.max.z, bj.max.z)};
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) return bi.united(bj);
    const math::Aabb overlap{lo, hi};
    return overlap.inflated((hi - lo).norm());
}

std::vector<math::Aabb> operand_bounds(std::span<const std::vector<FaceInfo>> faces) {
    std::vector<math::Aabb> out;
    out.reserve(faces.size());
    for (const std::vector<FaceInfo>& f : faces) out.push_back(united_boxes(f));
    return out;
}

math::Aabb Operands::region(std::size_t a, std::size_t b) const {
    if (a >= boxes.size() || b >= boxes.size() || a == b) throw InternalFault("a region is of two operands");
    return region_of(boxes[a], boxes[b]);
}

topo::Shape Operands::named(topo::EntityId entity) const {
    return topo::Shape(entity, bodies.empty() ? topo::Orientation::Forward : bodies.front().orientation);
}

std::expected<Operands, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands) {
    math::Meter unpolled;
    return gather(model, operands, unpolled);
}

std::expected<Operands, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands,
                                        math::Meter& meter) {
    std::vector<std::vector<FaceInfo>> faces;
    std::vector<std::vector<EdgeInfo>> edges;
    auto curves = std::make_shared<KeptCurves>();
    faces.reserve(operands.size());
    edges.reserve(operands.size());
    const std::vector<std::vector<std::uint8_t>> far = NORVE_TRY(far_faces(model, operands, meter));
    for (std::size_t o = 0; o < operands.size(); ++o) {
        NORVE_TRY(meter.poll());
        faces.push_back(NORVE_TRY(FaceInfo::of_body(model, operands[o], far[o], meter)));
    }
    for (const topo::Body& body : operands) {
        NORVE_TRY(meter.poll());
        edges.push_back(NORVE_TRY(EdgeInfo::of_body(model, body, *curves)));
    }
    // Each operand's faces boxed once, not once per operand pair.
    std::vector<math::Aabb> boxes = operand_bounds(faces);
    std::map<topo::EdgeId, std::size_t> edge_operands;
    std::map<topo::FaceId, std::size_t> face_operands;
    std::vector<std::map<topo::EdgeId, std::size_t>> edge_positions(operands.size());
    std::vector<std::uint8_t> sharing(operands.size(), 0);
    // A later operand takes over the entry; one already held by an earlier operand is shared.
    const auto own = [&sharing](auto& owners, auto id, std::size_t o) {
        const auto [entry, fresh] = owners.try_emplace(id, o);
        if (fresh) return;
        if (entry->second != o) sharing[o] = 1;
        entry->second = o;
    };
    std::vector<std::map<topo::EdgeId, std::vector<std::size_t>>> edge_faces(operands.size());
    // The maps of thousands of operands take a while too: the poll is asked per operand here as well.
    for (std::size_t o = 0; o < operands.size(); ++o) {
        NORVE_TRY(meter.poll());
        for (std::size_t k = 0; k < edges[o].size(); ++k) {
            own(edge_operands, edges[o][k].edge, o);
            edge_positions[o].emplace(edges[o][k].edge, k);
        }
        for (const FaceInfo& f : faces[o]) own(face_operands, f.face, o);
        for (std::size_t k = 0; k < faces[o].size(); ++k)
            for (const topo::EdgeId id : faces[o][k].domain.edges()) {
                std::vector<std::size_t>& listed = edge_faces[o][id];
                if (listed.empty() || listed.back() != k) listed.push_back(k);
            }
    }
    return Operands{.model = &model,
                    .precision = model.precision(),
                    .bodies = {operands.begin(), operands.end()},
                    .faces = std::move(faces),
                    .edges = std::move(edges),
                    .curves = std::move(curves),
                    .edge_operands = std::move(edge_operands),
                    .edge_positions = std::move(edge_positions),
                    .face_operands = std::move(face_operands),
                    .edge_faces = std::move(edge_faces),
                    .boxes = std::move(boxes),
                    .sharing = std::move(sharing)};
}

}  // namespace norve::ops::boolean::pave
