// tests/support/platform/failing_new.h: a counting `operator new` that fails on request, for the tests
// that an allocation failing part way through a call leaves the model as it was. The replacement
// holds for the whole test binary, so exactly one source of a binary includes this header. Under
// the address sanitizer, whose runtime keeps its own `operator new` (some allocations would bypass
// ours and reach our `free`), nothing is replaced and NORVE_COUNTING_NEW is 0; the tests skip.
// A source whose call must allocate again after the failure (an undo that allocates) defines
// NORVE_FAILING_NEW_ONCE before including it: then only the failing allocation fails, where
// otherwise every allocation after it fails too until the count is set again.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define NORVE_COUNTING_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVE_COUNTING_NEW 0
#endif
#endif
#ifndef NORVE_COUNTING_NEW
#define NORVE_COUNTING_NEW 1
#endif

namespace norve::testing::failing_new {
// Allocations still allowed before the one that fails; negative, none fails.
inline thread_local long allocations_before_failure = -1;
// Allocations made on this thread so far.
inline thread_local long allocations_made = 0;
}  // namespace norve::testing::failing_new

#if NORVE_COUNTING_NEW
void* operator new(std::size_t bytes) {
    long& left = norve::testing::failing_new::allocations_before_failure;
    if (left == 0) {
#ifdef NORVE_FAILING_NEW_ONCE
        left = -1;
#endif
        throw std::bad_alloc();
    }
    if (left > 0) --left;
    ++norve::testing::failing_new::allocations_made;
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
