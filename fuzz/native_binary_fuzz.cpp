// Native model files in binary form.
#include "fuzz/native_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return norve::fuzz::fuzz_native_binary(data, size);
}
