// ops/geometry_error.cpp
#include "ops/geometry_error.h"

#include <cmath>
#include <utility>

#include "math/precision.h"
#include "topo/walk.h"

namespace norve::ops {

// Turns geometry failures into operation errors and works out what tolerance a result far from the
// origin needs. The two translators form a chain: section_error picks out the undecidable sections
// and leaves the rest to geometry_error. far_geometry may then replace an internal error by a
// tolerance error, measuring the shapes by their farthest vertex coordinate. The last two
// functions give the steps of a retry: raised_tolerance until it returns nothing, then
// past_maximum for the value to report.
OpError geometry_error(geom::GeomError error, const topo::Shape& a, const topo::Shape& b) {
    if (const auto* kinds = error.get_if<geom::GeomError::Unsupported>())
        return OpError::Unsupported{a, kinds->first, b, kinds->second};
    return OpError(std::move(error));
}

OpError section_error(geom::GeomError error, const topo::Shape& a, geom::GeomKind a_kind, const topo::Shape& b,
                      geom::GeomKind b_kind) {
    if (const auto* section = error.get_if<geom::GeomError::DegenerateSection>()) {
        const geom::SectionFault fault = section->fault;
        // Only these three faults are refused as an unsupported pair; another section fault falls
        // through with its error intact.
        if (fault == geom::SectionFault::TangentAlongCurve || fault == geom::SectionFault::IndistinctTurningPoints ||
            fault == geom::SectionFault::TubeCirclesOnOther)
            return OpError::Unsupported{a, a_kind, b, b_kind};
    }
    return geometry_error(std::move(error), a, b);
}

namespace {

double farthest_of(const topo::Model& model, topo::VertexId v) {
    const auto record = model.vertex(v);
    // Measuring runs while an error is being reported, so an unresolved vertex counts as 0 instead
    // of raising a second error.
    if (!record) return 0.0;
    const platform::Vec3 p = (*record)->point;
    // The largest single coordinate, not the distance from the origin: (3, -7, 2) gives 7.
    return std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
}

double farthest_of(const topo::Model& model, topo::Edge edge) {
    const auto ends = topo::vertices_of(model, edge);
    if (!ends) return 0.0;
    // Only the end vertices count; a curve that bulges farther out between them is not measured.
    return std::fmax(farthest_of(model, ends->first.id), farthest_of(model, ends->second.id));
}

}  // namespace

double farthest_coordinate(const topo::Model& model, topo::Body body) {
    double farthest = 0.0;
    const auto vertices = topo::vertices(model, body);
    if (!vertices) return farthest;
    for (const topo::Vertex& v : *vertices) farthest = std::fmax(farthest, farthest_of(model, v.id));
    return farthest;
}

double farthest_coordinate(const topo::Model& model, const topo::Shape& shape) {
    const auto& id = shape.id.variant();
    if (const auto* body = std::get_if<topo::BodyId>(&id))
        return farthest_coordinate(model, topo::Body{*body, shape.orientation});
    if (const auto* face = std::get_if<topo::FaceId>(&id)) {
        double farthest = 0.0;
        const auto edges = topo::edges_of(model, topo::Face{*face, shape.orientation});
        if (edges)
            for (const topo::Edge& e : *edges) farthest = std::fmax(farthest, farthest_of(model, e));
        return farthest;
    }
    if (const auto* edge = std::get_if<topo::EdgeId>(&id))
        return farthest_of(model, topo::Edge{*edge, shape.orientation});
    if (const auto* vertex = std::get_if<topo::VertexId>(&id)) return farthest_of(model, *vertex);
    return 0.0;
}

OpError far_geometry(OpError error, const topo::Model& model, std::span<const topo::Shape> shapes) {
    const auto* internal = error.get_if<OpError::Internal>();
    // A point classified against a surface the rounding has blurred fails for the same cause.
    if (!internal || !(std::holds_alternative<Fault::Geometry>(internal->fault.value) ||
                       std::holds_alternative<Fault::Classify>(internal->fault.value)))
        return error;
    double farthest = 0.0;
    const topo::Shape* named = nullptr;
    for (const topo::Shape& shape : shapes) {
        const double far = farthest_coordinate(model, shape);
        // The strict comparison keeps the first of equally far shapes and leaves `named` null when
        // each one measures 0.
        if (far > farthest) {
            farthest = far;
            named = &shape;
        }
    }
    // With the factor 2^-49, a farthest coordinate of 1e12 gives a rounding of about 0.0018.
    const double rounding = math::kRelativeZero * farthest;
    if (!named || !(rounding > model.precision().max_tolerance)) return error;
    return OpError::Tolerance{*named, rounding};
}

namespace {

constexpr double kRaise = 8.0;

}  // namespace

std::optional<double> raised_tolerance(double tried, double rounding, double most) {
    // Written as a negation so that a tried tolerance equal to the maximum, above it or not a
    // number ends the retries.
    if (!(tried < most)) return std::nullopt;
    // With tried 1e-6, rounding 1e-4 and most 1e-2, successive calls give 1e-4, 8e-4, 6.4e-3, then
    // 1e-2 because 5.12e-2 is capped, and then nothing.
    return std::fmin(tried < rounding ? rounding : tried * kRaise, most);
}

// For most 1e-2, a rounding of 1e-4 reports 8e-2 and a rounding of 1 reports 1, so for a positive
// maximum the value lies above it.
double past_maximum(double rounding, double most) { return std::fmax(rounding, most * kRaise); }

}  // namespace norve::ops
