// check/rows/face_intersection_rows.cpp: row S5, two faces of one shell that meet away from the
// edges and vertices they share.
#include <vector>

#include "check/checker.h"

namespace norve::check {

void Checker::s5_face_intersections() {
    const FaceBoxes boxes = face_boxes();
    for (const topo::ShellId s : closure.shells) {
        auto shell = model->shell(s);
        if (!shell) continue;
        const std::vector<topo::FaceId> faces = s5_face_pairs(**shell);
        // The pairs left out are decided not to meet by their boxes alone.
        for (const auto& [i, j] : meeting_candidates(faces, boxes)) {
            const Meeting m = faces_meet(faces[i], faces[j], boxes);
            if (m.meets()) {
                violations.push_back(Violation::FacesIntersect{s, faces[i], faces[j]});
            } else if (const Meeting::Undecided* kinds = m.undecided()) {
                unchecked.push_back(Unchecked::FacesMeet{s, {faces[i], faces[j]}, {kinds->a, kinds->b}});
            }
        }
    }
}

}  // namespace norve::check
