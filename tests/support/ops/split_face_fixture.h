// tests/support/ops/split_face_fixture.h: the faces drawn for the face split's tests, a rectangle and
// a square with a hole, and the uses of their edges' sub-edges.
#pragma once
#include <cstddef>
#include <expected>
#include <span>

#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "support/ops/face_sketch.h"
#include "topo/id.h"

namespace norve::ops::testing {

// The rectangle [0, 2] × [0, 1] drawn with two of its edges running against the loop:
// e0 a→b, e1 b→c forward; e2 d→c and e3 a→d used reversed, so the loop runs a b c d.
struct Rectangle {
    FaceSketch sketch;
    Drawn e0, e1, e2, e3;
    topo::FaceId face;

    Rectangle() {
        const Vec2 a{0, 0}, b{2, 0}, c{2, 1}, d{0, 1};
        const auto va = sketch.vertex(a), vb = sketch.vertex(b), vc = sketch.vertex(c), vd = sketch.vertex(d);
        e0 = sketch.segment(va, vb, a, b);
        e1 = sketch.segment(vb, vc, b, c);
        e2 = sketch.segment(vd, vc, d, c);
        e3 = sketch.segment(va, vd, a, d);
        face = sketch.face({{{e0, kForward}, {e1, kForward}, {e2, kReversed}, {e3, kReversed}}});
    }

    bool unseen = false;  // split through `split_face_unseen`

    std::expected<boolean::pieces::SplitFace, OpError> split(std::span<const EdgeOnFace> on_face = {}) const {
        if (unseen)
            return boolean::pieces::split_face_unseen(sketch.model, sketch.model.precision(), face, sketch.edges(),
                                                      on_face);
        return boolean::pieces::split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), on_face);
    }
};

inline boolean::PieceUse use(const Drawn& d, std::size_t sub, bool reversed) {
    return {ERef::operand(d.edge, sub), d.pcurve, reversed};
}

inline bool strictly_inside(Vec2 p, Vec2 lo, Vec2 hi) { return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y; }

// The square [0, 4]² with a hole: a circle of radius 1 about (2, 2), used clockwise.
struct SquareWithHole {
    FaceSketch sketch;
    Drawn sides[4];
    Drawn hole;
    topo::FaceId face;

    explicit SquareWithHole(double side = 4.0, Vec2 centre = {2, 2}, double radius = 1.0) {
        const Vec2 p[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        topo::VertexId v[4];
        for (int i = 0; i < 4; ++i) v[i] = sketch.vertex(p[i]);
        for (int i = 0; i < 4; ++i) sides[i] = sketch.segment(v[i], v[(i + 1) % 4], p[i], p[(i + 1) % 4]);
        hole = sketch.circle(sketch.vertex(Vec2{centre.x + radius, centre.y}), centre, radius);
        face = sketch.face({{{sides[0], kForward}, {sides[1], kForward}, {sides[2], kForward}, {sides[3], kForward}},
                            {{hole, kReversed}}});
    }

    std::expected<boolean::pieces::SplitFace, OpError> split(std::span<const EdgeOnFace> on_face = {}) const {
        return boolean::pieces::split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), on_face);
    }
};

}  // namespace norve::ops::testing
