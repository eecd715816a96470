#pragma once
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace norve::py::testing {

// The Python exception a call raised: its class name and message.
struct Raised {
    std::string type;
    std::string message;
};

template <class F>
std::optional<Raised> raised(F&& f) {
    try {
        f();
    } catch (pybind11::error_already_set& e) {
        return Raised{pybind11::str(e.type().attr("__name__")).cast<std::string>(),
                      pybind11::str(e.value()).cast<std::string>()};
    }
    return std::nullopt;
}

}  // namespace norve::py::testing
