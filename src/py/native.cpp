// py/native.cpp: whole models to and from the native format. The writers read the model in a
// released run; the readers decode with the interpreter lock released and no model locked, and
// only a model that decoded draws a serial.
#include "py/native.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "py/argument.h"
#include "py/control.h"
#include "py/model.h"

namespace norve::py {

namespace {

using io::native::NativeError;

// Offers whole-model writing and reading to Python as two instance methods and two static ones, in
// bytes and in JSON text. A writer runs the encoder under the model's mutex and unwraps the nested
// result here: the outer error means the run was refused, the inner one that the encoding failed.
// A reader first takes the Python argument into C++ storage, decodes it, and passes the result to
// `loaded`, which wraps it in a new `Shared`. Format errors of both directions go through
// `native_error`.
template <class T>
T written(std::expected<std::expected<T, NativeError>, BindError> r) {
    // Must come first: the inner result tested next exists only when the outer one holds a value.
    if (!r) raise(r.error());
    if (!*r) native_error(r->error()).raise();
    return std::move(**r);
}

pb::object loaded(std::expected<topo::Model, NativeError> decoded) {
    if (!decoded) native_error(decoded.error()).raise();
    auto shared = std::make_shared<Shared>(draw_serial());
    // No lock is taken, because until model_object returns nothing but this frame can reach the
    // new `Shared`.
    shared->model = std::move(*decoded);
    return model_object(std::move(shared));
}

}  // namespace

// Builds the exception description without raising it; the callers call raise() on it.
Mapped native_error(const NativeError& error) {
    // The alternatives carry only their own details, so the visitor also refers to the whole error
    // for its message. The reference is used only during the visit below.
    struct Map {
        const NativeError& e;
        Mapped operator()(const NativeError::Version& v) const {
            Mapped m(Class::NativeVersionError, e.message());
            m.count("found", v.found);
            m.count("supported", v.supported);
            return m;
        }
        Mapped operator()(const NativeError::Encode& x) const {
            Mapped m(Class::NativeEncodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
        Mapped operator()(const NativeError::Decode& x) const {
            Mapped m(Class::NativeDecodeError, e.message());
            m.text("detail", x.detail);
            return m;
        }
    };
    // The visitor has no catch-all overload, so a new alternative in NativeError needs its own
    // operator() here.
    return std::visit(Map{error}, error.variant());
}

void def_native(pb::handle cls) {
    cls.attr("to_native") = pb::cpp_function(
        [](pb::handle self) {
            // This local pointer keeps the model's storage alive for the whole run, while other
            // Python threads may proceed.
            const SharedPtr shared = shared_of(self, "self");
            const auto bytes = written(
                released_run(shared->mutex, shared->serial, [&] { return io::native::to_bytes(shared->model); }));
            // The Python object is made only after the run has returned with the interpreter lock
            // held again. The size is passed explicitly because the data may contain zero bytes.
            return pb::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        },
        pb::name("to_native"), pb::is_method(cls), pb::sibling(pb::getattr(cls, "to_native", pb::none())),
        "to_native(self, /)\n--\n\n"
        "The whole model, every entity and freed slot, as native-format bytes: deterministic, and "
        "read back to a model that dumps the same.");
    cls.attr("to_native_json") = pb::cpp_function(
        [](pb::handle self) {
            const SharedPtr shared = shared_of(self, "self");
            const std::string text = written(
                released_run(shared->mutex, shared->serial, [&] { return io::native::to_json(shared->model); }));
            return pb::str(text);
        },
        pb::name("to_native_json"), pb::is_method(cls), pb::sibling(pb::getattr(cls, "to_native_json", pb::none())),
        "to_native_json(self, /)\n--\n\n"
        "The whole model as native-format JSON text, for diffs.\n\n"
        "Raises `NativeEncodeError` for a model holding a number JSON cannot carry (an infinity "
        "or a NaN); `to_native` keeps such numbers exactly.");
    // A static method takes no `self`: reading needs no existing model, so there is no mutex or
    // serial to pass to the run.
    cls.attr("from_native") = pb::staticmethod(pb::cpp_function(
        [](pb::object data) {
            const std::vector<std::byte> bytes = to_bytes(data, "data");
            // A view into `bytes`, not a copy, so that vector must stay in scope until the
            // decoding has returned.
            const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            return loaded(released_run_unlocked([&] { return io::native::from_bytes(view); }));
        },
        pb::name("from_native"), pb::arg("data"),
        "from_native(data)\n--\n\n"
        "A new model read from `to_native`'s bytes.\n\n"
        "The model is a model of its own, to which no handle of the writing model belongs. Raises "
        "`NativeVersionError` for another version and `NativeDecodeError` for data that is not a "
        "model."));
    cls.attr("from_native_json") = pb::staticmethod(pb::cpp_function(
        [](pb::object text) {
            // Converted to a C++ string before the run, since the decoder must not touch Python
            // objects without the interpreter lock.
            const std::string s = to_str(text, "text");
            return loaded(released_run_unlocked([&] { return io::native::from_json(s); }));
        },
        pb::name("from_native_json"), pb::arg("text"),
        "from_native_json(text)\n--\n\n"
        "A new model read from `to_native_json`'s text.\n\n"
        "Raises `NativeVersionError` for another version and `NativeDecodeError` for text that is "
        "not a model."));
}

}  // namespace norve::py
