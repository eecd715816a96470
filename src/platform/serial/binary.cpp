/*
 * Maps each BinaryError to its fixed sentence and reads length-prefixed strings through the
 * reader's cursor.
 */
#include "platform/serial/binary.h"

#include "platform/utf8.h"

namespace norve::platform {

std::string_view message(BinaryError e) {
    switch (e) {
        case BinaryError::End: return "Hit the end of buffer, expected more data";
        case BinaryError::UnterminatedVarint: return "Varint did not terminate within its width";
        case BinaryError::BadMarker: return "Found an optional marker that wasn't 0 or 1";
        case BinaryError::BadBool: return "Found a bool that wasn't 0 or 1";
        case BinaryError::BadUtf8: return "Tried to parse invalid utf-8";
        case BinaryError::Invalid: return "Failed to decode a value that its type refuses";
    }
    // Reached only by a value outside the enumerators; it reads as Invalid does.
    return "Failed to decode a value that its type refuses";
}

std::expected<std::string, BinaryError> BinaryReader::string() {
    auto n = varint64();
    if (!n) return std::unexpected(n.error());
    // Compared at 64 bits, before the narrowing cast and any pointer arithmetic: a declared length
    // of 300 with 5 bytes left ends here as End.
    if (*n > remaining()) return std::unexpected(BinaryError::End);
    std::string_view bytes(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(*n));
    if (!valid_utf8(bytes)) return std::unexpected(BinaryError::BadUtf8);
    // Moved only after the check, so BadUtf8 leaves the cursor just past the length.
    p_ += *n;
    return std::string(bytes);
}

}  // namespace norve::platform
