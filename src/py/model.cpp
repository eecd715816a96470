// py/model.cpp
#include "py/model.h"

#include <atomic>
#include <string>

#include "platform/siphash.h"
#include "py/argument.h"
#include "py/module.h"

namespace norve::py {

namespace {

// Process-wide: models take 0, 1, 2, ... in the order they are made.
std::atomic<std::uint64_t> g_serials{0};

struct PyModel {
    SharedPtr shared;
};

const char* kModelDoc =
    "Model()\n--\n\n"
    "An arena of geometry and topology, and the operations that append to it.\n\n"
    "Every handle an operation returns carries its model. A handle given to another model raises "
    "`ForeignHandleError` before reaching the kernel; a handle whose entity was freed raises "
    "`StaleHandleError`.";

PyModel& as_model(pb::handle self) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(model_type().ptr()))
        throw pb::type_error("expected a norve.Model");
    return self.cast<PyModel&>();
}

}  // namespace

std::int64_t python_hash(std::uint64_t siphash) {
    const auto v = static_cast<std::int64_t>(siphash);
    return v == -1 ? -2 : v;
}

pb::handle model_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyModel> cls(class_scope(), "Model", kModelDoc, pb::is_final());
    cls.def(pb::init([](const pb::args& args, const pb::kwargs& kwargs) {
                if (!args.empty() || !kwargs.empty()) throw pb::type_error("Model() takes no arguments");
                // The kernel model first, then the serial, as one atomic step.
                auto shared = std::make_shared<Shared>(g_serials.fetch_add(1, std::memory_order_relaxed));
                return PyModel{std::move(shared)};
            }),
            "__init__(self, /)\n--\n\nMakes an empty model with the default precision.");
    cls.def("__repr__", [](pb::handle self) {
        return "Model(" + std::to_string(as_model(self).shared->serial) + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        return pb::bool_(as_model(self).shared->serial == as_model(other).shared->serial);
    });
    cls.def("__hash__", [](pb::handle self) {
        platform::SipHasher13 h;
        h.write_u64(as_model(self).shared->serial);
        return python_hash(h.finish());
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

pb::object model_object(SharedPtr shared) {
    model_type();
    return pb::cast(PyModel{std::move(shared)});
}

const SharedPtr& shared_of(pb::handle object, const char* param) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(model_type().ptr()))
        raise_argument_type(param, "expected norve.Model, not " + type_name(object));
    return object.cast<PyModel&>().shared;
}

}  // namespace norve::py
