// check/classify/body_faces.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "check/classify/classifier.h"
#include "check/classify/domain/face_domain.h"
#include "math/control.h"
#include "check/classify/faces_meet.h"
#include "check/classify/nesting.h"
#include "check/unchecked.h"
#include "math/precision.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::check {

// One body's faces as the check and the lumps read them: the body's closure, a copy of the
// model's precision, and the faces' domains once discretised. It answers whether two of the faces
// meet (faces_meet.cpp), the volumes the shells enclose (shell_volume.cpp) and how the solid's
// shells nest (shell_nesting.cpp). It borrows the model for its whole life.
class BodyFaces {
public:
    // The faces of `body`, or the body's `NotFound`; ids below the body that do not resolve are
    // kept in the closure as it lists them and skipped by every question.
    static std::expected<BodyFaces, topo::NotFound> make(const topo::Model& model, topo::Body body);
    // The same, asking `meter`'s poll (uncharged) through the closure (`topo::closure`), which
    // takes a while on a body of tens of thousands of faces; the poll's stop ends it.
    static std::expected<std::expected<BodyFaces, topo::NotFound>, math::Interrupted> make(const topo::Model& model,
                                                                                           topo::Body body,
                                                                                           math::Meter& meter);

    const topo::Model& model() const { return *model_; }
    topo::Body body() const { return body_; }
    const topo::Closure& closure() const { return closure_; }
    const math::Precision& precision() const { return precision_; }
    // The face domains: empty until `discretise_faces`, then one per face that has one.
    const std::map<topo::FaceId, FaceDomain>& domains() const { return domains_; }

    // The full level's face domains, one per face of the closure that can be built.
    void discretise_faces();
    // The same, the meter ticked once per face; a stop leaves the domains made so far.
    std::expected<void, math::Interrupted> discretise_faces(math::Meter& meter);
    // The same, asking the poll (uncharged) before each face instead of ticking: for the lumps of
    // a boolean's result, whose steps are counted elsewhere.
    std::expected<void, math::Interrupted> discretise_faces_polled(math::Meter& meter);

    // The signed volume `shell` encloses, used against its own orientation when `reversed`: the
    // faces' fluxes about the centre of the box of its vertices. None when an id below the shell
    // does not resolve or a face cannot be integrated.
    std::optional<double> shell_volume(topo::ShellId shell, bool reversed) const;
    // Each shell with its volume, in the given order, its handle composed with the body's
    // orientation; or the first shell whose volume fails (later shells are not computed).
    std::expected<std::vector<ShellVolume>, topo::ShellId> shell_volumes(std::span<const topo::Shell> shells) const;
    // The same, asking `meter`'s poll (uncharged) before each shell; the poll's stop ends it.
    std::expected<std::expected<std::vector<ShellVolume>, topo::ShellId>, math::Interrupted> shell_volumes(
        std::span<const topo::Shell> shells, math::Meter& meter) const;

    // How the solid's shells nest: the volume faults; for two or more shells, the contact test
    // over the face pairs of every two shells, then one point of each shell classified against
    // every other shell; then the containers. Reads the domains (filled by `discretise_faces`)
    // for the contact test and never fails.
    Nesting nesting(std::span<const ShellVolume> shells) const;
    // The same, asking `meter`'s poll (uncharged) before each shell's row of the contact test and
    // of the classification, which take every pair of shells: a fuse of thousands of operands
    // has hundreds of lumps. The poll's stop ends it as that interruption.
    std::expected<Nesting, math::Interrupted> nesting(std::span<const ShellVolume> shells, math::Meter& meter) const;
    // The classifier over the faces of one shell, in its face-list order; none when the shell
    // does not resolve.
    std::optional<Classifier> shell_classifier(topo::ShellId shell) const;
    // A point on the shell: the start vertex of the first edge reached through its faces, loops
    // and coedges in order, skipping what does not resolve; none when there is none.
    std::optional<platform::Vec3> shell_point(topo::ShellId shell) const;

    // Face meeting (faces_meet.h). `faces_meet` never fails: faces, surfaces, boxes or domains
    // that are missing give no meeting, and only a surface section that cannot be computed (or a
    // would-be witness whose distance to a surface is not a number) leaves the pair undecided.
    FaceBoxes face_boxes() const;
    Meeting faces_meet(topo::FaceId a, topo::FaceId b, const FaceBoxes& boxes,
                       FacesOf of = FacesOf::OneShell) const;
    // The edges used by a coedge of each face, and the end vertices of the edges of both faces'
    // coedges, each once, ascending; what does not resolve contributes nothing.
    std::vector<topo::EdgeId> shared_edges(topo::FaceId a, topo::FaceId b) const;
    std::vector<topo::VertexId> shared_vertices(topo::FaceId a, topo::FaceId b) const;
    // The face ids of a shell record, each once, ascending.
    static std::vector<topo::FaceId> distinct_faces(const topo::record::Shell& shell);

private:
    BodyFaces(const topo::Model& model, topo::Body body, topo::Closure closure);

    // The domains made face by face, each face's preceded by a tick or, unless `ticked`, by a poll.
    std::expected<void, math::Interrupted> discretised(math::Meter& meter, bool ticked);
    // Per shell, the union of its faces' boxes (from the domains); none when the shell does not
    // resolve or has no face, or a face has no domain, no box or one with a NaN corner.
    std::vector<std::optional<math::Aabb>> shell_boxes(std::span<const ShellVolume> shells) const;

    // The face meeting of coincident surfaces: whether a grid point inside one face's domain lies
    // within `tol` of the other face's surface, its foot inside that face's domain, from a towards
    // b, then b towards a; for faces of two shells, a point on a domain's boundary counts as in.
    bool regions_overlap(topo::FaceId a, topo::FaceId b, double tol, FacesOf of) const;

    // Appends an `Overlap` per pair of shells with a meeting face pair, and a `ShellsMeet` per
    // face pair whose meeting could not be computed.
    std::expected<void, math::Interrupted> shell_contacts(std::span<const ShellVolume> shells, Nesting& out,
                                                          math::Meter& meter) const;
    // Entry (l, m): the point of shell l lies inside shell m. A shell without a point, or whose
    // point some other shell cannot classify, gets a `NoRay` entry and keeps its row unfinished.
    // Only the shells whose box holds the point (or that have no box) are asked: a point outside
    // a shell's box lies outside it.
    std::expected<InsideMatrix, math::Interrupted> shell_insides(std::span<const ShellVolume> shells,
                                                                 std::vector<Unchecked>& unchecked,
                                                                 math::Meter& meter) const;

    const topo::Model* model_;
    topo::Body body_;
    topo::Closure closure_;
    math::Precision precision_;
    std::map<topo::FaceId, FaceDomain> domains_;
};

}  // namespace norve::check
