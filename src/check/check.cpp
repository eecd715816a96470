// check/check.cpp: the checker's driver. It makes the body's faces and the index the rows read,
// runs the row passes of the level in their order, then sorts what they found into the report.
#include "check/check.h"

#include <algorithm>
#include <utility>

#include "check/classify/body_faces.h"
#include "check/rows/rows.h"
#include "geom/region/chord_memo.h"
#include "platform/fault.h"
#include "topo/build/euler.h"

namespace norve::check {

Report check(const topo::Model& model, topo::Body body, Level level) {
    math::Meter unlimited;
    auto report = check(model, body, level, unlimited);
    // A meter without a budget or a poll never stops.
    if (!report) throw InternalFault("an unlimited meter stopped the check");
    return *std::move(report);
}

std::expected<Report, math::Interrupted> check(const topo::Model& model, topo::Body body, Level level,
                                               math::Meter& meter) {
    if (auto ticked = meter.tick(); !ticked) return std::unexpected(ticked.error());
    // The loops of equal holes share their chords' cosines and sines.
    const geom::region::ChordMemo::Scope memo;
    auto asked = BodyFaces::make(model, body, meter);
    if (!asked) return std::unexpected(asked.error());
    auto& made = *asked;
    if (!made) {
        Report lone;
        lone.violations.push_back(Violation::Unresolved{body.id, topo::AnyId(body.id)});
        return lone;
    }
    BodyFaces& faces = *made;
    const BodyIndex index(faces);
    Findings found;
    found.meter = &meter;

    // The full level's face domains are made first, so that the nesting row of each face reads
    // its domain's polygons instead of chording the loops a second time.
    const bool full = level != Level::Fast;
    if (full)
        if (auto made_domains = faces.discretise_faces(meter); !made_domains)
            return std::unexpected(made_domains.error());

    unresolved_rows(index, found);
    index_rows(index, found);
    non_finite_rows(index, found);
    vertex_rows(index, found);
    edge_rows(index, found);
    for (const topo::FaceId f : faces.closure().faces) {
        if (!found.tick()) return std::unexpected(*found.stop);
        auto face = model.face(f);
        if (!face) continue;
        loop_rows(index, f, **face, found);
        face_rows(index, f, **face, found);
    }
    shell_rows(index, found);
    wire_rows(index, found);

    if (full) {
        e8_self_intersections(index, found);
        if (!found.stop) l5_loop_intersections(faces, found);
        if (!found.stop) s5_face_intersections(faces, found);
        if (!found.stop && found.tick()) nesting_rows(faces, found);
        if (found.stop) return std::unexpected(*found.stop);
    }

    Report report;
    report.euler = topo::EulerLine::of(model, faces.closure());
    std::vector<Violation>& rows = found.violations;
    if (!full) std::erase_if(rows, [](const Violation& v) { return !v.fast(); });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Violation& a, const Violation& b) { return Report::order(a, b) < 0; });
    report.violations = std::move(rows);
    return std::move(report).with_unchecked(std::move(found.unchecked));
}

}  // namespace norve::check
