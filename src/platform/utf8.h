// platform/utf8.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norve::platform {

// One character read from UTF-8 text: its code point and its byte length. A byte that starts no
// well-formed character (overlong, surrogate, above U+10FFFF, cut short) reads as U+FFFD of
// length 1 with `valid` false.
struct Utf8Char {
    std::uint32_t code = 0;
    std::size_t length = 1;
    bool valid = true;
};

// The character starting at byte `pos` (< s.size()).
Utf8Char decode_utf8(std::string_view s, std::size_t pos);

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s);

// Appends the UTF-8 bytes of the Unicode scalar value `cp` (the caller ensures it is one).
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace norve::platform
