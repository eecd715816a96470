/*
 * Converts edge records to and from the plain form that is serialised, and instantiates the
 * serialisers of five record types. Writing chooses the variant by whether the geometry has a
 * curve; reading refuses the one curve id that stands for no curve, then builds the geometry from
 * whichever variant it was given.
 */
#include "topo/serial/entity_serial.h"

namespace norve::topo::serial {

EdgeRepr to_repr(const record::Edge& e) {
    EdgeRepr r;
    if (const CurveId* c = e.geometry.curve())
        r.geometry = EdgeCurveRepr{*c, e.geometry.range()};
    else
        r.geometry = EdgeDegenerateRepr{e.geometry.range()};
    r.start = e.start;
    r.end = e.end;
    r.tolerance = e.tolerance;
    return r;
}

std::expected<record::Edge, std::string> from_repr(const EdgeRepr& r) {
    // Must come before the geometry is built: a curve edge holding kNoCurve would carry the mark
    // of a degenerate one.
    if (const auto* c = std::get_if<EdgeCurveRepr>(&r.geometry); c && c->curve == record::EdgeGeometry::kNoCurve)
        return std::unexpected(std::string("an edge's curve id names no slot (index and generation 4294967295)"));
    auto geometry = std::visit(
        [](const auto& g) -> record::EdgeGeometry {
            if constexpr (std::is_same_v<std::decay_t<decltype(g)>, EdgeCurveRepr>)
                return record::EdgeGeometry::Curve{g.curve, g.range};
            else
                return record::EdgeGeometry::Degenerate{g.range};
        },
        r.geometry);
    return record::Edge{std::move(geometry), r.start, r.end, r.tolerance};
}

}  // namespace norve::topo::serial

NORVE_SERIAL_INSTANTIATE(norve::topo::record::Vertex);
NORVE_SERIAL_INSTANTIATE(norve::topo::record::Edge);
NORVE_SERIAL_INSTANTIATE(norve::topo::record::Face);
NORVE_SERIAL_INSTANTIATE(norve::topo::record::Shell);
NORVE_SERIAL_INSTANTIATE(norve::topo::record::Body);
