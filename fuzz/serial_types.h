// fuzz/serial_types.h
#pragma once
#include <string>
#include <vector>

#include "geom/nurbs/exact.h"
#include "geom/serial/curve_serial.h"
#include "geom/serial/surface_serial.h"
#include "math/frame.h"
#include "math/interval.h"
#include "math/precision.h"
#include "math/serial/frame_serial.h"
#include "math/serial/interval_serial.h"
#include "math/serial/precision_serial.h"
#include "platform/serial/serial.h"
#include "topo/serial/entity_serial.h"
#include "topo/serial/id_serial.h"
#include "topo/serial/idmap_serial.h"
#include "topo/serial/provenance_serial.h"

// The values whose serial forms are read from outside input. A fuzz input's first byte picks
// one; a new serial type is added here once and every serial fuzz target covers it.
namespace norve::fuzz {

// Lists the types with a serial form and gives sample values for each. The list is an empty tag:
// code that receives it deduces the pack and visits the types in order, and a type's position
// serves as its selector, so inserting or moving an entry renumbers those after it. `seed_values`
// has no general definition, only one specialisation per listed type; a type added without one
// fails to link where its seeds are requested. Values from a fallible `make` are added only when
// it succeeds, so a list may come out shorter than it reads.
template <class... T>
struct TypeList {};

using SerialTypes = TypeList<math::Precision, math::Frame, math::Frame2, math::Interval, geom::Curve, geom::Curve2,
                             geom::Surface, topo::Shape, topo::record::Edge, topo::record::Face, topo::record::Body,
                             topo::IdMap, topo::Provenance>;

// A few real values of each type, for the seed corpus.
template <class T>
std::vector<T> seed_values();

// No template argument is written here or below: it is deduced from the return type. A full
// specialisation is an ordinary function, so `inline` is needed for the header to be included in
// several sources.
template <>
inline std::vector<math::Precision> seed_values() {
    math::Precision odd = math::Precision::DEFAULT;
    // 300 does not fit in a single byte.
    odd.check_samples = 300;
    odd.max_tolerance = 0.5;
    return {math::Precision::DEFAULT, odd};
}

template <>
inline std::vector<math::Frame> seed_values() {
    std::vector<math::Frame> out{math::Frame::world()};
    // The direction {0, 1, 1} has length √2, not 1, and is perpendicular to {1, 0, 0}.
    if (auto f = math::Frame::make({1, 2, 3}, {0, 1, 1}, {1, 0, 0})) out.push_back(*f);
    return out;
}

template <>
inline std::vector<math::Frame2> seed_values() {
    std::vector<math::Frame2> out{math::Frame2::identity()};
    if (auto f = math::Frame2::make({0.5, -2}, {1, 1}, true)) out.push_back(*f);
    return out;
}

template <>
inline std::vector<math::Interval> seed_values() {
    std::vector<math::Interval> out;
    if (auto i = math::Interval::make(0, 1)) out.push_back(*i);
    // The bounds differ by about 1e300, which is still finite in a double.
    if (auto i = math::Interval::make(-2.5, 1e300)) out.push_back(*i);
    return out;
}

template <>
inline std::vector<geom::Curve> seed_values() {
    // The line is filled in directly, with no `make` to normalise it; its direction already has
    // unit length, as 0.1296 + 0.2304 + 0.64 = 1.
    std::vector<geom::Curve> out{geom::Line{{1.5, -2.5, 0.75}, {0.36, 0.48, 0.8}},
                                 geom::Circle{math::Frame::world(), 2.5}};
    if (auto c = geom::nurbs::NurbsCurve::circle(math::Frame::world(), 1.0, 0.0, 3.0)) out.emplace_back(*c);
    return out;
}

template <>
inline std::vector<geom::Curve2> seed_values() {
    std::vector<geom::Curve2> out{geom::Line2{{1, 2}, {0.6, 0.8}}, geom::Circle2{math::Frame2::identity(), 0.5}};
    // Degree 1 with two points needs 2 + 1 + 1 = 4 knots, and each point has its weight.
    if (auto c = geom::nurbs::NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {1, 0}}, {1, 1})) out.emplace_back(*c);
    return out;
}

