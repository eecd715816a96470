// py/core/argument.cpp
#include "py/core/argument.h"

#include <algorithm>
#include <array>
#include <string>

namespace norve::py {

// Gives the same plain `object()` on each call, so an argument left out can be told from None by
// identity. The static reference is not released, which keeps the returned handle valid; if
// creation fails it stays null and the next call tries again.
pb::handle omitted() {
    static PyObject* sentinel = nullptr;
    if (!sentinel) {
        sentinel = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type));
        if (!sentinel) throw pb::error_already_set();
    }
    return sentinel;
}

std::string type_name(pb::handle object) { return Py_TYPE(object.ptr())->tp_name; }

void raise_argument_type(const char* param, const std::string& detail) {
    const std::string text = std::string("argument '") + param + "': " + detail;
    PyErr_SetString(PyExc_TypeError, text.c_str());
    throw pb::error_already_set();
}

// Needs a pending Python error, and leaves by an exception on both paths, so callers write no
// return after it.
void rethrow_named(const char* param) {
    // A conversion's TypeError gains the parameter's name; an error of any other class (the
    // platform's OverflowError for an int past the doubles, a user's __float__ or __getitem__
    // raising its own) passes as raised.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw pb::error_already_set();
    PyObject *type, *value, *trace;
    PyErr_Fetch(&type, &value, &trace);
    // Normalizing makes `value` a real exception instance, whose `str` is the message.
    PyErr_NormalizeException(&type, &value, &trace);
    std::string detail = "not accepted";
    if (value) {
        if (PyObject* s = PyObject_Str(value)) {
            // The text belongs to `s`, so it is copied before `s` is released. If either
            // conversion fails, the fallback wording stays and the new error is cleared below.
            if (const char* c = PyUnicode_AsUTF8(s)) detail = c;
            Py_DECREF(s);
        }
        PyErr_Clear();
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
    raise_argument_type(param, detail);
}

namespace {

// Whether the pending OverflowError of a length read is CPython's own for a `__len__` whose int no
// index holds, rather than one that `__len__` raised itself: `__len__` is asked again. The pending
// error is put back unless so.
bool length_past_an_index(pb::handle object) {
    // The pending error is set aside first, because Python code should not be called with one set.
    PyObject *type, *value, *trace;
    PyErr_Fetch(&type, &value, &trace);
    bool past = false;
    if (PyObject* claimed = PyObject_CallMethod(object.ptr(), "__len__", nullptr)) {
        if (PyObject* index = PyNumber_Index(claimed)) {
            if (PyObject* most = PyLong_FromSsize_t(PY_SSIZE_T_MAX)) {
                // A `__len__` that returns 2**63 on a 64-bit platform exceeds the maximum of 2**63
                // - 1 and counts as past. One that raises again never gets here, and a failed
                // comparison gives -1, so both leave `past` false.
                past = PyObject_RichCompareBool(index, most, Py_GT) == 1;
                Py_DECREF(most);
            }
            Py_DECREF(index);
        }
        Py_DECREF(claimed);
    }
    PyErr_Clear();
    if (past) {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(trace);
    } else {
        PyErr_Restore(type, value, trace);
    }
    return past;
}

}  // namespace

Py_ssize_t sequence_size(pb::handle object, const char* param) {
    const Py_ssize_t size = PySequence_Size(object.ptr());
    if (size >= 0) return size;
    // The class is tested first, so `__len__` runs a second time only after an OverflowError. A
    // true result means that error is already dropped, leaving room for the ValueError.
    if (PyErr_ExceptionMatches(PyExc_OverflowError) && length_past_an_index(object)) {
        const std::string text = "argument '" + std::string(param) + "': a sequence of more than " +
                                 std::to_string(PY_SSIZE_T_MAX) + " items is too long";
        PyErr_SetString(PyExc_ValueError, text.c_str());
        throw pb::error_already_set();
    }
    rethrow_named(param);
}

double to_float(pb::handle object, const char* param) {
    const double v = PyFloat_AsDouble(object.ptr());
    // -1.0 is also a legitimate value, so only a pending error marks failure. NaN and infinities
    // are returned like other numbers.
    if (v == -1.0 && PyErr_Occurred()) rethrow_named(param);
    return v;
}

namespace {

template <std::size_t N>
std::array<double, N> to_numbers(pb::handle object, const char* param) {
    // A `str` passes this test: "abc" has the right length for N = 3 and is refused only when its
    // first item fails to convert. A wrong kind raises TypeError, a wrong count ValueError.
    if (!PySequence_Check(object.ptr()))
        raise_argument_type(param, "expected a sequence of " + std::to_string(N) + " numbers, not " +
                                       type_name(object));
    const Py_ssize_t size = sequence_size(object, param);
    if (size != static_cast<Py_ssize_t>(N)) {
        const std::string text = std::string("argument '") + param + "': expected " +
                                 std::to_string(N) + " numbers, not " + std::to_string(size);
        PyErr_SetString(PyExc_ValueError, text.c_str());
        throw pb::error_already_set();
    }
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        PyObject* item = PySequence_GetItem(object.ptr(), static_cast<Py_ssize_t>(i));
        if (!item) rethrow_named(param);
        const double v = PyFloat_AsDouble(item);
        // Released before the error test, so the throwing path does not leak the item.
        Py_DECREF(item);
        if (v == -1.0 && PyErr_Occurred()) rethrow_named(param);
        out[i] = v;
    }
    return out;
}

}  // namespace

platform::Vec3 to_point3(pb::handle object, const char* param) {
    const auto v = to_numbers<3>(object, param);
    return {v[0], v[1], v[2]};
}

