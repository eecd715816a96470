// py/queries.cpp
#include "py/queries.h"

#include <string>

#include "check/check.h"
#include "check/shared_report.h"
#include "py/argument.h"
#include "py/handle.h"
#include "py/method.h"
#include "py/outcome.h"
#include "py/query.h"

namespace norve::py {

namespace {

// Attaches the model's checking method, which turns a body handle and a level word into a report
// object. The arguments are converted first, the check then runs under the model's mutex, and the
// result is wrapped together with the model it describes.
const char* const kCheckDoc =
    "check(self, /, body, level=\"fast\")\n--\n\n"
    "The checker's report on `body`: `level` is `\"fast\"` (linear in the\n"
    "body, what every operation asserts of its result in debug builds) or\n"
    "`\"full\"` (adds the global rows: face-face intersection, shell\n"
    "nesting, enclosed volume).\n\n"
    "The checker never fails: whatever is wrong, a body whose handle has gone stale included, "
    "comes back as rows of the report. Raises `ValueError` for a level other than \"fast\" or "
    "\"full\".\n\n"
    "Returns a `Report`.";

// Anything but Fast becomes Full, so a third CheckLevel would need a branch of its own here.
check::Level kernel_level(CheckLevel level) {
    return level == CheckLevel::Fast ? check::Level::Fast : check::Level::Full;
}

}  // namespace

void def_queries(pb::handle cls) {
    def_method(cls, kCheckDoc, [](pb::handle self, pb::handle body, pb::handle level) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        // An omitted level becomes "fast" and then takes the same path through level_of as a given
        // one.
        const std::string text = is_omitted(level) ? std::string("fast") : to_str(level, "level");
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const check::Level l = kernel_level(level_of(text));
        // The sharing step sits inside the run too, so it finishes before the mutex is released.
        check::SharedReport report =
            answered(released_run(shared->mutex, shared->serial, [&] { return check::share(check::check(shared->model, b, l)); }));
        return report_object(std::move(report), shared);
    });
}

}  // namespace norve::py
