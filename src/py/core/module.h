// py/core/module.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace norve::py {

namespace pb = pybind11;

// Appends `name` to the module's `__all__` (made an empty list first when the module has none;
// TypeError when it is not a list), then sets the attribute. Throws pb::error_already_set.
void module_add(pb::handle module, const char* name, pb::handle value);

// The version text the module reports: a build version ending in "-dev" becomes "{}.dev0" (PEP
// 440); every other text is kept as it is.
std::string version_text(std::string_view build_version);

}  // namespace norve::py
