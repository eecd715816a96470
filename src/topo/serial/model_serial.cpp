/*
 * Writes a model as JSON or binary and reads it back. The writers walk the eight arenas in one
 * fixed kind order and emit empty slots too, so that position and generation survive the round
 * trip. The readers first fill a ModelRepr, then hand it to build, which makes the model or
 * refuses; each reader turns a refusal into its own error type.
 */
#include "topo/serial/model_serial.h"

#include <string_view>

#include "geom/serial/curve_serial.h"
#include "geom/serial/surface_serial.h"
#include "math/serial/precision_serial.h"
#include "topo/serial/entity_serial.h"
#include "topo/serial/slot_serial.h"

// Serves reading only: write_json spells the same keys itself, straight from the arenas, so a
// field renamed here must be renamed there and in kListKeys.
template <>
struct norve::platform::Serial<norve::topo::ModelRepr> {
    using R = norve::topo::ModelRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct ModelRepr";
    static constexpr auto fields = std::tuple{
        field("precision", &R::precision), field("vertices", &R::vertices), field("edges", &R::edges),
        field("faces", &R::faces),         field("shells", &R::shells),     field("bodies", &R::bodies),
        field("curves", &R::curves),       field("surfaces", &R::surfaces), field("curve2s", &R::curve2s),
    };
};

namespace norve::topo {
namespace {

using platform::BinaryError;
using platform::JsonError;

// Indexed by IdKind, so the order must agree with the enumerators and with the tie in list_of.
constexpr std::string_view kListKeys[8] = {"vertices", "edges", "faces", "shells",
                                           "bodies",   "curves", "surfaces", "curve2s"};

// Calls f once for each kind index from 0 to 7, passing the kind as a template argument. The comma
// fold guarantees that sequence, and the binary form depends on it because its lists carry no
// names.
template <class F>
void each_kind(F&& f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (f.template operator()<static_cast<IdKind>(K)>(), ...);
    }(std::make_index_sequence<8>());
}

template <IdKind K>
auto& list_of(ModelRepr& repr) {
    // The tuple is a temporary but holds references, so the result refers to repr's own list and
    // outlives the tuple.
    return std::get<static_cast<std::size_t>(K)>(std::tie(repr.vertices, repr.edges, repr.faces, repr.shells,
                                                          repr.bodies, repr.curves, repr.surfaces, repr.curve2s));
}

enum class BuildRefusal { TooManySlots, Precision };

// The model step: the precision is judged, then every slot is appended in list order and the
// indices are derived once.
std::expected<Model, BuildRefusal> build(ModelRepr&& repr) {
    // All eight lists are measured before any slot is moved. Binary input has had its counts
    // checked in read_slots, but for JSON this is the model step's only limit.
    bool too_long = false;
    each_kind([&]<IdKind K>() { too_long = too_long || list_of<K>(repr).size() > kMaxSlots; });
    if (too_long) return std::unexpected(BuildRefusal::TooManySlots);
    auto made = Model::make(repr.precision);
    if (!made) return std::unexpected(BuildRefusal::Precision);
    Model& model = *made;
    each_kind([&]<IdKind K>() {
        auto& list = list_of<K>(repr);
        for (auto& slot : list) model.template push_slot<K>(slot.generation, std::move(slot.value));
        list = {};
    });
    model.rebuild_indices();
    return std::move(*made);
}

std::string refusal_text(BuildRefusal refusal, const math::Precision& precision) {
    if (refusal == BuildRefusal::TooManySlots) return std::string(kTooManySlots);
    return TopoError(precision).message();
}

// A list from its declared count, refusing a count no arena can hold before reading a slot.
template <class T>
platform::BinaryResult read_slots(platform::BinaryReader& r, std::vector<SlotRepr<T>>& out) {
    const std::uint64_t count = NORVE_TRY(r.varint64());
    if (count > kMaxSlots) return std::unexpected(BinaryError::Invalid);
    out.reserve(r.reservation<SlotRepr<T>>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        SlotRepr<T> slot;
        slot.generation = NORVE_TRY(r.varint32());
        // A false marker leaves the value empty but keeps the generation: generation 3 with a
        // false marker becomes an empty slot of generation 3, still taking its place in the list.
        if (NORVE_TRY(r.marker())) slot.value.emplace(NORVE_TRY(platform::read_binary<T>(r)));
        out.push_back(std::move(slot));
    }
    return {};
}

}  // namespace

void write_json(platform::JsonWriter& w, const Model& model) {
    w.begin_object();
    w.key("precision");
    platform::write_json(w, model.precision());
    each_kind([&]<IdKind K>() {
        w.key(kListKeys[static_cast<std::size_t>(K)]);
        w.begin_array();
        // The slot's index is not written, since its place in the array gives it; an empty slot
        // must therefore appear, with a null value.
        model.template arena<K>().slots([&](std::uint32_t, std::uint32_t generation, const auto* value) {
            w.begin_object();
            w.key("generation");
            w.integer(generation);
            w.key("value");
            if (value) platform::write_json(w, *value);
            else w.null();
            w.end_object();
        });
        w.end_array();
    });
    w.end_object();
}

void write_binary(platform::BinaryWriter& w, const Model& model) {
    platform::write_binary(w, model.precision());
    each_kind([&]<IdKind K>() {
        const auto& arena = model.template arena<K>();
        // The reader takes exactly this many slots, so the count has to match what the walk below
        // emits.
        w.varint(arena.len());
        arena.slots([&](std::uint32_t, std::uint32_t generation, const auto* value) {
            w.varint(generation);
            w.marker(value != nullptr);
            if (value) platform::write_binary(w, *value);
        });
    });
}

std::expected<Model, JsonError> read_model_json(platform::JsonReader& r) {
    ModelRepr repr = NORVE_TRY(platform::read_json<ModelRepr>(r));
    // Copied before repr is moved into build, because the refusal text still needs it.
    const math::Precision precision = repr.precision;
    auto model = build(std::move(repr));
    if (!model) return std::unexpected(r.error(refusal_text(model.error(), precision)));
    return std::move(*model);
}

std::expected<Model, JsonError> read_model_json(const platform::JsonValue& v) {
    ModelRepr repr = NORVE_TRY(platform::read_json<ModelRepr>(v));
    const math::Precision precision = repr.precision;
    auto model = build(std::move(repr));
    if (!model) return std::unexpected(JsonError{refusal_text(model.error(), precision)});
    return std::move(*model);
}

std::expected<Model, BinaryError> read_model_binary(platform::BinaryReader& r) {
    ModelRepr repr;
    repr.precision = NORVE_TRY(platform::read_binary<math::Precision>(r));
    platform::BinaryResult status;
    each_kind([&]<IdKind K>() {
        // each_kind cannot be left early, so after a failure the remaining kinds are skipped here;
        // otherwise they would read from a wrong position and overwrite the first error.
        if (status) status = read_slots(r, list_of<K>(repr));
    });
    NORVE_TRY(status);
    auto model = build(std::move(repr));
    if (!model) return std::unexpected(BinaryError::Invalid);
    return std::move(*model);
}

}  // namespace norve::topo
