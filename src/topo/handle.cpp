/*
 * Builds the texts of handles and shapes from their id's own text, adding the orientation as a
 * sign or a named field.
 */
#include "topo/handle.h"

namespace norve::topo {

namespace {

std::string handle_debug(std::string_view type_name, const std::string& id_debug, Orientation o) {
    std::string out(type_name);
    out += " { id: ";
    out += id_debug;
    out += ", orientation: ";
    out += debug(o);
    out += " }";
    return out;
}

std::string handle_name(IdKind k) {
    std::string name(id_type_name(k));
    // Relies on every name from id_type_name ending in the two letters "Id".
    name.resize(name.size() - 2);  // "FaceId" -> "Face"
    return name;
}

}  // namespace

template <class IdT>
std::string Handle<IdT>::debug() const {
    // The temporary name lives until the call returns, so passing it as a view is sound.
    return handle_debug(handle_name(IdT::kind), id.debug(), orientation);
}

template struct Handle<BodyId>;
template struct Handle<ShellId>;
template struct Handle<FaceId>;
template struct Handle<EdgeId>;
template struct Handle<VertexId>;

std::string Shape::text() const {
    // Qualified because the member text() hides the free functions of that name.
    std::string out(topo::text(orientation));
    out += id.text();
    return out;
}

std::string Shape::debug() const { return handle_debug("Shape", id.debug(), orientation); }

std::string text(const Body& body) {
    std::string out(text(body.orientation));
    out += body.id.text();
    return out;
}

}  // namespace norve::topo
