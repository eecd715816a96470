// Native model files in JSON form.
#include "fuzz/native_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return norve::fuzz::fuzz_native_json(data, size);
}
