// py/values/kernel_error.cpp
#include "py/values/kernel_error.h"

#include "platform/overload.h"
#include "py/core/control.h"
#include "py/core/handle.h"
#include "py/values/query.h"

namespace norve::py {

// Holds a kernel error as a class, a message and an ordered list of typed attributes, then turns
// it into a raised Python exception. The mappers choose the class and fill the list through
// chained setters built on add; Python objects appear only in raise, which converts each value by
// its variant alternative. raise_failure ends a limited run and lets a signal go before the mapped
// error. Names are stored as bare pointers, so they must outlive the Mapped; the mappers pass
// literals. The reference add returns lasts until the next add, since the vector may move its
// entries.
Attr& Mapped::add(const char* name) {
    attributes_.emplace_back(name, Attr{});
    return attributes_.back().second;
}

Mapped& Mapped::text(const char* name, std::string value) {
    add(name).value.emplace<std::string>(std::move(value));
    return *this;
}

Mapped& Mapped::count(const char* name, std::uint64_t value) {
    // Naming the alternative keeps counts and measures apart: count("steps", 5) stays an integer
    // and becomes a Python int, while number("chord", 5) is stored as a double and becomes a
    // float.
    add(name).value.emplace<std::uint64_t>(value);
    return *this;
}

Mapped& Mapped::number(const char* name, double value) {
    add(name).value.emplace<double>(value);
    return *this;
}

// A fresh Attr already holds its first alternative, None, so adding the name is enough. The
// exception then has the attribute with the value None instead of lacking it.
Mapped& Mapped::none(const char* name) {
    add(name);
    return *this;
}

Mapped& Mapped::entity(const char* name, topo::Shape value) {
    add(name).value.emplace<topo::Shape>(value);
    return *this;
}

Mapped& Mapped::id(const char* name, topo::AnyId value) {
    add(name).value.emplace<topo::AnyId>(value);
    return *this;
}

Mapped& Mapped::entities(const char* name, std::vector<topo::Shape> value) {
    add(name).value.emplace<std::vector<topo::Shape>>(std::move(value));
    return *this;
}

Mapped& Mapped::report(const char* name, check::SharedReport value) {
    add(name).value.emplace<check::SharedReport>(std::move(value));
    return *this;
}

pb::object entity(const SharedPtr& model, const topo::Shape& shape) {
    if (!model) return pb::str(shape.text());
    return mint(model, shape);
}

namespace {

// Each alternative of Attr::Value needs its overload here. A new class type without one stops the
// build, but a new arithmetic type could convert silently to the uint64_t or double overload.
pb::object to_python(const Attr& a, const SharedPtr& model) {
    struct Visit {
        const SharedPtr& model;
        pb::object operator()(const Attr::None&) const { return pb::none(); }
        pb::object operator()(const std::string& s) const { return pb::str(s); }
        pb::object operator()(std::uint64_t v) const {
            // The call returns a new reference, which is stolen so that it is not counted twice.
            // Null means that Python has already set an error, and error_already_set carries that
            // on.
            auto out = pb::reinterpret_steal<pb::object>(PyLong_FromUnsignedLongLong(v));
            if (!out) throw pb::error_already_set();
            return out;
        }
        pb::object operator()(double v) const { return pb::float_(v); }
        pb::object operator()(const topo::Shape& s) const { return py::entity(model, s); }
        pb::object operator()(const topo::AnyId& id) const {
            // Geometry has no handle class: its ids are always texts.
            if (const topo::EntityId* e = id.entity())
                return py::entity(model, topo::Shape(*e, topo::Orientation::Forward));
            return pb::str(id.text());
        }
        pb::object operator()(const std::vector<topo::Shape>& shapes) const {
            pb::list out(shapes.size());
            // Should an entity fail to convert part way, the list is dropped with its remaining
            // slots null, which CPython allows when it frees a list.
            for (std::size_t i = 0; i < shapes.size(); ++i)
                PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
                                py::entity(model, shapes[i]).release().ptr());
            return out;
        }
        pb::object operator()(const check::SharedReport& r) const { return report_object(r, model); }
    };
    return std::visit(Visit{model}, a.value);
}

}  // namespace

