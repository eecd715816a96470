// io/step/write/topology.cpp
// The solids and topology of the STEP writer: solids per lump, closed shells, advanced faces
// with their bounds and loops, edge curves with the pcurves of their uses, vertex points, and
// the entry `write`. A reserved entity takes its number before the entities written for it; a
// pushed one (oriented edges, loops, surface and seam curves) after them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/classify/lumps.h"
#include "io/step/value.h"
#include "io/step/write/write.h"
#include "io/step/write/writer.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::io::step {

namespace {

using topo::Orientation;

// Turns bodies into STEP solids by descending through the model: `write` gathers the faces the
// bodies reach, then `solids` calls `closed_shell`, which calls `face`, which calls `edge`, which
// calls `vertex`. Each returns an entity number that its caller puts into its own text. Edges and
// vertices are remembered in the Writer's maps, so that neighbouring faces refer to one and the
// same entity. The face set must be complete before the first edge is written, because an edge's
// pcurves are chosen from it once. An error at any level ends the run without a document.
const char* flag(bool value) { return value ? ".T." : ".F."; }

}  // namespace

std::expected<EdgeUse, StepError> edge_use(const topo::Model& model, topo::EdgeId edge, const topo::CoedgeRef& at) {
    const topo::record::Face& face = *NORVE_TRY(model.face(at.face));
    // The two bounds tests stand before the comparison, so that a stale index is reported below
    // instead of reading past the loops or coedges.
    const bool listed = at.loop_index < face.loops.size() &&
                        at.coedge_index < face.loops[at.loop_index].coedges.size() &&
                        face.loops[at.loop_index].coedges[at.coedge_index].edge == edge;
    if (!listed)
        throw InternalFault("kernel bug: the incidence index lists coedge " + std::to_string(at.coedge_index) +
                            " of loop " + std::to_string(at.loop_index) + " of " + at.face.text() + " as a use of " +
                            edge.text() + ", and the face has no such use");
    // The coedge is a pointer into the face's record, not a copy, so the result must not outlive
    // that record.
    return EdgeUse{at, &face.loops[at.loop_index].coedges[at.coedge_index], face.surface};
}

std::expected<std::vector<std::size_t>, StepError> Writer::solids(topo::Body body) {
    const topo::record::Body& record = *NORVE_TRY(model_->body(body.id));
    if (record.kind != topo::record::BodyKind::Solid)
        return std::unexpected(StepError::Unsupported{Unsupported::Kind{record.kind}, body});
    // A `NotFound` from the lump finder is passed on as it is; any other failure is wrapped
    // together with the body it concerns.
    auto found = check::lumps(*model_, body);
    if (!found) {
        if (const auto* missing = std::get_if<topo::NotFound>(&found.error().variant()))
            return std::unexpected(*missing);
        return std::unexpected(StepError::Lump{std::move(found).error(), body});
    }
    std::vector<std::size_t> out;
    out.reserve(found->size());
    for (const check::Lump& lump : *found) {
        // Reserved ahead of its shells, so a solid's number is lower than those of the entities
        // first written for it, and its text can be set only once the shell numbers are known.
        const std::size_t solid = reserve();
        const std::size_t outer = NORVE_TRY(closed_shell(body, lump.outer, false));
        if (lump.voids.empty()) {
            set(solid, "MANIFOLD_SOLID_BREP(''," + ref(outer) + ")");
        } else {
            std::vector<std::size_t> voids;
            voids.reserve(lump.voids.size());
            for (const topo::Shell& v : lump.voids) {
                const std::size_t oriented = reserve();
                // A void is reversed twice: its faces are written with the opposite sense, and the
                // ORIENTED_CLOSED_SHELL around them says .F., which turns them back. The two
                // cancel to the void's own orientation, so neither may be changed without the
                // other.
                const std::size_t shell = NORVE_TRY(closed_shell(body, v, true));
                set(oriented, "ORIENTED_CLOSED_SHELL('',*," + ref(shell) + ",.F.)");
                voids.push_back(oriented);
            }
            set(solid, "BREP_WITH_VOIDS(''," + ref(outer) + ",(" + refs(voids) + "))");
        }
        out.push_back(solid);
    }
    return out;
}

