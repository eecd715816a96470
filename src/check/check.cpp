// check/check.cpp: the checker's driver. It makes the body's faces and the index the rows read,
// runs the row passes of the level in their order, then sorts what they found into the report.
#include "check/check.h"

#include <algorithm>
#include <utility>

#include "check/classify/body_faces.h"
#include "check/rows/rows.h"
#include "topo/build/euler.h"

namespace norve::check {

Report check(const topo::Model& model, topo::Body body, Level level) {
    auto made = BodyFaces::make(model, body);
    if (!made) {
        Report lone;
        lone.violations.push_back(Violation::Unresolved{body.id, topo::AnyId(body.id)});
        return lone;
    }
    BodyFaces& faces = *made;
    const BodyIndex index(faces);
    Findings found;

    unresolved_rows(index, found);
    index_rows(index, found);
    non_finite_rows(index, found);
    vertex_rows(index, found);
    edge_rows(index, found);
    for (const topo::FaceId f : faces.closure().faces) {
        auto face = model.face(f);
        if (!face) continue;
        loop_rows(index, f, **face, found);
        face_rows(index, f, **face, found);
    }
    shell_rows(index, found);
    wire_rows(index, found);

    const bool full = level != Level::Fast;
    if (full) {
        faces.discretise_faces();
        e8_self_intersections(index, found);
        l5_loop_intersections(faces, found);
        s5_face_intersections(faces, found);
        nesting_rows(faces, found);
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
