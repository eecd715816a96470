// ops/boolean/result/faults/invariant.h
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fault.h"

namespace norve::ops::boolean::result {

// The element at index `i` of a list that an earlier step of the boolean filled: an index beyond
// it is a broken invariant. `what` names an element ("a section edge").
template <class T>
const T& element(const std::vector<T>& list, std::size_t i, std::string_view what) {
    if (i >= list.size())
        throw InternalFault(std::string(what) + " at " + std::to_string(i) + " lies beyond its list of " +
                            std::to_string(list.size()));
    return list[i];
}

}  // namespace norve::ops::boolean::result
