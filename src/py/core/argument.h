// py/core/argument.h: the argument conversions every method uses. Each takes the argument as a plain
// Python object and the parameter's name; a TypeError raised while converting names the
// parameter, other errors pass unchanged. All throw pb::error_already_set and need the
// interpreter lock.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vec.h"
#include "py/core/control.h"

namespace norve::py {

namespace pb = pybind11;

// The default of a parameter whose default is not None: only a left-out argument is this
// object, so an explicit None can be refused.
pb::handle omitted();
inline bool is_omitted(pb::handle h) { return h.ptr() == omitted().ptr(); }

// A point or vector in space: a sequence (not necessarily a tuple) of exactly three floats.
// Not a sequence: TypeError; another length: ValueError.
platform::Vec3 to_point3(pb::handle object, const char* param);
// A point in a parameter plane: exactly two floats.
platform::Vec2 to_point2(pb::handle object, const char* param);
// CPython's float conversion (float, int, __float__, __index__); non-finite values pass.
double to_float(pb::handle object, const char* param);
// An integer 0 .. 2^64 - 1 by the index protocol (OverflowError outside; TypeError for a
// non-integer, a float included).
std::uint64_t to_u64(pb::handle object, const char* param);
// An integer 0 .. limit: OverflowError "argument '{param}': expected an integer from 0 to
// {limit}, not {value}" outside.
std::uint64_t to_unsigned(pb::handle object, const char* param, std::uint64_t limit);
// None, or what `to_u64` accepts.
std::optional<std::uint64_t> to_budget(pb::handle object, const char* param);
// None, or a `Cancel` token's flag.
std::shared_ptr<const CancelFlag> to_cancel(pb::handle object, const char* param);
// The `cancel` and `budget` arguments of a limited run, converted in that order.
Limits to_limits(pb::handle cancel, pb::handle budget);
// Only a `str`, as UTF-8.
std::string to_str(pb::handle object, const char* param);
// The UTF-8 text of a `str` in place, without a copy: valid while the object lives, which a
// call's argument does for the call (a str never changes). A text of tens of megabytes copied
// while the interpreter lock is held would keep a cancel from being set for as long.
std::string_view to_str_view(pb::handle object, const char* param);
// Only `bytes`.
std::vector<std::byte> to_bytes(pb::handle object, const char* param);
// An object of exactly this class.
pb::handle to_instance(pb::handle object, pb::handle type, const char* param);
// Any sequence except a `str`, each item of exactly this class; order and repeats kept.
std::vector<pb::object> to_instances(pb::handle object, pb::handle type, const char* param);
// The room to reserve for the items of a sequence that says it holds `size`, each `item_size`
// bytes: a declared length never sizes memory by itself (the list grows as items come), and one
// no list could hold is ValueError "argument '{param}': a sequence of {size} items is too long".
std::size_t room_for(Py_ssize_t size, std::size_t item_size, const char* param);

// Raises TypeError "argument '{param}': {detail}".
[[noreturn]] void raise_argument_type(const char* param, const std::string& detail);
// Replaces a pending TypeError by one naming the parameter, then throws; other errors unchanged.
[[noreturn]] void rethrow_named(const char* param);
// The length of a sequence argument. A `__len__` giving more than an index holds (2^63 or more)
// is ValueError "argument '{param}': a sequence of more than {PY_SSIZE_T_MAX} items is too long";
// an error `__len__` raises passes as `rethrow_named` passes it.
Py_ssize_t sequence_size(pb::handle object, const char* param);

// The type name shown in argument errors, such as "int" or "norve.Face".
std::string type_name(pb::handle object);

}  // namespace norve::py
