// tests/support/topo/serial_texts.h: reading one text as a serial value, from the text and from its document.
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "platform/serial/serial.h"

namespace norve::topo::testing {

// The messages of reading `text` as T from the text and from its parsed document ("" when read).
template <class T>
std::pair<std::string, std::string> errors(std::string_view text) {
    const auto t = platform::from_json<T>(text);
    const auto document = platform::parse_json(text);
    if (!document) return {t ? "" : t.error().message(), "unparsed: " + document.error().message()};
    const auto d = platform::read_json<T>(*document);
    return {t ? "" : t.error().message(), d ? "" : d.error().message()};
}

}  // namespace norve::topo::testing