std::expected<std::size_t, StepError> Writer::closed_shell(topo::Body body, topo::Shell shell, bool flip) {
    const std::size_t number = reserve();
    const topo::record::Shell& record = *NORVE_TRY(model_->shell(shell.id));
    // Only the sense handed to the faces changes. For a Forward shell with `flip`, `sense` is
    // Reversed, and a Forward face entry then gets .F. where it would have had .T.
    const Orientation sense = flip ? topo::reversed(shell.orientation) : shell.orientation;
    std::vector<std::size_t> faces;
    faces.reserve(record.faces.size());
    for (const topo::Face& entry : record.faces) faces.push_back(NORVE_TRY(face(body, entry, sense)));
    set(number, "CLOSED_SHELL('',(" + refs(faces) + "))");
    return number;
}

std::expected<std::size_t, StepError> Writer::face(topo::Body body, topo::Face entry, Orientation sense) {
    const topo::record::Face& record = *NORVE_TRY(model_->face(entry.id));
    const std::size_t number = reserve();
    const std::size_t surface_number = NORVE_TRY(surface(record.surface));
    // The outer bound is the first loop running counter-clockwise in the parameter plane; a
    // NaN area is not positive.
    std::optional<std::size_t> outer;
    // The area is taken for every loop, even after the outer one is found, so an error in a later
    // loop still stops the face. Areas of -2, 6 and 3 make loop 1 the outer bound. If none is
    // positive, `outer` stays empty, equals no `k` below, and all loops become plain FACE_BOUNDs.
    for (std::size_t k = 0; k < record.loops.size(); ++k) {
        const double area = NORVE_TRY(loop_area(record.loops[k]));
        if (!outer && area > 0) outer = k;
    }
    // One flag serves the face and each of its bounds, so that a face turned against its surface
    // has its loops turned with it.
    const char* same_sense = flag(entry.orientation == sense);
    std::vector<std::size_t> bounds;
    bounds.reserve(record.loops.size());
    std::vector<std::size_t> edges;
    for (std::size_t k = 0; k < record.loops.size(); ++k) {
        const std::size_t bound = reserve();
        edges.clear();
        for (const topo::record::Coedge& c : record.loops[k].coedges) {
            const topo::record::Edge& edge_record = *NORVE_TRY(model_->edge(c.edge));
            // A degenerate edge has no 3D curve, and `edge` throws when given one, so it must be
            // dropped here.
            if (edge_record.geometry.is_degenerate()) continue;
            const std::size_t e = NORVE_TRY(edge(body, c.edge));
            // The flag is the coedge's direction along its edge alone; the face's sense is already
            // carried by the bound and must not be mixed in.
            edges.push_back(
                push("ORIENTED_EDGE('',*,*," + ref(e) + "," + flag(c.orientation == Orientation::Forward) + ")"));
        }
        // Reached by a loop without coedges or with degenerate edges alone, which would leave the
        // EDGE_LOOP list empty.
        if (edges.empty()) return std::unexpected(StepError::Unsupported{Unsupported::DegenerateLoop{entry.id, k}, body});
        const std::size_t loop = push("EDGE_LOOP('',(" + refs(edges) + "))");
        set(bound, std::string(k == outer ? "FACE_OUTER_BOUND" : "FACE_BOUND") + "(''," + ref(loop) + "," + same_sense +
                       ")");
        bounds.push_back(bound);
    }
    set(number, "ADVANCED_FACE('',(" + refs(bounds) + ")," + ref(surface_number) + "," + same_sense + ")");
    return number;
}

