// platform/utf8.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace norve::platform {

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Appends the UTF-8 bytes of the Unicode scalar value `cp` (the caller ensures it is one).
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace norve::platform
