// ops/sweep/sweep_faces.cpp
#include "ops/sweep/sweep_faces.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/fault.h"
#include "platform/flat_map.h"

namespace norve::ops::sweep {

using platform::Vec2;
using platform::Vec3;
using topo::Orientation;

namespace {

topo::Orientation orientation_of(bool reversed) { return reversed ? Orientation::Reversed : Orientation::Forward; }

// The whole periods that bring `to` next to `from` (std::round: halves away from zero).
double whole_periods(double from, double to, std::optional<double> period) {
    // The result is an offset to add to `to`, not the moved value. With `from` 0, `to` 270 and a
    // period of 360, round(-0.75) is -1, so the offset is -360 and `to` lands on -90. A direction
    // without a period gives 0.
    return period ? std::round((from - to) / *period) * *period : 0.0;
}

// Appends the generated entry of each role with the built id of the staged ref at its position.
template <class Ref, class Id, class Handle>
std::expected<void, OpError> pair_up(topo::Provenance& provenance, std::span<const topo::Role> roles,
                                     std::span<const Ref> staged, const platform::FlatMap<Ref, Id>& built) {
    // The lengths must agree before the loop, which runs over the roles and indexes `staged` with
    // the same counter.
    if (roles.size() != staged.size()) return std::unexpected(OpError::not_found("a role for every staged entity"));
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const auto it = built.find(staged[i]);
        if (it == built.end()) throw InternalFault("a staged sweep entity the builder did not write");
        provenance.add_generated(roles[i], Handle{it->second});
    }
    return {};
}

}  // namespace

std::uint64_t start_vertex(const geom::region::ProfileEdge& edge, std::size_t loop_size) {
    // A reversed edge starts where its segment ends, and the modulo closes the loop: segment 3 of
    // a loop of 4 gives vertex 0. `loop_size` must not be zero for a reversed edge.
    return edge.reversed ? (edge.segment + 1) % loop_size : edge.segment;
}

std::expected<bool, OpError> side_orientation(const geom::region::ProfileEdge& edge, Vec3 direction,
                                              const geom::Surface& surface, const geom::Curve2& pcurve) {
    // Halving each end before adding keeps the sum from overflowing for very large parameters; a
    // range of 2 to 6 gives 4.
    const double t = edge.t0 / 2 + edge.t1 / 2;
    const Vec3 tangent = edge.curve.eval(t).d1;
    const Vec2 uv = pcurve.point(t);
    const auto normal = surface.normal(uv.x, uv.y);
    if (!normal) return std::unexpected(OpError::not_found("the swept surface's normal at the segment's midpoint"));
    // The negated comparison matters: `<= 0.0` would give false for a NaN product, where this
    // gives true.
    return !(tangent.cross(direction).dot(*normal) > 0.0);
}

topo::FaceSpec side_face(topo::Model& model, const geom::Surface& surface, bool reversed, std::vector<SideUse> uses,
                         bool loop_per_use, double tolerance) {
    std::vector<std::vector<SideUse>> groups;
    // Three uses become three groups of one with `loop_per_use`, or one group of three without it.
    // An empty list gives no loops in the first case and one empty loop in the second.
    if (loop_per_use) {
        groups.reserve(uses.size());
        for (SideUse& use : uses) groups.emplace_back().push_back(std::move(use));
    } else {
        groups.push_back(std::move(uses));
    }
    const topo::SurfaceId surface_id = model.add_surface(surface);
    const geom::SurfacePeriod period = surface.period();

    topo::FaceSpec::New face{{}, surface_id, tolerance, orientation_of(reversed)};
    face.loops.reserve(groups.size());
    for (std::vector<SideUse>& group : groups) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            SideUse& use = group[k];
            const Vec2 s = use.pcurve.point(use.start());
            double du = 0.0, dv = 0.0;
            // The first use fixes where the loop sits, and it is moved in u only; its v stays as
            // given even on a surface periodic in v.
            if (k == 0) {
                du = whole_periods(0.0, s.x, period.u);
            } else {
                // The previous pcurve has already been moved, so shifts carry along the loop. With
                // a u period of 10, a use starting at 0 after one ending at 10 moves by +10.
                const SideUse& previous = group[k - 1];
                const Vec2 e = previous.pcurve.point(previous.end());
                du = whole_periods(e.x, s.x, period.u);
                dv = whole_periods(e.y, s.y, period.v);
            }
            if (!(du == 0.0 && dv == 0.0)) use.pcurve = use.pcurve.translated({du, dv});
        }
        std::vector<topo::UseSpec>& loop = face.loops.emplace_back();
        loop.reserve(group.size());
        // The pcurves are moved into the model only after the whole group is aligned, because each
        // alignment step reads the pcurve before it.
        for (SideUse& use : group)
            loop.push_back({topo::EdgeKey::Spec{use.edge}, model.add_curve2(std::move(use.pcurve)),
                            orientation_of(use.reversed)});
    }
    return topo::FaceSpec(std::move(face));
}

