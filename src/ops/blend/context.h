// ops/blend/context.h
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "math/control.h"
#include "ops/edit/body_view.h"
#include "topo/handle.h"
#include "topo/model.h"

// Blends round (fillet) or bevel (chamfer) chains of a body's edges: each chain becomes stripes
// of blend surface between the faces it joins, ended at its vertices, and the edited body is
// rebuilt through the edit family. Every step of one blend reads the context below.
namespace norve::ops::blend {

// A rolling-ball blend whose section is an arc of the radius tangent to both faces, or a straight
// section whose ends lie on the two faces, each set back by the distance from the edge.
enum class BlendKind : std::uint8_t { Fillet, Chamfer };

// The name of a blend's value in argument messages: "radius" or "distance".
std::string_view value_name(BlendKind kind);

// What every step of one blend reads, filled once per call and lent by reference; it outlives
// no call. The tolerances are copied from the model when the context is made, so geometry a
// blend appends never changes them.
struct BlendCtx {
    BlendKind kind = BlendKind::Fillet;
    double value = 0.0;  // the radius or the setback distance, finite and positive
    const edit::BodyView& view;
    const topo::Model& model;
    math::Meter& meter;
    double default_tolerance = 0.0;
    double angular_tolerance = 0.0;
    std::uint64_t check_samples = 0;

    static BlendCtx make(const topo::Model& model, const edit::BodyView& view, BlendKind kind, double value,
                         math::Meter& meter);

    std::string_view value_name() const { return blend::value_name(kind); }
};

// An entity named in an error, in its forward orientation.
inline topo::Shape forward(topo::EntityId id) { return topo::Shape{id, topo::Orientation::Forward}; }

// The largest of `tolerances`, an operand that is not a number ignored; NaN only when all are.
double max_tolerance(std::initializer_list<double> tolerances);

}  // namespace norve::ops::blend
