/*
 * Turns an element count into a phrase such as "an array of length 3".
 */
#include "platform/serial/serial.h"

namespace norve::platform::serial_detail {

std::string array_of_length(std::size_t n) { return "an array of length " + std::to_string(n); }

std::string tuple_of_size(std::size_t n) { return "a tuple of size " + std::to_string(n); }

}  // namespace norve::platform::serial_detail
