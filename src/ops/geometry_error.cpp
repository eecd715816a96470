// ops/geometry_error.cpp
#include "ops/geometry_error.h"

#include <cmath>
#include <utility>

#include "math/precision.h"
#include "topo/walk.h"

namespace norve::ops {

OpError geometry_error(geom::GeomError error, const topo::Shape& a, const topo::Shape& b) {
    if (const auto* kinds = error.get_if<geom::GeomError::Unsupported>())
        return OpError::Unsupported{a, kinds->first, b, kinds->second};
    return OpError(std::move(error));
}

double farthest_coordinate(const topo::Model& model, topo::Body body) {
    double farthest = 0.0;
    const auto vertices = topo::vertices(model, body);
    if (!vertices) return farthest;
    for (const topo::Vertex& v : *vertices) {
        const auto record = model.vertex(v.id);
        if (!record) continue;
        const platform::Vec3 p = (*record)->point;
        farthest = std::fmax(farthest, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    }
    return farthest;
}

OpError far_geometry(OpError error, const topo::Model& model, std::span<const topo::Shape> shapes) {
    const auto* internal = error.get_if<OpError::Internal>();
    if (!internal || !std::holds_alternative<Fault::Geometry>(internal->fault.value)) return error;
    double farthest = 0.0;
    const topo::Shape* named = nullptr;
    for (const topo::Shape& shape : shapes) {
        const auto* body = std::get_if<topo::BodyId>(&shape.id.variant());
        if (!body) continue;
        const double far = farthest_coordinate(model, topo::Body{*body, shape.orientation});
        if (far > farthest) {
            farthest = far;
            named = &shape;
        }
    }
    const double rounding = math::kRelativeZero * farthest;
    if (!named || !(rounding > model.precision().max_tolerance)) return error;
    return OpError::Tolerance{*named, rounding};
}

}  // namespace norve::ops
