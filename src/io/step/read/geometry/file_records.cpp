// io/step/read/geometry/file_records.cpp: gathering one solid's boundary records from the file.
#include <string>
#include <utility>

#include "io/step/read/geometry/geometry.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

namespace {

// ORIENTED_FACEs followed above a face; one more is refused.
constexpr std::uint8_t kFaceWrappers = 4;

Refusal unsupported(std::uint64_t entity, const part21::Instance& instance) {
    return Refusal::Unsupported{entity, describe(instance)};
}

}  // namespace

// A `$` parameter takes the first refusal, since no enumeration comes back for it. An enumeration
// other than .T. and .F., such as .U., takes the last one. The index is 0-based while the message
// counts from 1, so index 3 is reported as parameter 4.
std::expected<bool, Refusal> logical(const Args& args, std::size_t index) {
    const std::optional<std::string_view> e = NORVE_TRY(args.optional_enumeration(index));
    if (!e) return std::unexpected(args.is_not(index, "an enumeration"));
    if (*e == "T") return true;
    if (*e == "F") return false;
    return std::unexpected(malformed(args.entity(), args.record().name + " parameter " + std::to_string(index + 1) +
                                                        " is ." + std::string(*e) + "., not .T. or .F."));
}

std::expected<topology::Solid, topology::Halt> Geometry::solid(topo::Model& model, std::uint64_t solid,
                                                               std::uint32_t instance, math::Meter& meter,
                                                               check::Level level) const {
    using topology::Halt;
    auto file = records(solid);
    if (!file) return std::unexpected(Halt{Halt::Refused{std::move(file.error())}});
    return model.transaction([&]() -> std::expected<topology::Solid, Halt> {
        // The result is kept whole instead of being unwrapped with NORVE_TRY: leaving here on a
        // refusal would skip the meter test below, and an interrupted build would be reported as a
        // refused solid.
        auto built = build(model, solid, instance, *file, meter, level);
        // A stop recorded anywhere in the build wins over whatever it gave, a finished body too.
        if (const std::optional<math::Interrupted> stop = meter.stop())
            return std::unexpected(Halt{Halt::Interrupted{*stop}});
        if (!built) return std::unexpected(Halt{Halt::Refused{std::move(built.error())}});
        return std::move(*built);
    });
}

// Works top down: each shell's faces go through `face`, which calls `bound`, which calls `edge`
// and `vertex`. One `file` and one `seen` serve all shells, so an edge or vertex met again gets
// its first index. Bounds and edges hold these indices, not entity ids, so entries must not be
// reordered or removed once entered.
std::expected<topology::FileSolid, Refusal> Geometry::records(std::uint64_t solid) const {
    const part21::Instance* found = entities_->instances().find(solid);
    if (found == nullptr) return std::unexpected(malformed(solid, undefined(solid)));

    std::vector<std::uint64_t> shells;
    // Tested before MANIFOLD_SOLID_BREP: an instance carrying both records would otherwise lose
    // its void shells without a refusal.
    if (const part21::Record* r = found->record("BREP_WITH_VOIDS")) {
        const Args args(*r, solid);
        // The outer shell goes in first and the voids follow in file order, so `file.shells` keeps
        // the outer one at index 0.
        shells.push_back(NORVE_TRY(args.reference(1)));
        for (const std::uint64_t v : NORVE_TRY(args.references(2))) shells.push_back(v);
    } else if (const part21::Record* m = found->record("MANIFOLD_SOLID_BREP")) {
        shells.push_back(NORVE_TRY(Args(*m, solid).reference(1)));
    } else {
        return std::unexpected(unsupported(solid, *found));
    }

    topology::FileSolid file;
    topology::Seen seen;
    for (const std::uint64_t s : shells) {
        const part21::Instance* shell = entities_->instances().find(s);
        if (shell == nullptr) return std::unexpected(malformed(solid, undefined(s)));
        if (shell->records().empty()) return std::unexpected(unsupported(s, *shell));
        std::uint64_t closed = s;
        bool reversed = false;
        if (shell->record("CLOSED_SHELL") == nullptr) {
            const part21::Record* oriented = shell->record("ORIENTED_CLOSED_SHELL");
            if (oriented == nullptr) return std::unexpected(unsupported(s, *shell));
            const Args args(*oriented, s);
            // One wrapper is the limit for shells: the element has to be a CLOSED_SHELL itself, or
            // the lookup below refuses it.
            closed = NORVE_TRY(args.reference(2));
            // An orientation of .F. becomes the starting `reversed` of each face in the shell; the
            // shell entry itself keeps no flag.
            reversed = !NORVE_TRY(logical(args, 3));
        }
        const Args closed_args = NORVE_TRY(entities_->record(s, closed, "CLOSED_SHELL"));
        // This reference stays in use while the faces are read. The readers below add edges and
        // vertices to `file` but no shells; adding a shell there could leave it dangling.
        topology::FileShell& read = file.shells.emplace_back();
        read.entity = closed;
        for (const std::uint64_t f : NORVE_TRY(closed_args.references(1)))
            read.faces.push_back(NORVE_TRY(face(closed, f, reversed, kFaceWrappers, file, seen)));
    }
    return file;
}

