// py/values/query.h: the checker's report as Python sees it (`Report`, `Violation`, `UncheckedRow`,
// `EulerLine`), and the helpers the report and query classes share.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ops/op_error.h"
#include "py/core/model.h"
#include "topo/build/euler.h"
#include "topo/id.h"

namespace norve::py {

namespace pb = pybind11;

// The checker's two levels, numbered as the checker numbers them.
enum class CheckLevel : std::uint8_t { Fast = 0, Full = 1 };

// "fast" or "full", exactly; any other text raises ValueError
// "{} is not a check level (\"fast\" or \"full\")" with the text in its quoted form.
CheckLevel level_of(std::string_view text);

// A text between double quotes, with \" \\ \t \r \n \0 escaped and characters that do not print
// written \u{hex}.
std::string quoted(std::string_view text);

// An entity id as Python sees it: a forward handle of `model`, or the id's text without one.
pb::object name(const SharedPtr& model, const topo::EntityId& id);

// The classes (borrowed; made once).
pb::handle report_type();
pb::handle violation_type();
pb::handle unchecked_row_type();
pb::handle euler_line_type();

// A new `Report` holding the report and, when not null, the model it names entities of.
pb::object report_object(check::SharedReport report, SharedPtr model);
// A new `EulerLine` of the six counts.
pb::object euler_line_object(const topo::EulerLine& line);

}  // namespace norve::py
