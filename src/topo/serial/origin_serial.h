// topo/serial/origin_serial.h
#pragma once
#include <expected>
#include <string_view>
#include <tuple>

#include "platform/serial/serial.h"
#include "topo/provenance/role.h"
#include "topo/serial/id_serial.h"

// The serial forms of a provenance origin: in JSON {"Entity":shape} or a role as
// {"Role":{"Box":{"Face":["Z","Max"]}}}; in binary the variant's index, then its content.
namespace norve::topo::serial {

void write_json(platform::JsonWriter& w, const Origin& origin);
void write_binary(platform::BinaryWriter& w, const Origin& origin);
std::expected<Origin, platform::JsonError> read_origin(const platform::JsonValue& v);
std::expected<Origin, platform::BinaryError> read_origin(platform::BinaryReader& r);

}  // namespace norve::topo::serial

template <>
struct norve::platform::Serial<norve::topo::FileEntity> {
    using F = norve::topo::FileEntity;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct FileEntity";
    static constexpr auto fields = std::tuple{field("id", &F::id), field("instance", &F::instance)};
};

template <>
struct norve::platform::Serial<norve::topo::ConsumerKey> {
    using C = norve::topo::ConsumerKey;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct ConsumerKey";
    static constexpr auto fields = std::tuple{field("namespace", &C::namespace_), field("key", &C::key)};
};
