// py/core/module.cpp
#include "py/core/module.h"

namespace norve::py {

// The caller keeps its own references to `module` and `value`; the steps here add references and
// give none of the caller's away.
void module_add(pb::handle module, const char* name, pb::handle value) {
    PyObject* all = PyObject_GetAttrString(module.ptr(), "__all__");
    if (!all) {
        // Only a missing attribute means there is no list yet; any other lookup error goes on to
        // the caller.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw pb::error_already_set();
        PyErr_Clear();
        all = PyList_New(0);
        if (!all) throw pb::error_already_set();
        if (PyObject_SetAttrString(module.ptr(), "__all__", all) < 0) {
            Py_DECREF(all);
            throw pb::error_already_set();
        }
    }
    // `list` now owns the reference, so every exit below releases it.
    pb::object list = pb::reinterpret_steal<pb::object>(all);
    if (!PyList_Check(list.ptr())) {
        PyErr_SetString(PyExc_TypeError, "the module's __all__ is not a list");
        throw pb::error_already_set();
    }
    pb::object text = pb::str(name);
    if (PyList_Append(list.ptr(), text.ptr()) < 0) throw pb::error_already_set();
    if (PyObject_SetAttr(module.ptr(), text.ptr(), value.ptr()) < 0) throw pb::error_already_set();
}

std::string version_text(std::string_view build_version) {
    constexpr std::string_view dev = "-dev";
    const auto at = build_version.find(dev);
    // The suffix has to end the text: "1.2.0-dev" is found at 5 and 5 + 4 is its length 9, giving
    // "1.2.0.dev0", while "1.2.0-dev.3" has length 11 and stays as it is.
    if (at != std::string_view::npos && at + dev.size() == build_version.size())
        return std::string(build_version.substr(0, at)) + ".dev0";
    return std::string(build_version);
}

}  // namespace norve::py
