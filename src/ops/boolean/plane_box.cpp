// ops/boolean/plane_box.cpp
#include "ops/boolean/plane_box.h"

#include <array>
#include <cmath>
#include <string_view>

#include "ops/construct/primitive_box.h"

namespace norve::ops::boolean {

using platform::Vec3;

namespace {

// The corners the box needs: finite, and the high one above the low one on every axis.
std::expected<void, OpError> sized(Vec3 low, Vec3 high) {
    NORVE_TRY(finite("the low corner", low));
    NORVE_TRY(finite("the high corner", high));
    static constexpr std::string_view names[] = {"x extent", "y extent", "z extent"};
    const double extents[] = {high.x - low.x, high.y - low.y, high.z - low.z};
    for (std::size_t i = 0; i < 3; ++i) {
        // Finite corners can still lie too far apart for their difference to be a number.
        if (!std::isfinite(extents[i])) return std::unexpected(OpError::not_finite(names[i]));
        if (!(extents[i] > 0.0)) return std::unexpected(OpError::not_positive(names[i], extents[i]));
    }
    return {};
}

}  // namespace

std::expected<topo::Body, OpError> plane_box(topo::Model& model, const math::Frame& plane, Vec3 low, Vec3 high) {
    NORVE_TRY(sized(low, high));
    const auto [x0, y0, z0] = low;
    const auto [x1, y1, z1] = high;
    const std::array<Vec3, 4> lower{plane.to_world({x0, y0, z0}), plane.to_world({x1, y0, z0}),
                                    plane.to_world({x1, y1, z0}), plane.to_world({x0, y1, z0})};
    const std::array<Vec3, 4> upper{plane.to_world({x0, y0, z1}), plane.to_world({x1, y0, z1}),
                                    plane.to_world({x1, y1, z1}), plane.to_world({x0, y1, z1})};
    const Vec3 x = plane.x(), y = plane.y(), z = plane.z();
    // The plane's frame itself when z0 = 0 (as split and section ask); otherwise moved along its
    // normal to z0, where the first face's corners are.
    const std::array<math::Frame, 6> frames{
        z0 == 0.0 ? plane : NORVE_TRY(math::Frame::from_orthonormal(plane.to_world({0, 0, z0}), x, y, z)),
        NORVE_TRY(math::Frame::make(upper[0], z, x)),
        NORVE_TRY(math::Frame::make(lower[0], -y, lower[1] - lower[0])),
        NORVE_TRY(math::Frame::make(lower[1], x, lower[2] - lower[1])),
        NORVE_TRY(math::Frame::make(lower[2], y, lower[3] - lower[2])),
        NORVE_TRY(math::Frame::make(lower[3], -x, lower[0] - lower[3])),
    };
    return model.transaction([&]() -> std::expected<topo::Body, OpError> {
        auto [builder, faces] =
            NORVE_TRY(euler_box(model, model.precision().default_tolerance, lower, upper, frames, true));
        NORVE_TRY(plane_pcurves(model, builder, faces, frames, "a scratch box face's frame"));
        const topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));
        return built.body;
    });
}

}  // namespace norve::ops::boolean
