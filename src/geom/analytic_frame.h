// geom/analytic_frame.h
#pragma once
#include <variant>

#include "geom/surface.h"
#include "math/frame.h"
#include "platform/boxed.h"

namespace norve::geom {

// The frame of an analytic surface; none for a NURBS surface.
inline const math::Frame* analytic_frame(const Surface& surface) {
    return platform::visit_unboxed(
        [](const auto& kind) -> const math::Frame* {
            if constexpr (requires { kind.frame; }) {
                return &kind.frame;
            } else {
                return nullptr;
            }
        },
        static_cast<const Surface::variant&>(surface));
}

}  // namespace norve::geom
