// py/values/provenance.h: the Python `Provenance`, an operation's record with the model it names.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "ops/roles.h"
#include "py/core/model.h"
#include "topo/provenance/provenance.h"

namespace norve::py {

namespace pb = pybind11;

// The class (borrowed; made once). It has no constructor.
pb::handle provenance_type();

// A new `Provenance` of the model, holding the record.
pb::object provenance_object(SharedPtr shared, topo::Provenance record);

// An operation's new body and its record as `(body, record)`, both of this model.
pb::object made_object(const SharedPtr& shared, ops::Made made);

// The record and the model of an object known to be a `Provenance` (`to_instance` checked it);
// both live as long as the object.
const topo::Provenance& provenance_record(pb::handle object);
const SharedPtr& provenance_model(pb::handle object);

}  // namespace norve::py
