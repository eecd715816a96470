// py/values/query.cpp
#include "py/values/query.h"

#include <utility>

#include "check/report.h"
#include "platform/siphash.h"
#include "py/core/class.h"
#include "py/core/handle.h"

namespace norve::py {

namespace {

// Exposes the checker's results to Python: a report, its violations and undecided rows, and the
// Euler counts. The report object shares the kernel report and makes its child objects on each
// read, handing every violation and row the same model pointer. That pointer decides how an entity
// appears, as a handle or, with no model, as text. Each class is built on first request and must
// exist before a value of its type is boxed, so the functions that box values ask for the class
// first.
struct PyReport {
    check::SharedReport report;
    SharedPtr model;  // null for a report raised by a call that has no model
};

// Holds its own copy of the violation and a share of the model, so it remains usable after the
// report it came from is gone. The model is null when the report's is.
struct PyViolation {
    check::Violation violation;
    SharedPtr model;
};

// Like `PyViolation`, a copy that stands apart from its report, with the same possibly null model.
struct PyUncheckedRow {
    SharedPtr model;
    check::Unchecked row;
};

// Has no model because it holds plain counts and names no entity.
struct PyEulerLine {
    topo::EulerLine line;
};

// Shared receiver check for the four classes. `name` is used only in the message, so it has to
// match the class passed as `type`; the reference returned points into the Python object.
template <class T>
T& typed_self(pb::handle self, pb::handle type, const char* name) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(type.ptr()))
        throw pb::type_error(std::string("expected a norve.") + name);
    return self.cast<T&>();
}

PyReport& as_report(pb::handle self) { return typed_self<PyReport>(self, report_type(), "Report"); }
PyViolation& as_violation(pb::handle self) { return typed_self<PyViolation>(self, violation_type(), "Violation"); }
PyUncheckedRow& as_row(pb::handle self) { return typed_self<PyUncheckedRow>(self, unchecked_row_type(), "UncheckedRow"); }
PyEulerLine& as_line(pb::handle self) { return typed_self<PyEulerLine>(self, euler_line_type(), "EulerLine"); }

const char* kReportDoc =
    "What the checker says of a body.\n\n"
    "A report is truthy when nothing is violated. `violations` are in the checker's "
    "deterministic order (by entity, then row, then content), so two runs over the same model "
    "print the same report byte for byte. A `Full` row the kernel could not decide is listed in "
    "`unchecked`, never passed silently.";

const char* kViolationDoc =
    "One invariant the checker found broken.\n\n"
    "`code` is the row of the checker's table of invariants (such as E3), `entity` the entity "
    "that breaks it (a handle, or its text for a report with no model), `level` \"fast\" or "
    "\"full\", and `str(violation)` the checker's own line with the numbers.";

const char* kUncheckedDoc =
    "A `Full` row the checker could not decide on a body: neither a violation\n"
    "nor a pass.";

const char* kEulerDoc =
    "The counts of the Euler\u2013Poincar\u00e9 relation and the genus they imply.\n\n"
    "The line is never a violation: a body whose line does not close is reported by the rows "
    "that are broken, if any.";

}  // namespace

