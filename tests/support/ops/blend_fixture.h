// tests/support/ops/blend_fixture.h: bodies for the blend steps, built in code, and a context
// over one of them.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <cmath>

#include "geom/region/profile.h"
#include "math/control.h"
#include "math/interval.h"
#include "ops/blend/context.h"
#include "ops/edit/body_view.h"
#include "ops/construct/primitive_box.h"
#include "ops/edit/rewrite.h"
#include "ops/sweep/extrude.h"
#include "platform/vec.h"
#include "support/ops/expect_ok.h"
#include "support/ops/profile_fixture.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// The unit cube at the origin.
inline topo::Body unit_box(topo::Model& model) {
    math::Meter meter;
    return ok(primitive_box(model, {0, 0, 0}, {1, 1, 1}, meter)).body;
}

// A prism of height 1 over the region between the x axis and the unit circle about (0, 1), which
// touches the axis at the origin: its vertical edge there joins the flat front and the round
// side smoothly, and the top's straight and round edges leave the top corner side by side.
inline topo::Body cusp_prism(topo::Model& model) {
    using geom::region::ProfileLoop;
    using geom::region::ProfileSegment;
    const double c = std::sqrt(0.5);
    const ProfileLoop loop{ProfileLoop::Path{{0, 0},
                                             {{ProfileSegment::LineTo{{1, 0}}},
                                              {ProfileSegment::LineTo{{1, 1}}},
                                              {ProfileSegment::ArcTo{{0, 0}, {c, 1 - c}}}}}};
    math::Meter meter;
    return ok(sweep::extrude(model, norve::testing::profile(loop), {0, 0, 1}, 1, meter)).body;
}

// A slab of height 1 over a stadium: the straight sides from (0, 0) to (2, 0) and from (2, 2) to
// (0, 2), round ends of radius 1 about (2, 1) and (0, 1). Each straight edge of the top meets a
// round one tangentially, over a smooth vertical edge between the flat and the round side.
inline topo::Body stadium_slab(topo::Model& model) {
    using geom::region::ProfileLoop;
    using geom::region::ProfileSegment;
    const ProfileLoop loop{ProfileLoop::Path{{0, 0},
                                             {{ProfileSegment::LineTo{{2, 0}}},
                                              {ProfileSegment::ArcTo{{2, 2}, {3, 1}}},
                                              {ProfileSegment::LineTo{{0, 2}}},
                                              {ProfileSegment::ArcTo{{0, 0}, {-1, 1}}}}}};
    math::Meter meter;
    return ok(sweep::extrude(model, norve::testing::profile(loop), {0, 0, 1}, 1, meter)).body;
}

// The edge of `body` running between the two points (either way), or, with `b` absent, the
// closed edge through `a`.
inline topo::EdgeId edge_between(const topo::Model& model, topo::Body body, platform::Vec3 a,
                                 std::optional<platform::Vec3> b = std::nullopt) {
    const auto closure = ok(topo::closure(model, body));
    for (topo::EdgeId e : closure.edges) {
        const auto* edge = *model.edge(e);
        const platform::Vec3 s = (*model.vertex(edge->start))->point, t = (*model.vertex(edge->end))->point;
        const auto near = [](platform::Vec3 p, platform::Vec3 q) { return (p - q).norm() < 1e-9; };
        if (!b ? edge->start == edge->end && near(s, a) : (near(s, a) && near(t, *b)) || (near(s, *b) && near(t, a)))
            return e;
    }
    throw std::runtime_error("no such edge");
}

// What splitting an edge in two made: the new body, its halves (the low part first) and the
// vertex between them.
struct Split {
    topo::Body body;
    topo::EdgeId low, high;
    topo::VertexId middle;
};

// `body` rebuilt with `edge` cut at parameter `t` into two edges on the same curve and pcurves,
// joined at a new vertex that only they use.
inline Split split_edge(topo::Model& model, topo::Body body, topo::EdgeId edge, double t) {
    const edit::BodyView view = ok(edit::BodyView::of(model, body));
    const topo::record::Edge record = **model.edge(edge);
    const topo::CurveId curve = *record.geometry.curve();
    const math::Interval& range = record.geometry.range();
    edit::Rewrite rewrite;
    rewrite.vertices.push_back(topo::VertexSpec{topo::VertexSpec::New{(*model.curve(curve))->point(t), 1e-7}});
    const auto half = [&](topo::VertexKey from, topo::VertexKey to, double lo, double hi) {
        topo::EdgeSpec::New spec{topo::record::EdgeGeometry::Curve{curve, *math::Interval::make(lo, hi)}, from, to,
                                 record.tolerance};
        rewrite.edges.emplace_back(topo::EdgeSpec(std::move(spec)), edge);
    };
    half(topo::VertexKey::Kept{record.start}, topo::VertexKey::Spec{0}, range.lo(), t);
    half(topo::VertexKey::Spec{0}, topo::VertexKey::Kept{record.end}, t, range.hi());
    for (const edit::UseAt& use : view.uses.at(edge)) {
        auto& loops = rewrite.loops[use.face];
        if (loops.empty())
            for (const auto& loop : (*model.face(use.face))->loops) {
                edit::StoredLoop stored;
                for (const auto& c : loop.coedges) stored.push_back({topo::EdgeKey::Kept{c.edge}, c.pcurve, c.orientation});
                loops.push_back(std::move(stored));
            }
        edit::StoredLoop& loop = loops.at(use.loop_position);
        const auto at = loop.begin() + static_cast<std::ptrdiff_t>(use.coedge_position);
        const bool forward = use.orientation == topo::Orientation::Forward;
        const edit::StoredUse first{topo::EdgeKey::Spec{forward ? 0u : 1u}, use.pcurve, use.orientation};
        const edit::StoredUse second{topo::EdgeKey::Spec{forward ? 1u : 0u}, use.pcurve, use.orientation};
        *at = first;
        loop.insert(at + 1, second);
    }
    const edit::Rewritten made = ok(edit::rewrite_unverified(model, body, std::move(rewrite)));
    return {made.body, made.edges.at(0), made.edges.at(1), made.vertices.at(0)};
}

// A blend context over `body` with its own view and meter.
struct BlendOn {
    std::unique_ptr<edit::BodyView> view;
    std::unique_ptr<math::Meter> meter;
    blend::BlendCtx ctx;

    BlendOn(const topo::Model& model, topo::Body body, double value, blend::BlendKind kind = blend::BlendKind::Fillet)
        : view(std::make_unique<edit::BodyView>(ok(edit::BodyView::of(model, body)))),
          meter(std::make_unique<math::Meter>()),
          ctx(blend::BlendCtx::make(model, *view, kind, value, *meter)) {}
};

}  // namespace norve::ops::testing
