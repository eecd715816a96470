// ops/op_error.cpp
#include "ops/op_error.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::ops {
namespace {

// Turns the errors of lower layers into `OpError` and every error into readable text. The
// converting constructors sort what went wrong: a stopped computation becomes `Interrupted`, an
// unknown id `Unresolved`, a refused argument or result `Degenerate`, and failures inside the
// kernel `Internal` with a `Fault`. `OpError::message` then builds the full sentence, calling
// `text` on the nested fault, slot or rejection, so those return fragments that must read well
// after its prefixes.
OpError::Variant geometry_failed(geom::GeomError e) {
    // An interruption may arrive wrapped in a geometry error. It is unwrapped first, or a stopped
    // call would be reported as a kernel bug.
    if (const auto* stop = e.get_if<geom::GeomError::Interrupted>()) return OpError::Interrupted{stop->record};
    return OpError::Internal{{Fault::Geometry{std::move(e)}}};
}

}  // namespace

// The special members of this type and the ones below are defaulted here, outside the class, so
// the compiler generates them in this file, where the types held by the variants must be complete.
// A new alternative with a type unknown here breaks the build at these lines.
SplitFault::SplitFault(Variant v) : value(std::move(v)) {}
SplitFault::SplitFault(const SplitFault&) = default;
SplitFault::SplitFault(SplitFault&&) noexcept = default;
SplitFault& SplitFault::operator=(const SplitFault&) = default;
SplitFault& SplitFault::operator=(SplitFault&&) noexcept = default;
SplitFault::~SplitFault() = default;

Fault::Fault(Variant v) : value(std::move(v)) {}
Fault::Fault(const Fault&) = default;
Fault::Fault(Fault&&) noexcept = default;
Fault& Fault::operator=(const Fault&) = default;
Fault& Fault::operator=(Fault&&) noexcept = default;
Fault::~Fault() = default;

BuildSlot::BuildSlot(Variant v) : value(std::move(v)) {}
BuildSlot::BuildSlot(const BuildSlot&) = default;
BuildSlot::BuildSlot(BuildSlot&&) noexcept = default;
BuildSlot& BuildSlot::operator=(const BuildSlot&) = default;
BuildSlot& BuildSlot::operator=(BuildSlot&&) noexcept = default;
BuildSlot::~BuildSlot() = default;

Rejection::Rejection(Variant v) : value(std::move(v)) {}
Rejection::Rejection(const Rejection&) = default;
Rejection::Rejection(Rejection&&) noexcept = default;
Rejection& Rejection::operator=(const Rejection&) = default;
Rejection& Rejection::operator=(Rejection&&) noexcept = default;
Rejection::~Rejection() = default;

// Keeps just the id, which is what `message` needs to say that it does not resolve.
OpError::OpError(topo::NotFound e) : value_(Unresolved{e.id}) {}
OpError::OpError(math::Interrupted e) : value_(Interrupted{e}) {}
// A builder error reaching this constructor is blamed on the kernel. A body refused on the
// consumer's account is a `Rejection` instead, with wording of its own.
OpError::OpError(topo::BuildError e) : value_(Internal{{Fault::Build{std::move(e)}}}) {}
// Unpacks the halt and passes the alternative it holds back through the constructors, so that each
// cause is classified exactly as if it had arrived alone.
OpError::OpError(topo::BuildHalt e) : OpError(std::visit([](const auto& v) { return OpError(v); }, e.variant())) {}
OpError::OpError(math::FrameError e) : value_(Internal{{Fault::Frame{e}}}) {}
// Goes through `geometry_failed` because a geometry error has two possible outcomes, unlike the
// frame and classification errors beside it.
OpError::OpError(geom::GeomError e) : value_(geometry_failed(std::move(e))) {}
OpError::OpError(check::ClassifyError e) : value_(Internal{{Fault::Classify{std::move(e)}}}) {}
// The error is moved into `value_` first, so the body inspects it there and not in the emptied
// parameter. `stop` therefore points into `value_`; the new `Interrupted` copies the record before
// the assignment destroys the `Profile` that holds it.
OpError::OpError(geom::region::ProfileError e) : value_(Profile{std::move(e)}) {
    // A sketch whose validation was stopped is an interrupted call, not a refused sketch.
    if (const auto* geometry = std::get_if<geom::region::ProfileError::Geometry>(&std::get<Profile>(value_).error.value))
        if (const auto* stop = geometry->error.get_if<geom::GeomError::Interrupted>()) value_ = Interrupted{stop->record};
}
// Any bare `Fault` counts as internal; code that wants to refuse the input has to use a `Reason`
// or a specific alternative.
OpError::OpError(Fault f) : value_(Internal{std::move(f)}) {}
// Names no entities, so `message` prints the reason without a list in parentheses. Callers that
// can point at shapes build `Degenerate` themselves, as `refused` does for offsets.
OpError::OpError(Reason r) : value_(Degenerate{r, {}}) {}
OpError::OpError(const OpError&) = default;
OpError::OpError(OpError&&) noexcept = default;
OpError& OpError::operator=(const OpError&) = default;
OpError& OpError::operator=(OpError&&) noexcept = default;
OpError::~OpError() = default;

OpError OpError::not_finite(std::string_view name) { return InputReason{InputReason::NotFinite{name}}; }
OpError OpError::not_positive(std::string_view name, double value) {
    return InputReason{InputReason::NotPositive{name, value}};
}
// For things the kernel itself should have found, not for ids given by a caller. `what` becomes
// the subject of the sentence: "a moved face at a moved vertex" ends up as "kernel bug: a moved
// face at a moved vertex was not found".
OpError OpError::not_found(std::string_view what) { return Fault{Fault::NotFound{what}}; }

