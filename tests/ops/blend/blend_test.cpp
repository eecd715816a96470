// tests/ops/blend/blend_test.cpp
#include "ops/blend/blend.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/ops/blend_fixture.h"
#include "support/ops/offset_fixture.h"
#include "topo/walk.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using testing::box;

// The argument checks shared by fillet and chamfer are run through one table of bad calls. Two
// boxes are built in a single model, so there are edges of the body, an edge of another body and
// ids that do not resolve. Each row must fail with its exact message, and the model's lengths are
// compared before and after the call. All rows use the same model, one after another.
topo::Edge forward_edge(topo::EdgeId id) { return {id, topo::Orientation::Forward}; }

// Each refusal of the entry, in its check order: a later check is never reached while an earlier
// one fails, and the model is left as it was.
TEST(Blend, RefusesItsArgumentsInOrderAndChangesNothing) {
    topo::Model model;
    const topo::Body body = box(model, {2, 2, 2});
    const topo::Body other = box(model, {1, 1, 1});
    const topo::EdgeId e = (*topo::edges(model, body))[0].id, f = (*topo::edges(model, body))[1].id;
    // This edge resolves in the model but belongs to the other box, so it gets past the resolve
    // check and fails on membership.
    const topo::EdgeId g = (*topo::edges(model, other))[0].id;
    const topo::EdgeId stale{999, 0};
    const topo::Body gone{topo::BodyId{999, 0}, topo::Orientation::Forward};
    const std::string b = topo::text(body), reversed = topo::text(body.reversed());
    using Blender = std::function<std::expected<ops::Made, OpError>(
        topo::Model&, topo::Body, std::span<const topo::Edge>, double, math::Meter&)>;
    // Both operations have the same signature, so one wrapper type lets a row choose either.
    const Blender fillet_ = fillet, chamfer_ = chamfer;
    struct Case {
        Blender call;
        topo::Body body;
        std::vector<topo::Edge> edges;
        double value;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const topo::Edge E = forward_edge(e), F = forward_edge(f), G = forward_edge(g), S = forward_edge(stale);
    // Many rows carry several faults, and the message shows which check came first. The first has
    // an unknown body, a NaN and no edges, and reports the body. {E, F, E.reversed()} counts as a
    // repeat, so orientation does not make an edge different. {G, G} reports membership, because
    // the first G is fully checked before the second is looked at. Negative zero is refused as not
    // positive and is printed with its sign.
    const Case cases[] = {
        {fillet_, gone, {}, nan, "b999 does not resolve in this model"},
        // The value is tested before the edges.
        {fillet_, body, {}, nan, "degenerate result: radius is not finite (" + b + ")"},
        {chamfer_, body, {S}, -inf, "degenerate result: distance is not finite (" + b + ")"},
        {fillet_, body.reversed(), {E}, inf, "degenerate result: radius is not finite (" + reversed + ")"},
        {fillet_, body, {}, 0.0, "degenerate result: radius must be positive, not 0 (" + b + ")"},
        {fillet_, body, {E}, -0.0, "degenerate result: radius must be positive, not -0 (" + b + ")"},
        {chamfer_, body, {E}, -0.5, "degenerate result: distance must be positive, not -0.5 (" + b + ")"},
        {fillet_, body, {}, 0.2, "degenerate result: no edges were given to blend (" + b + ")"},
        {chamfer_, body.reversed(), {}, 0.2, "degenerate result: no edges were given to blend (" + reversed + ")"},
        // Per edge in the caller's order: resolve, repeat, membership.
        {fillet_, body, {S, S}, 0.2, "e999 does not resolve in this model"},
        {fillet_, body, {E, S, S}, 0.2, "e999 does not resolve in this model"},
        {fillet_, body, {E, F, E.reversed()}, 0.2, "degenerate result: an edge is listed twice (+" + e.text() + ")"},
        {chamfer_, body, {E, E, G}, 0.2, "degenerate result: an edge is listed twice (+" + e.text() + ")"},
        {fillet_, body, {G, G}, 0.2,
         "degenerate result: the edge is not an edge of the body (+" + g.text() + ", " + b + ")"},
        {fillet_, body.reversed(), {E, G}, 0.2,
         "degenerate result: the edge is not an edge of the body (+" + g.text() + ", " + reversed + ")"},
    };
    for (const Case& c : cases) {
        // The lengths are taken anew for every row, so a call that adds something is caught at its
        // own row.
        const auto lengths = model.lengths();
        math::Meter meter;
        const auto r = c.call(model, c.body, c.edges, c.value, meter);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(model.lengths(), lengths) << c.message;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
