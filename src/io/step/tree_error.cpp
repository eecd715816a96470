// io/step/tree_error.cpp
#include "io/step/tree_error.h"

#include <cstdio>

#include "platform/overload.h"
#include "platform/utf8.h"

namespace norve::io::step::assembly {

namespace {

// Words the reasons a product tree cannot be written. TreeError's message picks one overload per
// alternative and passes product names through quoted, which decodes them as UTF-8 and escapes
// what would be invisible or ambiguous between the quotes. Numbers are printed as stored, with no
// shift to counting from one.
void append_code(std::string& out, std::uint32_t code) {
    char buf[16];
    // The longest result, eight hex digits, takes 12 characters and a terminator, so 16 bytes are
    // enough.
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(code));
    out += buf;
}

}  // namespace

std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < name.size();) {
        const platform::Utf8Char c = platform::decode_utf8(name, pos);
        if (!c.valid) {
            append_code(out, static_cast<unsigned char>(name[pos]));
        } else if (c.code == '"' || c.code == '\\') {
            out += '\\';
            out += static_cast<char>(c.code);
        } else if (c.code == '\t') {
            out += "\\t";
        } else if (c.code == '\r') {
            out += "\\r";
        } else if (c.code == '\n') {
            out += "\\n";
        } else if (c.code == 0) {
            out += "\\0";
        } else if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) {
            append_code(out, c.code);
        } else {
            out.append(name.substr(pos, c.length));
        }
        pos += c.length;
    }
    out += '"';
    return out;
}

std::string TreeError::message() const {
    using std::to_string;
    return std::visit(
        platform::Overload{
            [](const MissingBody& e) {
                return quoted(e.name) + " holds solid " + to_string(e.solid) + ", but only " + to_string(e.bodies) +
                       " bodies were given";
            },
            [](const SharedBody& e) { return "body " + to_string(e.body) + " is held by two products"; },
            [](const Placement& e) { return "the placement of " + quoted(e.name) + " cannot be written: " + e.detail; },
            [](const ColourRange& e) { return quoted(e.name) + " has a colour outside [0, 1]"; },
            [](const ColourWithoutSolid& e) { return quoted(e.name) + " has a colour and no solid to carry it"; },
            [](const ConflictingProduct& e) {
                return "product " + to_string(e.product) + " is named by two occurrences that differ";
            },
            [](const CyclicProduct& e) { return "product " + to_string(e.product) + " holds itself"; },
            [](const ForeignFace& e) {
                return e.face.text() + " is no face of the body " + to_string(e.body) + " written";
            },
        },
        value_);
}

}  // namespace norve::io::step::assembly
