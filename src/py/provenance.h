// py/provenance.h: the Python `Provenance`, an operation's record with the model it names.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "py/model.h"
#include "topo/provenance/provenance.h"

namespace norve::py {

namespace pb = pybind11;

// The class (borrowed; made once). It has no constructor.
pb::handle provenance_type();

// A new `Provenance` of the model, holding the record.
pb::object provenance_object(SharedPtr shared, topo::Provenance record);

}  // namespace norve::py
