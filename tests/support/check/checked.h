// tests/support/check/checked.h: the checker's report on a body, as text, for table-driven row tests.
#pragma once
#include <string>

#include "check/check.h"
#include "support/io/native_bodies.h"

namespace norve::testing {

inline const topo::Body kBody0{topo::BodyId{0, 0}, topo::Orientation::Forward};

// The report text of body 0 at `level`.
inline std::string report_text(const topo::Model& model, check::Level level = check::Level::Fast) {
    return check::check(model, kBody0, level).text();
}

// The same for a hand-written model, or why it did not load.
inline std::string report_text(const NativeModel& model, check::Level level = check::Level::Fast) {
    auto loaded = model.load();
    if (!loaded) return "not loaded: " + loaded.error().message();
    return report_text(*loaded, level);
}

// The lines of a report text that begin with `prefix` ("M3 ", "V"), for tests of one family of
// rows on a body that other rows also judge.
inline std::string rows_of(const std::string& text, const std::string& prefix) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at) + 1;
        if (text.compare(at, prefix.size(), prefix) == 0) out += text.substr(at, end - at);
        at = end;
    }
    return out;
}

}  // namespace norve::testing
