// io/body/stream.cpp
#include "io/body/stream.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "io/body/compat.h"
#include "io/body/import.h"
#include "topo/serial/id_serial.h"
#include "topo/serial/idmap_serial.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/provenance_serial.h"

namespace norve::io::body {

namespace {

// Room for a small body's stream up front (a cylinder takes about 1.5 KB in binary).
constexpr std::size_t kReserveBytes = 2048;

// The four fields after the version, in either encoding.
template <class Writer>
void write_fields(Writer& w, const Dense& d, const topo::Provenance& provenance) {
    if constexpr (std::is_same_v<Writer, platform::JsonWriter>) {
        w.key("model");
        platform::write_json(w, d.model);
        w.key("body");
        platform::write_json(w, d.body);
        w.key("provenance");
        platform::write_json(w, provenance);
        w.key("map");
        platform::write_json(w, d.map);
    } else {
        platform::write_binary(w, d.model);
        platform::write_binary(w, d.body);
        platform::write_binary(w, provenance);
        platform::write_binary(w, d.map);
    }
}

// What the JSON reader looks at before the content: whether the text is an object, whether its
// "magic" member is the magic, and its "version" when that is an integer a u32 holds. The whole
// text is read (so a syntax error anywhere is found first); a repeated member counts as its
// last occurrence, as in a parsed document.
struct Envelope {
    bool object = false;
    bool magic = false;
    std::optional<std::uint32_t> version;
};

std::expected<Envelope, platform::JsonError> envelope(std::string_view text) {
    platform::JsonReader r(text);
    Envelope e;
    if (r.peek() != '{') {
        NORVE_TRY(r.skip_value());
        NORVE_TRY(r.finish());
        return e;
    }
    e.object = true;
    NORVE_TRY(r.open());
    bool first = true;
    while (true) {
        const std::optional<std::string_view> key = NORVE_TRY(r.next_key(first));
        if (!key) break;
        const bool is_magic = *key == "magic", is_version = *key == "version";
        NORVE_TRY(r.colon());
        const int c = r.peek();
        if (is_magic && c == '"') {
            e.magic = NORVE_TRY(r.string("a string")) == kMagic;
        } else if (is_version && (c == '-' || (c >= '0' && c <= '9'))) {
            const platform::JsonNumber n = NORVE_TRY(r.number("a number"));
            e.version.reset();
            if (n.kind == platform::JsonNumber::Kind::Unsigned && n.u <= UINT32_MAX)
                e.version = static_cast<std::uint32_t>(n.u);
        } else {
            if (is_magic) e.magic = false;
            if (is_version) e.version.reset();
            NORVE_TRY(r.skip_value());
        }
    }
    r.close_object();
    NORVE_TRY(r.finish());
    return e;
}

}  // namespace

std::expected<Dense, BodyError> dense(const topo::Model& model, topo::Body body) {
    topo::Model out = NORVE_TRY(topo::Model::make(model.precision()));
    // A body handle's orientation is how the handle was reached, not part of the solid: written
    // reversed, every shell would read inside out and no import would take the stream back.
    auto [copy, map] = NORVE_TRY(out.import(model, topo::Body{body.id}));
    return Dense{std::move(out), copy, std::move(map)};
}

std::expected<std::vector<std::uint8_t>, BodyError> write(const topo::Model& model, topo::Body body,
                                                          const topo::Provenance& provenance) {
    const Dense d = NORVE_TRY(dense(model, body));
    std::vector<std::uint8_t> out;
    out.reserve(kReserveBytes);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    platform::BinaryWriter w(out);
    w.varint(kVersion);
    write_fields(w, d, provenance);
    return out;
}

std::expected<std::string, BodyError> to_json(const topo::Model& model, topo::Body body,
                                              const topo::Provenance& provenance) {
    const Dense d = NORVE_TRY(dense(model, body));
    std::string out;
    out.reserve(4 * kReserveBytes);
    platform::JsonWriter w(out);
    w.begin_object();
    w.key("magic");
    w.string(kMagic);
    w.key("version");
    w.integer(kVersion);
    write_fields(w, d, provenance);
    w.end_object();
    if (auto status = w.status(); !status) return std::unexpected(status.error());
    return out;
}

std::expected<Imported, BodyError> read(topo::Model& model, std::span<const std::uint8_t> bytes, math::Meter& meter) {
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return std::unexpected(BodyError::Magic{});
    const std::span<const std::uint8_t> content = bytes.subspan(kMagic.size());
    platform::BinaryReader r(content);
    const auto version = r.varint32();
    if (!version) return std::unexpected(compat::decode_failure(version.error(), r, content));
    NORVE_TRY(meter.tick());
    BodyIn in = NORVE_TRY(compat::decode(*version, content));
    return import(model, std::move(in), *version, meter);
}

std::expected<Imported, BodyError> from_json(topo::Model& model, std::string_view text, math::Meter& meter) {
    const auto e = envelope(text);
    if (!e) return std::unexpected(e.error());
    if (!e->object || !e->magic) return std::unexpected(BodyError::Magic{});
    if (!e->version) return std::unexpected(BodyError::Decode{"no version a u32 holds"});
    NORVE_TRY(meter.tick());
    BodyIn in = NORVE_TRY(compat::decode(*e->version, compat::JsonContent{text}));
    return import(model, std::move(in), *e->version, meter);
}

}  // namespace norve::io::body
