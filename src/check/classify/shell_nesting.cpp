// check/classify/shell_nesting.cpp: how a solid's shells nest: the contact test between shells,
// the classification of one point of each shell against the others, then the containers.
#include <algorithm>
#include <utility>

#include "check/classify/body_faces.h"
#include "check/classify/classifier.h"
#include "platform/try.h"

namespace norve::check {

std::optional<platform::Vec3> BodyFaces::shell_point(topo::ShellId id) const {
    auto shell = model_->shell(id);
    if (!shell) return std::nullopt;
    for (const topo::Face& use : (*shell)->faces) {
        auto face = model_->face(use.id);
        if (!face) continue;
        for (const topo::record::Loop& loop : (*face)->loops)
            for (const topo::record::Coedge& c : loop.coedges) {
                auto edge = model_->edge(c.edge);
                if (!edge) continue;
                auto vertex = model_->vertex((*edge)->start);
                if (vertex) return (*vertex)->point;
            }
    }
    return std::nullopt;
}

std::optional<Classifier> BodyFaces::shell_classifier(topo::ShellId id) const {
    auto shell = model_->shell(id);
    if (!shell) return std::nullopt;
    std::vector<topo::FaceId> faces;
    faces.reserve((*shell)->faces.size());
    for (const topo::Face& use : (*shell)->faces) faces.push_back(use.id);
    return Classifier::over(*model_, body_, std::move(faces));
}

std::expected<void, math::Interrupted> BodyFaces::shell_contacts(std::span<const ShellVolume> shells, Nesting& out,
                                                                 math::Meter& meter) const {
    const FaceBoxes boxes = face_boxes();
    std::vector<std::vector<topo::FaceId>> faces(shells.size());
    for (std::size_t i = 0; i < shells.size(); ++i)
        if (auto shell = model_->shell(shells[i].shell.id)) faces[i] = distinct_faces(**shell);
    // One search over every shell's faces; the poll is still asked before each shell's row.
    const std::vector<ShellFacePair> candidates = meeting_candidates_across(faces, boxes);
    std::size_t k = 0;
    for (std::size_t i = 0; i < shells.size(); ++i) {
        NORVE_TRY(meter.poll());
        while (k < candidates.size() && candidates[k].a == i) {
            const ShellFacePair c = candidates[k++];
            const topo::FaceId a = faces[c.a][c.p], b = faces[c.b][c.q];
            const Meeting meeting = faces_meet(a, b, boxes, FacesOf::TwoShells);
            if (const Meeting::Undecided* open = meeting.undecided()) {
                out.unchecked.push_back(Unchecked::ShellsMeet{body_.id, {a, b}, {open->a, open->b}});
            } else if (meeting.meets()) {
                out.faults.push_back({ShellNestingFault::Overlap{std::minmax(shells[c.a].shell.id, shells[c.b].shell.id)}});
                // One meeting settles the two shells: their other candidates are not asked.
                while (k < candidates.size() && candidates[k].a == c.a && candidates[k].b == c.b) ++k;
            }
        }
    }
    return {};
}

std::expected<InsideMatrix, math::Interrupted> BodyFaces::shell_insides(std::span<const ShellVolume> shells,
                                                                        std::vector<Unchecked>& unchecked,
                                                                        math::Meter& meter) const {
    const std::size_t n = shells.size();
    std::vector<std::optional<Classifier>> classifiers;
    classifiers.reserve(n);
    for (const ShellVolume& s : shells) classifiers.push_back(shell_classifier(s.shell.id));
    InsideMatrix inside(n);
    for (std::size_t l = 0; l < n; ++l) {
        NORVE_TRY(meter.poll());
        const topo::ShellId id = shells[l].shell.id;
        const std::optional<platform::Vec3> point = shell_point(id);
        if (!point) {
            unchecked.push_back(Unchecked::NoRay{body_.id, id});
            continue;
        }
        for (std::size_t m = 0; m < n; ++m) {
            if (m == l) continue;
            // A classification error only leaves the question open.
            std::optional<Cast> verdict;
            if (classifiers[m])
                if (auto cast = classifiers[m]->cast(*point, true); cast && *cast != Cast::Undecided) verdict = *cast;
            if (!verdict) {
                unchecked.push_back(Unchecked::NoRay{body_.id, id});
                break;
            }
            inside.set(l, m, *verdict == Cast::Inside);
        }
    }
    return inside;
}

Nesting BodyFaces::nesting(std::span<const ShellVolume> shells) const {
    math::Meter unpolled;
    return *nesting(shells, unpolled);
}

std::expected<Nesting, math::Interrupted> BodyFaces::nesting(std::span<const ShellVolume> shells,
                                                             math::Meter& meter) const {
    Nesting out;
    out.faults = volume_faults(shells);
    if (!out.faults.empty()) return out;
    if (shells.size() == 1) {
        out.lumps.push_back({shells[0].shell, {}});
        return out;
    }
    NORVE_TRY(shell_contacts(shells, out, meter));
    if (!out.faults.empty() || !out.unchecked.empty()) return out;
    const InsideMatrix inside = NORVE_TRY(shell_insides(shells, out.unchecked, meter));
    if (!out.unchecked.empty()) return out;
    return nest_by_containment(shells, inside);
}

}  // namespace norve::check
