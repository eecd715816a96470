// platform/serial/serial.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/forms.h"
#include "platform/serial/read_binary.h"
#include "platform/serial/read_json.h"
#include "platform/serial/write.h"

// Whole values to and from their JSON text and binary forms; the one header callers include.
namespace norve::platform {

// The compact JSON text of a value, or the first double that JSON cannot carry.
template <class T>
std::expected<std::string, JsonEncodeError> to_json(const T& v) {
    std::string out;
    out.reserve(128);
    JsonWriter w(out);
    write_json(w, v);
    NORVE_TRY(w.status());
    return out;
}

// The binary form of a value.
template <class T>
std::vector<std::uint8_t> to_binary(const T& v) {
    std::vector<std::uint8_t> out;
    BinaryWriter w(out);
    write_binary(w, v);
    return out;
}

// A value from the whole text: only white space may follow it.
template <class T>
std::expected<T, JsonError> from_json(std::string_view text) {
    JsonReader r(text);
    auto v = read_json<T>(r);
    if (!v) return v;
    NORVE_TRY(r.finish());
    return v;
}

// A value from the front of the bytes; what follows is the caller's to judge.
template <class T>
std::expected<T, BinaryError> from_binary(std::span<const std::uint8_t> bytes) {
    BinaryReader r(bytes);
    return read_binary<T>(r);
}

}  // namespace norve::platform

// The reading and writing of a type that many sources use is compiled once: its header declares
// the five functions instantiated elsewhere (`NORVE_SERIAL_EXTERN`, after its `Serial`), and the
// source of its serial form instantiates them (`NORVE_SERIAL_INSTANTIATE`). The other sources
// then call that copy instead of instantiating and optimising their own.
#define NORVE_SERIAL_FUNCTIONS_(PREFIX, T)                                                                     \
    PREFIX template void norve::platform::write_json<T>(norve::platform::JsonWriter&, const T&);               \
    PREFIX template void norve::platform::write_binary<T>(norve::platform::BinaryWriter&, const T&);           \
    PREFIX template std::expected<T, norve::platform::JsonError> norve::platform::read_json<T>(                \
        norve::platform::JsonReader&);                                                                         \
    PREFIX template std::expected<T, norve::platform::JsonError> norve::platform::read_json<T>(                \
        const norve::platform::JsonValue&);                                                                    \
    PREFIX template std::expected<T, norve::platform::BinaryError> norve::platform::read_binary<T>(            \
        norve::platform::BinaryReader&)
#define NORVE_SERIAL_EXTERN(T) NORVE_SERIAL_FUNCTIONS_(extern, T)
#define NORVE_SERIAL_INSTANTIATE(T) NORVE_SERIAL_FUNCTIONS_(, T)
