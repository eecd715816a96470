// ops/boolean/section.cpp
#include "ops/boolean/section.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "check/classify/classifier.h"
#include "check/classify/domain/face_domain.h"
#include "check/classify/flux.h"
#include "geom/region/chord_memo.h"
#include "geom/region/interior_point.h"
#include "geom/region/integral/region_integral.h"
#include "geom/surface.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/plane_box.h"
#include "ops/boolean/result/driver.h"
#include "ops/boolean/result/faults/faults.h"
#include "platform/try.h"
#include "topo/build/assembly.h"
#include "topo/walk.h"

namespace norve::ops::boolean {

using platform::Vec3;

namespace {

// For each entity of the common, the body's entities the common's record makes it from.
using Sources = std::map<topo::EntityId, EntitySet>;

// The common's entities made from the box (C), and what each entity of the common was made from
// in the body (D).
struct Origins {
    EntitySet from_box;
    Sources from_body;
};

Origins trace(const topo::Provenance& common, const EntitySet& box, const EntitySet& body) {
    Origins out;
    for (const topo::Origin& origin : common.origins_recorded()) {
        const topo::Shape* entity = origin.entity();
        if (entity == nullptr) continue;
        const bool in_box = box.contains(entity->id);
        if (!in_box && !body.contains(entity->id)) continue;
        for (const auto list : {common.generated_from(origin), common.modified_from(origin)})
            for (const topo::Shape& output : list) {
                if (in_box) out.from_box.insert(output.id);
                else out.from_body[output.id].insert(entity->id);
            }
    }
    return out;
}

// The common of body and box in the scratch copy, or none when it is empty or flat.
std::expected<std::optional<Made>, OpError> common_with_box(topo::Model& copy, topo::Body body,
                                                            const math::Frame& plane, const HalfSpace& half,
                                                            topo::Body& box, math::Meter& meter) {
    box = NORVE_TRY(plane_box(copy, plane, half.low, half.high));
    const topo::Body operands[] = {body, box};
    const Interferences paving = NORVE_TRY(pave::build(copy, operands, meter));
    auto made = result::boolean(copy, paving, Selection::Common, meter);
    if (!made) {
        if (empty_result(made.error())) return std::nullopt;
        return std::unexpected(std::move(made.error()));
    }
    return std::move(*made);
}

// The cap pieces of the common that lie inside the body, with their orientation in the common.
std::expected<std::vector<topo::Face>, OpError> kept_caps(const topo::Model& copy, topo::Body body, topo::Body common,
                                                          const EntitySet& caps, math::Meter& meter) {
    const auto classifier = check::Classifier::of_body(copy, body);
    if (!classifier) return std::unexpected(check::ClassifyError(classifier.error()));
    std::vector<topo::Face> kept;
    for (const topo::Face& face : NORVE_TRY(topo::faces(copy, common))) {
        if (!caps.contains(face.id)) continue;
        NORVE_TRY(meter.tick());
        const Vec3 point = NORVE_TRY(interior(copy, face));
        const auto location = classifier->classify(point);
        if (!location) return std::unexpected(result::classify_fault(copy, body, face.id, location.error()));
        switch (location->kind) {
            case check::Location::Kind::Inside: kept.push_back(face); break;
            // A face of the body lies on the plane there, with material on one side only.
            case check::Location::Kind::Boundary: break;
            case check::Location::Kind::Outside:
                return std::unexpected(OpError::not_found("a common's cap piece inside or on the body"));
        }
    }
    return kept;
}

// The sheet of the kept caps in the copy, each its own shell, turned to face the plane's normal.
std::expected<topo::Body, OpError> sheet_of(topo::Model& copy, const std::vector<topo::Face>& caps) {
    topo::Assembly assembly;
    assembly.shells.reserve(caps.size());
    for (const topo::Face& cap : caps)
        assembly.shells.push_back({topo::FaceSpec(topo::FaceSpec::Kept{cap.id, topo::reversed(cap.orientation)})});
    auto [builder, slots] =
        NORVE_TRY(topo::Builder::assemble_sheet(copy, std::move(assembly), copy.precision().default_tolerance));
    return NORVE_TRY(std::move(builder).finish(copy, topo::record::BodyKind::Sheet)).body;
}

// The imported id of a sheet entity of the copy.
template <topo::IdKind K>
std::expected<topo::Id<K>, OpError> imported(const topo::IdMap& map, topo::Id<K> id) {
    const auto& ids = map.of<K>();
    const auto it = ids.find(id);
    if (it == ids.end()) return std::unexpected(OpError::not_found("an imported sheet entity in the import's map"));
    return it->second;
}

// What the section's record reads: the body as passed, its entity set, and the sources of every
// entity of the common.
struct Sheet {
    topo::Body body;
    const EntitySet& entities;
    const Sources& sources;
};

// S of a sheet entity: its sources in the body, and the entity itself when it is the body's.
EntitySet sources_of(const Sheet& sheet, topo::EntityId x) {
    EntitySet s;
    if (const auto it = sheet.sources.find(x); it != sheet.sources.end()) s = it->second;
    if (sheet.entities.contains(x)) s.insert(x);
    return s;
}

// The record of the imported sheet: the body generated the sheet, its shells and faces; each edge
// comes from the body's faces at its sources, each vertex from its source vertices, else edges,
// else faces.
std::expected<topo::Provenance, OpError> sheet_record(const topo::Model& model, const Sheet& sheet,
                                                      const topo::Closure& closure, const topo::IdMap& map,
                                                      topo::Body imported_sheet) {
    topo::Provenance out;
    const topo::Origin body(sheet.body);
    out.add_generated(body, imported_sheet);
    for (const topo::ShellId id : closure.shells) out.add_generated(body, topo::Shell{NORVE_TRY(imported(map, id))});
    for (const topo::FaceId id : closure.faces) out.add_generated(body, topo::Face{NORVE_TRY(imported(map, id))});
    for (const topo::EdgeId x : closure.edges) {
        const topo::Edge edge{NORVE_TRY(imported(map, x))};
        std::set<topo::FaceId> faces;
        for (const topo::EntityId& source : sources_of(sheet, x)) {
            if (const auto* face = source.get_if<topo::FaceId>()) faces.insert(*face);
            if (const auto* used = source.get_if<topo::EdgeId>())
                for (const topo::CoedgeRef& use : NORVE_TRY(model.edge_uses(*used)))
                    if (sheet.entities.contains(use.face)) faces.insert(use.face);
        }
        for (const topo::FaceId face : faces) out.add_generated(topo::Face{face}, edge);
    }
    for (const topo::VertexId x : closure.vertices) {
        const topo::Vertex vertex{NORVE_TRY(imported(map, x))};
        const EntitySet s = sources_of(sheet, x);
        // The set orders vertices before edges before faces: the first kind present is the one.
        if (s.empty()) continue;
        const topo::EntityKind kind = s.begin()->kind();
        for (const topo::EntityId& source : s)
            if (source.kind() == kind) out.add_generated(topo::Shape(source, topo::Orientation::Forward), vertex);
    }
    return out;
}

// Copies the sheet into the caller's model with its record, in one transaction.
std::expected<Section, OpError> import_sheet(topo::Model& model, const topo::Model& copy, topo::Body sheet,
                                             const Sheet& source, CapMeasure measure) {
    const topo::Closure closure = NORVE_TRY(topo::closure(copy, sheet));
    return model.transaction([&](topo::Model& m) -> std::expected<Section, OpError> {
        auto moved = m.import(copy, sheet);
        if (!moved) {
            if (const topo::NotFound* missing = moved.error().not_found()) return std::unexpected(*missing);
            return std::unexpected(OpError::not_found("a scratch copy with the model's precision"));
        }
        const auto& [body, map] = *moved;
        topo::Provenance provenance = NORVE_TRY(sheet_record(m, source, closure, map, body));
        return Section{body, measure.area, measure.centroid, std::move(provenance)};
    });
}

}  // namespace

std::expected<Vec3, OpError> interior(const topo::Model& model, topo::Face face) {
    const check::FaceDomain domain =
        NORVE_TRY(check::FaceDomain::of(model, face.id, model.precision().parametric_tolerance));
    double clearance = 0.0;
    for (const geom::region::Polygon2& polygon : domain.polygons())
        if (!std::isnan(polygon.sag())) clearance = std::max(clearance, polygon.sag());
    const std::optional<platform::Vec2> uv = geom::region::interior_point(domain.polygons(), clearance);
    if (!uv) return std::unexpected(OpError::not_found("a section face with an interior"));
    return domain.surface().eval(uv->x, uv->y).point;
}

std::expected<CapMeasure, OpError> measure_caps(const topo::Model& model, topo::Body sheet, math::Meter& meter) {
    double area = 0.0;
    Vec3 moment{0, 0, 0};
    for (const topo::Face& face : NORVE_TRY(topo::faces(model, sheet))) {
        NORVE_TRY(meter.tick());
        auto domain = check::flux_domain(model, face.id);
        if (!domain) {
            if (const auto* missing = std::get_if<topo::NotFound>(&domain.error().variant()))
                return std::unexpected(*missing);
            return std::unexpected(OpError::not_found("a section face of positive area"));
        }
        const geom::Surface& surface = *domain->surface;
        const geom::region::Grid grid = geom::region::surface_grid(surface);
        std::array<double, 3> sums{};
        for (const std::vector<geom::region::Piece>& loop : domain->loops) {
            const std::array<double, 3> loop_sums = geom::region::region_integral(
                loop, grid, [](double u, double v) { return std::array<double, 3>{1.0, u, v}; });
            for (std::size_t i = 0; i < 3; ++i) sums[i] += loop_sums[i];
        }
        const double a = sums[0];
        if (!(a > 0.0) || !std::isfinite(a))
            return std::unexpected(OpError::not_found("a section face of positive area"));
        const Vec3 centroid = surface.eval(sums[1] / a, sums[2] / a).point;
        area += a;
        moment = moment + a * centroid;
    }
    if (!(area > 0.0)) return std::unexpected(OpError::not_found("a section face of positive area"));
    return CapMeasure{area, moment / area};
}

std::expected<std::optional<Section>, OpError> section(topo::Model& model, topo::Body body, const math::Frame& given,
                                                       math::Meter& meter) {
    NORVE_TRY(check_operands(model, std::span(&body, 1)));
    const std::optional<math::Aabb> faces = NORVE_TRY(faces_box(model, body));
    if (!faces) return std::nullopt;
    const math::Frame plane = near_box(given, *faces);
    const std::optional<HalfSpace> half = half_space(*faces, plane);
    if (!half) return std::nullopt;
    const geom::region::ChordMemo::Scope chord_memo;  // equal circles chorded once for the whole call

    // The caller's model stays untouched until the sheet is imported; the copy is dropped on
    // every path.
    topo::Model copy = model.clone();
    topo::Body box;
    const std::optional<Made> common = NORVE_TRY(common_with_box(copy, body, plane, *half, box, meter));
    if (!common) return std::nullopt;
    const EntitySet box_entities = NORVE_TRY(entity_set(copy, box));
    const EntitySet body_entities = NORVE_TRY(entity_set(model, body));
    const Origins origins = trace(common->provenance, box_entities, body_entities);

    const std::vector<topo::Face> caps = NORVE_TRY(kept_caps(copy, body, common->body, origins.from_box, meter));
    if (caps.empty()) return std::nullopt;
    const topo::Body sheet = NORVE_TRY(sheet_of(copy, caps));
    const CapMeasure measure = NORVE_TRY(measure_caps(copy, sheet, meter));
    return NORVE_TRY(import_sheet(model, copy, sheet, Sheet{body, body_entities, origins.from_body}, measure));
}

}  // namespace norve::ops::boolean
