// py/methods/step_write.cpp: `Model.write_step`, a released run that only reads the model, and the
// mapper of the STEP writer's errors.
#include "py/methods/step_write.h"

#include <string>
#include <vector>

#include "io/step/write/write.h"
#include "platform/overload.h"
#include "py/core/argument.h"
#include "py/core/control.h"
#include "py/core/error.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/core/model.h"

namespace norve::py {

namespace {

using io::step::StepError;

// The signature at the head of this text has no `cancel` or `budget`, matching the lambda in
// `def_step_write`, which takes only `bodies` and starts its run without limits.
const char* const kWriteStepDoc =
    "write_step(self, /, bodies)\n--\n\n"
    "The STEP text of `bodies`, in the order given, as one product with a solid entity per lump "
    "of each body (AP214, lengths in millimetres).\n\n"
    "`bodies` is a sequence of `Body` handles; a body listed twice is written twice, sharing "
    "its surfaces, edges and vertices. The same bodies give the same text, byte for byte, on "
    "every run; the model is not changed. Raises `StepUnsupportedError` for a body that is not a "
    "solid or has a form STEP cannot hold, `StepLumpsError` for shells that do not nest, "
    "`StepNoBodiesError` for an empty list, `ForeignHandleError` for a body of another model and "
    "`StaleHandleError` for a body that no longer exists.\n\n"
    "Returns a `str`.";

}  // namespace

Mapped step_error(const StepError& error) {
    // The message is built before the visit because several handlers take it over by move. Only
    // one handler runs for a given error, so it is moved from at most once; the interrupted case
    // leaves it unused, since `interrupted` works from the record.
    std::string message = error.message();
    return std::visit(
        platform::Overload{
            [&](const topo::NotFound& e) {
                Mapped m(Class::StaleHandleError, std::move(message));
                m.id("entity", e.id);
                return m;
            },
            [&](const StepError::Unsupported& e) {
                Mapped m(Class::StepUnsupportedError, std::move(message));
                m.entity("body", e.body);
                m.text("what", e.reason.message());
                return m;
            },
            [&](const StepError::Lump& e) {
                Mapped m(Class::StepLumpsError, std::move(message));
                m.entity("body", e.body);
                m.text("detail", e.error.message());
                return m;
            },
            [&](const StepError::NonFinite& e) {
                Mapped m(Class::StepNonFiniteError, std::move(message));
                m.id("id", e.id);
                return m;
            },
            [&](const StepError::NoBodies&) { return Mapped(Class::StepNoBodiesError, std::move(message)); },
            [&](const StepError::Tree& e) {
                Mapped m(Class::StepTreeError, std::move(message));
                m.text("detail", e.error.message());
                return m;
            },
            [&](const StepError::Interrupted& e) { return interrupted(e.record); },
        },
        error.variant());
}

void def_step_write(pb::handle cls) {
    def_method(cls, kWriteStepDoc, [](pb::handle self, pb::handle bodies) {
        const SharedPtr shared = shared_of(self);
        // The class of the elements is settled for the whole sequence before the next line binds
        // any of them. With a foreign body first and a number second, the wrong type is what gets
        // reported.
        const std::vector<pb::object> objects = to_instances(bodies, handle_type(HandleKind::Body), "bodies");
        const std::vector<topo::Body> handles = bound<topo::BodyId>(objects, *shared);
        // The result has two layers: the outer one tells whether the run took place, the inner one
        // whether the writer succeeded. The lambda can capture by reference because the run has
        // finished by the time `released_read` hands back its result.
        auto run = released_read(shared->mutex, shared->serial, [&] { return io::step::write(shared->model, handles); });
        // The outer layer has to be tested first, since `*run` may be read only when it holds a
        // value. The inner error is mapped by `step_error` and raised with the model at hand.
        if (!run) raise(run.error());
        if (!*run) step_error(run->error()).raise(shared);
        // The first `*` opens the run's layer and the second the writer's, leaving the text. The
        // Python string is made here, after the run, and not inside the lambda.
        return pb::str(**run);
    });
}

}  // namespace norve::py
