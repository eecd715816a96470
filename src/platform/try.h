// platform/try.h
#pragma once
#include <expected>
#include <utility>

// NORVE_TRY(expr): evaluates an expected; on error returns it from the enclosing function
// (converted to that function's error type by its constructor), else yields the value.
#define NORVE_TRY(expr)                                                     \
    ({                                                                      \
        auto&& norve_try_result_ = (expr);                                  \
        if (!norve_try_result_.has_value())                                 \
            return ::std::unexpected(::std::move(norve_try_result_).error()); \
        ::std::move(norve_try_result_).value();                            \
    })
