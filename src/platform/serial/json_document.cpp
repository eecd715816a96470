/*
 * Turns JSON text into a tree of JsonValue by recursive descent and answers lookups and
 * descriptions on that tree. The Builder looks at the next character, lets the JsonReader consume
 * the matching token, and calls itself for nested elements; the first error ends the parse and is
 * passed up unchanged. Every object it closes goes through JsonValue::object, whose sorted,
 * duplicate-free members are what the binary search in find depends on.
 */
#include "platform/serial/json_document.h"

#include <algorithm>
#include <iterator>

namespace norve::platform {

JsonValue JsonValue::object(Object members) {
    // The sort must be stable: equal keys stay in text order, so the last of a run is the last
    // occurrence in the text.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    std::size_t w = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Skips a member while its successor has the same key, compacting in place. Members a:1,
        // b:2, a:3 sort to a:1, a:3, b:2; a:1 is skipped, a:3 moves to slot 0, b:2 to slot 1, and
        // the resize cuts the list to two.
        if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
        // The test avoids moving a member onto itself, which could lose its contents.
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
    // Needs the ascending key order made by object(); the search gives the first key not below the
    // one sought, so equality is still checked afterwards.
    const auto it = std::lower_bound(members.begin(), members.end(), key,
                                     [](const Member& m, std::string_view k) { return m.key < k; });
    if (it == members.end() || it->key != key) return nullptr;
    return &it->value;
}

std::string JsonValue::describe() const {
    // kind() is the variant's index cast to Kind, so the enumerators and the variant's
    // alternatives must stay in the same order.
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

namespace {

// Builds a document with two scratch stacks shared by every level, so each array and object is
// allocated once, at its final size, when it closes.
class Builder {
public:
    explicit Builder(JsonReader& r) : r_(r) {}

    std::expected<JsonValue, JsonError> value() {
        const int c = r_.peek();
        switch (c) {
            case -1: return std::unexpected(r_.peek_error("EOF while parsing a value"));
            case '{': return object();
            case '[': return array();
            case '"': {
                auto s = r_.string("a string");
                if (!s) return std::unexpected(std::move(s).error());
                return JsonValue(std::string(*s));
            }
            case 't':
            case 'f': {
                auto b = r_.boolean();
                if (!b) return std::unexpected(std::move(b).error());
                return JsonValue(*b);
            }
            case 'n': {
                auto n = r_.null();
                if (!n) return std::unexpected(std::move(n).error());
                return JsonValue();
            }
            default: {
                // Numbers have no single opening character, so anything but a minus or a digit is
                // refused here before the number reader runs.
                if (c != '-' && !(c >= '0' && c <= '9')) return std::unexpected(r_.peek_error("expected value"));
                auto n = r_.number("a value");
                if (!n) return std::unexpected(std::move(n).error());
                return JsonValue(*n);
            }
        }
    }

private:
    std::expected<JsonValue, JsonError> object() {
        if (auto o = r_.open(); !o) return std::unexpected(std::move(o).error());
        // Members from this index on belong to this object; those below it belong to enclosing
        // objects still open.
        const std::size_t mark = members_.size();
        bool first = true;
        while (true) {
            auto key = r_.next_key(first);
            if (!key) return std::unexpected(std::move(key).error());
            if (!*key) break;
            std::string name(**key);
            if (auto col = r_.colon(); !col) return std::unexpected(std::move(col).error());
            auto v = value();
            if (!v) return v;
            members_.push_back({std::move(name), std::move(*v)});
        }
        r_.close_object();
        JsonValue::Object members(std::make_move_iterator(members_.begin() + static_cast<std::ptrdiff_t>(mark)),
                                  std::make_move_iterator(members_.end()));
        members_.resize(mark);
        return JsonValue::object(std::move(members));
    }

    std::expected<JsonValue, JsonError> array() {
        if (auto o = r_.open(); !o) return std::unexpected(std::move(o).error());
        // For [1,[2,3]] the outer mark is 0 and the inner one 1: the inner array takes 2 and 3
        // from index 1 on, cuts the stack back to one entry, and is then pushed itself as the
        // outer array's second element.
        const std::size_t mark = values_.size();
        bool first = true;
        while (true) {
            auto more = r_.next_element(first);
            if (!more) return std::unexpected(std::move(more).error());
            if (!*more) break;
            auto v = value();
            if (!v) return v;
            values_.push_back(std::move(*v));
        }
        r_.close_array();
        JsonValue::Array elements(std::make_move_iterator(values_.begin() + static_cast<std::ptrdiff_t>(mark)),
                                  std::make_move_iterator(values_.end()));
        // Drops the moved-from entries so the enclosing array finds only its own elements on top.
        values_.resize(mark);
        return JsonValue(std::move(elements));
    }

    JsonReader& r_;
    std::vector<JsonValue> values_;
    std::vector<JsonValue::Member> members_;
};

}  // namespace

// An error leaves entries of unfinished levels on the scratch stacks; they go away with the
// Builder, which serves a single call.
std::expected<JsonValue, JsonError> parse_json_value(JsonReader& r) { return Builder(r).value(); }

std::expected<JsonValue, JsonError> parse_json(std::string_view text) {
    JsonReader r(text);
    auto v = parse_json_value(r);
    if (!v) return v;
    // A complete value is still discarded when finish() reports an error.
    if (auto end = r.finish(); !end) return std::unexpected(std::move(end).error());
    return v;
}

}  // namespace norve::platform
