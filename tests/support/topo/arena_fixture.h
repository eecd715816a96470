// tests/support/topo/arena_fixture.h
// Arenas of plain numbers for the arena's tests.
#pragma once
#include "topo/arena.h"

namespace norve::topo::testing {

using IntArena = Arena<int>;

// An arena of n values 0, 10, 20, ... in slots 0 .. n - 1.
inline IntArena filled(int n) {
    IntArena a;
    for (int i = 0; i < n; ++i) a.push(i * 10);
    return a;
}

}  // namespace norve::topo::testing
