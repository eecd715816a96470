/*
 * Converts a whole model to and from a versioned envelope, in binary or JSON. The writers put the
 * version ahead of the model and reserve their buffer from the model's slot counts. The readers go
 * over the input twice: a first look takes only the version, and the full decode starts again from
 * the beginning once that version is accepted. Failures of either direction end up in one error
 * type, which turns itself into a message.
 */
#include "io/native/native.h"

#include <string>

namespace norve::io::native {

std::string NativeError::message() const {
    struct Text {
        std::string operator()(const Version& v) const {
            return "native format version " + std::to_string(v.found) + " is not " + std::to_string(v.newest) +
                   ", the one this build reads";
        }
        std::string operator()(const Encode& e) const { return "could not encode the model: " + e.detail; }
        std::string operator()(const Decode& d) const { return "could not decode the model: " + d.detail; }
    };
    return std::visit(Text{}, value_);
}

namespace {

// Room for the whole output up front: a box's slots average about 43 bytes in binary and 145
// in JSON, and regrowing a buffer of tens of megabytes costs more than the writing.
std::size_t reserve_bytes(const topo::Model& m, std::size_t per_slot) {
    const std::uint64_t slots = m.arena<topo::IdKind::Vertex>().len() + m.arena<topo::IdKind::Edge>().len() +
                                m.arena<topo::IdKind::Face>().len() + m.arena<topo::IdKind::Shell>().len() +
                                m.arena<topo::IdKind::Body>().len() + m.arena<topo::IdKind::Curve>().len() +
                                m.arena<topo::IdKind::Surface>().len() + m.arena<topo::IdKind::Curve2>().len();
    // The 128 covers the envelope and whatever does not grow with the slots. For 100 slots at 48
    // bytes this gives 4928.
    return static_cast<std::size_t>(128 + slots * per_slot);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, NativeError> to_bytes(const topo::Model& model) {
    std::vector<std::uint8_t> out;
    out.reserve(reserve_bytes(model, 48));
    platform::BinaryWriter w(out);
    w.varint(kVersion);
    topo::write_binary(w, model);
    return out;
}

std::expected<topo::Model, NativeError> from_bytes(std::span<const std::uint8_t> bytes) {
    // A refusal names where the reader stopped, counted from the first byte.
    const auto failure = [&](platform::BinaryError e, const platform::BinaryReader& r) {
        // Both readers start at `bytes.data()`, so the subtraction holds for whichever one failed.
        const auto offset = static_cast<std::size_t>(r.cursor() - bytes.data());
        return std::unexpected(NativeError(NativeError::Decode::of(e, offset)));
    };
    platform::BinaryReader header(bytes);
    const auto version = header.varint32();
    if (!version) return failure(version.error(), header);
    // Checked before the model is decoded, so a file of another version is reported as such and
    // not as malformed data.
    if (*version != kVersion) return std::unexpected(NativeError::Version{*version, kVersion});
    // A fresh reader from the first byte, because NativeIn decodes the version field again.
    platform::BinaryReader r(bytes);
    auto in = platform::read_binary<NativeIn>(r);
    if (!in) return failure(in.error(), r);
    return std::move(in->model);
}

std::expected<std::string, NativeError> to_json(const topo::Model& model) {
    std::string out;
    out.reserve(reserve_bytes(model, 160));
    platform::JsonWriter w(out);
    w.begin_object();
    w.key("version");
    w.integer(kVersion);
    w.key("model");
    topo::write_json(w, model);
    w.end_object();
    // The writer's status is asked once, after the envelope is closed; on failure the partial text
    // is dropped.
    if (auto status = w.status(); !status) return std::unexpected(status.error());
    return out;
}

std::expected<topo::Model, NativeError> from_json(std::string_view text) {
    // Header declares only the version, so this pass relies on the JSON reader passing over the
    // "model" key.
    const auto header = platform::from_json<Header>(text);
    if (!header) return std::unexpected(header.error());
    if (header->version != kVersion) return std::unexpected(NativeError::Version{header->version, kVersion});
    auto in = platform::from_json<NativeIn>(text);
    if (!in) return std::unexpected(in.error());
    return std::move(in->model);
}

}  // namespace norve::io::native
