// Checking a model's incidence lists against a rebuild of them, for the model tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/topo/model_fixture.h"

namespace norve::topo::testing {

// The lists of `m` hold what a rebuild of them holds: the same entries, position by position up to
// the arena's length (in slot order for a rebuild, push order for `m`), and none past it (pushes
// into reused slots still grow the lists).
inline void expect_indices_as_rebuilt(const TestModel& m, const char* name) {
    TestModel rebuilt = m.clone();
    rebuilt.rebuild_indices();
    const Indices& ix = m.indices();
    const Indices& rx = rebuilt.indices();
    auto key = [](const auto& entry) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, StoredCoedgeRef>)
            return std::tuple{entry.face, entry.loop_index, entry.coedge_index};
        else
            return std::tuple{entry, 0u, 0u};
    };
    auto sorted = [&](const auto& list) {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
        for (const auto& entry : list) out.push_back(key(entry));
        std::sort(out.begin(), out.end());
        return out;
    };
    auto agree = [&](const auto& pushed, const auto& fresh, const char* list) {
        ASSERT_GE(pushed.size(), fresh.size()) << name << ", " << list;
        for (std::size_t i = 0; i < pushed.size(); ++i) {
            if (i < fresh.size()) EXPECT_EQ(sorted(pushed[i]), sorted(fresh[i])) << name << ", " << list << " " << i;
            else EXPECT_TRUE(pushed[i].empty()) << name << ", " << list << " " << i;
        }
    };
    agree(ix.vertex_edges, rx.vertex_edges, "vertex edges");
    agree(ix.edge_uses, rx.edge_uses, "edge uses");
    agree(ix.face_shells, rx.face_shells, "face shells");
}

}  // namespace norve::topo::testing
