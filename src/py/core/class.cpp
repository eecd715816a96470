// py/core/class.cpp
#include "py/core/class.h"

#include <string>

namespace norve::py {

pb::handle class_scope() {
    static PyObject* scope = nullptr;
    if (!scope) {
        scope = PyModule_New("norve");
        if (!scope) throw pb::error_already_set();
    }
    return scope;
}

void seal_class(pb::handle type) {
    auto* t = reinterpret_cast<PyTypeObject*>(type.ptr());
    t->tp_weaklistoffset = 0;
    // pybind11's `__new__` only allocates: without a constructor to fill it, an object it made
    // would hold no value. Instances are made by pybind11's casts, which do not use `tp_new`.
    if (t->tp_init == t->tp_base->tp_init) {
        t->tp_new = nullptr;
        t->tp_flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    }
    PyType_Modified(t);
}

bool holds_value(pb::handle object) {
    auto* inst = reinterpret_cast<pb::detail::instance*>(object.ptr());
    return inst->get_value_and_holder().holder_constructed();
}

void raise_uninitialised(pb::handle object, const char* param) {
    std::string text = param ? std::string("argument '") + param + "': " : std::string();
    text += std::string(Py_TYPE(object.ptr())->tp_name) + " object is not initialised";
    PyErr_SetString(PyExc_TypeError, text.c_str());
    throw pb::error_already_set();
}

pb::object not_implemented() { return pb::reinterpret_borrow<pb::object>(Py_NotImplemented); }

}  // namespace norve::py
