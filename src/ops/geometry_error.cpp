// ops/geometry_error.cpp
#include "ops/geometry_error.h"

#include <utility>

namespace norve::ops {

OpError geometry_error(geom::GeomError error, const topo::Shape& a, const topo::Shape& b) {
    if (const auto* kinds = error.get_if<geom::GeomError::Unsupported>())
        return OpError::Unsupported{a, kinds->first, b, kinds->second};
    return OpError(std::move(error));
}

}  // namespace norve::ops