std::expected<topology::FileFace, Refusal> Geometry::face(std::uint64_t referrer, std::uint64_t id, bool reversed,
                                                          std::uint8_t depth, topology::FileSolid& file,
                                                          topology::Seen& seen) const {
    // The wrappers are followed in a loop; `depth` bounds it.
    while (true) {
        const part21::Instance* found = entities_->instances().find(id);
        if (found == nullptr) return std::unexpected(malformed(referrer, undefined(id)));
        if (found->records().empty()) return std::unexpected(unsupported(id, *found));
        if (const part21::Record* oriented = found->record("ORIENTED_FACE")) {
            const Args args(*oriented, id);
            const std::uint64_t element = NORVE_TRY(args.reference(2));
            const bool orientation = NORVE_TRY(logical(args, 3));
            // Starting from 4, four wrappers bring the depth to 0 and a fifth is refused here.
            // This also ends the loop for an ORIENTED_FACE that leads back to itself.
            if (depth == 0) return std::unexpected(malformed(id, "ORIENTED_FACE nested past any file's need"));
            // The wrapper becomes the referrer, so an undefined element is reported against the
            // entity that named it.
            referrer = id;
            id = element;
            // Flips for .F. and keeps the value for .T., so two reversals cancel: a face already
            // reversed by its shell, under a .F. wrapper, ends with `reversed` false.
            reversed = reversed != !orientation;
            --depth;
            continue;
        }
        const part21::Record* record = found->record("ADVANCED_FACE");
        if (record == nullptr) record = found->record("FACE_SURFACE");
        if (record == nullptr) return std::unexpected(unsupported(id, *found));
        const Args args(*record, id);
        const std::uint64_t geometry = NORVE_TRY(args.reference(2));
        // The `true` only holds the place of `same_sense` until the next line reads it. That sense
        // and the wrappers' reversal stay separate fields, and `id` is by now the face inside the
        // wrappers.
        topology::FileFace face{NORVE_TRY(surface_at(id, geometry, 0)), {}, id, true, reversed};
        face.same_sense = NORVE_TRY(logical(args, 3));
        for (const std::uint64_t b : NORVE_TRY(args.references(1)))
            face.bounds.push_back(NORVE_TRY(bound(id, b, file, seen)));
        // A whole closed surface written with no bound: the build gives a whole sphere its seam
        // and poles; the seam and apex rules of other surfaces start from a loop.
        const auto* finished = std::get_if<ReadSurface::Finished>(&face.surface.kind);
        const bool sphere = finished != nullptr && finished->surface.kind() == geom::SurfaceKind::Sphere;
        if (face.bounds.empty() && !sphere)
            return std::unexpected(Refusal::Unsupported{id, "a" + std::string(record->name == "ADVANCED_FACE" ? "n " : " ") +
                                                                record->name + " with no bound"});
        return face;
    }
}

