// io/format_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial/serial.h"

// The refusals the model's own formats, the native file and the body stream, share: each format's
// error holds them among its own cases and words their messages for what it reads.
namespace norve::io::format {

// A version this build does not read: the one found, and the newest this build reads.
struct Version {
    std::uint32_t found = 0;
    std::uint32_t newest = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

// What could not be written.
struct Encode {
    std::string detail;
    // The JSON writer's refusal, as its text.
    static Encode of(const platform::JsonEncodeError& e) { return {e.message()}; }
    friend bool operator==(const Encode&, const Encode&) = default;
};

// Input that does not decode.
struct Decode {
    std::string detail;
    // A binary reader's refusal as its text; a JSON reader's with its place in the text.
    static Decode of(platform::BinaryError e) { return {std::string(platform::message(e))}; }
    // A binary reader's refusal with the offset in the whole input where it stopped, "{} at byte
    // {}", as a JSON reader's text ends with its line and column.
    static Decode of(platform::BinaryError e, std::size_t offset) {
        return {std::string(platform::message(e)) + " at byte " + std::to_string(offset)};
    }
    static Decode of(const platform::JsonError& e) { return {e.message()}; }
    friend bool operator==(const Decode&, const Decode&) = default;
};

}  // namespace norve::io::format
