// check/rows/face_intersection_rows.cpp: row S5, two faces of one shell that meet away from the
// edges and vertices they share.
#include <vector>

#include "check/classify/faces_meet.h"
#include "check/rows/rows.h"

namespace norve::check {

void s5_face_intersections(const BodyFaces& faces, Findings& out) {
    const FaceBoxes boxes = faces.face_boxes();
    for (const topo::ShellId s : faces.closure().shells) {
        auto shell = faces.model().shell(s);
        if (!shell) continue;
        const std::vector<topo::FaceId> ids = BodyFaces::distinct_faces(**shell);
        // The pairs left out are decided not to meet by their boxes alone.
        for (const auto& [i, j] : meeting_candidates(ids, boxes)) {
            if (!out.tick()) return;
            const Meeting m = faces.faces_meet(ids[i], ids[j], boxes);
            if (m.meets()) {
                out.violations.push_back(Violation::FacesIntersect{s, ids[i], ids[j]});
            } else if (const Meeting::Undecided* kinds = m.undecided()) {
                out.unchecked.push_back(Unchecked::FacesMeet{s, {ids[i], ids[j]}, {kinds->a, kinds->b}});
            }
        }
    }
}

}  // namespace norve::check
