// check/classify/shell_nesting.cpp: how a solid's shells nest: the contact test between shells,
// the classification of one point of each shell against the others, then the containers.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "check/classify/body_faces.h"
#include "check/classify/classifier.h"
#include "math/boxes/aabb_pairs.h"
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
    NORVE_TRY(meter.poll());
    const std::vector<ShellFacePair> candidates = NORVE_TRY(meeting_candidates_across(faces, boxes, meter));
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

std::vector<std::optional<math::Aabb>> BodyFaces::shell_boxes(std::span<const ShellVolume> shells) const {
    std::vector<std::optional<math::Aabb>> out(shells.size());
    for (std::size_t i = 0; i < shells.size(); ++i) {
        auto shell = model_->shell(shells[i].shell.id);
        if (!shell || (*shell)->faces.empty()) continue;
        std::optional<math::Aabb> box;
        bool whole = true;
        for (const topo::Face& use : (*shell)->faces) {
            const auto domain = domains_.find(use.id);
            const std::optional<math::Aabb>* face_box = domain == domains_.end() ? nullptr : &domain->second.bounds();
            // A box with a NaN corner holds nothing for sure, and a union would hide it.
            const auto ordered = [](const math::Aabb& b) {
                return b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z;
            };
            if (face_box == nullptr || !face_box->has_value() || !ordered(**face_box)) {
                whole = false;
                break;
            }
            box = box ? box->united(**face_box) : **face_box;
        }
        if (whole) out[i] = box;
    }
    return out;
}

namespace {

// Per shell, in ascending order, the shells whose box holds its point (touching counts); none for
// a shell whose point is missing or not finite, which no box search places.
std::vector<std::vector<std::size_t>> boxes_holding(std::span<const std::optional<platform::Vec3>> points,
                                                    std::span<const std::optional<math::Aabb>> boxes) {
    std::vector<math::Aabb> at, boxed;
    std::vector<std::size_t> at_shell, boxed_shell;
    for (std::size_t l = 0; l < points.size(); ++l)
        if (points[l] && points[l]->is_finite()) {
            at.push_back({*points[l], *points[l]});
            at_shell.push_back(l);
        }
    for (std::size_t m = 0; m < boxes.size(); ++m)
        if (boxes[m]) {
            boxed.push_back(*boxes[m]);
            boxed_shell.push_back(m);
        }
    std::vector<std::vector<std::size_t>> out(points.size());
    for (const auto& [i, j] : math::intersecting_pairs(at, boxed)) out[at_shell[i]].push_back(boxed_shell[j]);
    return out;
}

}  // namespace

std::expected<InsideMatrix, math::Interrupted> BodyFaces::shell_insides(std::span<const ShellVolume> shells,
                                                                        std::vector<Unchecked>& unchecked,
                                                                        math::Meter& meter) const {
    const std::size_t n = shells.size();
    std::vector<std::optional<platform::Vec3>> points;
    points.reserve(n);
    for (const ShellVolume& s : shells) points.push_back(shell_point(s.shell.id));
    NORVE_TRY(meter.poll());
    const std::vector<std::optional<math::Aabb>> boxes = shell_boxes(shells);
    const std::vector<std::vector<std::size_t>> holding = boxes_holding(points, boxes);
    std::vector<std::size_t> unboxed;
    for (std::size_t m = 0; m < n; ++m)
        if (!boxes[m]) unboxed.push_back(m);
    // A shell's classifier is built when a point first needs it: most shells of a fuse of many
    // scattered solids hold no other shell's point.
    std::vector<std::optional<Classifier>> classifiers(n);
    std::vector<bool> built(n, false);
    InsideMatrix inside(n);
    std::vector<std::size_t> around;
    for (std::size_t l = 0; l < n; ++l) {
        NORVE_TRY(meter.poll());
        const topo::ShellId id = shells[l].shell.id;
        if (!points[l]) {
            unchecked.push_back(Unchecked::NoRay{body_.id, id});
            continue;
        }
        // The shells that may hold the point, ascending: those whose box holds it and those
        // without a box; every other shell for a point that is not finite. Made row by row, under
        // the row's poll, as each is cast against in turn.
        around.clear();
        if (points[l]->is_finite()) {
            std::merge(holding[l].begin(), holding[l].end(), unboxed.begin(), unboxed.end(), std::back_inserter(around));
        } else {
            for (std::size_t m = 0; m < n; ++m) around.push_back(m);
        }
        std::erase(around, l);
        for (const std::size_t m : around) {
            if (!built[m]) {
                classifiers[m] = shell_classifier(shells[m].shell.id);
                built[m] = true;
            }
            // A classification error only leaves the question open.
            std::optional<Cast> verdict;
            if (classifiers[m])
                if (auto cast = classifiers[m]->cast(*points[l], true); cast && *cast != Cast::Undecided) verdict = *cast;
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
