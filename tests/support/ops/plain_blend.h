// tests/support/ops/plain_blend.h: the blend of one edge that ends across the faces at both of
// its vertices, made by the geometry steps, for the steps that write blends into a plan.
#pragma once
#include <array>

#include "ops/blend/build/blends.h"
#include "ops/blend/contacts.h"
#include "ops/blend/ends/face_end.h"
#include "ops/blend/stripe.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::testing {

inline blend::Blend plain_blend(const blend::BlendCtx& ctx, topo::EdgeId edge) {
    blend::Stripe stripe = ok(blend::stripe(ctx, edge));
    blend::End start = ok(blend::face_end(ctx, ctx.meter, stripe, true));
    blend::End end = ok(blend::face_end(ctx, ctx.meter, stripe, false));
    const std::array<std::array<double, 2>, 2> params{start.params, end.params};
    std::array<blend::Contact, 2> contacts =
        ok(blend::contacts(ctx.model, stripe, params, ctx.check_samples, ctx.meter, ctx.angular_tolerance));
    return blend::Blend{std::move(stripe),
                        {blend::EndKind{blend::EndKind::Face(std::move(start))},
                         blend::EndKind{blend::EndKind::Face(std::move(end))}},
                        std::move(contacts)};
}

}  // namespace norve::ops::testing
