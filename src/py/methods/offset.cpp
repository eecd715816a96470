// py/methods/offset.cpp: the offset and shell methods. Each converts its arguments in parameter order, tests the
// shell's side, binds the body and then every face of the list to this model in the list's order (keeping
// repeats, which the kernel refuses), then runs the kernel operation as a limited run. The kernel runs it in one
// transaction, so a refusal or an interruption leaves the model as it was.
#include "py/methods/offset.h"

#include <span>
#include <string>
#include <vector>

#include "ops/offset/offset.h"
#include "ops/shell/shell.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/methods/outcome.h"
#include "py/values/query.h"

namespace norve::py {

namespace {

// Exposes two operations that make a new body from an existing one, a list of its faces and one
// length. Both first do the checks that need only the arguments, then use `bound` to tie the
// handles to the model of `self`, and finish in `limited_made`, which runs the kernel call with a
// meter and returns `(body, record)` or raises. The sign and size of the length are not tested
// here; they reach the kernel as given.
const char* const kOffsetFacesDoc =
    "offset_faces(self, /, body, faces, distance, *, cancel=None, budget=None)\n--\n\n"
    "`body` with the given `faces` moved along their outward normals by\n"
    "`distance`: positive adds material, negative removes it.\n\n"
    "Each moved face stays on the offset of its own surface, the faces beside it are extended or "
    "trimmed to meet it, and a face tangent to a moved one moves with it. A negative distance is "
    "allowed; zero is not. Raises `OpDegenerateError` for a move the kernel refuses or a zero or "
    "non-finite `distance`, `OpUnsupportedError` for a neighbouring face the kernel cannot place, "
    "and `ForeignHandleError` for a face (or body) of another model. The model is as it was after "
    "every refusal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

const char* const kShellDoc =
    "shell(self, /, body, openings, thickness, side=\"inward\", *, cancel=None, budget=None)\n--\n\n"
    "`body` hollowed to a wall of `thickness`, open at `openings`.\n\n"
    "With `side` \"inward\" the body's faces stay the outside and the cavity grows inside them; "
    "with \"outward\" the body's faces become the cavity and a skin grows outside them. Each "
    "opening becomes a rim face between the two skins; no openings leave a closed void, a body "
    "of two shells. Raises `ValueError` for another `side`, `OpDegenerateError` for a shell the "
    "kernel refuses or a thickness that is not positive and finite, `OpUnsupportedError` for "
    "openings meeting in a way the kernel cannot splice, and `ForeignHandleError` for a face (or "
    "body) of another model. The model is as it was after every refusal.\n\n"
    "Returns `(body, record)`: the new `Body` and the operation's `Provenance`.";

// Whether `text` names the outward side: exactly "inward" or "outward", else ValueError.
bool outward_side(const std::string& text) {
    // The match is exact and case-sensitive, so "Inward" or an empty string falls through to the
    // `ValueError`.
    if (text == "inward") return false;
    if (text == "outward") return true;
    // Kept in a local because the pointer from `c_str()` has to stay valid through the next call.
    const std::string message = quoted(text) + " is not a shell side (\"inward\" or \"outward\")";
    PyErr_SetString(PyExc_ValueError, message.c_str());
    throw pb::error_already_set();
}

}  // namespace

void def_offsets(pb::handle cls) {
    def_method(cls, kOffsetFacesDoc, [](pb::handle self, pb::handle body, pb::handle faces, pb::handle distance,
                                        pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // The result is dropped: the call stands here so that a wrong `body` is reported before
        // any fault in the later arguments. The handle itself is bound further down.
        checked<topo::BodyId>(body, "body");
        // Holds owning references, so the face objects stay alive until they are bound, even if
        // the caller's list changes.
        const std::vector<pb::object> listed = to_instances(faces, handle_type(HandleKind::Face), "faces");
        const double d = to_float(distance, "distance");
        // Converted before anything is bound, so a malformed `cancel` or `budget` is reported
        // ahead of a handle from another model.
        const Limits limits = to_limits(cancel, budget);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        const std::vector<topo::Face> moved = bound<topo::FaceId>(listed, *shared);
        // The lambda captures locals by reference, which works because `limited_made` runs it
        // before returning and does not keep it.
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::offset::offset_faces(shared->model, b, std::span<const topo::Face>(moved), d, meter);
        });
    });
    def_method(cls, kShellDoc, [](pb::handle self, pb::handle body, pb::handle openings, pb::handle thickness,
                                  pb::handle side, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        checked<topo::BodyId>(body, "body");
        const std::vector<pb::object> listed = to_instances(openings, handle_type(HandleKind::Face), "openings");
        const double t = to_float(thickness, "thickness");
        // Only the type is settled here; the word is judged after the limits. With `side="up"` and
        // a malformed `budget`, the caller hears about the budget.
        const std::string text = is_omitted(side) ? std::string("inward") : to_str(side, "side");
        const Limits limits = to_limits(cancel, budget);
        // Tested before binding, so a bad side is reported ahead of a foreign body or face.
        const bool outward = outward_side(text);
        const topo::Body b = bound<topo::BodyId>(body, *shared);
        // An empty `openings` gives an empty vector and is passed on as such, since a shell
        // without openings is a valid request.
        const std::vector<topo::Face> open = bound<topo::FaceId>(listed, *shared);
        return limited_made(shared, limits, [&](math::Meter& meter) {
            return ops::shell::shell(shared->model, b, std::span<const topo::Face>(open), t, outward, meter);
        });
    });
}

}  // namespace norve::py
