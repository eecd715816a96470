// tests/support/topo/print_build_error.h
#pragma once
#include <ostream>

#include "topo/build/build_error.h"

namespace norve::topo {

// Readable failures: a builder error prints as its message.
inline void PrintTo(const BuildError& e, std::ostream* os) { *os << e.message(); }

}  // namespace norve::topo
