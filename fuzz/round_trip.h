// fuzz/round_trip.h
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/serial_types.h"

// What must hold for every reader of outside input: a read either succeeds or fails with the
// reader's error; what succeeds writes again, and that text or those bytes read back and write
// to exactly the same text or bytes. A broken property aborts, which the fuzzer reports.
namespace norve::fuzz {

enum class Encoding { JsonText, JsonDocument, Binary };

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

template <class T>
std::expected<T, std::string> read_as(Encoding enc, std::string_view text) {
    using namespace platform;
    switch (enc) {
        case Encoding::JsonText: {
            auto v = from_json<T>(text);
            if (!v) return std::unexpected(v.error().message());
            return std::move(*v);
        }
        case Encoding::JsonDocument: {
            auto doc = parse_json(text);
            if (!doc) return std::unexpected(doc.error().message());
            auto v = read_json<T>(*doc);
            if (!v) return std::unexpected(v.error().message());
            return std::move(*v);
        }
        case Encoding::Binary: {
            const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
            auto v = from_binary<T>(std::span(p, text.size()));
            if (!v) return std::unexpected(std::string(message(v.error())));
            return std::move(*v);
        }
    }
    broken("unknown encoding");
}

// The written form, or nothing when JSON cannot carry the value (a non-finite double).
template <class T>
std::optional<std::string> write_as(Encoding enc, const T& value) {
    if (enc == Encoding::Binary) {
        const auto bytes = platform::to_binary(value);
        return std::string(bytes.begin(), bytes.end());
    }
    auto text = platform::to_json(value);
    if (!text) return std::nullopt;
    return std::move(*text);
}

template <class T>
void check_round_trip(Encoding enc, std::string_view input) {
    auto first = read_as<T>(enc, input);
    if (!first) {
        if (first.error().empty()) broken("a refusal without a message");
        return;
    }
    const auto written = write_as(enc, *first);
    if (!written) return;
    auto second = read_as<T>(enc, *written);
    if (!second) broken("written form does not read back");
    const auto again = write_as(enc, *second);
    if (!again || *again != *written) broken("written form is not stable");
}

template <class... T>
void dispatch(TypeList<T...>, std::uint8_t selector, Encoding enc, std::string_view rest) {
    std::size_t i = 0;
    const std::size_t pick = selector % sizeof...(T);
    (void)((i++ == pick ? (check_round_trip<T>(enc, rest), true) : false) || ...);
}

// A fuzz input: one byte choosing the type, then the serial text or bytes.
inline int fuzz_serial(Encoding enc, const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    dispatch(SerialTypes{}, data[0], enc, rest);
    return 0;
}

}  // namespace norve::fuzz
