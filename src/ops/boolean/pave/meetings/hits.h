// ops/boolean/pave/meetings/hits.h
#pragma once
#include <expected>
#include <initializer_list>
#include <span>
#include <vector>

#include "geom/curve.h"
#include "geom/intersect/curve_surface_hit.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"

// The point meetings of paving: their finiteness guard, their orders, the period wrap of
// section-curve parameters and the snap of an edge crossing to an end vertex.
namespace norve::ops::boolean::pave {

// The entities of paving as errors name them: forward shapes.
topo::Shape forward(topo::FaceId face);
topo::Shape forward(topo::EdgeId edge);

// A meeting of `a` and `b` at curve parameters `params` and `point` is recorded only when all are
// finite; otherwise the geometry query that found it failed, and the fault names the two
// entities and the kind of the curve whose parameter comes first.
std::expected<void, OpError> check_finite(std::initializer_list<double> params, platform::Vec3 point,
                                          geom::CurveKind curve, const topo::Shape& a, const topo::Shape& b);
// `check_finite` of an edge-face meeting: its curve parameter, its (u, v) on the surface and its
// point, the fault naming the edge, with its curve kind, and the face.
std::expected<void, OpError> check_finite(const geom::CurveSurfaceHit& hit, geom::CurveKind curve,
                                          const topo::Shape& edge, const topo::Shape& face);

// `t` brought into the curve's period from the low end of its domain: circles and ellipses 2π,
// a NURBS curve its stored period; other curves, and a `t` that is not finite, are left alone.
// A remainder that rounds up to a whole period gives the low end.
double wrapped(const geom::Curve& curve, double t);
// `t` brought into [lo, lo + period) by whole periods, the same way.
double wrapped_from(double lo, double period, double t);

// The end of the piece of a closed curve from `last` round to `first`: first + period, but never
// more than one period past `last` (last + period stepped down by units in the last place until
// it is within a period of `last`).
double closing_end(double last, double first, double period);

// A meeting of two edges: the parameters on X and on Y and the point.
struct EdgeMeeting {
    double t_x = 0.0, t_y = 0.0;
    platform::Vec3 point;
    friend bool operator==(const EdgeMeeting&, const EdgeMeeting&) = default;
};

// The meeting moved to the first end vertex (X's start, X's end, Y's start, Y's end) up to which
// the two edges run together within the larger of the vertex tolerance and `radius`: the end
// itself and the seven samples between the meeting and the end at eighths of the way must each
// project onto the other edge's curve that near, the end's foot within the other edge's range.
// A meeting already within an end's tolerance of it stays as it is, and so does one with no such
// end.
EdgeMeeting snapped(const EdgeInfo& x, const EdgeInfo& y, EdgeMeeting meeting, double radius);

// Whether the list holds the vertex.
bool holds(const std::vector<topo::VertexId>& list, topo::VertexId v);

// Whether the edge is among the face's boundary coedges.
bool bounds_edge(const FaceInfo& face, topo::EdgeId edge);

// Whether the point lies within the end vertex's tolerance of it.
bool within(const EdgeEnd& end, platform::Vec3 point);

// The edge-face hit order: edge, then t in the IEEE total order, then face.
bool hit_before(const EdgeFaceHit& a, const EdgeFaceHit& b);

// Stable sorts of records with their merge radii moved alongside: the hits by edge, t (IEEE
// total order), face; the crossings by edge_a, t_a, edge_b, t_b; the section crossings by pair,
// curves, first parameter; the triple points by pair, curve, face, t.
// `sort_hits` also gives, for each new position, the hit's old index.
std::vector<std::size_t> sort_hits(std::vector<EdgeFaceHit>& hits, std::vector<double>& radii);
void sort_crossings(std::vector<EdgeEdgeHit>& crossings, std::vector<double>& radii);
void sort_section_crossings(std::vector<SectionCrossing>& crossings, std::vector<double>& radii);
void sort_triple_points(std::vector<TriplePoint>& points, std::vector<double>& radii);

}  // namespace norve::ops::boolean::pave
