// The extension module _norve: module initialisation. The classes, functions and exceptions
// are registered from their own files as they arrive.
#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(_norve, m) {
    m.doc() = "norve: a boundary-representation solid-modelling kernel.";
    m.attr("__version__") = "0.7.0";
}
