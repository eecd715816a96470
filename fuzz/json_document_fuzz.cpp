// Serial values read from json document input.
#include "fuzz/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return norve::fuzz::fuzz_serial(norve::fuzz::Encoding::JsonDocument, data, size);
}
