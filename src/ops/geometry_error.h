// ops/geometry_error.h
#pragma once
#include <optional>
#include <span>

#include "geom/error.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::ops {

// A geometry query's failure inside an operation about entities `a` and `b`: a pair of kinds
// without a closed form names them with the kinds the query reports, an interruption stays one,
// anything else is a kernel bug carrying the geometry error.
OpError geometry_error(geom::GeomError error, const topo::Shape& a, const topo::Shape& b);

// A section's failure for the faces `a` and `b` of the given surface kinds. A section the tracer
// cannot decide (surfaces tangent along a curve it cannot follow within the tolerance, turning
// points too close to part, tube circles of a torus lying along the other surface beside more of
// the section) is of a pair this kernel cannot intersect: refused as one without a closed form,
// naming the faces and their kinds, wherever the section is asked for, so that a boolean, a
// distance and an interference of the same pair refuse it alike. Anything else as
// `geometry_error`.
OpError section_error(geom::GeomError error, const topo::Shape& a, geom::GeomKind a_kind, const topo::Shape& b,
                      geom::GeomKind b_kind);

// The largest magnitude of a coordinate of the body's vertices, 0 without vertices or for a body
// that does not resolve: what the rounding of its coordinates grows with.
double farthest_coordinate(const topo::Model& model, topo::Body body);
// The same for any entity: a body's, a face's or an edge's vertices, or the vertex itself; 0 for
// anything else or what does not resolve.
double farthest_coordinate(const topo::Model& model, const topo::Shape& shape);

// `error` unless it is a geometry query's or a point classification's failure among `shapes`
// (bodies, faces, edges or vertices) placed so far out that the rounding of their coordinates
// (2^-49 of the farthest vertex coordinate) passes the model's maximum tolerance: then that
// rounding, not the kernel, failed the query, and the error says the farthest shape would need
// it as its tolerance. Boxes there already meet such a refusal where their sections are paved;
// curved faces meet it in a projection first.
OpError far_geometry(OpError error, const topo::Model& model, std::span<const topo::Shape> shapes);

// A result far out that the rounding of its coordinates broke at the tolerance `tried` is built
// again with its entities' tolerances raised to the next rung: the rounding itself, then eight
// times the rung before, the last one the model's maximum `most`; none once that was tried.
std::optional<double> raised_tolerance(double tried, double rounding, double most);

// The tolerance a refusal names for a result that even the model's maximum `most` did not hold:
// the rung after it, or the rounding itself where that is larger.
double past_maximum(double rounding, double most);

}  // namespace norve::ops
