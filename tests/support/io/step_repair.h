// tests/support/io/step_repair.h
#pragma once
#include <cstddef>
#include <numbers>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "io/step/read/geometry/topology/records.h"
#include "math/frame.h"
#include "platform/vec.h"

// Small working records of a read solid's repair, built in code.
namespace norve::io::step::reader::testing {

inline constexpr double kTurn = 2.0 * std::numbers::pi;

// The unit cylinder about z through the origin: (u, v) ↦ (cos u, sin u, v).
inline geom::Surface unit_cylinder() { return geom::Cylinder{math::Frame::world(), 1.0}; }

// The unit sphere about the origin: (u, v) ↦ (cos v cos u, cos v sin u, sin v).
inline geom::Surface unit_sphere() { return geom::Sphere{math::Frame::world(), 1.0}; }

// The circle of radius r about z at height h.
inline geom::Curve circle_at(double h, double r = 1.0) {
    auto frame = math::Frame::from_orthonormal({0, 0, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    return geom::Circle{*frame, r};
}

// The (u, v) line origin + t·direction.
inline geom::Curve2 line2(platform::Vec2 origin, platform::Vec2 direction) {
    return geom::Line2{origin, direction};
}

// A read edge over [lo, hi] between two vertex points.
inline topology::Edge edge_of(geom::Curve curve, double lo, double hi, std::size_t start, std::size_t end) {
    return topology::Edge{std::move(curve), topo::CurveId{}, geom::ParamRange{lo, hi}, start, end, true};
}

// A use of read edge `i` with the given pcurve.
inline topology::Use use_of(std::size_t i, geom::Curve2 pcurve, double lo, double hi, std::size_t start,
                            std::size_t end, bool reversed = false) {
    return topology::Use{topology::UseEdge::read(i), std::move(pcurve), geom::ParamRange{lo, hi}, start, end,
                         reversed};
}

}  // namespace norve::io::step::reader::testing
