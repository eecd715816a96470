// tests/support/ops/expect_ok.h
#pragma once
#include <expected>
#include <stdexcept>

#include "ops/op_error.h"
#include "topo/error.h"

namespace norve::ops::testing {

// The value of a result the test expects to succeed; a failure throws its message, which
// GoogleTest reports against the test.
template <class T>
T ok(std::expected<T, OpError> r) {
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

// The same for a model lookup.
template <class T>
T ok(std::expected<T, topo::NotFound> r) {
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

}  // namespace norve::ops::testing