platform::Vec2 to_point2(pb::handle object, const char* param) {
    const auto v = to_numbers<2>(object, param);
    return {v[0], v[1]};
}

std::optional<std::uint64_t> to_budget(pb::handle object, const char* param) {
    // None means no budget at all, which differs from a budget of 0.
    if (object.is_none()) return std::nullopt;
    return to_u64(object, param);
}

std::uint64_t to_u64(pb::handle object, const char* param) { return to_unsigned(object, param, UINT64_MAX); }

std::uint64_t to_unsigned(pb::handle object, const char* param, std::uint64_t limit) {
    PyObject* index = PyNumber_Index(object.ptr());
    if (!index) rethrow_named(param);
    // Takes over the reference, so the throws below release it.
    pb::object owned = pb::reinterpret_steal<pb::object>(index);
    const unsigned long long v = PyLong_AsUnsignedLongLong(index);
    bool fits = true;
    // The failure value equals 2**64 - 1, which is itself acceptable when `limit` allows it. With
    // a limit of 255, -1 fails here and 300 fails the limit test, and both get the same message.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) rethrow_named(param);
        PyErr_Clear();  // negative, or past 64 bits
        fits = false;
    }
    if (!fits || v > limit) {
        const std::string text = std::string("argument '") + param + "': expected an integer from 0 to " +
                                 std::to_string(limit) + ", not " + pb::str(owned).cast<std::string>();
        PyErr_SetString(PyExc_OverflowError, text.c_str());
        throw pb::error_already_set();
    }
    return static_cast<std::uint64_t>(v);
}

std::shared_ptr<const CancelFlag> to_cancel(pb::handle object, const char* param) {
    if (object.is_none()) return {};
    auto flag = cancel_flag(object, param);
    // An empty flag from cancel_flag means a wrong type here, whereas the empty pointer returned
    // above means no cancellation was asked for.
    if (!flag) raise_argument_type(param, "expected a norve.Cancel or None, not " + type_name(object));
    return flag;
}

Limits to_limits(pb::handle cancel, pb::handle budget) {
    Limits limits;
    limits.cancel = to_cancel(cancel, "cancel");
    limits.budget = to_budget(budget, "budget");
    return limits;
}

std::string_view to_str_view(pb::handle object, const char* param) {
    if (!PyUnicode_Check(object.ptr()))
        raise_argument_type(param, "expected str, not " + type_name(object));
    Py_ssize_t size = 0;
    // The bytes belong to the `str` object, so the view is good only while that object lives;
    // to_str makes a copy. A lone surrogate cannot be encoded, and its UnicodeEncodeError passes
    // without the parameter's name.
    const char* data = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
    if (!data) rethrow_named(param);
    return std::string_view(data, static_cast<std::size_t>(size));
}

std::string to_str(pb::handle object, const char* param) { return std::string(to_str_view(object, param)); }

std::vector<std::byte> to_bytes(pb::handle object, const char* param) {
    if (!PyBytes_Check(object.ptr()))
        raise_argument_type(param, "expected bytes, not " + type_name(object));
    const auto* data = reinterpret_cast<const std::byte*>(PyBytes_AS_STRING(object.ptr()));
    return std::vector<std::byte>(data, data + PyBytes_GET_SIZE(object.ptr()));
}

pb::handle to_instance(pb::handle object, pb::handle type, const char* param) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(type.ptr()))
        raise_argument_type(param, "expected " +
                                       std::string(reinterpret_cast<PyTypeObject*>(type.ptr())->tp_name) +
                                       ", not " + type_name(object));
    return object;
}

std::size_t room_for(Py_ssize_t size, std::size_t item_size, const char* param) {
    const std::size_t count = static_cast<std::size_t>(size);
    // `size` must not be negative, since the cast would make it huge. An item size of 0 counts as
    // 1 to avoid dividing by zero.
    if (count > PY_SSIZE_T_MAX / std::max<std::size_t>(item_size, 1)) {
        const std::string text = "argument '" + std::string(param) + "': a sequence of " + std::to_string(count) +
                                 " items is too long";
        PyErr_SetString(PyExc_ValueError, text.c_str());
        throw pb::error_already_set();
    }
    // A `__len__` may claim far more items than exist, so at most 4096 are reserved up front: 10
    // gives 10, 10000 gives 4096, and the vector grows from there.
    return std::min<std::size_t>(count, 4096);
}

std::vector<pb::object> to_instances(pb::handle object, pb::handle type, const char* param) {
    const std::string wanted = reinterpret_cast<PyTypeObject*>(type.ptr())->tp_name;
    if (PyUnicode_Check(object.ptr()) || !PySequence_Check(object.ptr()))
        raise_argument_type(param, "expected a sequence of " + wanted + ", not " + type_name(object));
    const Py_ssize_t size = sequence_size(object, param);
    std::vector<pb::object> out;
    out.reserve(room_for(size, sizeof(pb::object), param));
    // The size is read once, so items added during the loop are ignored, while a sequence that
    // shrinks makes the item read fail, usually with an IndexError that passes as raised.
    for (Py_ssize_t i = 0; i < size; ++i) {
        pb::object item = pb::reinterpret_steal<pb::object>(PySequence_GetItem(object.ptr(), i));
        if (!item) rethrow_named(param);
        if (Py_TYPE(item.ptr()) != reinterpret_cast<PyTypeObject*>(type.ptr()))
            raise_argument_type(param, "item " + std::to_string(i) + " must be " + wanted + ", not " +
                                           type_name(item));
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace norve::py
