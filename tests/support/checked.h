// tests/support/checked.h: the checker's report on a body, as text, for table-driven row tests.
#pragma once
#include <string>

#include "check/check.h"
#include "support/native_bodies.h"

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

}  // namespace norve::testing
