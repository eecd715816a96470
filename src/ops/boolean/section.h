// ops/boolean/section.h
#pragma once
#include <expected>
#include <optional>

#include "math/control.h"
#include "math/frame.h"
#include "ops/boolean/split.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/provenance/provenance.h"

// What a plane cuts out of a solid, as a sheet body of planar faces on the plane.
namespace norve::ops::boolean {

// A section: the sheet in the caller's model (one planar face per connected region, holes as
// inner loops, every face facing the plane's normal, its (u, v) the plane's x and y), its total
// area and area centroid, and where each sheet entity came from in the body.
struct Section {
    topo::Body sheet;
    double area = 0.0;
    platform::Vec3 centroid;
    topo::Provenance provenance;
};

// A sheet's measure: the faces' total area and their area centroid.
struct CapMeasure {
    double area = 0.0;
    platform::Vec3 centroid;
};

// The section of the solid `body` by `plane`, or none when the plane misses the body, only
// touches it or lies along a face with material on one side only. The work runs on a scratch
// copy of the model; the caller's model gains only the sheet, imported in one transaction with
// what can still fail after it, so a failure leaves the model as it was. A body that is not a
// solid is refused as "the body is not a solid" before anything is copied.
std::expected<std::optional<Section>, OpError> section(topo::Model& model, topo::Body body, const math::Frame& plane,
                                                       math::Meter& meter);

// A point strictly inside `face`, clear of its boundary by the largest chord deviation its
// domain's polygons record.
std::expected<platform::Vec3, OpError> interior(const topo::Model& model, topo::Face face);

// The area and area centroid of a sheet's faces from (u, v) region integrals, one meter tick per
// face; true for faces on surfaces with an orthonormal frame, as a section's planes are. A face
// whose area is not positive and finite is an internal fault.
std::expected<CapMeasure, OpError> measure_caps(const topo::Model& model, topo::Body sheet, math::Meter& meter);

}  // namespace norve::ops::boolean