std::string SplitFault::text() const {
    // There is no generic lambda here, so a new alternative without its own text fails to compile.
    // `Fault::text` and `OpError::message` are guarded in the same way.
    return std::visit(
        platform::Overload{
            [](PaveAtEnd f) { return "a pave on " + f.edge.text() + " is at its end without being its vertex"; },
            [](DanglingSectionEdge f) {
                return "a section edge of " + f.face.text() + " ends at a node nothing else reaches";
            },
            [](CycleTurning f) { return "a cycle of " + f.face.text() + "'s arrangement does not turn once"; },
            [](HoleOutside f) { return "a hole of " + f.face.text() + " lies inside no region"; },
            [](PieceWithoutInterior f) {
                return "a piece of " + f.face.text() + " holds no interior point at its clearance";
            },
        },
        value);
}

// Returns the fragment that follows "kernel bug: " in `message`. Some causes carry a further
// error, whose own text is appended last; for a failed check that is the checker's report,
// starting on a new line.
std::string Fault::text() const {
    return std::visit(
        platform::Overload{
            [](const Checker& f) { return "the output fails the checker:\n" + check::report_text(f.report); },
            [](const Build& f) { return "the builder refused: " + f.error.message(); },
            [](const Frame& f) { return "a frame could not be placed: " + std::string(math::message(f.error)); },
            [](const Classify& f) { return "a point could not be classified: " + f.error.message(); },
            [](const Geometry& f) { return "a geometry query failed: " + f.error.message(); },
            [](const SeamWithoutPave& f) {
                // The order of the two faces matters: the seam belongs to `face`, while `other` is
                // merely the second face of the section edge.
                return "a section edge of " + f.face.text() + " and " + f.other.text() + " crosses a seam of " +
                       f.face.text() + " without a pave there";
            },
            [](const Split& f) { return "the face arrangement is not a subdivision: " + f.fault.text(); },
            [](const UnmatchedPiece& f) {
                return "a piece of " + f.edge.text() + " lies along the boundary of " + f.face.text() +
                       " but matches no piece of it";
            },
            [](const Lumps& f) { return "the result's shells are not lumps: " + f.error.message(); },
            [](const NotFound& f) { return std::string(f.what) + " was not found"; },
            [](const SegmentNotMade& f) { return "segment " + std::to_string(f.index) + " was not made"; },
            [](const NoNormal& f) { return f.face.text() + " has no normal there"; },
            [](const ProfileEdge& f) { return "a profile edge's curve is invalid: " + f.error.message(); },
            [](const Unlumped& f) {
                // Opens with the same words as `Lumps` above, but gives the index of the shell
                // left over where that one quotes an error.
                return "the result's shells are not lumps: shell " + std::to_string(f.shell) + " lies in no lump";
            },
        },
        value);
}

std::string BuildSlot::text() const {
    // A shell is known here by its index and needs its own lambda, which overload resolution
    // prefers to the generic one. Every other alternative must offer `text()` returning a string,
    // as `std::visit` requires one result type.
    return std::visit(platform::Overload{
                          [](Shell s) { return "shell " + std::to_string(s.index); },
                          [](auto ref) { return ref.text(); },
                      },
                      value);
}

// Completes "the consumer's body is refused: ", so "it" in two of the texts means that body. A
// clash on shell 2 reads "the consumer's body is refused: shell 2 is an entity already in the
// model".
std::string Rejection::text() const {
    return std::visit(platform::Overload{
                          [](const Build& r) { return "the builder refused it: " + r.error.message(); },
                          [](const AlreadyInModel& r) { return r.slot.text() + " is an entity already in the model"; },
                          [](const Check& r) { return "it fails the checker:\n" + check::report_text(r.report); },
                      },
                      value);
}

std::string OpError::message() const {
    return std::visit(
        platform::Overload{
            [](const InvalidInput& e) { return topo::text(e.body) + " fails the checker:\n" + check::report_text(e.report); },
            [](const Unsupported& e) {
                return "no closed form for " + e.a.text() + " (" + e.a_kind.text() + ") against " + e.b.text() + " (" +
                       e.b_kind.text() + ")";
            },
            [](const Degenerate& e) {
                std::string out = "degenerate result: " + e.reason.text();
                // An empty list must leave no "()" behind. With two entities A and B the text ends
                // in " (A, B)", in the order the refusal listed them.
                if (!e.entities.empty()) {
                    out += " (";
                    for (std::size_t i = 0; i < e.entities.size(); ++i) {
                        if (i) out += ", ";
                        out += e.entities[i].text();
                    }
                    out += ")";
                }
                return out;
            },
            [](const Profile& e) { return "the profile is not valid: " + e.error.message(); },
            [](const Tolerance& e) {
                // An error about an argument has no shape to show, so a nonempty `argument` takes
                // precedence: "radius" gives "the radius would need tolerance ...". If it is
                // empty, the entity is named.
                const std::string named = e.argument.empty() ? e.entity.text() : "the " + std::string(e.argument);
                return named + " would need tolerance " + platform::plain(e.wanted) +
                       ", above the model's maximum";
            },
            [](const Unresolved& e) { return e.id.text() + " does not resolve in this model"; },
            [](const Internal& e) { return "kernel bug: " + e.fault.text(); },
            [](const Unkeyed& e) { return e.slot.text() + " has no key"; },
            [](const Rejected& e) { return "the consumer's body is refused: " + e.rejection.text(); },
            [](const Interrupted& e) { return e.record.message(); },
        },
        value_);
}

}  // namespace norve::ops
