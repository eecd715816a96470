// py/methods/step_read.cpp: `Model.read_step`, a limited run of the STEP reader that appends the solids
// it reads to the model, and the mapper of the reader's errors.
#include "py/methods/step_read.h"

#include <string>
#include <utility>

#include "platform/overload.h"
#include "py/core/argument.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/values/query.h"
#include "py/values/step_results.h"
// After the declarations of `raise_failure` above, which its template calls.
#include "py/methods/outcome.h"

namespace norve::py {

namespace {

using io::step::reader::LengthUnit;
using io::step::reader::ReadError;

// The first line of this text spells the method's name, its parameters and their defaults, and
// `def_method` is handed no other name or parameter list. Keep it in step with the lambda in
// `def_step_read`, which takes the same parameters in the same order.
const char* const kReadStepDoc =
    "read_step(self, /, text, *, length_unit=\"mm\", cancel=None, budget=None)\n--\n\n"
    "Reads every solid of the STEP file `text` into this model, lengths converted to "
    "`length_unit` (\"mm\" by default, or \"um\", \"cm\", \"m\", \"in\" or \"ft\").\n\n"
    "A solid it cannot read becomes a refused `StepSolid` that leaves nothing in the model, one "
    "refused solid never hiding another; an assembly that places a solid several times reads "
    "one body per placement. Raises `StepParseError` when the text is not Part 21 at all, "
    "`Interrupted` when `cancel` or `budget` stops it, with the model as it was, and "
    "`ValueError` for a unit it does not recognise.\n\n"
    "Returns a `StepRead`.";

struct UnitName {
    std::string_view text;
    LengthUnit unit;
};

// Each unit has a short and a long spelling, and no spelling appears twice, so the order of the
// rows has no effect on what `length_unit` finds.
constexpr UnitName kUnitNames[] = {
    {"um", LengthUnit::Micrometre}, {"micrometre", LengthUnit::Micrometre},
    {"mm", LengthUnit::Millimetre}, {"millimetre", LengthUnit::Millimetre},
    {"cm", LengthUnit::Centimetre}, {"centimetre", LengthUnit::Centimetre},
    {"m", LengthUnit::Metre},       {"metre", LengthUnit::Metre},
    {"in", LengthUnit::Inch},       {"inch", LengthUnit::Inch},
    {"ft", LengthUnit::Foot},       {"foot", LengthUnit::Foot},
};

}  // namespace

LengthUnit length_unit(std::string_view text) {
    // The comparison is on whole strings, so "MM", " mm" and an empty text match no row and fall
    // through to the error below.
    for (const UnitName& n : kUnitNames)
        if (n.text == text) return n.unit;
    throw pb::value_error("unknown length unit " + quoted(text) +
                          ": one of \"um\", \"mm\", \"cm\", \"m\", \"in\", \"ft\"");
}

// `std::visit` needs a handler for each alternative of the error, so adding one to `ReadError`
// stops this from compiling until it is mapped here.
Mapped step_read_error(const ReadError& error) {
    return std::visit(platform::Overload{
                          [&](const ReadError::Part21& e) {
                              Mapped m(Class::StepParseError, error.message());
                              m.count("line", e.error.line);
                              m.count("column", e.error.column);
                              // Both branches set `instance`, so Python code can read the
                              // attribute without first asking whether it exists.
                              if (e.error.instance)
                                  m.count("instance", *e.error.instance);
                              else
                                  m.none("instance");
                              m.text("detail", e.error.kind.message());
                              return m;
                          },
                          [&](const ReadError::Interrupted& e) { return interrupted(e.record); },
                      },
                      error.variant());
}

void raise_failure(const ReadError& error, const Signalled& signalled, const SharedPtr& model) {
    // The signal test comes before the mapping, so that a stop caused by a signal surfaces as the
    // signal's own exception and not as `Interrupted`. For a parse error `get_if` gives null, and
    // the `stop &&` guard keeps it from being dereferenced.
    if (const auto* stop = error.get_if<ReadError::Interrupted>(); stop && stopped_by_signal(stop->record, signalled))
        signalled.raise();
    step_read_error(error).raise(model);
}

void def_step_read(pb::handle cls) {
    def_method(
        cls, kReadStepDoc, [](pb::handle self, pb::handle text, pb::handle unit, pb::handle cancel, pb::handle budget) {
            const SharedPtr shared = shared_of(self);
            // This is a view and not a copy, so the Python object behind `text` has to stay alive
            // until the read is over.
            const std::string_view s = to_str_view(text, "text");
            const std::string unit_text = is_omitted(unit) ? std::string("mm") : to_str(unit, "length_unit");
            const Limits limits = to_limits(cancel, budget);
            // The unit name is looked up only after `cancel` and `budget` are converted, so a bad
            // limit is reported ahead of an unknown unit.
            const LengthUnit u = length_unit(unit_text);
            // The first lambda does the reading under the meter; the second turns a successful
            // result into the Python object and takes ownership of it by the move.
            return limited(
                shared, limits, [&](math::Meter& meter) { return io::step::reader::read(shared->model, s, u, meter); },
                [&](io::step::reader::Read r) { return step_read_object(std::move(r), shared); });
        });
}

}  // namespace norve::py
