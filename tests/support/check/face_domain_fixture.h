// tests/support/check/face_domain_fixture.h: hand-built faces whose loops are polygons of the
// parameter plane, and the surfaces the face domain's tests lay them on.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "platform/vec.h"
#include "support/numbers.h"
#include "topo/model.h"

namespace norve::testing {

using platform::Vec2;
using platform::Vec3;
using topo::record::EdgeGeometry;
using topo::record::Loop;

inline math::Interval range(double lo, double hi) { return math::Interval::make(lo, hi).value(); }

// Hand-built faces whose loops are rectangles of the parameter plane: line pcurves, and 3D line
// edges between the surface points of the corners.
struct Faces {
    topo::Model model;

    topo::VertexId vertex(Vec3 p, double tolerance = 1e-7) { return model.push_vertex({p, tolerance}); }

    topo::EdgeId line_edge(topo::VertexId a, topo::VertexId b, double tolerance = 1e-7) {
        const Vec3 pa = (*model.vertex(a))->point, pb = (*model.vertex(b))->point;
        const topo::CurveId c = model.add_curve(geom::Line::make(pa, pb - pa).value());
        return model.push_edge({EdgeGeometry::Curve{c, range(0, (pb - pa).norm())}, a, b, tolerance});
    }

    // The rectangle [u0, u1] × [v0, v1] run counter-clockwise (clockwise when `hole`).
    Loop rectangle(const geom::Surface& surface, double u0, double u1, double v0, double v1, bool hole = false) {
        return polygon(surface, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, hole);
    }

    // The polygon through `uv` in its order (the other way round when `hole`), by line pcurves.
    Loop polygon(const geom::Surface& surface, const std::vector<Vec2>& uv, bool hole = false) {
        const std::size_t n = uv.size();
        std::vector<topo::VertexId> v;
        for (const Vec2 p : uv) v.push_back(vertex(surface.point(p.x, p.y)));
        Loop loop;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = hole ? (n - k) % n : k, j = hole ? n - 1 - k : (k + 1) % n;
            const topo::EdgeId e = line_edge(v[i], v[j]);
            const double length = (*model.edge(e))->geometry.range().hi();
            const topo::Curve2Id p = model.add_curve2(geom::Line2{uv[i], (uv[j] - uv[i]) / length});
            loop.coedges.push_back({e, topo::Orientation::Forward, p});
        }
        return loop;
    }

    topo::FaceId face(const geom::Surface& surface, std::vector<Loop> loops, double tolerance = 1e-7) {
        return model.push_face({model.add_surface(surface), std::move(loops), tolerance});
    }
};

inline const geom::Surface kPlane = geom::Plane{};
inline const geom::Surface kCylinder = geom::Cylinder{math::Frame::world(), 2.0};
inline const geom::Surface kTorus = geom::Torus{math::Frame::world(), 3.0, 1.0};
inline const geom::Surface kSphere = geom::Sphere{math::Frame::world(), 2.0};

}  // namespace norve::testing

// The names the face domain's tests write bare: `using namespace face_domain_names;` in their
// namespace inside norve::check.
namespace norve::check::face_domain_names {

using platform::Vec2;
using platform::Vec3;
using topo::record::Coedge;
using topo::record::Edge;
using topo::record::EdgeGeometry;
using topo::record::Loop;

using norve::math::kTwoPi;
using norve::platform::kInf;
using norve::testing::numbers::kPi;
using norve::testing::Faces, norve::testing::range;
using norve::testing::kCylinder, norve::testing::kPlane, norve::testing::kSphere, norve::testing::kTorus;

}  // namespace norve::check::face_domain_names
