// tests/support/io/step_written.h
// Reading back what the STEP writer wrote: its entity texts and what they refer to.
#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/step/write/write.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"

namespace norve::io::step::testing {

inline topo::Body box(topo::Model& model, platform::Vec3 min = {0, 0, 0}, platform::Vec3 max = {1, 2, 3}) {
    math::Meter meter;
    return ops::primitive_box(model, min, max, meter).value().body;
}

inline std::string written(const topo::Model& model, std::vector<topo::Body> bodies) {
    auto text = write(model, bodies);
    if (!text) throw std::runtime_error(text.error().message());
    return std::move(*text);
}

// The entity texts of a written document, entity n at n - 1.
inline std::vector<std::string> entities(const std::string& document) {
    std::vector<std::string> out;
    std::size_t at = document.find("DATA;\n") + 6;
    for (std::size_t n = 1;; ++n) {
        const std::string head = "#" + std::to_string(n) + " = ";
        if (document.compare(at, head.size(), head) != 0) break;
        const std::size_t end = document.find(";\n", at);
        out.push_back(document.substr(at + head.size(), end - at - head.size()));
        at = end + 2;
    }
    return out;
}

inline std::size_t count(const std::vector<std::string>& texts, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.starts_with(name) && t.size() > name.size() && t[name.size()] == '(';
    }));
}

// The entity numbers an entity's text refers to, in order.
inline std::vector<std::size_t> referred(const std::string& text) {
    std::vector<std::size_t> out;
    for (std::size_t i = text.find('#'); i != std::string::npos; i = text.find('#', i + 1))
        out.push_back(std::stoul(text.substr(i + 1)));
    return out;
}

// The flag a face or bound text ends with (".T." or ".F.").
inline std::string last_flag(const std::string& text) { return text.substr(text.size() - 4, 3); }

}  // namespace norve::io::step::testing
