// platform/serial/json_writer.h
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace norve::platform {

// A double that JSON cannot carry (an infinity or a NaN), with the key it was to be written under.
struct JsonEncodeError {
    double value = 0.0;
    std::string key;

    std::string message() const;
};

// Appends compact JSON (no white space at all) to a text buffer. Commas are placed by the writer;
// the caller only opens, keys, writes values and closes. A non-finite double does not stop the
// calls: the first one is remembered, and `status` reports it, so a save that cannot be read back
// is refused instead of written.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void begin_object() { separate(); out_ += '{'; comma_ = false; }
    void end_object() { out_ += '}'; comma_ = true; }
    void begin_array() { separate(); out_ += '['; comma_ = false; }
    void end_array() { out_ += ']'; comma_ = true; }
    // The key must outlive the value written under it (keys are normally static names).
    void key(std::string_view k) {
        separate();
        out_ += '"';
        escaped(k);
        out_ += "\":";
        key_ = k;
        comma_ = false;
    }
    void number(double v);
    void integer(std::uint64_t v);
    void signed_integer(std::int64_t v);
    void boolean(bool b) { separate(); out_ += b ? "true" : "false"; comma_ = true; }
    void null() { separate(); out_ += "null"; comma_ = true; }
    void string(std::string_view s) {
        separate();
        out_ += '"';
        escaped(s);
        out_ += '"';
        comma_ = true;
    }

    std::expected<void, JsonEncodeError> status() const;
    std::string& buffer() { return out_; }

private:
    void separate() {
        if (comma_) out_ += ',';
    }
    void escaped(std::string_view s);

    std::string& out_;
    bool comma_ = false;
    std::string_view key_;
    bool failed_ = false;
    JsonEncodeError error_;
};

// Appends `s` with JSON string escapes (\" \\ \b \t \n \f \r, \u00xx for other control bytes).
void append_json_escaped(std::string& out, std::string_view s);

}  // namespace norve::platform