topo::FaceSpec cap_face(topo::Model& model, const std::vector<std::vector<geom::region::ProfileEdge>>& loops,
                        const math::Frame& frame, bool reversed, double tolerance, const EdgeOf& edge_of) {
    const topo::SurfaceId plane = model.add_surface(geom::Surface(geom::Plane{frame}));
    if (edge_of.size() != loops.size()) throw InternalFault("a cap's edge list does not cover every loop");
    topo::FaceSpec::New face{{}, plane, tolerance, orientation_of(reversed)};
    face.loops.reserve(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (edge_of[i].size() != loops[i].size()) throw InternalFault("a cap's edge list does not cover every segment");
        std::vector<topo::UseSpec> uses;
        uses.reserve(loops[i].size());
        for (std::size_t k = 0; k < loops[i].size(); ++k) {
            // A position without an edge spec adds neither a use nor a pcurve, but its loop still
            // gets an entry in `face.loops`.
            if (!edge_of[i][k]) continue;
            uses.push_back({topo::EdgeKey::Spec{*edge_of[i][k]}, model.add_curve2(loops[i][k].pcurve),
                            Orientation::Forward});
        }
        // The uses are gathered as Forward in segment order, and the cap's orientation is applied
        // to the whole loop here.
        face.loops.push_back(topo::effective_uses(orientation_of(reversed), std::move(uses)));
    }
    return topo::FaceSpec(std::move(face));
}

std::expected<topo::Provenance, OpError> record(const topo::Built& built, const topo::AssemblySlots& slots,
                                                const SweepRoles& roles, topo::Role (*body_role)(topo::SweepPart)) {
    topo::Provenance provenance;
    NORVE_TRY((pair_up<topo::VertexRef, topo::VertexId, topo::Vertex>(provenance, roles.vertices, slots.vertices,
                                                                       built.vertices)));
    NORVE_TRY((pair_up<topo::EdgeRef, topo::EdgeId, topo::Edge>(provenance, roles.edges, slots.edges, built.edges)));
    std::vector<topo::FaceRef> faces;
    // Flattening makes one position count run across shells: with shells of 2 and 3 faces,
    // `roles.faces[2]` names the second shell's first face.
    for (const std::vector<topo::FaceRef>& shell : slots.faces) faces.insert(faces.end(), shell.begin(), shell.end());
    NORVE_TRY((pair_up<topo::FaceRef, topo::FaceId, topo::Face>(provenance, roles.faces, faces, built.faces)));
    // Shells have no staged refs to look up, so position alone pairs them with roles, and this
    // check keeps `roles.shells[i]` in range.
    if (roles.shells.size() != built.shells.size())
        return std::unexpected(OpError::not_found("a role for every staged entity"));
    for (std::size_t i = 0; i < built.shells.size(); ++i)
        provenance.add_generated(roles.shells[i], topo::Shell{built.shells[i]});
    // `body_role` is called unconditionally, so it must not be null.
    provenance.add_generated(body_role(topo::SweepPart::body()), built.body);
    return provenance;
}

}  // namespace norve::ops::sweep