void Mapped::raise(const SharedPtr& model) const {
    pb::object exception = new_err(class_, message_);
    for (const auto& [name, value] : attributes_) {
        // The attribute call takes its own reference, so the temporary from to_python may die at
        // the end of the statement. A negative result means a Python error is pending, and that
        // error replaces the one being built.
        if (PyObject_SetAttrString(exception.ptr(), name, to_python(value, model).ptr()) < 0)
            throw pb::error_already_set();
    }
    py::raise(exception);
}

Mapped interrupted(const math::Interrupted& stop) {
    Mapped m(Class::Interrupted, stop.message());
    // Any cause other than Budget is reported as "poll".
    m.text("by", stop.cause == math::StopCause::Budget ? "budget" : "poll");
    m.count("steps", stop.steps);
    return m;
}

Mapped op_error(const ops::OpError& error) {
    using E = ops::OpError;
    // Taken before the visit so that the branch that runs can move it into its Mapped. Just one
    // branch runs, so it is moved at most once; the interruption branch leaves it and builds its
    // message from the record.
    std::string message = error.message();
    return std::visit(
        platform::Overload{
            [&](const E::InvalidInput& e) {
                Mapped m(Class::OpInvalidInputError, std::move(message));
                m.entity("body", e.body);
                m.report("report", e.report);
                return m;
            },
            [&](const E::Unsupported& e) {
                Mapped m(Class::OpUnsupportedError, std::move(message));
                m.text("a_kind", e.a_kind.text());
                m.entity("a", e.a);
                m.text("b_kind", e.b_kind.text());
                m.entity("b", e.b);
                return m;
            },
            [&](const E::Degenerate& e) {
                Mapped m(Class::OpDegenerateError, std::move(message));
                m.entities("entities", e.entities);
                m.text("reason", e.reason.text());
                return m;
            },
            [&](const E::Profile& e) {
                Mapped m(Class::OpProfileError, std::move(message));
                m.text("detail", e.error.message());
                return m;
            },
            [&](const E::Tolerance& e) {
                Mapped m(Class::OpToleranceError, std::move(message));
                // A non-empty argument means the tolerance is reported against that argument, so
                // entity is set to None. Either way the attribute exists and wanted follows it.
                if (e.argument.empty()) m.entity("entity", e.entity);
                else m.none("entity");
                m.number("wanted", e.wanted);
                return m;
            },
            [&](const E::Unresolved& e) {
                Mapped m(Class::StaleHandleError, std::move(message));
                m.id("entity", e.id);
                return m;
            },
            [&](const E::Internal& e) {
                Mapped m(Class::OpInternalError, std::move(message));
                m.text("detail", e.fault.text());
                return m;
            },
            [&](const E::Unkeyed& e) {
                Mapped m(Class::OpUnkeyedError, std::move(message));
                m.text("slot", e.slot.text());
                return m;
            },
            [&](const E::Rejected& e) {
                Mapped m(Class::OpRejectedError, std::move(message));
                m.text("detail", e.rejection.text());
                return m;
            },
            [&](const E::Interrupted& e) { return interrupted(e.record); },
        },
        error.variant());
}

Mapped topo_error(const topo::TopoError& error) {
    if (const topo::NotFound* n = error.not_found()) {
        Mapped m(Class::StaleHandleError, error.message());
        m.id("entity", n->id);
        return m;
    }
    // Whatever is not a NotFound is taken to be a precision error, and precision() is dereferenced
    // without a test. A third kind of TopoError would need its own branch above this line.
    Mapped m(Class::TopoPrecisionError, error.message());
    m.text("precision", error.precision()->debug_text());
    return m;
}

void raise_failure(const ops::OpError& error, const Signalled& signalled, const SharedPtr& model) {
    // The null test on stop must come first, because the record is read through it. Errors that
    // are not interruptions, and stops that no signal caused, fall through to the mapped
    // exception.
    if (const auto* stop = error.get_if<ops::OpError::Interrupted>();
        stop && stopped_by_signal(stop->record, signalled))
        signalled.raise();
    op_error(error).raise(model);
}

}  // namespace norve::py
