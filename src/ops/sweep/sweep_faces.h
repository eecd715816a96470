// ops/sweep/sweep_faces.h
// What the extrusion and the revolution share: the side face's sense against its surface, the
// builder specs of side and cap faces, and the provenance record naming every swept entity by
// its part of the sketch.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "geom/curve2.h"
#include "geom/error.h"
#include "geom/region/profile.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/build/assembly.h"
#include "topo/build/builder.h"
#include "topo/model.h"
#include "topo/provenance/provenance.h"
#include "topo/provenance/role.h"

namespace norve::ops::sweep {

// One use of an edge by a side face, before it becomes a `UseSpec`: the edge's curve in the
// side surface's (u, v) (parameterised like the edge), the edge spec it uses, the edge's range,
// and whether it runs against the edge (from `hi` to `lo`).
struct SideUse {
    geom::Curve2 pcurve;
    std::uint64_t edge = 0;
    double lo = 0.0, hi = 0.0;
    bool reversed = false;

    double start() const { return reversed ? hi : lo; }
    double end() const { return reversed ? lo : hi; }
};

// The profile vertex at a profile edge's start, numbered as the caller wrote the loop: the
// segment's own start, or for an edge of a loop rebuilt backwards the next segment's start.
std::uint64_t start_vertex(const geom::region::ProfileEdge& edge, std::size_t loop_size);

// Whether the side face swept by `edge` is used against `surface`: the tangent at the edge's
// middle crossed with `direction` (the profile's unit normal) points out of the material, so a
// surface normal not along it (a zero or NaN product included) means reversed. `pcurve` is the
// edge's curve on the surface. A surface without a normal there is a kernel bug.
std::expected<bool, OpError> side_orientation(const geom::region::ProfileEdge& edge, platform::Vec3 direction,
                                              const geom::Surface& surface, const geom::Curve2& pcurve);

// The spec of a side face on a copy of `surface` added to the model: its uses as one loop, or
// one loop each with `loop_per_use`, each pcurve moved by whole periods so that every loop
// starts within half a period of u = 0 and runs on without jumps. The surface enters the model
// first, then the pcurves in use order.
topo::FaceSpec side_face(topo::Model& model, const geom::Surface& surface, bool reversed, std::vector<SideUse> uses,
                         bool loop_per_use, double tolerance);

// For each loop, for each edge position: the edge spec a cap's use names, or none for no use.
using EdgeOf = std::vector<std::vector<std::optional<std::uint64_t>>>;

// The spec of a planar cap on the plane of `frame`: one loop per profile loop, the edges in
// segment order with the profile's own pcurves; reversed (and every use turned over) when the cap
// faces against the plane's normal.
topo::FaceSpec cap_face(topo::Model& model, const std::vector<std::vector<geom::region::ProfileEdge>>& loops,
                        const math::Frame& frame, bool reversed, double tolerance, const EdgeOf& edge_of);

// The role lists of a sweep, one role per staged entity of each kind, in the order the assembly
// listed their specs.
struct SweepRoles {
    std::vector<topo::Role> vertices, edges, faces, shells;
};

// The record of a swept body: each role paired with the staged entity at its position (faces
// shell by shell), every shell by the builder's order, and `body_role(Body)` for the body. A role
// list whose length differs from its staged list is a kernel bug, never a silent shift of names.
std::expected<topo::Provenance, OpError> record(const topo::Built& built, const topo::AssemblySlots& slots,
                                                const SweepRoles& roles, topo::Role (*body_role)(topo::SweepPart));

}  // namespace norve::ops::sweep