std::expected<std::size_t, StepError> Writer::edge(topo::Body body, topo::EdgeId id) {
    // The second face along an edge gets the number from the first visit, which is what joins the
    // two faces in the document.
    if (const auto it = edges_.find(id); it != edges_.end()) return it->second;
    const topo::record::Edge& record = *NORVE_TRY(model_->edge(id));
    const topo::CurveId* curve = record.geometry.curve();
    if (curve == nullptr) throw InternalFault("a degenerate edge reached the STEP edge writer");
    const std::size_t number = reserve();
    // On a closed edge both ends are the same vertex, and the second call returns the number
    // remembered by the first.
    const std::size_t start = NORVE_TRY(vertex(record.start));
    const std::size_t end = NORVE_TRY(vertex(record.end));
    std::vector<EdgeUse> uses;
    // Uses by faces outside the written bodies are left out, as their pcurves would bring in
    // surfaces that no written face needs.
    for (const topo::CoedgeRef& at : NORVE_TRY(model_->edge_uses(id)))
        if (faces_.contains(at.face)) uses.push_back(NORVE_TRY(edge_use(*model_, id, at)));
    if (uses.size() > 2) return std::unexpected(StepError::Unsupported{Unsupported::EdgeUses{id, uses.size()}, body});
    const std::size_t curve_number = NORVE_TRY(edge_curve(*curve, record.geometry.range()));
    // Without a use among the written faces the edge refers to the bare 3D curve; otherwise the
    // surface or seam curve replaces it below.
    std::size_t geometry = curve_number;
    if (!uses.empty()) {
        // A seam is used twice by one loop; its forward use comes first.
        const bool seam = uses.size() == 2 && uses[0].at.face == uses[1].at.face &&
                          uses[0].at.loop_index == uses[1].at.loop_index;
        // Swaps only a Reversed, Forward pair; two uses of equal orientation keep the order of the
        // index. The order matters because the pcurves are listed in it and .PCURVE_S1. singles
        // out the first.
        if (seam && uses[0].coedge->orientation == Orientation::Reversed &&
            uses[1].coedge->orientation == Orientation::Forward)
            std::swap(uses[0], uses[1]);
        std::vector<std::size_t> pcurves;
        pcurves.reserve(uses.size());
        for (const EdgeUse& u : uses) pcurves.push_back(NORVE_TRY(pcurve(u.coedge->pcurve, u.surface)));
        geometry = push(std::string(seam ? "SEAM_CURVE" : "SURFACE_CURVE") + "(''," + ref(curve_number) + ",(" +
                        refs(pcurves) + "),.PCURVE_S1.)");
    }
    set(number, "EDGE_CURVE(''," + ref(start) + "," + ref(end) + "," + ref(geometry) + ",.T.)");
    // Remembered only once the text is set, so the map never holds a number whose entity is still
    // empty.
    edges_.emplace(id, number);
    return number;
}

std::expected<std::size_t, StepError> Writer::vertex(topo::VertexId id) {
    // Edges meeting at a vertex share its VERTEX_POINT through this map.
    if (const auto it = vertices_.find(id); it != vertices_.end()) return it->second;
    const topo::record::Vertex& record = *NORVE_TRY(model_->vertex(id));
    const std::size_t number = reserve();
    const std::size_t point = NORVE_TRY(point_3d(record.point, id));
    set(number, "VERTEX_POINT(''," + ref(point) + ")");
    vertices_.emplace(id, number);
    return number;
}

std::expected<std::string, StepError> write(const topo::Model& model, std::span<const topo::Body> bodies) {
    if (bodies.empty()) return std::unexpected(StepError::NoBodies{});
    // Every face any body reaches, before anything is written: an edge use counts only there.
    std::set<topo::FaceId> faces;
    // About how many entities the document holds: a vertex writes two, a face some eight with
    // its surface and bound, an edge some twenty-four with its curve, pcurves and oriented uses.
    std::size_t expected = Writer::kShapeRepresentation + 1;
    for (const topo::Body& body : bodies) {
        const topo::Closure reached = NORVE_TRY(topo::closure(model, body));
        faces.insert(reached.faces.begin(), reached.faces.end());
        // Only a capacity hint, so a wrong guess costs time or memory but not correctness. A cube
        // with 8 vertices, 6 faces and 12 edges adds 16 + 48 + 288 = 352 to the 21 fixed entities.
        // Parts shared by several bodies are counted once per body.
        expected += 2 * reached.vertices.size() + 8 * reached.faces.size() + 24 * reached.edges.size();
    }
    Writer w = NORVE_TRY(Writer::make(model, std::move(faces), bodies.front().id, "norve"));
    w.expect(expected);
    // The world placement comes first among the items, ahead of the solids.
    std::vector<std::size_t> items{Writer::kWorld};
    for (const topo::Body& body : bodies) {
        const std::vector<std::size_t> solids = NORVE_TRY(w.solids(body));
        items.insert(items.end(), solids.begin(), solids.end());
    }
    // Set last because it lists the solids' numbers; `finish` throws if it is left out.
    w.set(Writer::kShapeRepresentation,
          "ADVANCED_BREP_SHAPE_REPRESENTATION('',(" + refs(items) + ")," + ref(Writer::kContext3d) + ")");
    return std::move(w).finish();
}

}  // namespace norve::io::step
