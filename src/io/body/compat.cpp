// io/body/compat.cpp
#include "io/body/compat.h"

#include <optional>
#include <string>
#include <utility>

namespace norve::io::body::compat {

namespace {

// Versions other than the one there is: 0 was never written, later ones are newer than this
// build. Empty for version 1.
std::optional<BodyError> unread(std::uint32_t version) {
    if (version == 0) return BodyError::Decode{"no release wrote body version " + std::to_string(version)};
    // With kNewest at 1, version 2 is refused as Version{2, 1}.
    if (version > kNewest) return BodyError::Version{version, kNewest};
    return std::nullopt;
}

}  // namespace

BodyError decode_failure(platform::BinaryError e, const platform::BinaryReader& r, std::span<const std::uint8_t> content) {
    // The cursor counts from the start of content, which begins after the 8 magic bytes, so a
    // reader stopped 5 bytes in reports byte 13. The reader must run over this same content, or
    // the pointer subtraction has no meaning.
    const auto offset = kMagic.size() + static_cast<std::size_t>(r.cursor() - content.data());
    return format::Decode::of(e, offset);
}

std::expected<BodyIn, BodyError> decode(std::uint32_t version, std::span<const std::uint8_t> content) {
    if (auto refused = unread(version)) return std::unexpected(std::move(*refused));
    platform::BinaryReader r(content);
    // The content still opens with the version, so it is read again only to move the reader to the
    // model; its value is not compared with the argument.
    auto again = r.varint32();
    if (!again) return std::unexpected(decode_failure(again.error(), r, content));
    auto in = platform::read_binary<BodyIn>(r);
    if (!in) return std::unexpected(decode_failure(in.error(), r, content));
    // Moves the decoded model out of the result; returning *in plainly would copy it.
    return std::move(*in);
}

std::expected<BodyIn, BodyError> decode(std::uint32_t version, JsonContent content) {
    if (auto refused = unread(version)) return std::unexpected(std::move(*refused));
    platform::JsonReader r(content.text);
    auto in = platform::read_json<BodyIn>(r);
    if (!in) return std::unexpected(BodyError::Decode{std::move(in.error().text)});
    return std::move(*in);
}

}  // namespace norve::io::body::compat