// Returns `text` in double quotes with escapes, for use in error messages. An input of a, quote, b
// comes out as "a\"b".
std::string quoted(std::string_view text) {
    // Going through a Python string makes the loop below step over code points instead of UTF-8
    // bytes, so a multi-byte character is judged as a whole. Text that is not valid UTF-8 throws
    // here.
    const pb::str s{std::string(text)};
    std::string out = "\"";
    const Py_ssize_t n = PyUnicode_GET_LENGTH(s.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
        const Py_UCS4 c = PyUnicode_READ_CHAR(s.ptr(), i);
        // In these cases `continue` moves on to the next character of the for loop, while the
        // default's `break` only leaves the switch. The quote and the backslash must be caught
        // here: both are printable and would otherwise be copied bare, ending or garbling the
        // quoted text.
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        if (Py_UNICODE_ISPRINTABLE(c)) {
            pb::str one = pb::reinterpret_steal<pb::str>(PyUnicode_FromOrdinal(static_cast<int>(c)));
            out += one.cast<std::string>();
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

// The match is exact and case-sensitive: "Fast" raises a ValueError whose message quotes the text
// as given.
CheckLevel level_of(std::string_view text) {
    if (text == "fast") return CheckLevel::Fast;
    if (text == "full") return CheckLevel::Full;
    const std::string message = quoted(text) + " is not a check level (\"fast\" or \"full\")";
    PyErr_SetString(PyExc_ValueError, message.c_str());
    // Picks up the Python error set on the line before, so the two must stay in this order.
    throw pb::error_already_set();
}

// A handle needs a model to belong to, so without one the id's text is returned and Python code
// sees a `str`. An id carries no orientation, so the handle is made Forward.
pb::object name(const SharedPtr& model, const topo::EntityId& id) {
    if (!model) return pb::str(id.text());
    return mint(model, topo::Shape(id, topo::Orientation::Forward));
}

// Built once and kept in the static, as are the three classes below. The cache is set after
// sealing, so a finished class is what later calls get.
pb::handle report_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyReport> cls(class_scope(), "Report", kReportDoc, pb::is_final());
    cls.def_property_readonly(
        "ok", [](pb::handle self) { return as_report(self).report->violations.empty(); },
        "Whether nothing was violated.");
    cls.def_property_readonly(
        "violations",
        [](pb::handle self) {
            const PyReport& r = as_report(self);
            // Registers `Violation` before the casts in the loop. A program may read this property
            // without having touched that class.
            violation_type();
            pb::list out(r.report->violations.size());
            // Each element copies one violation and shares the report's model. The presized list
            // takes over every released reference, and index order keeps the checker's order.
            for (std::size_t i = 0; i < r.report->violations.size(); ++i)
                PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
                                pb::cast(PyViolation{r.report->violations[i], r.model}).release().ptr());
            return out;
        },
        "The violations, in report order.");
    cls.def_property_readonly(
        "unchecked",
        [](pb::handle self) {
            const PyReport& r = as_report(self);
            // Needed before the casts below, for the same reason as in `violations`.
            unchecked_row_type();
            pb::list out(r.report->unchecked.size());
            for (std::size_t i = 0; i < r.report->unchecked.size(); ++i)
                PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i),
                                pb::cast(PyUncheckedRow{r.model, r.report->unchecked[i]}).release().ptr());
            return out;
        },
        "The `Full` rows that could not be decided.");
    cls.def_property_readonly(
        "euler",
        [](pb::handle self) -> pb::object {
            const PyReport& r = as_report(self);
            // The line is optional in the report. The lambda names its return type because the two
            // branches return different pybind11 types.
            if (!r.report->euler) return pb::none();
            return euler_line_object(*r.report->euler);
        },
        "The Euler\u2013Poincar\u00e9 line, or `None` when the body did not resolve.");
    // Has to be defined beside `__len__`: without it Python would take truth from the length, and
    // a report with no violations, of length 0, would be false. Undecided rows do not count, so 0
    // violations and 2 unchecked rows still give True.
    cls.def("__bool__", [](pb::handle self) { return as_report(self).report->violations.empty(); });
    cls.def("__len__", [](pb::handle self) { return as_report(self).report->violations.size(); });
    cls.def("__str__", [](pb::handle self) { return as_report(self).report->text(); });
    cls.def("__repr__", [](pb::handle self) {
        const PyReport& r = as_report(self);
        return "Report(violations=" + std::to_string(r.report->violations.size()) +
               ", unchecked=" + std::to_string(r.report->unchecked.size()) + ")";
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// The properties are computed from the stored violation on each read. `code` and `level` are
// copied into strings, so the results do not refer back to this object.
pb::handle violation_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyViolation> cls(class_scope(), "Violation", kViolationDoc, pb::is_final());
    cls.def_property_readonly(
        "code", [](pb::handle self) { return std::string(as_violation(self).violation.code()); },
        "The invariant's row: `\"M1\"`, `\"E4\"`, \u2026");
    cls.def_property_readonly(
        "level", [](pb::handle self) { return std::string(as_violation(self).violation.level()); },
        "When the invariant runs: `\"fast\"` or `\"full\"`.");
    cls.def_property_readonly(
        "entity",
        [](pb::handle self) {
            const PyViolation& v = as_violation(self);
            // May be a handle or a `str`, depending on whether the report had a model; code that
            // uses the result as a handle must allow for both.
            return name(v.model, v.violation.entity());
        },
        "The entity that violates the invariant.");
    cls.def("__str__", [](pb::handle self) { return as_violation(self).violation.text(); });
    cls.def("__repr__", [](pb::handle self) { return "Violation(" + as_violation(self).violation.text() + ")"; });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// Mirrors `violation_type` without a `level`, since only `Full` rows can end up undecided.
pb::handle unchecked_row_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyUncheckedRow> cls(class_scope(), "UncheckedRow", kUncheckedDoc, pb::is_final());
    cls.def_property_readonly(
        "code", [](pb::handle self) { return std::string(as_row(self).row.code()); }, "The invariant's row.");
    cls.def_property_readonly(
        "entity",
        [](pb::handle self) {
            const PyUncheckedRow& r = as_row(self);
            return name(r.model, r.row.entity());
        },
        "The entity the row is reported against.");
    cls.def("__str__", [](pb::handle self) { return as_row(self).row.text(); });
    cls.def("__repr__", [](pb::handle self) { return "UncheckedRow(" + as_row(self).row.text() + ")"; });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// The only class here with value equality and a hash, so lines can be compared between bodies and
// used as dictionary keys.
pb::handle euler_line_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyEulerLine> cls(class_scope(), "EulerLine", kEulerDoc, pb::is_final());
    cls.def_property_readonly(
        "vertices", [](pb::handle self) { return as_line(self).line.vertices; }, "Vertices in the body.");
    cls.def_property_readonly(
        "edges", [](pb::handle self) { return as_line(self).line.edges; },
        "Edges in the body that are not degenerate.");
    cls.def_property_readonly(
        "faces", [](pb::handle self) { return as_line(self).line.faces; }, "Faces in the body.");
    cls.def_property_readonly(
        "loops", [](pb::handle self) { return as_line(self).line.loops; }, "Loops over those faces.");
    cls.def_property_readonly(
        "shells", [](pb::handle self) { return as_line(self).line.shells; }, "Shells in the body.");
    cls.def_property_readonly(
        "genus", [](pb::handle self) { return as_line(self).line.genus; }, "The genus the counts imply.");
    cls.def("__repr__", [](pb::handle self) {
        const topo::EulerLine& l = as_line(self).line;
        return "EulerLine(vertices=" + std::to_string(l.vertices) + ", edges=" + std::to_string(l.edges) +
               ", faces=" + std::to_string(l.faces) + ", loops=" + std::to_string(l.loops) +
               ", shells=" + std::to_string(l.shells) + ", genus=" + std::to_string(l.genus) + ")";
    });
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        // Tests the type before `as_line(other)`, which would raise: comparing a line with, say, a
        // tuple must give NotImplemented, not a TypeError.
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return not_implemented();
        return pb::bool_(as_line(self).line == as_line(other).line);
    });
    // Defined explicitly because pybind11 sets `__hash__` to None on a class that has only
    // `__eq__`. A count added to the equality should be considered here too, since equal lines
    // must hash alike.
    cls.def("__hash__", [](pb::handle self) {
        const topo::EulerLine& l = as_line(self).line;
        platform::SipHasher13 h;
        for (std::uint64_t v : {l.vertices, l.edges, l.faces, l.loops, l.shells}) h.write_u64(v);
        // Written apart from the other counts because it needs a cast to the unsigned type. A
        // negative genus wraps: -1 goes in as 2^64 - 1, still a distinct and repeatable value.
        h.write_u64(static_cast<std::uint64_t>(l.genus));
        return python_hash(h.finish());
    });
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

// `model` may be null, and that null is passed on to every violation and row read from the report.
pb::object report_object(check::SharedReport report, SharedPtr model) {
    report_type();
    return pb::cast(PyReport{std::move(report), std::move(model)});
}

// Copies the counts, so the result does not keep the report alive.
pb::object euler_line_object(const topo::EulerLine& line) {
    euler_line_type();
    return pb::cast(PyEulerLine{line});
}

}  // namespace norve::py
