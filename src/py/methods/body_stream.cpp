// py/methods/body_stream.cpp: one body with its record to and from the body stream. The writers read the
// model in a released run; the readers import in a limited run, under `cancel` and `budget`.
#include "py/methods/body_stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/body/stream.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/values/imported.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/methods/outcome.h"
#include "py/values/provenance.h"

namespace norve::py {

namespace {

using io::body::BodyError;

// The signature line closed by `--` and a blank line is the form from which CPython takes a
// built-in's text signature, so edits must keep it exactly; the other docstrings here follow it
// too.
const char* const kWriteBodyDoc =
    "write_body(self, /, body, provenance=None)\n--\n\n"
    "`body` and its `provenance` (empty by default) as body bytes: a self-contained, versioned "
    "record for storage, read by every later release.\n\n"
    "The record may name entities outside the body, such as a boolean's inputs; they travel as "
    "the writer's ids. Raises `ForeignHandleError` for a body or record of another model and "
    "`StaleHandleError` for a body that no longer exists.\n\n"
    "Returns `bytes`.";

const char* const kWriteBodyJsonDoc =
    "write_body_json(self, /, body, provenance=None)\n--\n\n"
    "The same body as `write_body`, as one line of JSON text, for diffs and tests.\n\n"
    "Raises what `write_body` raises, and `BodyEncodeError` for a body holding a number JSON "
    "cannot carry (an infinity or a NaN); `write_body` keeps such numbers exactly.\n\n"
    "Returns a `str`.";

const char* const kReadBodyDoc =
    "read_body(self, /, data, *, cancel=None, budget=None)\n--\n\n"
    "Imports the body in `data` (`write_body`'s bytes) into this model, checked at the `full` "
    "level, and returns it with its record.\n\n"
    "Raises `BodyMagicError` for data that is not body bytes, `BodyVersionError` for a newer "
    "version, `BodyDecodeError` for a damaged stream, `BodyPrecisionError` for a tolerance this "
    "model cannot hold, `BodyRejectedError` for a body the checker rejects and `Interrupted` "
    "when `cancel` or `budget` stops it. Entities are named as texts: "
    "`BodyPrecisionError.entity` is the writer's id, `StaleHandleError` gives the id in the "
    "stream's own model and `BodyRejectedError`'s report the ids of the refused copy in this model. "
    "On any error the model is as it was.\n\n"
    "Returns an `Imported`.";

const char* const kReadBodyJsonDoc =
    "read_body_json(self, /, text, *, cancel=None, budget=None)\n--\n\n"
    "As `read_body`, for `write_body_json`'s text.\n\n"
    "Raises what `read_body` raises.\n\n"
    "Returns an `Imported`.";

// The arguments of a writer, bound to this model: the body first, then the record's model.
struct Written {
    topo::Body body;
    topo::Provenance empty;
    // Points at the sibling `empty` until a record is given, so a `Written` must not be copied or
    // moved: the copy would still point into the source. A given record is borrowed, not copied,
    // and has to outlive the write.
    const topo::Provenance* record = &empty;
};

// Fills `out` in place, because its `record` may point into itself. Both arguments go through
// their class checks before either is bound, so a `provenance` of the wrong class is reported
// ahead of a body from another model.
void bind_written(pb::handle body, pb::handle provenance, const Shared& model, Written& out) {
    checked<topo::BodyId>(body, "body");
    const bool given = !provenance.is_none();
    if (given) to_instance(provenance, provenance_type(), "provenance");
    out.body = bound<topo::BodyId>(body, model);
    if (!given) return;
    const std::uint64_t serial = provenance_model(provenance)->serial;
    // Serials are unique within the process, so comparing them is enough to tell models apart. A
    // record from model 3 given to model 5 raises with the pair 3, 5.
    if (serial != model.serial) raise(BindError(ForeignRecord{serial, model.serial}));
    out.record = &provenance_record(provenance);
}

// Unwraps two layers: the outer error means the body could not be bound when the run began, the
// inner one that the writer itself failed. Both raise, so the value is moved out only when both
// layers hold one.
template <class T>
T written(const SharedPtr& shared, std::expected<std::expected<T, BodyError>, BindError> r) {
    if (!r) raise(r.error());
    if (!*r) body_error(r->error()).raise(shared);
    return std::move(**r);
}

// Shared by both readers, which differ only in `read`. A successful result is moved into a Python
// `Imported` made with the same `shared` the read worked on.
pb::object imported(const SharedPtr& shared, const Limits& limits, auto&& read) {
    return limited(shared, limits, read,
                   [&](io::body::Imported i) { return imported_object(std::move(i), shared); });
}

}  // namespace

// Chooses the exception class and attributes for each kind of error. There is no catch-all
// overload, so a new alternative in the variant fails to compile until it is mapped here. `Map`
// keeps a reference to `error` for its message and lives only during the visit.
Mapped body_error(const BodyError& error) {
    struct Map {
        const BodyError& e;
        Mapped operator()(const BodyError::Magic&) const { return Mapped(Class::BodyMagicError, e.message()); }
        Mapped operator()(const BodyError::Version& v) const {
            Mapped m(Class::BodyVersionError, e.message());
            m.count("found", v.found);
            m.count("newest", v.newest);
            return m;
        }
        Mapped operator()(const BodyError::Encode& x) const {
            Mapped m(Class::BodyEncodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
        Mapped operator()(const BodyError::Decode& x) const {
            Mapped m(Class::BodyDecodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
        // Topology errors and interruptions are handed whole to their shared mappers, so they take
        // class, message and attributes from there and not from `e.message()`.
        Mapped operator()(const BodyError::Topo& t) const { return topo_error(t.error); }
        Mapped operator()(const BodyError::Tolerance& t) const {
            Mapped m(Class::BodyPrecisionError, e.message());
            // Passed as text because the id is the writer's and need not name anything in this
            // model.
            m.text("entity", t.entity.text());
            m.number("tolerance", t.tolerance);
            m.number("min", t.min);
            m.number("max", t.max);
            return m;
        }
        Mapped operator()(const BodyError::Rejected& r) const {
            Mapped m(Class::BodyRejectedError, e.message());
            m.report("report", r.report);
            return m;
        }
        Mapped operator()(const BodyError::Interrupted& i) const { return interrupted(i.record); }
    };
    return std::visit(Map{error}, error.variant());
}

// Tests for a signal first: an interruption that came from one is raised through `signalled`,
// where the mapping below would turn it into an ordinary `Interrupted`.
void raise_failure(const BodyError& error, const Signalled& signalled, const SharedPtr&) {
    if (const auto* stop = error.get_if<BodyError::Interrupted>(); stop && stopped_by_signal(stop->record, signalled))
        signalled.raise();
    // No model is passed, since a failed read names entities of the stream or of the refused copy,
    // not live ones of this model; `written` does pass its model, because a writer's errors
    // concern entities there.
    body_error(error).raise(nullptr);
}

// The two writers bind their arguments, run and unwrap through `written`; the two readers convert
// theirs and run through `imported`. In each pair only the kernel call and the type of the data
// differ.
void def_body_stream(pb::handle cls) {
    def_method(cls, kWriteBodyDoc, [](pb::handle self, pb::handle body, pb::handle provenance) {
        // Copies the pointer that `shared_of` returns by reference, so the state stays alive
        // during the run even if Python drops the `Model` meanwhile.
        const SharedPtr shared = shared_of(self);
        Written w;
        bind_written(body, provenance, *shared, w);
        // The lambda runs without the interpreter lock, so it may touch only C++ data; `w` is
        // filled beforehand and the Python object is made afterwards.
        const std::vector<std::uint8_t> bytes = written(shared, released_read(shared->mutex, shared->serial, [&] {
            return io::body::write(shared->model, w.body, *w.record);
        }));
        // The length is passed explicitly because the data is binary and may contain zero bytes,
        // which would otherwise end it early.
        return pb::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    def_method(cls, kWriteBodyJsonDoc, [](pb::handle self, pb::handle body, pb::handle provenance) {
        const SharedPtr shared = shared_of(self);
        Written w;
        bind_written(body, provenance, *shared, w);
        // Unlike the byte writer, this one can also fail on a number JSON has no form for, which
        // arrives as the inner error.
        const std::string text = written(shared, released_read(shared->mutex, shared->serial, [&] {
            return io::body::to_json(shared->model, w.body, *w.record);
        }));
        return pb::str(text);
    });
    def_method(cls, kReadBodyDoc, [](pb::handle self, pb::handle data, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // Conversion follows parameter order, so bad `data` is reported before a bad `cancel` or
        // `budget`. The vector owns its bytes, and the read does not depend on the Python object.
        const std::vector<std::byte> bytes = to_bytes(data, "data");
        const Limits limits = to_limits(cancel, budget);
        // Only a view with another element type, not a copy: `bytes` must stay in scope until
        // `imported` returns.
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return imported(shared, limits,
                        [&](math::Meter& meter) { return io::body::read(shared->model, view, meter); });
    });
    def_method(cls, kReadBodyJsonDoc, [](pb::handle self, pb::handle text, pb::handle cancel, pb::handle budget) {
        const SharedPtr shared = shared_of(self);
        // An owned string, which the lambda below captures by reference and which therefore has to
        // last until the run is over.
        const std::string s = to_str(text, "text");
        const Limits limits = to_limits(cancel, budget);
        return imported(shared, limits,
                        [&](math::Meter& meter) { return io::body::from_json(shared->model, s, meter); });
    });
}

}  // namespace norve::py
