// tests/support/ops/corner_fixture.h: three stripes running into one vertex of a small body, for
// the corner and its insertion.
#pragma once
#include <array>
#include <cmath>
#include <expected>
#include <functional>
#include <memory>

#include "ops/blend/joins/corner.h"
#include "ops/blend/stripe.h"
#include "platform/vec.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/offset_fixture.h"
#include "topo/model.h"

namespace norve::ops::testing {

inline constexpr double kCornerValue = 0.2;

struct CornerAt {
    topo::Model model;
    topo::Body body;
    std::unique_ptr<BlendOn> on;
    std::array<blend::Stripe, 3> s;
    topo::VertexId vertex;

    CornerAt(const std::function<topo::Body(topo::Model&)>& make,
             const std::array<std::array<platform::Vec3, 2>, 3>& edges, platform::Vec3 at, blend::BlendKind kind) {
        body = make(model);
        on = std::make_unique<BlendOn>(model, body, kCornerValue, kind);
        for (std::size_t i = 0; i < 3; ++i)
            s[i] = ok(blend::stripe(on->ctx, edge_between(model, body, edges[i][0], edges[i][1])));
        vertex = vertex_at(model, *on->view, at);
    }
    std::expected<blend::Corner, OpError> run() const {
        return blend::corner(on->ctx, *on->meter, s[0], s[1], s[2], vertex);
    }
    // The outward normal of the corner's face k.
    platform::Vec3 outward(const blend::Corner& c, std::size_t k) const {
        return ok(on->view->outward(model, c.faces[k], {0, 0}));
    }
};

// The unit box's corner (1, 0, 1): stripe 0 along x, stripe 1 along y, stripe 2 up the vertical edge.
inline CornerAt box_corner(blend::BlendKind kind) {
    using platform::Vec3;
    return CornerAt(unit_box,
                    {{{Vec3{0, 0, 1}, Vec3{1, 0, 1}}, {Vec3{1, 0, 1}, Vec3{1, 1, 1}}, {Vec3{1, 0, 0}, Vec3{1, 0, 1}}}},
                    {1, 0, 1}, kind);
}

// The prism of height 1 over the unit equilateral triangle, at its top corner (1, 0, 1): stripe 0
// along the front top edge, stripe 1 up the vertical edge (60 degrees between its faces), stripe 2
// along the other top edge.
inline topo::Body triangular_prism(topo::Model& model) {
    const double h = std::sqrt(3.0) / 2;
    return polyhedron(model, {{0, 0, 0}, {1, 0, 0}, {0.5, h, 0}, {0, 0, 1}, {1, 0, 1}, {0.5, h, 1}},
                      {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
}
inline CornerAt prism_corner(blend::BlendKind kind) {
    using platform::Vec3;
    const double h = std::sqrt(3.0) / 2;
    return CornerAt(triangular_prism,
                    {{{Vec3{0, 0, 1}, Vec3{1, 0, 1}}, {Vec3{1, 0, 0}, Vec3{1, 0, 1}}, {Vec3{1, 0, 1}, Vec3{0.5, h, 1}}}},
                    {1, 0, 1}, kind);
}

// The cube [0, 2]³ with the cube [1, 2]³ taken away: its inner corner (1, 1, 1) joins three concave
// edges, stripe 0 along x, stripe 1 along y, stripe 2 along z.
inline topo::Body notched_cube(topo::Model& model) {
    return polyhedron(model,
                      {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 1, 2},
                       {1, 1, 2}, {1, 2, 2}, {0, 2, 2}, {2, 1, 1}, {1, 1, 1}, {1, 2, 1}, {2, 2, 1}},
                      {{0, 3, 2, 1}, {0, 4, 9, 3}, {0, 1, 5, 4}, {1, 2, 13, 10, 6, 5}, {2, 3, 9, 8, 12, 13},
                       {4, 5, 6, 7, 8, 9}, {11, 12, 8, 7}, {11, 7, 6, 10}, {11, 10, 13, 12}});
}
inline CornerAt notch_corner(blend::BlendKind kind) {
    using platform::Vec3;
    return CornerAt(notched_cube,
                    {{{Vec3{1, 1, 1}, Vec3{2, 1, 1}}, {Vec3{1, 1, 1}, Vec3{1, 2, 1}}, {Vec3{1, 1, 1}, Vec3{1, 1, 2}}}},
                    {1, 1, 1}, kind);
}

}  // namespace norve::ops::testing
