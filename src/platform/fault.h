// platform/fault.h
#pragma once
#include <stdexcept>
#include <string>

namespace norve {

// Thrown only when an internal invariant is broken; the binding layer poisons the model.
class InternalFault : public std::logic_error {
public:
    explicit InternalFault(const std::string& what) : std::logic_error(what) {}
};

}  // namespace norve
