// tests/support/ops/face_sketch.h: faces drawn by hand in a model for face splitting, with the
// result stage's sub-edges, touched edges and aliases filled the way the tests need them.
#pragma once
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/refs.h"
#include "topo/entity.h"
#include "topo/model.h"

namespace norve::ops::testing {

using boolean::Alias;
using boolean::EdgeOnFace;
using boolean::ERef;
using boolean::SubEdge;
using boolean::VRef;
using platform::Vec2;
using platform::Vec3;

// One drawn edge with its pcurve on the sketch's surface.
struct Drawn {
    topo::EdgeId edge;
    topo::Curve2Id pcurve;
    double t0 = 0.0;
    double t1 = 0.0;
};

// A model holding one surface (by default the world plane z = 0, where (u, v) = (x, y)) and the
// faces drawn on it. Every drawn edge starts with one sub-edge over its whole range.
struct FaceSketch {
    topo::Model model;
    topo::SurfaceId surface;
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;
    std::set<topo::EdgeId> touched;
    std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;

    explicit FaceSketch(geom::Surface s = geom::Surface(geom::Plane{})) : surface(model.add_surface(std::move(s))) {}

    boolean::pieces::ResultEdges edges() const { return {sub_edges, touched, aliases}; }

    topo::VertexId vertex(Vec3 p) { return model.push_vertex({p, 1e-7}); }
    topo::VertexId vertex(Vec2 uv) { return vertex(Vec3{uv.x, uv.y, 0.0}); }

    // An edge from `from` to `to` over [t0, t1] whose pcurve is `pcurve`; its 3D curve is the
    // chord of the two (u, v) ends at z = 0 (face splitting never reads it).
    Drawn edge(topo::VertexId from, topo::VertexId to, geom::Curve2 pcurve, double t0, double t1) {
        const Vec3 a = (*model.vertex(from))->point, b = (*model.vertex(to))->point;
        const Vec3 along = a == b ? Vec3{1, 0, 0} : b - a;
        const topo::CurveId curve = model.add_curve(geom::Curve(*geom::Line::make(a, along)));
        const topo::EdgeId id = model.push_edge(
            {topo::record::EdgeGeometry::Curve{curve, *math::Interval::make(t0, t1)}, from, to, 1e-7});
        sub_edges[id] = {SubEdge{VRef::operand(from), VRef::operand(to), t0, t1}};
        return {id, model.add_curve2(std::move(pcurve)), t0, t1};
    }

    // A straight edge between two (u, v) points of the plane, by arc length.
    Drawn segment(topo::VertexId from, topo::VertexId to, Vec2 a, Vec2 b) {
        return edge(from, to, geom::Curve2(*geom::Line2::make(a, b - a)), 0.0, (b - a).norm());
    }

    // A full circle starting and ending at `at` (its point at angle 0), counter-clockwise.
    Drawn circle(topo::VertexId at, Vec2 centre, double radius) {
        return edge(at, at, circle2(centre, radius), 0.0, math::kTwoPi);
    }

    static geom::Curve2 circle2(Vec2 centre, double radius, bool clockwise = false) {
        return geom::Curve2(geom::Circle2{*math::Frame2::make(centre, {1, 0}, clockwise), radius});
    }

    // Splits the single sub-edge of `edge` at parameter t by result vertex `at`.
    void split(const Drawn& edge, double t, VRef at) {
        const SubEdge whole = sub_edges.at(edge.edge).front();
        sub_edges[edge.edge] = {SubEdge{whole.start, at, whole.t0, t}, SubEdge{at, whole.end, t, whole.t1}};
    }

    // A face of loops of (edge, orientation) on the sketch's surface.
    using Use = std::pair<Drawn, topo::Orientation>;
    topo::FaceId face(const std::vector<std::vector<Use>>& loops, double tolerance = 1e-7) {
        topo::record::Face record{surface, {}, tolerance};
        for (const auto& loop : loops) {
            topo::record::Loop l;
            for (const auto& [drawn, orientation] : loop) l.coedges.push_back({drawn.edge, orientation, drawn.pcurve});
            record.loops.push_back(std::move(l));
        }
        return model.push_face(std::move(record));
    }

    // A section edge on the face: a straight pcurve from a to b by arc length.
    EdgeOnFace section(std::size_t index, VRef start, VRef end, Vec2 a, Vec2 b,
                       topo::FaceId other = topo::FaceId{99, 0}) {
        const topo::Curve2Id pcurve = model.add_curve2(geom::Curve2(*geom::Line2::make(a, b - a)));
        return {ERef::paving(index), start, end, 0.0, (b - a).norm(), pcurve, other};
    }
    EdgeOnFace section(std::size_t index, VRef start, VRef end, geom::Curve2 curve, double t0, double t1,
                       topo::FaceId other = topo::FaceId{99, 0}) {
        return {ERef::paving(index), start, end, t0, t1, model.add_curve2(std::move(curve)), other};
    }
};

inline constexpr topo::Orientation kForward = topo::Orientation::Forward;
inline constexpr topo::Orientation kReversed = topo::Orientation::Reversed;

}  // namespace norve::ops::testing
