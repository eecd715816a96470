/*
 * Builds JSON value trees from text by recursive descent over a JsonReader, and answers lookups in
 * them. A whole text goes through parse_json, which parses one value and then asks the reader to
 * finish; parse_json_value picks a branch from the next byte and calls itself for elements and
 * member values. The first error stops the parse and travels up as the unexpected result. Parsed
 * members end in JsonValue::object, which leaves keys sorted and unique, the order the binary
 * search in find depends on.
 */
#include "platform/json_document.h"

#include <algorithm>

namespace norve::platform {

JsonValue JsonValue::object(Object members) {
    // Stability matters: equal keys keep their incoming order, so the last of a run is the one
    // given last, and that one wins. Members b:1, a:2, b:3 sort to a:2, b:1, b:3 and end as a:2,
    // b:3.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    std::size_t w = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
        // While nothing has been dropped, w equals i, and the test avoids moving a member onto
        // itself.
        if (w != i) members[w] = std::move(members[i]);
        ++w;
    }
    members.resize(w);
    JsonValue v;
    v.v_ = std::move(members);
    return v;
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const Object& members = as_object();
    const auto it = std::lower_bound(members.begin(), members.end(), key,
                                     [](const Member& m, std::string_view k) { return m.key < k; });
    // lower_bound stops at the first key not less than the one sought, which may be a different
    // key.
    if (it == members.end() || it->key != key) return nullptr;
    return &it->value;
}

std::string JsonValue::describe() const {
    switch (kind()) {
        case Kind::Null: return std::string(found::null);
        case Kind::Bool: return found::boolean(as_bool());
        case Kind::Number: return as_number().describe();
        case Kind::String: return found::string(as_string());
        case Kind::Array: return std::string(found::sequence);
        case Kind::Object: return std::string(found::map);
    }
    return std::string(found::null);
}

std::expected<JsonValue, JsonError> parse_json_value(JsonReader& r) {
    const int c = r.peek();
    switch (c) {
        case -1: return std::unexpected(r.peek_error("EOF while parsing a value"));
        case '{': {
            if (auto o = r.open(); !o) return std::unexpected(std::move(o).error());
            JsonValue::Object members;
            bool first = true;
            while (true) {
                auto key = r.next_key(first);
                if (!key) return std::unexpected(std::move(key).error());
                // An empty optional marks the end of the object, as distinct from an error.
                if (!*key) break;
                // Copied before the reader moves on, so the name does not depend on the reader's
                // storage while the value is parsed.
                std::string name(**key);
                if (auto col = r.colon(); !col) return std::unexpected(std::move(col).error());
                auto value = parse_json_value(r);
                if (!value) return value;
                members.push_back({std::move(name), std::move(*value)});
            }
            r.close_object();
            return JsonValue::object(std::move(members));
        }
        case '[': {
            if (auto o = r.open(); !o) return std::unexpected(std::move(o).error());
            JsonValue::Array elements;
            bool first = true;
            while (true) {
                auto more = r.next_element(first);
                if (!more) return std::unexpected(std::move(more).error());
                if (!*more) break;
                auto value = parse_json_value(r);
                if (!value) return value;
                elements.push_back(std::move(*value));
            }
            r.close_array();
            return JsonValue(std::move(elements));
        }
        case '"': {
            auto s = r.string("a string");
            if (!s) return std::unexpected(std::move(s).error());
            return JsonValue(std::string(*s));
        }
        case 't':
        case 'f': {
            auto b = r.boolean();
            if (!b) return std::unexpected(std::move(b).error());
            return JsonValue(*b);
        }
        case 'n': {
            auto n = r.null();
            if (!n) return std::unexpected(std::move(n).error());
            return JsonValue();
        }
        default: {
            // A number starts with a minus or a digit, so "+1" and ".5" are refused here.
            if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(r.peek_error("expected value"));
            auto n = r.number("a value");
            if (!n) return std::unexpected(std::move(n).error());
            return JsonValue(*n);
        }
    }
}

std::expected<JsonValue, JsonError> parse_json(std::string_view text) {
    JsonReader r(text);
    auto v = parse_json_value(r);
    if (!v) return v;
    // One complete value is not enough: if finish fails, its error replaces the parsed value.
    if (auto end = r.finish(); !end) return std::unexpected(std::move(end).error());
    return v;
}

}  // namespace norve::platform
