// check/checker.h
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "check/classify/classifier.h"
#include "check/classify/face_domain.h"
#include "check/classify/nesting.h"
#include "check/rows/faces_meet.h"
#include "check/unchecked.h"
#include "check/violation.h"
#include "math/precision.h"
#include "topo/entity.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::check {

// One use of an edge as the checker indexes it: where it is (face, loop, coedge) and a copy of
// the coedge record.
struct EdgeUse {
    topo::CoedgeRef at;
    topo::record::Coedge coedge;
};

// The checker's state for one body and one call: the body's closure, the edge-to-uses and
// vertex-to-edges indexes built once so that no pass scans the whole body per entity, a copy of
// the model's precision, and the lists every row pass appends to. It borrows the model for its
// whole life and is dropped when the check returns; only the report survives.
class Checker {
public:
    // The checker of `body`, or the body's `NotFound`; ids below the body that do not resolve are
    // skipped here and reported by row M1.
    static std::expected<Checker, topo::NotFound> make(const topo::Model& model, topo::Body body);

    topo::Closure closure;
    std::vector<Violation> violations;
    std::vector<Unchecked> unchecked;
    const topo::Model* model = nullptr;
    math::Precision precision;
    std::map<topo::EdgeId, std::vector<EdgeUse>> uses;
    std::map<topo::VertexId, std::vector<topo::EdgeId>> vertex_edges;
    std::map<topo::FaceId, FaceDomain> domains;
    topo::Body body;

    // The row passes, in the order the fast check runs them. Each appends to `violations`, never
    // removes or reorders what another appended, and skips what depends on an id that does not
    // resolve.
    void unresolved_rows();  // M1
    void index_rows();       // M2
    void non_finite_rows();  // M3
    void vertex_rows();      // V1-V3
    void edge_rows();        // E1-E7
    // L1-L4 of one face, then F1 and F2 of the same face.
    void loop_rows(topo::FaceId id, const topo::record::Face& face);
    void face_rows(topo::FaceId id, const topo::record::Face& face);
    void shell_rows();  // S1-S4
    void wire_rows();   // B3

    // The full level's face domains, one per face of the closure that can be built.
    void discretise_faces();
    // The B block of the full level: B2 on the solid's total volume, then one B1 per nesting
    // fault, and the nesting's undecided entries.
    void nesting_rows();

    // The signed volume `shell` encloses, used against its own orientation when `reversed`: the
    // faces' fluxes about the centre of the box of its vertices. None when an id below the shell
    // does not resolve or a face cannot be integrated.
    std::optional<double> shell_volume(topo::ShellId shell, bool reversed) const;
    // Each shell with its volume, in the given order, its handle composed with the body's
    // orientation; or the first shell whose volume fails (later shells are not computed).
    std::expected<std::vector<ShellVolume>, topo::ShellId> shell_volumes(std::span<const topo::Shell> shells) const;

    // How the solid's shells nest (classify/shell_nesting.cpp): the volume faults; for two or more
    // shells, the contact test over the face pairs of every two shells, then one point of each
    // shell classified against every other shell; then the containers. Reads `domains` (filled by
    // `discretise_faces`) for the contact test and never fails.
    Nesting nesting(std::span<const ShellVolume> shells) const;
    // The classifier over the faces of one shell, in its face-list order; none when the shell
    // does not resolve.
    std::optional<Classifier> shell_classifier(topo::ShellId shell) const;
    // A point on the shell: the start vertex of the first edge reached through its faces, loops
    // and coedges in order, skipping what does not resolve; none when there is none.
    std::optional<platform::Vec3> shell_point(topo::ShellId shell) const;

    // The full level's intersection rows, in the order the driver runs them after the domains.
    void e8_self_intersections();  // E8, over the NURBS edges of the closure
    void l5_loop_intersections();  // L5, over the face domains
    void s5_face_intersections();  // S5, over the face pairs of each shell

    // Face meeting (rows/faces_meet.h). `faces_meet` never fails: faces, surfaces, boxes or
    // domains that are missing give no meeting, and only a surface section that cannot be
    // computed (or a would-be witness whose distance to a surface is not a number) leaves the
    // pair undecided.
    FaceBoxes face_boxes() const;
    Meeting faces_meet(topo::FaceId a, topo::FaceId b, const FaceBoxes& boxes) const;
    // The edges used by a coedge of each face, and the end vertices of the edges of both faces'
    // coedges, each once, ascending; what does not resolve contributes nothing.
    std::vector<topo::EdgeId> shared_edges(topo::FaceId a, topo::FaceId b) const;
    std::vector<topo::VertexId> shared_vertices(topo::FaceId a, topo::FaceId b) const;
    // The face ids of a shell record, each once, ascending.
    static std::vector<topo::FaceId> s5_face_pairs(const topo::record::Shell& shell);
    // Coincident surfaces: whether a grid point inside one face's domain lies within `tol` of the
    // other face's surface, its foot inside that face's domain, from a towards b, then b towards a.
    bool regions_overlap(topo::FaceId a, topo::FaceId b, double tol) const;

    // The number of samples an edge range is cut into, and the i-th of them: with n samples the
    // ends are exact, with fewer than two the single sample is the middle.
    std::uint64_t sample_count() const { return precision.check_samples >= 2 ? precision.check_samples : 1; }
    double sample(double lo, double hi, std::uint64_t i) const {
        const std::uint64_t n = precision.check_samples;
        if (n < 2) return 0.5 * lo + 0.5 * hi;
        const double s = static_cast<double>(i) / static_cast<double>(n - 1);
        return (1.0 - s) * lo + s * hi;
    }

private:
    // Appends an `Overlap` per pair of shells with a meeting face pair, and a `ShellsMeet` per
    // face pair whose meeting could not be computed.
    void shell_contacts(std::span<const ShellVolume> shells, Nesting& out) const;
    // Entry (l, m): the point of shell l lies inside shell m. A shell without a point, or whose
    // point some other shell cannot classify, gets a `NoRay` entry and keeps its row unfinished.
    InsideMatrix shell_insides(std::span<const ShellVolume> shells, std::vector<Unchecked>& unchecked) const;
    void loop_breaks(topo::FaceId id, const topo::record::Face& face);     // L1
    void pcurve_gaps(topo::FaceId id, const topo::record::Face& face);     // L2
    void l3_reuse(topo::FaceId id, const topo::record::Face& face);        // L3
    void l4_nesting(topo::FaceId id, const topo::record::Face& face);      // L4
    void e6_degenerate(topo::EdgeId id, const topo::record::Edge& edge);   // E6 singularity
};

// Each coedge of each loop of `face`, loops in order and coedges in loop order, with its loop
// index and its coedge index: visit(loop_index, coedge_index, coedge). Empty loops yield nothing.
template <class Visit>
void coedges(const topo::record::Face& face, Visit&& visit) {
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const auto& loop = face.loops[k].coedges;
        for (std::size_t i = 0; i < loop.size(); ++i) visit(k, i, loop[i]);
    }
}

// Finite: neither NaN nor infinite.
inline bool finite(double x) { return std::isfinite(x); }

}  // namespace norve::check
