// platform/serial/binary.h
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norve::platform {

// Why compact binary input was refused. Each kind has one fixed sentence; `Invalid` deliberately
// names no cause (a type's own refusal text is dropped in binary).
enum class BinaryError : std::uint8_t { End, UnterminatedVarint, BadMarker, BadBool, BadUtf8, Invalid };

std::string_view message(BinaryError e);

using BinaryResult = std::expected<void, BinaryError>;

// Appends the compact binary form to a growable byte buffer. Writing cannot fail.
class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void byte(std::uint8_t b) { out_.push_back(b); }
    // Unsigned LEB128: seven bits a byte, lowest group first, high bit on every byte but the last.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<std::uint8_t>(v));
    }
    // Signed integers are zigzag-mapped (0, -1, 1, -2 -> 0, 1, 2, 3), then written as unsigned.
    void zigzag(std::int64_t v) {
        varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    // The IEEE 754 bits, little-endian, unchanged (NaN payloads and infinities survive).
    void f64(double v) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        if constexpr (std::endian::native == std::endian::big) bits = byteswap64(bits);
        std::uint8_t bytes[8];
        std::memcpy(bytes, &bits, 8);
        out_.insert(out_.end(), bytes, bytes + 8);
    }
    void boolean(bool b) { byte(b ? 1 : 0); }
    // The marker of an optional value: 0 absent, 1 present (the value follows).
    void marker(bool present) { byte(present ? 1 : 0); }
    void string(std::string_view s) {
        varint(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }

    std::vector<std::uint8_t>& buffer() { return out_; }

private:
    static std::uint64_t byteswap64(std::uint64_t v) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xFF);
        return r;
    }
    std::vector<std::uint8_t>& out_;
};

// Reads the compact binary form from a byte range with a cursor. Every read is bounds-checked; a
// read consumes exactly its value's bytes and leaves what follows to the caller.
class BinaryReader {
public:
    explicit BinaryReader(std::span<const std::uint8_t> bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    const std::uint8_t* cursor() const { return p_; }

    std::expected<std::uint8_t, BinaryError> byte() {
        if (p_ == end_) return std::unexpected(BinaryError::End);
        return *p_++;
    }
    // At most five bytes; a fifth byte may only add the top four bits.
    std::expected<std::uint32_t, BinaryError> varint32() {
        auto v = varint_of_width(5, 0x0F);
        if (!v) return std::unexpected(v.error());
        return static_cast<std::uint32_t>(*v);
    }
    // At most three bytes; a third byte may only add the top two bits.
    std::expected<std::uint16_t, BinaryError> varint16() {
        auto v = varint_of_width(3, 0x03);
        if (!v) return std::unexpected(v.error());
        return static_cast<std::uint16_t>(*v);
    }
    // At most ten bytes; a tenth byte may only be 0 or 1.
    std::expected<std::uint64_t, BinaryError> varint64() { return varint_of_width(10, 0x01); }
    std::expected<std::int64_t, BinaryError> zigzag() {
        auto u = varint64();
        if (!u) return std::unexpected(u.error());
        return static_cast<std::int64_t>((*u >> 1) ^ (~(*u & 1) + 1));
    }
    std::expected<double, BinaryError> f64() {
        if (remaining() < 8) return std::unexpected(BinaryError::End);
        std::uint64_t bits;
        std::memcpy(&bits, p_, 8);
        p_ += 8;
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t r = 0;
            for (int i = 0; i < 8; ++i) r = (r << 8) | ((bits >> (8 * i)) & 0xFF);
            bits = r;
        }
        return std::bit_cast<double>(bits);
    }
    std::expected<bool, BinaryError> boolean() {
        auto b = byte();
        if (!b) return std::unexpected(b.error());
        if (*b > 1) return std::unexpected(BinaryError::BadBool);
        return *b == 1;
    }
    // The optional-value marker: true when a value follows.
    std::expected<bool, BinaryError> marker() {
        auto b = byte();
        if (!b) return std::unexpected(b.error());
        if (*b > 1) return std::unexpected(BinaryError::BadMarker);
        return *b == 1;
    }
    std::expected<std::string, BinaryError> string();

    // How many elements a list of `count` declared elements may reserve up front: none when the
    // input holds fewer bytes than the count (it cannot be honest), else at most 1 MiB worth.
    template <class T>
    std::size_t reservation(std::uint64_t count) const {
        if (count > remaining()) return 0;
        constexpr std::uint64_t cap = (std::uint64_t{1} << 20) / sizeof(T);
        static_assert(cap > 0);
        return static_cast<std::size_t>(count < cap ? count : cap);
    }

private:
    std::expected<std::uint64_t, BinaryError> varint_of_width(int width, std::uint8_t last_max) {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            if (p_ == end_) return std::unexpected(BinaryError::End);
            const std::uint8_t b = *p_++;
            if (i == width - 1) {
                if (b > last_max) return std::unexpected(BinaryError::UnterminatedVarint);
                return v | (static_cast<std::uint64_t>(b) << (7 * i));
            }
            v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) return v;
        }
        return v;  // not reached: the last permitted byte always returns
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

}  // namespace norve::platform
