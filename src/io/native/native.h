// io/native/native.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/format_error.h"
#include "platform/variant_wrapper.h"
#include "topo/serial/model_serial.h"

// The native model format: a whole model, every entity and every freed slot, in a versioned
// envelope. Binary: the version as a varint (01), then the model's binary form. JSON:
// {"version":1,"model":{...}}. Reading either and writing it again gives the same bytes or text.
// Nothing here touches any model but the one a reader makes.
namespace norve::io::native {

inline constexpr std::uint32_t kVersion = 1;

// Why a native file was refused or could not be written: a version this build does not read
// (0), a model JSON cannot carry (1), or input that does not decode (2).
class NativeError : public platform::VariantWrapper<NativeError> {
public:
    using Version = format::Version;
    using Encode = format::Encode;
    using Decode = format::Decode;
    using Variant = std::variant<Version, Encode, Decode>;

    NativeError(Version v) : value_(v) {}
    NativeError(Encode e) : value_(std::move(e)) {}
    NativeError(Decode d) : value_(std::move(d)) {}
    // The serial platform's refusals: a reader's as `Decode`, the JSON writer's as `Encode`.
    NativeError(platform::BinaryError e) : value_(Decode::of(e)) {}              // NOLINT
    NativeError(const platform::JsonError& e) : value_(Decode::of(e)) {}         // NOLINT
    NativeError(const platform::JsonEncodeError& e) : value_(Encode::of(e)) {}   // NOLINT

    const Variant& variant() const { return value_; }

    friend bool operator==(const NativeError&, const NativeError&) = default;

    // "native format version 2 is not 1, the one this build reads", "could not encode the
    // model: ...", "could not decode the model: ...".
    std::string message() const;

private:
    Variant value_;
};

// The envelope's prefix as a reader first looks at it.
struct Header {
    std::uint32_t version = 0;
};

// The envelope as decoded.
struct NativeIn {
    std::uint32_t version = 0;
    topo::Model model;
};

// The binary form; fails only when the model cannot be encoded (never, today).
std::expected<std::vector<std::uint8_t>, NativeError> to_bytes(const topo::Model& model);
// A new model from the bytes; what follows the model is not looked at.
std::expected<topo::Model, NativeError> from_bytes(std::span<const std::uint8_t> bytes);
// The JSON form, or `Encode` naming the first non-finite number (JSON cannot carry it back).
std::expected<std::string, NativeError> to_json(const topo::Model& model);
// A new model from the whole text; only white space may follow the envelope.
std::expected<topo::Model, NativeError> from_json(std::string_view text);

}  // namespace norve::io::native

template <>
struct norve::platform::Serial<norve::io::native::Header> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Header";
    static constexpr auto fields = std::tuple{field("version", &norve::io::native::Header::version)};
};

template <>
struct norve::platform::Serial<norve::io::native::NativeIn> {
    using N = norve::io::native::NativeIn;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct NativeIn";
    static constexpr auto fields = std::tuple{field("version", &N::version), field("model", &N::model)};
};
