// ops/roles.h
#pragma once
#include <expected>

#include "ops/op_error.h"
#include "topo/build/builder.h"
#include "topo/provenance/provenance.h"
#include "topo/provenance/role.h"

namespace norve::ops {

// What an operation returns: the new body and how its entities came about.
struct Made {
    topo::Body body;
    topo::Provenance provenance;
};

// The provenance of a body made from nothing: every vertex, edge and face of `built` (ascending
// staged reference, each kind in turn), each shell and the body recorded as generated from the
// role its rule names. A rule maps a staged reference to `std::expected<Role, OpError>`; the first
// failing rule's error ends the call.
template <class VertexRule, class EdgeRule, class FaceRule>
std::expected<topo::Provenance, OpError> roles(const topo::Built& built, VertexRule&& vertex_rule,
                                               EdgeRule&& edge_rule, FaceRule&& face_rule,
                                               const topo::Role& shell_role, const topo::Role& body_role) {
    topo::Provenance provenance;
    for (const auto& [ref, id] : built.vertices)
        provenance.add_generated(NORVE_TRY(vertex_rule(ref)), topo::Vertex{id});
    for (const auto& [ref, id] : built.edges) provenance.add_generated(NORVE_TRY(edge_rule(ref)), topo::Edge{id});
    for (const auto& [ref, id] : built.faces) provenance.add_generated(NORVE_TRY(face_rule(ref)), topo::Face{id});
    for (topo::ShellId shell : built.shells) provenance.add_generated(shell_role, topo::Shell{shell});
    provenance.add_generated(body_role, built.body);
    return provenance;
}

}  // namespace norve::ops
