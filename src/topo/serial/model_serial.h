// topo/serial/model_serial.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "math/precision.h"
#include "platform/serial/serial.h"
#include "topo/arena.h"
#include "topo/entity.h"
#include "topo/model.h"
#include "topo/serial/slot_serial.h"

// The serial form of a whole model: its precision and, per arena in `IdKind` order, one slot
// record per slot (free slots included), so every id keeps its index and generation. JSON:
// {"precision":{...},"vertices":[{"generation":0,"value":{...}},...],...,"curve2s":[...]}, a free
// slot's value null; binary: the precision, then per arena the slot count and each slot's
// generation, presence byte and value. Reading builds a new model: the records are read (and
// their geometry validated) first, then the precision is judged, then every slot is appended and
// the indices are rebuilt once. References between records are not checked: an id that does not
// resolve fails later, when an access meets it, as any stale id does.
namespace norve::topo {

// A model as read, before it is built.
struct ModelRepr {
    math::Precision precision;
    std::vector<SlotRepr<record::Vertex>> vertices;
    std::vector<SlotRepr<record::Edge>> edges;
    std::vector<SlotRepr<record::Face>> faces;
    std::vector<SlotRepr<record::Shell>> shells;
    std::vector<SlotRepr<record::Body>> bodies;
    std::vector<SlotRepr<geom::Curve>> curves;
    std::vector<SlotRepr<geom::Surface>> surfaces;
    std::vector<SlotRepr<geom::Curve2>> curve2s;
};

// An arena holds at most this many slots (indices 0 to 4294967295); a longer list is refused.
inline constexpr std::uint64_t kMaxSlots = std::uint64_t{1} << 32;

// The words of the refusal of a list longer than an arena can hold.
inline constexpr std::string_view kTooManySlots = "a slot list holds more than 4294967296 slots";

// Writing cannot fail; a non-finite double is remembered by the JSON writer, whose status
// refuses it.
void write_json(platform::JsonWriter& w, const Model& model);
void write_binary(platform::BinaryWriter& w, const Model& model);

// A new model from JSON text at the reader's position, from a parsed document, or from the
// binary form at the cursor (exactly the model's bytes are read).
std::expected<Model, platform::JsonError> read_model_json(platform::JsonReader& r);
std::expected<Model, platform::JsonError> read_model_json(const platform::JsonValue& v);
std::expected<Model, platform::BinaryError> read_model_binary(platform::BinaryReader& r);

}  // namespace norve::topo

// A model embedded in a larger record (the native envelope, the body stream).
template <>
struct norve::platform::Serial<norve::topo::Model> {
    using Form = CustomForm;
    static void write_json(JsonWriter& w, const norve::topo::Model& m) { norve::topo::write_json(w, m); }
    static void write_binary(BinaryWriter& w, const norve::topo::Model& m) { norve::topo::write_binary(w, m); }
    static std::expected<norve::topo::Model, JsonError> read_json(JsonReader& r) {
        return norve::topo::read_model_json(r);
    }
    static std::expected<norve::topo::Model, JsonError> read_json(const JsonValue& v) {
        return norve::topo::read_model_json(v);
    }
    static std::expected<norve::topo::Model, BinaryError> read_binary(BinaryReader& r) {
        return norve::topo::read_model_binary(r);
    }
};