std::expected<topology::Bound, Refusal> Geometry::bound(std::uint64_t face, std::uint64_t id,
                                                        topology::FileSolid& file, topology::Seen& seen) const {
    const part21::Instance* found = entities_->instances().find(id);
    if (found == nullptr) return std::unexpected(malformed(face, undefined(id)));
    // Outer and plain bounds are read alike, and the result does not record which of the two the
    // file wrote.
    const part21::Record* record = found->record("FACE_OUTER_BOUND");
    if (record == nullptr) record = found->record("FACE_BOUND");
    if (record == nullptr) return std::unexpected(malformed(id, "is " + describe(*found) + ", where a face bound belongs"));
    const Args args(*record, id);
    const std::uint64_t loop = NORVE_TRY(args.reference(1));
    // Has to be a valid logical for a VERTEX_LOOP too, though only an EDGE_LOOP is changed by it.
    const bool orientation = NORVE_TRY(logical(args, 2));

    const part21::Instance* loop_instance = entities_->instances().find(loop);
    if (loop_instance == nullptr) return std::unexpected(malformed(id, undefined(loop)));
    if (const part21::Record* v = loop_instance->record("VERTEX_LOOP")) {
        const std::uint64_t point = NORVE_TRY(Args(*v, loop).reference(1));
        return topology::Bound{topology::Bound::VertexLoop{NORVE_TRY(vertex(loop, point, file, seen)), id}};
    }
    const part21::Record* edges = loop_instance->record("EDGE_LOOP");
    if (edges == nullptr) return std::unexpected(unsupported(loop, *loop_instance));
    std::vector<topology::Step> steps;
    for (const std::uint64_t oriented : NORVE_TRY(Args(*edges, loop).references(1))) {
        const Args o = NORVE_TRY(entities_->record(loop, oriented, "ORIENTED_EDGE"));
        const std::uint64_t element = NORVE_TRY(o.reference(3));
        const bool along = NORVE_TRY(logical(o, 4));
        std::size_t index = 0;
        // The first use of an EDGE_CURVE enters it and later uses take the same index. Two faces
        // meeting along edge 0 each hold a step with index 0, each with its own `along`.
        if (const auto known = seen.edges.find(element); known != seen.edges.end()) {
            index = known->second;
        } else {
            topology::FileEdge read = NORVE_TRY(edge(oriented, element, file, seen));
            // Taken before the push: with two edges held, the new one gets index 2, the slot it
            // then fills.
            index = file.edges.size();
            file.edges.push_back(std::move(read));
            seen.edges.emplace(element, index);
        }
        steps.push_back(topology::Step{index, along});
    }
    if (steps.empty()) return std::unexpected(malformed(loop, "an EDGE_LOOP of no edges"));
    // Only this loop's steps are turned. The entries in `file.edges` may be shared with other
    // loops and stay as read.
    if (!orientation) topology::turn(steps);
    return topology::Bound{topology::Bound::EdgeLoop{std::move(steps), id}};
}

std::expected<topology::FileEdge, Refusal> Geometry::edge(std::uint64_t referrer, std::uint64_t id,
                                                          topology::FileSolid& file, topology::Seen& seen) const {
    const Args args = NORVE_TRY(entities_->record(referrer, id, "EDGE_CURVE"));
    const std::uint64_t start_id = NORVE_TRY(args.reference(1));
    const std::size_t start = NORVE_TRY(vertex(id, start_id, file, seen));
    const std::uint64_t end_id = NORVE_TRY(args.reference(2));
    // A closed edge names one VERTEX_POINT twice, and `start` and `end` are then the same index.
    const std::size_t end = NORVE_TRY(vertex(id, end_id, file, seen));
    const std::uint64_t geometry = NORVE_TRY(args.reference(3));
    ReadCurve curve = NORVE_TRY(curve_at(id, geometry, 0));
    // Stored, not applied: `curve` may carry a `reversed` of its own, and the two are kept apart.
    const bool same_sense = NORVE_TRY(logical(args, 4));
    return topology::FileEdge{std::move(curve), id, start, end, same_sense};
}

std::expected<std::size_t, Refusal> Geometry::vertex(std::uint64_t referrer, std::uint64_t id,
                                                     topology::FileSolid& file, topology::Seen& seen) const {
    // Checked before the lookup in `seen`, so a wrong or undefined entity is refused on behalf of
    // the edge or loop that named it.
    if (auto checked = entities_->record(referrer, id, "VERTEX_POINT"); !checked)
        return std::unexpected(std::move(checked.error()));
    if (const auto known = seen.vertices.find(id); known != seen.vertices.end()) return known->second;
    const std::size_t index = file.vertices.size();
    // Only the entity id is entered; the coordinates are not read at this stage.
    file.vertices.push_back(id);
    seen.vertices.emplace(id, index);
    return index;
}

}  // namespace norve::io::step::reader::geometry
