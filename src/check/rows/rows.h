// check/rows/rows.h
#pragma once
#include <optional>
#include <vector>

#include "check/classify/body_faces.h"
#include "check/rows/body_index.h"
#include "check/unchecked.h"
#include "check/violation.h"
#include "math/control.h"
#include "topo/entity.h"
#include "topo/id.h"

// The checker's rows, one pass per family, in the order the check runs them. Each pass reads the
// body through the record it is given, appends to `Findings`, never removes or reorders what
// another pass appended, and skips what depends on an id that does not resolve. The passes that
// judge records read a `BodyIndex`; those that read face domains read the `BodyFaces` after
// `discretise_faces`.
namespace norve::check {

// What the passes find: the violations in the order found (the check sorts them into the
// report's order), and the full level's questions left open.
struct Findings {
    std::vector<Violation> violations;
    std::vector<Unchecked> unchecked;
    // The check's meter (none: unlimited) and its stop, once a tick failed: a pass that sees the
    // stop returns at once, and the check returns the stop.
    math::Meter* meter = nullptr;
    std::optional<math::Interrupted> stop;

    // One unit of work; false once the meter has stopped.
    bool tick() {
        if (stop) return false;
        if (meter == nullptr) return true;
        if (auto ticked = meter->tick(); !ticked) stop = ticked.error();
        return !stop;
    }
};

// The fast level.
void unresolved_rows(const BodyIndex& index, Findings& out);  // M1
void index_rows(const BodyIndex& index, Findings& out);       // M2
void non_finite_rows(const BodyIndex& index, Findings& out);  // M3
void vertex_rows(const BodyIndex& index, Findings& out);      // V1-V3
void edge_rows(const BodyIndex& index, Findings& out);        // E1-E7
// L1-L4 of one face of the closure; the check runs them, then F1 and F2, face by face.
void loop_rows(const BodyIndex& index, topo::FaceId id, const topo::record::Face& face, Findings& out);
void face_rows(const BodyIndex& index, topo::FaceId id, const topo::record::Face& face, Findings& out);
void shell_rows(const BodyIndex& index, Findings& out);  // S1-S4
void wire_rows(const BodyIndex& index, Findings& out);   // B3

// The full level, after the fast one.
void e8_self_intersections(const BodyIndex& index, Findings& out);  // E8, over the NURBS edges of the closure
void l5_loop_intersections(const BodyFaces& faces, Findings& out);  // L5, over the face domains
void s5_face_intersections(const BodyFaces& faces, Findings& out);  // S5, over the face pairs of each shell
// The B block: B2 on the solid's total volume, then one B1 per nesting fault, and the nesting's
// undecided entries.
void nesting_rows(const BodyFaces& faces, Findings& out);

}  // namespace norve::check
