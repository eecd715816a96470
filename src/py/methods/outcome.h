// py/methods/outcome.h: the last step of every run of a `Model` method: the kernel's result becomes
// Python objects, a failure an exception. Each method runs in one of the three modes of
// py/core/control.h and ends here.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <expected>
#include <utility>
#include <vector>

#include "py/core/control.h"
#include "py/core/error.h"
#include "py/core/handle.h"
#include "py/core/model.h"
#include "py/values/kernel_error.h"
#include "py/values/provenance.h"
#include "topo/error.h"

namespace norve::py {

namespace pb = pybind11;

// The value of a quick read or released run, or its binding error raised.
template <class T>
T answered(std::expected<T, BindError> r) {
    if (!r) raise(r.error());
    return std::move(*r);
}

// As above for a read that looks an id up: one that does not resolve raises StaleHandleError
// with the lookup's text and no attribute.
template <class T>
T answered(std::expected<std::expected<T, topo::NotFound>, BindError> r) {
    if (!r) raise(r.error());
    if (!*r) raise(BindError(NotFoundText{r->error().message()}));
    return std::move(**r);
}

// A limited run of `call` (given the run's meter) on this model, under `limits`: its result
// through `convert`, or the binding error, Ctrl-C or the kernel error raised by the error's own
// mapper (`raise_failure`).
template <class Call, class Convert>
pb::object limited(const SharedPtr& shared, const Limits& limits, Call&& call, Convert&& convert) {
    auto outcome = limited_run(shared->mutex, shared->serial, limits, std::forward<Call>(call));
    if (!outcome.result) raise(outcome.result.error());
    if (!*outcome.result) raise_failure(outcome.result->error(), outcome.signalled, shared);
    return std::forward<Convert>(convert)(std::move(**outcome.result));
}

// A limited run of an operation that makes one body, returning `(body, record)`.
template <class Call>
pb::object limited_made(const SharedPtr& shared, const Limits& limits, Call&& call) {
    return limited(shared, limits, std::forward<Call>(call),
                   [&](ops::Made m) { return made_object(shared, std::move(m)); });
}

// A list of kernel handles as a new list of handle objects of this model, in order.
template <class IdT>
pb::list handle_list(const SharedPtr& shared, const std::vector<topo::Handle<IdT>>& handles) {
    pb::list out(handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), mint(shared, topo::Shape(handles[i])).release().ptr());
    return out;
}

}  // namespace norve::py