template <>
inline std::vector<geom::Surface> seed_values() {
    std::vector<geom::Surface> out{geom::Plane{math::Frame::world()}, geom::Cylinder{math::Frame::world(), 2.0}};
    // Each direction has degree 1 and four knots, hence two points, so the grid holds 2 × 2 = 4
    // points and 4 weights. Three corners lie at z = 0 and the last at z = 1, which makes the
    // patch twisted rather than flat.
    if (auto s = geom::nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                                 {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, {1, 1, 1, 1}))
        out.emplace_back(*s);
    return out;
}

template <>
inline std::vector<topo::Shape> seed_values() {
    // The ids need not resolve, since no model is involved. One shape comes from a handle, the
    // other from a bare body id.
    return {topo::Shape(topo::Face{{1, 0}, topo::Orientation::Reversed}), topo::Shape(topo::BodyId{300, 7}, {})};
}

template <>
inline std::vector<topo::record::Edge> seed_values() {
    std::vector<topo::record::Edge> out;
    // The curve edge runs between two different vertices.
    if (auto r = math::Interval::make(0, 2.5))
        out.push_back({topo::record::EdgeGeometry::Curve{{3, 1}, *r}, {0, 0}, {1, 0}, 1e-7});
    // A range of zero width, with the same vertex at both ends; the record is added only if `make`
    // accepts equal bounds.
    if (auto r = math::Interval::make(-1, -1))
        out.push_back({topo::record::EdgeGeometry::Degenerate{*r}, {2, 0}, {2, 0}, 0.5});
    return out;
}

template <>
inline std::vector<topo::record::Face> seed_values() {
    using topo::record::Coedge;
    const topo::record::Loop loop{{Coedge{{0, 0}, topo::Orientation::Forward, {0, 0}},
                                   Coedge{{1, 2}, topo::Orientation::Reversed, {1, 0}}}};
    // The first face has a filled loop and an empty one, the second no loops at all, so both kinds
    // of emptiness occur.
    return {{{4, 0}, {loop, topo::record::Loop{}}, 1e-7}, {{0, 0}, {}, 0.0}};
}

template <>
inline std::vector<topo::record::Body> seed_values() {
    // The two bodies fill opposite lists: the solid has a shell and nothing else, the general body
    // no shell but an entry in each of the other two.
    return {{topo::record::BodyKind::Solid, {topo::Shell{{0, 0}, topo::Orientation::Forward}}, {}, {}},
            {topo::record::BodyKind::General, {}, {topo::Edge{{5, 1}, topo::Orientation::Reversed}}, {{2, 0}}}};
}

template <>
inline std::vector<topo::IdMap> seed_values() {
    topo::IdMap m;
    // {0, 0} appears both as a source and as a target, so it is an ordinary id here and not a mark
    // for "none". The maps not set stay empty.
    m.vertices = {{{0, 0}, {5, 1}}, {{3, 1}, {0, 0}}};
    m.bodies = {{{2, 0}, {0, 0}}};
    return {topo::IdMap{}, m};
}

template <>
inline std::vector<topo::Provenance> seed_values() {
    using namespace topo;
    Provenance p;
    // The four generated entries differ in both the kind of role and the kind of shape.
    p.add_generated(Role::box(BoxPart::Face{Coord::Z, Side::Max}), Shape(Face{{5, 0}, Orientation::Forward}));
    p.add_generated(Role::revolve(SweepPart::rise(1, 2)), Shape(Vertex{{3, 0}, Orientation::Forward}));
    p.add_generated(Role::file(FileEntity{17, 2}), Shape(Body{{0, 0}, Orientation::Forward}));
    p.add_generated(Role::split(SplitPart{PlaneSide::Negative}), Shape(Edge{{4, 1}, Orientation::Reversed}));
    // The same source face is modified into two results, so one key carries more than one entry.
    p.add_modified(Shape(Face{{2, 0}, Orientation::Forward}), Shape(Face{{7, 0}, Orientation::Forward}));
    p.add_modified(Shape(Face{{2, 0}, Orientation::Forward}), Shape(Face{{8, 0}, Orientation::Reversed}));
    p.add_deleted(Shape(Edge{{3, 0}, Orientation::Forward}));
    return {Provenance{}, p};
}

}  // namespace norve::fuzz
