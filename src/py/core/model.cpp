// py/core/model.cpp: the state behind a Python `Model` and what every family asks of it: its
// serial, the check that an object is a `Model`, a new `Model` object. The class itself, with
// every family's methods, is made by py/model_class.cpp.
#include "py/core/model.h"

#include <atomic>
#include <string>
#include <utility>

#include "py/core/argument.h"
#include "py/core/class.h"

namespace norve::py {

namespace {

// Process-wide: models take 0, 1, 2, ... in the order they are made.
std::atomic<std::uint64_t> g_serials{0};

// The class `Model`, once the module has begun to make it.
PyObject* g_model_type = nullptr;

}  // namespace

std::uint64_t draw_serial() { return g_serials.fetch_add(1, std::memory_order_relaxed); }

std::int64_t python_hash(std::uint64_t siphash) {
    const auto v = static_cast<std::int64_t>(siphash);
    return v == -1 ? -2 : v;
}

pb::handle model_type() { return g_model_type; }

void keep_model_type(pb::handle type) { g_model_type = type.ptr(); }

pb::object model_object(SharedPtr shared) { return pb::cast(PyModel{std::move(shared)}); }

const SharedPtr& shared_of(pb::handle object, const char* param) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(model_type().ptr())) {
        const std::string detail = "expected norve.Model, not " + type_name(object);
        if (param) raise_argument_type(param, detail);
        PyErr_SetString(PyExc_TypeError, detail.c_str());
        throw pb::error_already_set();
    }
    if (!holds_value(object)) raise_uninitialised(object, param);
    return object.cast<PyModel&>().shared;
}

}  // namespace norve::py
