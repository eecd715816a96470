// py/values/results.h: the values the read-only queries return, as Python sees them: `Frame`,
// `MassProperties`, `RayHit`, `Distance` with its two `Foot` ends, and `Interference` with the
// `Clash` of an assembly's pair. Each holds the kernel's value unchanged and converts on access.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "math/frame.h"
#include "ops/measure/mass_properties.h"
#include "ops/query/distance/distance.h"
#include "ops/query/interference.h"
#include "ops/query/ray_fire.h"
#include "py/core/model.h"

namespace norve::py {

namespace pb = pybind11;

// The classes (borrowed; made once).
pb::handle frame_type();
pb::handle mass_properties_type();
pb::handle ray_hit_type();
pb::handle distance_type();
pb::handle foot_type();
pb::handle interference_type();
pb::handle clash_type();

pb::object frame_object(const math::Frame& frame);
pb::object mass_properties_object(const ops::measure::MassProperties& m);
// A new `RayHit` naming its entity as a handle of `model`.
pb::object ray_hit_object(const ops::query::RayHit& hit, SharedPtr model);
// A new `Distance` whose ends name their entities as handles of `model`.
pb::object distance_object(const ops::query::distance::Distance& d, SharedPtr model);
// A new `Interference` whose `Distance` names its entities as handles of `model`.
pb::object interference_object(const ops::query::interference::Interference& value, SharedPtr model);
// A new `Clash` holding `model` for its `Interference`.
pb::object clash_object(const ops::query::interference::Clash& clash, SharedPtr model);

}  // namespace norve::py
