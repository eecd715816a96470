/*
 * Checks how kernel errors become Python exceptions. op_error and topo_error turn an error into a
 * Mapped, which carries the exception class, the message and a list of named attributes in order.
 * Raising it creates the Python exception, which the helper raised catches and eval then inspects.
 * Given a model, body, face and edge attributes become handles of that model; without one they
 * become text. raise_failure also weighs whether a signal was seen before it picks the class.
 */
#include "py/values/kernel_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/shared_report.h"
#include "py/core/model.h"
#include "support/py/probe.h"

namespace pb = pybind11;
using norve::py::testing::run;

namespace NORVE_TEST_NAMESPACE {

namespace check = norve::check;
namespace ops = norve::ops;
namespace topo = norve::topo;
using norve::py::Mapped;

// In messages this prints as -f12: a minus for reversed, the kind's letter and the index, with
// generation 0 left out. kEdge prints as +e3g1, because its generation is not 0.
const topo::Shape kFace{topo::FaceId{12, 0}, topo::Orientation::Reversed};
const topo::Shape kEdge{topo::EdgeId{3, 1}, topo::Orientation::Forward};

// The smallest failing report: a single violation and nothing unchecked, which the first row
// expects as Report(violations=1, unchecked=0).
check::SharedReport one_violation() {
    norve::check::Report r;
    r.violations.push_back(norve::check::Violation::EdgeRange{topo::EdgeId{4, 0}});
    return check::share(std::move(r));
}

// The exception a mapped error raises, made with the model of `model` (or none when null).
pb::object raised(const Mapped& m, const norve::py::SharedPtr& model) {
    try {
        m.raise(model);
    } catch (pb::error_already_set& e) {
        return e.value();
    }
    // Reached only when raise returned normally. The test is marked as failed, and None lets the
    // caller go on to its own checks.
    ADD_FAILURE() << "nothing was raised";
    return pb::none();
}

// Evaluates `expression` with `e` bound to the exception.
std::string eval(const pb::object& e, const char* expression) {
    // A new namespace for each call, so nothing bound for one exception can reach the next
    // expression.
    pb::dict ns;
    ns["e"] = e;
    ns["_norve"] = pb::module_::import("_norve");
    return pb::str(pb::eval(expression, ns)).cast<std::string>();
}

// Joins the attribute names with single spaces in their stored order, for example "body report".
// The same form is split again in Python to look the attributes up.
std::string names(const Mapped& m) {
    std::string out;
    for (const auto& [name, value] : m.attributes()) out += std::string(out.empty() ? "" : " ") + name;
    return out;
}

// One kernel error with everything expected of its exception. In with_model the letter S after
// "model=" holds the place of the serial, which the test fills in before it compares.
struct Case {
    ops::OpError error;
    const char* type;
    const char* message;
    const char* attributes;
    const char* with_model;     // the attributes' Python values, model of the call at hand
    const char* without_model;  // the same with no model
};

TEST(OpErrorMapping, EveryVariantHasItsClassMessageAndAttributes) {
    // Each row fixes the class, the message and the attributes in order. A missing face given only
    // by its id has no orientation: the message says f12, while the attribute comes out as
    // forward, '+f12' or a handle that is not reversed. A missing surface stays the text 'S3' even
    // with a model. Lists of entities may be empty, as in the row without thickness.
    const std::vector<Case> cases = {
        {ops::OpError::InvalidInput{topo::Body{topo::BodyId{2, 0}, topo::Orientation::Reversed}, one_violation()},
         "OpInvalidInputError", "-b2 fails the checker:\nE1 e4: no curve or an invalid range\n",
         "body report", "(Body(model=S, index=2, generation=0), True, Report(violations=1, unchecked=0))",
         "('-b2', Report(violations=1, unchecked=0))"},
        {ops::OpError::Unsupported{kFace, norve::geom::GeomKind::surface(norve::geom::SurfaceKind::Torus), kEdge,
                                   norve::geom::GeomKind::curve(norve::geom::CurveKind::Ellipse)},
         "OpUnsupportedError", "no closed form for -f12 (torus surface) against +e3g1 (ellipse curve)",
         "a_kind a b_kind b",
         "('torus surface', Face(model=S, index=12, generation=0), True, 'ellipse curve', "
         "Edge(model=S, index=3, generation=1), False)",
         "('torus surface', '-f12', 'ellipse curve', '+e3g1')"},
        {ops::OpError(ops::InputReason{ops::InputReason::NoThickness{}}), "OpDegenerateError",
         "degenerate result: the result has no thickness", "entities reason", "([], 'the result has no thickness')",
         "([], 'the result has no thickness')"},
        {ops::OpError::Degenerate{ops::BooleanReason::RepeatedOperand, {kFace, kEdge}}, "OpDegenerateError",
         "degenerate result: a body is an operand of the boolean twice (-f12, +e3g1)", "entities reason",
         "([Face(model=S, index=12, generation=0), Edge(model=S, index=3, generation=1)], "
         "'a body is an operand of the boolean twice')",
         "(['-f12', '+e3g1'], 'a body is an operand of the boolean twice')"},
        {ops::OpError(norve::geom::region::ProfileError::NoArea{0}), "OpProfileError",
         "the profile is not valid: loop 0 encloses no area", "detail", "('loop 0 encloses no area',)",
         "('loop 0 encloses no area',)"},
        {ops::OpError::Tolerance{kEdge, 0.25}, "OpToleranceError",
         "+e3g1 would need tolerance 0.25, above the model's maximum", "entity wanted",
         "(Edge(model=S, index=3, generation=1), False, 0.25)", "('+e3g1', 0.25)"},
        {ops::OpError(topo::NotFound{topo::FaceId{12, 0}}), "StaleHandleError", "f12 does not resolve in this model",
         "entity", "(Face(model=S, index=12, generation=0), False)", "('+f12',)"},
        {ops::OpError(topo::NotFound{topo::SurfaceId{3, 0}}), "StaleHandleError", "S3 does not resolve in this model",
         "entity", "('S3',)", "('S3',)"},
        {ops::OpError::not_found("a box face's role index"), "OpInternalError",
         "kernel bug: a box face's role index was not found", "detail",
         "(\"a box face's role index was not found\",)", "(\"a box face's role index was not found\",)"},
        {ops::OpError::Unkeyed{ops::BuildSlot{topo::FaceRef{3}}}, "OpUnkeyedError", "f3 has no key", "slot",
         "('f3',)", "('f3',)"},
        {ops::OpError::Rejected{ops::Rejection{ops::Rejection::AlreadyInModel{ops::BuildSlot{ops::BuildSlot::Shell{2}}}}},
         "OpRejectedError", "the consumer's body is refused: shell 2 is an entity already in the model", "detail",
         "('shell 2 is an entity already in the model',)", "('shell 2 is an entity already in the model',)"},
        {ops::OpError(norve::math::Interrupted{.steps = 7, .cause = norve::math::StopCause::Budget}), "Interrupted",
         "interrupted: the budget of 7 steps is spent", "by steps", "('budget', 7)", "('budget', 7)"},
    };
    // The number here and the text below it must stay the same, since the text is what replaces S
    // in the expected values.
    auto model = std::make_shared<norve::py::Shared>(987654321);
    const std::string serial = "987654321";
    // Each attribute's Python value in order; a handle also shows its `reversed`.
    const char* attribute_values =
        "tuple(x for n in e.names for v in [getattr(e, n)] for x in "
        "((v, v.reversed) if type(v).__name__ in ('Body', 'Face', 'Edge') else (v,)))";
    for (const Case& c : cases) {
        const Mapped m = norve::py::op_error(c.error);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(m.message(), c.message);
        // The mapping has to pass on the kernel's own wording, so the message is compared with the
        // error itself as well as with the table.
        EXPECT_EQ(m.message(), c.error.message());
        EXPECT_EQ(names(m), c.attributes);
        for (const bool with_model : {true, false}) {
            pb::object e = raised(m, with_model ? model : nullptr);
            // eval binds only e and _norve, so the names travel on the exception itself, where the
            // expression reads them as e.names.
            pb::setattr(e, "names", pb::str(c.attributes).attr("split")());
            EXPECT_EQ(eval(e, "type(e).__name__"), c.type);
            // In the second call e is the message string and not an exception. The comparison thus
            // demands that args holds the message and nothing else, and that str() gives the same
            // text.
            EXPECT_EQ(eval(e, "(e.args, str(e))"), eval(pb::str(c.message), "((e,), e)"));
            // StaleHandleError and Interrupted are the two classes in the table outside the
            // OpError family, so an "except OpError" does not catch them.
            EXPECT_EQ(eval(e, "isinstance(e, _norve.OpError)"),
                      std::string(c.type) == "StaleHandleError" || std::string(c.type) == "Interrupted" ? "False" : "True");
            std::string want = with_model ? c.with_model : c.without_model;
            // "model=" has 6 characters, so at + 6 is the position of S. Once replaced, the text
            // no longer matches, and the loop moves on until every handle is filled in; the
            // Unsupported row needs two rounds.
            for (std::size_t at; (at = want.find("model=S")) != std::string::npos;) want.replace(at + 6, 1, serial);
            EXPECT_EQ(eval(e, attribute_values), want) << (with_model ? "with a model" : "without a model");
        }
    }
}

TEST(OpErrorMapping, InterruptedIsTheCompositeAndKeepsItsCause) {
    const Mapped m = norve::py::op_error(
        ops::OpError(norve::math::Interrupted{.steps = 0, .cause = norve::math::StopCause::Poll}));
    pb::object e = raised(m, nullptr);
    EXPECT_EQ(eval(e, "(type(e) is _norve.Interrupted, isinstance(e, InterruptedError), e.by, e.steps, str(e))"),
              "(True, True, 'poll', 0, \"interrupted by the caller's poll after 0 steps\")");
}

TEST(OpErrorMapping, APollStopAfterASignalIsCtrlC) {
    const ops::OpError poll(norve::math::Interrupted{.steps = 256, .cause = norve::math::StopCause::Poll});
    const ops::OpError budget(norve::math::Interrupted{.steps = 3, .cause = norve::math::StopCause::Budget});
    struct Row { const ops::OpError* error; bool signalled; const char* type; };
    // Only a stop by the poll together with a seen signal becomes KeyboardInterrupt. A run that
    // spent its budget stays Interrupted even if a signal was seen as well.
    const Row rows[] = {
        {&poll, true, "KeyboardInterrupt"}, {&poll, false, "Interrupted"}, {&budget, true, "Interrupted"},
    };
    for (const Row& r : rows) {
        try {
            norve::py::raise_failure(*r.error, norve::py::Signalled{.seen = r.signalled, .raised = {}}, nullptr);
            ADD_FAILURE() << "nothing was raised";
        } catch (pb::error_already_set& e) {
            EXPECT_EQ(pb::str(e.type().attr("__name__")).cast<std::string>(), r.type);
            if (std::string(r.type) == "KeyboardInterrupt") {
                EXPECT_EQ(pb::str(e.value()).cast<std::string>(), "interrupted by Ctrl-C");
            }
        }
    }
}

TEST(TopoErrorMapping, NotFoundAndPrecision) {
    // A curve is given as text, here c2g1 for index 2 and generation 1.
    const Mapped stale = norve::py::topo_error(topo::TopoError(topo::NotFound{topo::CurveId{2, 1}}));
    EXPECT_EQ(stale.message(), "c2g1 does not resolve in this model");
    EXPECT_EQ(eval(raised(stale, nullptr), "(type(e).__name__, e.entity)"), "('StaleHandleError', 'c2g1')");
    norve::math::Precision p = norve::math::Precision::DEFAULT;
    p.min_tolerance = 1.0;
    const Mapped precision = norve::py::topo_error(topo::TopoError(p));
    EXPECT_EQ(precision.error_class(), norve::py::Class::TopoPrecisionError);
    // The expected text is taken from p itself, so the check does not depend on how debug_text
    // lays out its fields.
    EXPECT_EQ(precision.message(), "precision is inconsistent: " + p.debug_text());
    EXPECT_EQ(eval(raised(precision, nullptr), "e.precision"), p.debug_text());
    EXPECT_EQ(eval(raised(precision, nullptr), "isinstance(e, _norve.TopoError)"), "True");
}

TEST(Mapped, ACountBeyond32BitsStaysExact) {
    // 4294967296 is 2 to the power of 32, one more than a 32-bit unsigned integer can hold.
    // Narrowed to 32 bits on its way to Python it would turn into 0.
    Mapped m(norve::py::Class::MeshTooManyTrianglesError, "4294967296 triangles do not fit binary STL's u32 count");
    // The calls chain, and each adds one named attribute: a count arrives as int, none as None and
    // a number as float.
    m.count("triangles", 4294967296ull).none("nothing").number("half", 0.5);
    EXPECT_EQ(eval(raised(m, nullptr), "(e.triangles, type(e.triangles).__name__, e.nothing, e.half)"),
              "(4294967296, 'int', None, 0.5)");
}

}  // namespace
