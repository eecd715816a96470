// io/body/compat.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "io/body/body_error.h"
#include "platform/serial/serial.h"
#include "topo/handle.h"
#include "topo/idmap.h"
#include "topo/model.h"
#include "topo/provenance/provenance.h"
#include "topo/serial/idmap_serial.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/provenance_serial.h"

namespace norve::io::body {

// A stream as decoded: the body in a model of its own, its handle there, the writer's record in
// the writer's ids, and the map from the writer's ids to the stream model's.
struct BodyIn {
    topo::Model model;
    topo::Body body;
    topo::Provenance provenance;
    topo::IdMap map;
};

}  // namespace norve::io::body

// The one place that turns a stream of a given version into a `BodyIn`. Version 0 was never
// written; version 1 is the only form there is; anything newer is `Version`.
namespace norve::io::body::compat {

// JSON content: the whole text of a stream whose syntax, magic and version were already read.
struct JsonContent {
    std::string_view text;
};

// A binary reader's refusal with the offset in the whole stream where it stopped: "{} at byte {}",
// as a JSON reader's text ends with its line and column.
BodyError decode_failure(platform::BinaryError e, const platform::BinaryReader& r, std::span<const std::uint8_t> content);

// The bytes from offset 8: the version again, then the four fields; what follows is not read.
std::expected<BodyIn, BodyError> decode(std::uint32_t version, std::span<const std::uint8_t> content);
// The members "model", "body", "provenance" and "map", in any order, each exactly once; every
// other member is skipped. A refusal's text carries no line and column.
std::expected<BodyIn, BodyError> decode(std::uint32_t version, JsonContent content);

}  // namespace norve::io::body::compat

template <>
struct norve::platform::Serial<norve::io::body::BodyIn> {
    using B = norve::io::body::BodyIn;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct BodyIn";
    static constexpr auto fields = std::tuple{field("model", &B::model), field("body", &B::body),
                                              field("provenance", &B::provenance), field("map", &B::map)};
};
