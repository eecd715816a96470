/*
 * Gives body kinds their names and copies body records one list at a time.
 */
#include "topo/entity.h"

namespace norve::topo::record {

std::string_view text(BodyKind kind) {
    // The kind's value is the index, so the names must follow the enum's order: Wire is 2, giving
    // "wire".
    static constexpr std::string_view names[] = {"solid", "sheet", "wire", "general"};
    return names[static_cast<int>(kind)];
}

Body Body::clone() const {
    Body out;
    out.kind = kind;
    out.shells.reserve(shells.size());
    out.shells.assign(shells.begin(), shells.end());
    out.free_edges.reserve(free_edges.size());
    out.free_edges.assign(free_edges.begin(), free_edges.end());
    out.free_vertices.reserve(free_vertices.size());
    out.free_vertices.assign(free_vertices.begin(), free_vertices.end());
    return out;
}

}  // namespace norve::topo::record
