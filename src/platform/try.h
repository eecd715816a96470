// platform/try.h
#pragma once
#include <expected>
#include <utility>

// NORVE_TRY(expr): evaluates an expected; on error returns it from the enclosing function
// (converted to that function's error type by its constructor), else yields the value.
// A statement expression: its early return skips destroying what a braced initializer or an
// argument list has built so far, so it stands in its own declaration, never inside braces or a
// call after a value that owns memory (the sanitizer build's leak check finds the breach).
#define NORVE_TRY(expr)                                                     \
    ({                                                                      \
        auto&& norve_try_result_ = (expr);                                  \
        if (!norve_try_result_.has_value())                                 \
            return ::std::unexpected(::std::move(norve_try_result_).error()); \
        ::std::move(norve_try_result_).value();                            \
    })
