// tests/ops/blend/build/rebuild_test.cpp: one blended box edge taken through the plan's steps and
// the rebuild, from its stripe to the provenance of what it made.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "check/check.h"
#include "ops/blend/build/blend_faces.h"
#include "ops/blend/build/face_edits.h"
#include "ops/blend/build/provenance.h"
#include "ops/blend/build/shorten.h"
#include "ops/blend/build/stripes.h"
#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/flux_fixture.h"
#include "support/ops/plain_blend.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Shape;
using testing::ok;

// The unit box with its top front edge blended by 0.2, rebuilt; the text of its provenance.
struct Rebuilt {
    topo::Model model;
    topo::Body body = testing::unit_box(model);
    testing::BlendOn on;
    topo::EdgeId edge;
    std::vector<Blend> blends;
    Joins joins;
    Drafted drafted;
    ops::Made made;
    std::vector<Shape> expected;  // what the edge should have generated, in order

    explicit Rebuilt(BlendKind kind) : on(model, body, 0.2, kind) {
        edge = testing::edge_between(model, body, {0, 0, 1}, Vec3{1, 0, 1});
        blends.push_back(testing::plain_blend(on.ctx, edge));
        Plan plan;
        drafted.stripes = ok(add_stripes(model, plan, blends, joins, drafted));
        const Shortened shortened = ok(shorten_edges(model, on.ctx, plan));
        if (auto r = rewrite_faces(on.ctx, plan, shortened.edge_keys, shortened.pcurves); !r)
            throw std::runtime_error(r.error().message());
        if (auto r = add_blend_faces(model, on.ctx, plan, blends, joins, drafted.stripes); !r)
            throw std::runtime_error(r.error().message());
        edit::Rewritten rebuilt = ok(edit::rewrite_unverified(model, body, std::move(plan.rewrite)));
        const StripeMade& m = drafted.stripes.at(0);
        expected = {topo::Face{rebuilt.faces.at(m.face)}, topo::Edge{rebuilt.edges.at(m.contacts[0])},
                    topo::Edge{rebuilt.edges.at(m.contacts[1])}};
        for (const auto& end : m.end_edges)
            for (std::size_t e : end) expected.push_back(topo::Edge{rebuilt.edges.at(e)});
        for (const auto& sides : m.corner_vertices)
            for (std::size_t v : sides) expected.push_back(topo::Vertex{rebuilt.vertices.at(v)});
        made = ok(record(std::move(rebuilt), blends, {}, joins, drafted));
    }
};

TEST(BlendRebuild, OneBoxEdgeGivesACheckedSolidWithTheRemovedMaterialsClosedForm) {
    struct Case {
        BlendKind kind;
        double removed;  // of a right-angled edge of length 1 at 0.2
    };
    const Case cases[] = {{BlendKind::Fillet, (1 - std::numbers::pi / 4) * 0.04}, {BlendKind::Chamfer, 0.5 * 0.04}};
    for (const Case& c : cases) {
        const Rebuilt r(c.kind);
        const std::string name = std::string(value_name(c.kind));
        EXPECT_EQ(check::check(r.model, r.made.body, check::Level::Full).text(), "") << name;
        EXPECT_NEAR(testing::flux_volume(r.model, r.made.body), 1 - c.removed, 1e-9) << name;
        const StripeMade& m = r.drafted.stripes.at(0);
        EXPECT_EQ(m.face, 0u) << name;
        ASSERT_EQ(m.end_edges[0].size(), 1u) << name;
        ASSERT_EQ(m.end_edges[1].size(), 1u) << name;
        // The blend face, its two contact edges, its two end arcs and its four corner vertices.
        const auto listed = r.made.provenance.generated_from(topo::Edge{r.edge});
        EXPECT_EQ(std::vector<Shape>(listed.begin(), listed.end()), r.expected) << name;
        EXPECT_EQ(r.expected.size(), 9u) << name;
        // The same model gives the same record.
        EXPECT_EQ(Rebuilt(c.kind).made.provenance.text(), r.made.provenance.text()) << name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
