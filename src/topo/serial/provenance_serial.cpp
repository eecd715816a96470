/*
 * Reads and writes provenance records and their origin-to-shapes maps. Both readers of a map first
 * collect a plain list of pairs and pass it to deserialize, which checks it and builds the map, so
 * JSON and binary accept the same maps. A whole record is read into a ProvenanceRepr, and
 * from_repr then turns its deleted list into a set. Writers walk the maps in key order, which is
 * the order deserialize demands on the way back.
 */
#include "topo/serial/provenance_serial.h"

#include <set>
#include <span>

namespace norve::topo::records {

std::expected<Provenance::Map, std::string> deserialize(std::vector<std::pair<Origin, std::vector<Shape>>>&& list) {
    Provenance::Map out;
    for (auto& [origin, shapes] : list) {
        // The last key of out is the origin before this one. Asking for strictly less refuses a
        // repeated origin as well as a falling one: for the same origin twice, origin < origin is
        // false.
        if (!out.empty() && !(out.rbegin()->first < origin))
            return std::unexpected("keys out of order at " + origin.text());
        // The check above proves that the origin belongs at the end, so the hint is exact and no
        // search is needed. The origin is moved from here, so the message above had to use it
        // earlier.
        out.emplace_hint(out.end(), std::move(origin), Provenance::Shapes(std::span<const Shape>(shapes)));
    }
    // The first shape equal to one before it, found through a set: a list read from a file may
    // be long, and comparing each shape with every earlier one would be quadratic.
    std::set<Shape> seen;
    // A separate pass, so a misplaced origin anywhere in the list is reported before any repeated
    // shape.
    for (const auto& [origin, shapes] : out) {
        // Repeats count within one origin only; the same shape may be listed under two origins.
        seen.clear();
        for (const Shape& shape : shapes)
            if (!seen.insert(shape).second) return std::unexpected(origin.text() + " lists " + shape.text() + " twice");
    }
    return out;
}

}  // namespace norve::topo::records

namespace norve::platform {

using norve::topo::Origin;
using norve::topo::Provenance;
using norve::topo::Shape;

void Serial<Provenance::Map>::write_json(JsonWriter& w, const Map& m) {
    w.begin_array();
    for (const auto& [origin, shapes] : m) {
        w.begin_array();
        norve::topo::serial::write_json(w, origin);
        w.begin_array();
        // The shapes keep the order of their list; they are not sorted.
        for (const Shape& s : shapes) platform::write_json(w, s);
        w.end_array();
        w.end_array();
    }
    w.end_array();
}

void Serial<Provenance::Map>::write_binary(BinaryWriter& w, const Map& m) {
    // Counts come before their items because the binary form has no end marks.
    w.varint(m.size());
    for (const auto& [origin, shapes] : m) {
        norve::topo::serial::write_binary(w, origin);
        w.varint(shapes.size());
        for (const Shape& s : shapes) platform::write_binary(w, s);
    }
}

std::expected<Provenance::Map, JsonError> Serial<Provenance::Map>::read_json(const JsonValue& v) {
    if (!v.is_array()) return std::unexpected(JsonError{invalid_type(v.describe(), "a sequence")});
    std::vector<std::pair<Origin, std::vector<Shape>>> list;
    list.reserve(v.as_array().size());
    for (const JsonValue& record : v.as_array()) {
        constexpr std::string_view tuple = "a tuple of size 2";
        if (!record.is_array()) return std::unexpected(JsonError{invalid_type(record.describe(), tuple)});
        const auto& pair = record.as_array();
        if (pair.size() < 2) return std::unexpected(JsonError{invalid_length(pair.size(), tuple)});
        if (pair.size() > 2) return std::unexpected(JsonError{invalid_length(pair.size(), "fewer elements in array")});
        // The origin is read before the shapes, so its error wins when both are bad.
        Origin origin = NORVE_TRY(norve::topo::serial::read_origin(pair[0]));
        list.emplace_back(std::move(origin), NORVE_TRY(platform::read_json<std::vector<Shape>>(pair[1])));
    }
    auto map = norve::topo::records::deserialize(std::move(list));
    if (!map) return std::unexpected(JsonError{std::move(map).error()});
    return std::move(*map);
}

std::expected<Provenance::Map, BinaryError> Serial<Provenance::Map>::read_binary(BinaryReader& r) {
    const std::uint64_t count = NORVE_TRY(r.varint64());
    std::vector<std::pair<Origin, std::vector<Shape>>> list;
    // The count comes from the input, so the reader is asked how much to reserve for it. The loop
    // still runs to the full count and stops at the first failed read.
    list.reserve(r.reservation<std::pair<Origin, std::vector<Shape>>>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Origin origin = NORVE_TRY(norve::topo::serial::read_origin(r));
        list.emplace_back(std::move(origin), NORVE_TRY(platform::read_binary<std::vector<Shape>>(r)));
    }
    auto map = norve::topo::records::deserialize(std::move(list));
    // The binary error has no text, so the message naming the origin is dropped.
    if (!map) return std::unexpected(BinaryError::Invalid);
    return std::move(*map);
}

namespace {

Provenance from_repr(norve::topo::serial::ProvenanceRepr&& repr) {
    // Building the set sorts the list and folds repeats, so no check is needed here, unlike the
    // maps.
    std::set<Shape> deleted(repr.deleted.begin(), repr.deleted.end());
    return Provenance::from_parts(std::move(repr.generated), std::move(repr.modified), std::move(deleted));
}

}  // namespace

void Serial<Provenance>::write_json(JsonWriter& w, const Provenance& p) {
    w.begin_object();
    w.key("generated");
    platform::write_json(w, p.generated());
    w.key("modified");
    platform::write_json(w, p.modified());
    w.key("deleted");
    w.begin_array();
    for (const Shape& s : p.deleted()) platform::write_json(w, s);
    w.end_array();
    w.end_object();
}

// Fields are told apart by position alone, so this order must match the fields of ProvenanceRepr,
// through which read_binary reads.
void Serial<Provenance>::write_binary(BinaryWriter& w, const Provenance& p) {
    platform::write_binary(w, p.generated());
    platform::write_binary(w, p.modified());
    w.varint(p.deleted().size());
    for (const Shape& s : p.deleted()) platform::write_binary(w, s);
}

std::expected<Provenance, JsonError> Serial<Provenance>::read_json(JsonReader& r) {
    const JsonValue document = NORVE_TRY(parse_json_value(r));
    auto read = read_json(document);
    // Reading from a parsed value yields only a text; passing it through the reader makes it an
    // error of the same kind as a parse failure.
    if (!read) return std::unexpected(r.error(std::move(read).error().text));
    return read;
}

std::expected<Provenance, JsonError> Serial<Provenance>::read_json(const JsonValue& v) {
    return from_repr(NORVE_TRY(platform::read_json<norve::topo::serial::ProvenanceRepr>(v)));
}

std::expected<Provenance, BinaryError> Serial<Provenance>::read_binary(BinaryReader& r) {
    return from_repr(NORVE_TRY(platform::read_binary<norve::topo::serial::ProvenanceRepr>(r)));
}

}  // namespace norve::platform
