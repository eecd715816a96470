// tests/py/step_error_test.cpp
#include "py/methods/step_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "py/core/model.h"
#include "support/py/probe.h"

namespace pb = pybind11;

namespace NORVE_TEST_NAMESPACE {

namespace step = norve::io::step;
namespace topo = norve::topo;
using norve::py::Mapped;

// Lets the mapped error raise itself and hands back the Python exception object, which outlives
// the C++ exception because the returned `pb::object` holds its own reference. If nothing is
// raised, the failure is recorded and None returned, so the caller's later checks run on None and
// fail too.
pb::object step_raised(const Mapped& m, const norve::py::SharedPtr& model) {
    try {
        m.raise(model);
    } catch (pb::error_already_set& e) {
        return e.value();
    }
    ADD_FAILURE() << "nothing was raised";
    return pb::none();
}

// Each kernel error is mapped once and then raised twice, with a model and without one. The class
// and message must be the same both times; only the attributes may differ, as entities become
// handles when there is a model and signed texts when there is none.
TEST(StepErrorMapping, EveryVariantHasItsClassMessageAndAttributes) {
    struct Case {
        step::StepError error;
        const char* type;
        const char* message;
        // The attributes' Python values, with a model of the call and without one.
        const char* with_model;
        // Both columns hold the `str` of a Python tuple, so a single attribute needs the trailing
        // comma, as in `('S3',)`. The `S` in `model=S` is replaced by the model's number before
        // comparing.
        const char* without_model;
    };
    // Reversed on purpose: the orientation has to survive as the minus in `-b2` and, with a model,
    // as the True that follows the Body handle.
    const topo::Body body{topo::BodyId{2, 0}, topo::Orientation::Reversed};
    const std::vector<Case> cases = {
        {step::StepError(topo::NotFound{topo::FaceId{12, 0}}), "StaleHandleError", "f12 does not resolve in this model",
         "(Face(model=S, index=12, generation=0),)", "('+f12',)"},
        {step::StepError::Unsupported{step::Unsupported::Kind{topo::record::BodyKind::Wire}, body},
         "StepUnsupportedError", "-b2: a wire body has no STEP form yet",
         "(Body(model=S, index=2, generation=0), True, 'a wire body has no STEP form yet')",
         "('-b2', 'a wire body has no STEP form yet')"},
        {step::StepError::Unsupported{step::Unsupported::EdgeUses{topo::EdgeId{3, 0}, 4}, body},
         "StepUnsupportedError", "-b2: e3 has 4 uses; a SURFACE_CURVE holds at most two",
         "(Body(model=S, index=2, generation=0), True, 'e3 has 4 uses; a SURFACE_CURVE holds at most two')",
         "('-b2', 'e3 has 4 uses; a SURFACE_CURVE holds at most two')"},
        {step::StepError::Lump{norve::check::LumpError::NotSolid{topo::BodyId{2, 0}, topo::record::BodyKind::Sheet},
                               body},
         "StepLumpsError", "-b2: b2 is a sheet body, and only a solid has lumps",
         "(Body(model=S, index=2, generation=0), True, 'b2 is a sheet body, and only a solid has lumps')",
         "('-b2', 'b2 is a sheet body, and only a solid has lumps')"},
        {step::StepError::NonFinite{topo::SurfaceId{3, 0}}, "StepNonFiniteError",
         "S3: a non-finite number cannot be written", "('S3',)", "('S3',)"},
        {step::StepError::NonFinite{topo::VertexId{5, 0}}, "StepNonFiniteError",
         "v5: a non-finite number cannot be written", "(Vertex(model=S, index=5, generation=0),)", "('+v5',)"},
        {step::StepError::NoBodies{}, "StepNoBodiesError", "no bodies to write", "()", "()"},
        {step::StepError::Tree{step::assembly::TreeError::SharedBody{1}}, "StepTreeError",
         "body 1 is held by two products", "('body 1 is held by two products',)",
         "('body 1 is held by two products',)"},
        {step::StepError(norve::math::Interrupted{.steps = 7, .cause = norve::math::StopCause::Budget}), "Interrupted",
         "interrupted: the budget of 7 steps is spent", "('budget', 7)", "('budget', 7)"},
    };
    auto model = std::make_shared<norve::py::Shared>(987654321);
    // Each attribute's Python value in order (the instance dictionary keeps the order they were
    // set in); a body also shows its `reversed`.
    const char* values =
        "tuple(x for v in vars(e).values() for x in ((v, v.reversed) if type(v).__name__ == 'Body' else (v,)))";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Mapped m = norve::py::step_error(c.error);
        EXPECT_EQ(m.message(), c.message);
        // The literal pins the wording, and this line ties the Python message to the kernel's own.
        EXPECT_EQ(m.message(), c.error.message());
        for (const bool with_model : {true, false}) {
            pb::object e = step_raised(m, with_model ? model : nullptr);
            pb::dict ns;
            ns["e"] = e;
            ns["_norve"] = pb::module_::import("_norve");
            EXPECT_EQ(pb::str(pb::eval("type(e).__name__", ns)).cast<std::string>(), c.type);
            EXPECT_EQ(pb::str(pb::eval("str(e)", ns)).cast<std::string>(), c.message);
            std::string want = with_model ? c.with_model : c.without_model;
            // `at + 6` skips `model=` and lands on the `S`, so `model=S, index=12` becomes
            // `model=987654321, index=12`. The loop ends because a replaced spot no longer
            // matches.
            for (std::size_t at; (at = want.find("model=S")) != std::string::npos;) want.replace(at + 6, 1, "987654321");
            EXPECT_EQ(pb::str(pb::eval(values, ns)).cast<std::string>(), want);
            // The prefix tells the two groups apart: `StaleHandleError` and `Interrupted` must not
            // be caught by an `except StepError`, while every class whose name starts with `Step`
            // must be.
            const bool step_class = std::string(c.type).starts_with("Step");
            EXPECT_EQ(pb::str(pb::eval("isinstance(e, _norve.StepError)", ns)).cast<std::string>(),
                      step_class ? "True" : "False");
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
