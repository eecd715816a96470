// ops/blend/build/rings.h
#pragma once
#include <expected>
#include <span>
#include <vector>

#include "ops/blend/build/blends.h"
#include "ops/blend/build/drafted.h"
#include "ops/blend/build/plan.h"
#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/op_error.h"
#include "topo/model.h"

namespace norve::ops::blend {

// Writes every ring, in order, into the plan: its vertices (two for a closed ring, two per arc
// end, a junction's own from its made record), its two contact edges replacing the blended edge
// in the faces beside it, its seam edge with the cuts of the curved faces' seam edges, or per arc
// end the end edge inserted at the end's vertex into the face across with the cuts of the side
// edges. Runs after the miters and junctions were written (`miters` holds what they made, per
// entry of the joins' miters). Adds the contact and end curves and their pcurves on the faces to
// the model. A junction end at a vertex without a junction is the fault "a junction at the
// ring's end was not found"; an edge end cut twice, "one cut per end of a corner edge was not
// found".
std::expected<std::vector<Made>, OpError> add_rings(topo::Model& model, Plan& plan, std::span<const Ring> rings,
                                                    const Joins& joins, std::span<const MiterMade> miters);

// Adds to the rewrite one face per ring, on a copy of its blend surface, and writes its position
// among the added faces into the ring's made record. Its one loop runs along contact 0, the
// section at the end where contact 0 arrives, contact 1 backwards and the other section; a
// closed ring's two sections are its seam, used once each way. The face joins the shell of
// contact 0's face and runs against its surface exactly when the ring is reversed. `model`
// receives the surface and the pcurves (`ctx` reads the same model). Rings and made records
// differ in number: the fault "a made ring per ring was not found", never a ring left out.
std::expected<void, OpError> add_ring_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan,
                                            std::span<const Ring> rings, const Joins& joins, std::span<Made> made);

}  // namespace norve::ops::blend
