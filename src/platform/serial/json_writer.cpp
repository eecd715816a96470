/*
 * Appends numbers and escaped strings to the writer's JSON text. A number first calls separate,
 * which adds the comma owed by the value before it, and then sets comma_ for the next one. A
 * non-finite double is written as null, which keeps the text well-formed, and the first one is
 * remembered for status to report.
 */
#include "platform/serial/json_writer.h"

#include <charconv>
#include <cmath>

#include "platform/number_text.h"

namespace norve::platform {

std::string JsonEncodeError::message() const {
    std::string out = "the non-finite number " + plain(value);
    if (!key.empty()) out += " in field `" + key + "`";
    out += " cannot be written as JSON";
    return out;
}

void JsonWriter::number(double v) {
    separate();
    comma_ = true;
    if (!std::isfinite(v)) {
        if (!failed_) {
            failed_ = true;
            // The key is copied, since key_ is just a view. It is the last key written, so an
            // array element is reported under it too.
            error_ = {v, std::string(key_)};
        }
        out_ += "null";
        return;
    }
    append_json(out_, v);
}

void JsonWriter::integer(std::uint64_t v) {
    separate();
    comma_ = true;
    // The longest result has 20 characters, so the conversion cannot run out of room and its error
    // code is not needed.
    char buf[24];
    out_.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

void JsonWriter::signed_integer(std::int64_t v) {
    separate();
    comma_ = true;
    char buf[24];
    out_.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

std::expected<void, JsonEncodeError> JsonWriter::status() const {
    if (failed_) return std::unexpected(error_);
    return {};
}

void JsonWriter::escaped(std::string_view s) { append_json_escaped(out_, s); }

void append_json_escaped(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t run = 0;  // start of the pending run of bytes that need no escape
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    out.append(s, run, s.size() - run);
}

}  // namespace norve::platform
