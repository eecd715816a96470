// topo/serial/idmap_serial.h
#pragma once
#include <expected>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial/serial.h"
#include "topo/idmap.h"
#include "topo/serial/id_serial.h"

// The serial form of an `IdMap`: a record of its eight maps in field order, each written as a
// list of [old, new] pairs in rising order of the old id. A list is read whole, then accepted
// only when its old ids rise strictly.
namespace norve::topo::pairs {

// "keys out of order at v1": the text of the first old id that does not rise.
std::string out_of_order(std::string_view key_text);

// The map of one list, or the first old id that does not rise above the one before it.
template <IdKind K>
std::expected<std::map<Id<K>, Id<K>>, Id<K>> deserialize(std::vector<std::pair<Id<K>, Id<K>>>&& list) {
    std::map<Id<K>, Id<K>> out;
    for (const auto& [from, to] : list) {
        if (!out.empty() && !(out.rbegin()->first < from)) return std::unexpected(from);
        out.emplace_hint(out.end(), from, to);
    }
    return out;
}

}  // namespace norve::topo::pairs

template <norve::topo::IdKind K>
struct norve::platform::Serial<std::map<norve::topo::Id<K>, norve::topo::Id<K>>> {
    using IdT = norve::topo::Id<K>;
    using Map = std::map<IdT, IdT>;
    using List = std::vector<std::pair<IdT, IdT>>;
    using Form = CustomForm;

    static void write_json(JsonWriter& w, const Map& m) {
        w.begin_array();
        for (const auto& [from, to] : m) {
            w.begin_array();
            platform::write_json(w, from);
            platform::write_json(w, to);
            w.end_array();
        }
        w.end_array();
    }
    static void write_binary(BinaryWriter& w, const Map& m) {
        w.varint(m.size());
        for (const auto& [from, to] : m) {
            platform::write_binary(w, from);
            platform::write_binary(w, to);
        }
    }
    static std::expected<Map, JsonError> read_json(JsonReader& r) {
        auto m = norve::topo::pairs::deserialize<K>(NORVE_TRY(platform::read_json<List>(r)));
        if (!m) return std::unexpected(r.error(norve::topo::pairs::out_of_order(m.error().text())));
        return std::move(*m);
    }
    static std::expected<Map, JsonError> read_json(const JsonValue& v) {
        auto m = norve::topo::pairs::deserialize<K>(NORVE_TRY(platform::read_json<List>(v)));
        if (!m) return std::unexpected(JsonError{norve::topo::pairs::out_of_order(m.error().text())});
        return std::move(*m);
    }
    static std::expected<Map, BinaryError> read_binary(BinaryReader& r) {
        auto m = norve::topo::pairs::deserialize<K>(NORVE_TRY(platform::read_binary<List>(r)));
        if (!m) return std::unexpected(BinaryError::Invalid);
        return std::move(*m);
    }
};

template <>
struct norve::platform::Serial<norve::topo::IdMap> {
    using M = norve::topo::IdMap;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct IdMap";
    static constexpr auto fields = std::tuple{
        field("vertices", &M::vertices), field("edges", &M::edges),   field("faces", &M::faces),
        field("shells", &M::shells),     field("bodies", &M::bodies), field("curves", &M::curves),
        field("surfaces", &M::surfaces), field("curve2s", &M::curve2s),
    };
};

NORVE_SERIAL_EXTERN(norve::topo::IdMap);
