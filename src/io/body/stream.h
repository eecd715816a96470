// io/body/stream.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/body/body_error.h"
#include "io/body/compose.h"
#include "math/control.h"
#include "topo/handle.h"
#include "topo/idmap.h"
#include "topo/model.h"
#include "topo/provenance/provenance.h"

// The body stream: one body with the provenance record an operation returned for it, carried
// from one model to another. The body travels in a model of its own that holds nothing else,
// with the map from the writer's ids to that model's. Binary: the 8 bytes "NORVEBDY", the version
// as a varint, then the model, the body handle, the record and the map. JSON, one line:
// {"magic":"NORVEBDY","version":1,"model":{...},"body":{...},"provenance":{...},"map":{...}}.
// Reading imports the body into the reading model (import.h) or leaves it as it was.
namespace norve::io::body {

// A body copied into a new model of the writer's precision: the model, the body's handle in it,
// and the map from the writer's ids to the new ones.
struct Dense {
    topo::Model model;
    topo::Body body;
    topo::IdMap map;
};

// `Topo` when the body does not resolve (or, never for a live model, its precision is refused).
std::expected<Dense, BodyError> dense(const topo::Model& model, topo::Body body);

// The binary stream of the body and its record, in the writer's ids; the model is only read.
std::expected<std::vector<std::uint8_t>, BodyError> write(const topo::Model& model, topo::Body body,
                                                          const topo::Provenance& provenance);
// The JSON stream, or `Encode` naming the first number JSON cannot carry.
std::expected<std::string, BodyError> to_json(const topo::Model& model, topo::Body body,
                                              const topo::Provenance& provenance);

// Checks the magic and the version, decodes the stream and imports the body into `model`,
// ticking `meter`; on any error the model is exactly as it was.
std::expected<Imported, BodyError> read(topo::Model& model, std::span<const std::uint8_t> bytes, math::Meter& meter);
std::expected<Imported, BodyError> from_json(topo::Model& model, std::string_view text, math::Meter& meter);

}  // namespace norve::io::body
