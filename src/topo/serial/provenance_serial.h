// topo/serial/provenance_serial.h
#pragma once
#include <expected>
#include <string>
#include <vector>

#include "platform/serial/serial.h"
#include "topo/provenance/provenance.h"
#include "topo/serial/id_serial.h"
#include "topo/serial/origin_serial.h"

// The serial forms of a provenance record and of what it holds. JSON (read from a parsed
// document): {"generated":[[origin,[shape,...]],...],"modified":[...],"deleted":[shape,...]}, an
// origin {"Entity":shape} or {"Role":{"Box":{"Face":["Z","Max"]}}}; binary: each map as its
// record count and per record the origin and its shapes, then the deleted set. A map is read
// whole, then accepted only when its origins rise strictly ("keys out of order at box:Body") and
// no output list repeats a shape ("box:Body lists +f7 twice"); the deleted set takes shapes in any
// order, repeats once.
namespace norve::topo::records {

// The checks of one map after its list was read: the first origin that does not rise, then the
// first repeated shape. The message, or nothing when the list is a valid map.
std::expected<Provenance::Map, std::string> deserialize(std::vector<std::pair<Origin, std::vector<Shape>>>&& list);

}  // namespace norve::topo::records

namespace norve::topo::serial {

// The fields of a record as read, before the deleted list becomes a set.
struct ProvenanceRepr {
    Provenance::Map generated;
    Provenance::Map modified;
    std::vector<Shape> deleted;
};

}  // namespace norve::topo::serial

// One map of a record: the list of [origin, shapes] records in origin order.
template <>
struct norve::platform::Serial<norve::topo::Provenance::Map> {
    using Map = norve::topo::Provenance::Map;
    using Form = CustomForm;
    static void write_json(JsonWriter& w, const Map& m);
    static void write_binary(BinaryWriter& w, const Map& m);
    static std::expected<Map, JsonError> read_json(const JsonValue& v);
    static std::expected<Map, BinaryError> read_binary(BinaryReader& r);
};

template <>
struct norve::platform::Serial<norve::topo::serial::ProvenanceRepr> {
    using P = norve::topo::serial::ProvenanceRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Provenance";
    static constexpr auto fields =
        std::tuple{field("generated", &P::generated), field("modified", &P::modified), field("deleted", &P::deleted)};
};

// Read only from a parsed document or from binary (JSON text is parsed first).
template <>
struct norve::platform::Serial<norve::topo::Provenance> {
    using P = norve::topo::Provenance;
    using Form = CustomForm;
    static void write_json(JsonWriter& w, const P& p);
    static void write_binary(BinaryWriter& w, const P& p);
    static std::expected<P, JsonError> read_json(JsonReader& r);
    static std::expected<P, JsonError> read_json(const JsonValue& v);
    static std::expected<P, BinaryError> read_binary(BinaryReader& r);
};
