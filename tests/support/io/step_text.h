// tests/support/io/step_text.h
#pragma once
#include <expected>
#include <stdexcept>
#include <string>

#include "io/step/read/entities.h"
#include "io/step/read/parser.h"
#include "io/step/read/refusal.h"

namespace norve::io::step::reader::testing {

// A parsed STEP file whose DATA section is `data`, with its entity view.
struct StepFile {
    part21::Exchange exchange;
    Entities entities{exchange.instances};

    explicit StepFile(const std::string& data) : exchange(parse_or_throw(data)) {}
    StepFile(const StepFile&) = delete;
    StepFile& operator=(const StepFile&) = delete;

    static part21::Exchange parse_or_throw(const std::string& data) {
        auto r = part21::parse("ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
                               "FILE_SCHEMA(('X'));ENDSEC;DATA;" + data + "ENDSEC;END-ISO-10303-21;");
        if (!r) throw std::runtime_error(r.error().message());
        return std::move(*r);
    }
};

// The text of a refusal, or "ok" for a value read.
template <class T>
std::string refusal_text(const std::expected<T, Refusal>& r) {
    return r ? "ok" : r.error().message();
}

// The value of a read the test expects to succeed; a refusal throws its text.
template <class T>
T read_ok(std::expected<T, Refusal> r) {
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

}  // namespace norve::io::step::reader::testing
