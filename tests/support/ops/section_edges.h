// tests/support/ops/section_edges.h: what the tests of a paving's section edges share: the checks of
// a well-formed edge, the edges along a line, and one pair of box faces meeting along a line.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "geom/curve.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/pave/vertices.h"
#include "platform/ieee.h"
#include "platform/vec.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::testing {

using platform::Vec2;
using platform::Vec3;

// Every section edge's ends lie on its vertices, its pcurves on both faces trace its curve, and
// its vertices' floors hold its tolerance.
inline void expect_well_formed(const PavingSteps& b) {
    for (std::size_t k = 0; k < b.sections.edges.size(); ++k) {
        const boolean::SectionEdge& e = b.sections.edges[k];
        ASSERT_LT(e.curve, b.sections.curves.size());
        const boolean::SectionCurve& c = b.sections.curves[e.curve];
        EXPECT_NE(std::find(c.edges.begin(), c.edges.end(), k), c.edges.end()) << k;
        EXPECT_LT(e.range[0], e.range[1]) << k;
        const auto [fa, fb] = b.paired.pair_infos(c.pair);
        EXPECT_GE(e.tolerance, platform::larger(fa.tolerance, fb.tolerance)) << k;
        const geom::Surface* surfaces[] = {&*fa.surface, &*fb.surface};
        for (std::size_t end = 0; end < 2; ++end) {
            const boolean::pave::EndPoint v = b.fitter().end_point(e.vertices[end]);
            EXPECT_LE((c.curve.point(e.range[end]) - v.point).norm(), v.tolerance) << k;
            EXPECT_GE(b.vertices[e.vertices[end]].base_tolerance, e.tolerance) << k;
            for (std::size_t side = 0; side < 2; ++side) {
                const Vec2 uv = e.pcurves[side].point(e.range[end]);
                EXPECT_LE((surfaces[side]->point(uv.x, uv.y) - v.point).norm(), v.tolerance) << k << " " << side;
            }
        }
        for (std::size_t side = 0; side < 2; ++side)
            EXPECT_LE(b.fitter().residual(e.pcurves[side], *surfaces[side], c.curve, e.range[0], e.range[1]), e.tolerance) << k;
    }
}

// The section edges whose two ends both lie on the line through p along d.
inline std::vector<const boolean::SectionEdge*> edges_on_line(const PavingSteps& b, Vec3 p, Vec3 d) {
    std::vector<const boolean::SectionEdge*> out;
    const auto on = [&](Vec3 q) { return (q - p).cross(d).norm() < 1e-9; };
    for (const boolean::SectionEdge& e : b.sections.edges) {
        const geom::Curve& c = b.sections.curves[e.curve].curve;
        if (on(c.point(e.range[0])) && on(c.point(e.range[1]))) out.push_back(&e);
    }
    return out;
}

// The first box's face x = 2 and the second's face y = 1 as one pair, whose section is the line
// x = 2, y = 1 along z; result vertices placed by hand.
struct OneLine {
    Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    PavingSteps b = paired(boxes.model, boxes.bodies);
    std::size_t pair = 0;
    geom::Curve line = *geom::Line::make({2, 1, 0}, {0, 0, 1});

    OneLine() {
        const topo::FaceId x2 = flat_face_at(b, 0, 0, 2.0).face, y1 = flat_face_at(b, 1, 1, 1.0).face;
        pair = b.paired.pair_of.at({x2, y1});
    }
    std::size_t vertex_at(Vec3 p) {
        boolean::pave::VertexBuild v;
        v.points = {p};
        v.margin = 1e-7;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
};


}  // namespace norve::ops::testing
