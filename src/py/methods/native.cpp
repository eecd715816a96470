// py/methods/native.cpp: whole models to and from the native format. The writers read the model
// in a released run; the readers decode with the interpreter lock released and no model locked,
// and only a model that decoded draws a serial.
#include "py/methods/native.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/method.h"
#include "py/core/model.h"
#include "py/methods/outcome.h"

namespace norve::py {

namespace {

using io::native::NativeError;

// Binds the native codec to four `Model` methods, a writer and a reader each for bytes and for
// JSON text. The writers end in `written_bytes`, which unwraps the encoded result, and the readers
// end in `loaded`, which wraps a decoded model in a new Python object. Both pass codec failures to
// `native_error`, which chooses the exception class. Python arguments become C++ values before a
// run starts, and Python results are made only after it has ended.
const char* const kToNativeDoc =
    "to_native(self, /)\n--\n\n"
    "The whole model, every entity and freed slot, as native-format bytes: deterministic, and "
    "read back to a model that dumps the same.\n\n"
    "Returns `bytes`.";

const char* const kToNativeJsonDoc =
    "to_native_json(self, /)\n--\n\n"
    "The whole model as native-format JSON text, for diffs.\n\n"
    "Raises `NativeEncodeError` for a model holding a number JSON cannot carry (an infinity "
    "or a NaN); `to_native` keeps such numbers exactly.\n\n"
    "Returns a `str`.";

const char* const kFromNativeDoc =
    "from_native(data)\n--\n\n"
    "A new model read from `to_native`'s bytes.\n\n"
    "The model is a model of its own, to which no handle of the writing model belongs; "
    "`bodies()` lists what it holds. Raises `NativeVersionError` for another version and "
    "`NativeDecodeError` for data that is not a model.\n\n"
    "Returns a new `Model`.";

const char* const kFromNativeJsonDoc =
    "from_native_json(text)\n--\n\n"
    "A new model read from `to_native_json`'s text.\n\n"
    "Raises `NativeVersionError` for another version and `NativeDecodeError` for text that is "
    "not a model.\n\n"
    "Returns a new `Model`.";

// The outer layer says whether the run could take place, the inner one whether the codec
// succeeded. The outer has to be tested first, because the inner exists only when the outer holds
// a value. `r` is a by-value parameter, so the result can be moved out rather than copied.
template <class T>
T written_bytes(std::expected<std::expected<T, NativeError>, BindError> r) {
    if (!r) raise(r.error());
    if (!*r) native_error(r->error()).raise();
    return std::move(**r);
}

pb::object loaded(std::expected<topo::Model, NativeError> decoded) {
    if (!decoded) native_error(decoded.error()).raise();
    // The model is put in place before `model_object` hands the `Shared` to Python, so no other
    // thread can reach it half filled and no lock is taken here.
    auto shared = std::make_shared<Shared>(draw_serial());
    shared->model = std::move(*decoded);
    return model_object(std::move(shared));
}

}  // namespace

// Builds the exception without raising it, so each caller adds `.raise()`. The kind is chosen by
// `std::visit`, which needs an overload for each alternative: a new kind of error needs its own
// here.
Mapped native_error(const NativeError& error) {
    struct Map {
        // The message comes from the whole error, while the alternatives carry only the fields.
        // The reference is used only during the visit below.
        const NativeError& e;
        Mapped operator()(const NativeError::Version& v) const {
            Mapped m(Class::NativeVersionError, e.message());
            m.count("found", v.found);
            // The Python attribute is `supported` although the field is `newest`; scripts see the
            // first name.
            m.count("supported", v.newest);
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
    return std::visit(Map{error}, error.variant());
}

void def_native(pb::handle cls) {
    def_method(cls, kToNativeDoc, [](pb::handle self) {
        // This local shares ownership of the model, so the model outlives the run even if another
        // thread drops the last Python reference meanwhile.
        const SharedPtr shared = shared_of(self);
        const auto bytes =
            written_bytes(released_read(shared->mutex, shared->serial, [&] { return io::native::to_bytes(shared->model); }));
        return pb::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    def_method(cls, kToNativeJsonDoc, [](pb::handle self) {
        const SharedPtr shared = shared_of(self);
        const std::string text =
            written_bytes(released_read(shared->mutex, shared->serial, [&] { return io::native::to_json(shared->model); }));
        return pb::str(text);
    });
    def_static(cls, kFromNativeDoc, [](pb::handle data) {
        const std::vector<std::byte> bytes = to_bytes(data, "data");
        // A view into the local vector, not a copy, so `bytes` has to outlive the decode. Empty
        // data gives a span of length zero that still goes to the decoder, which decides what to
        // make of it.
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return loaded(released_run_unlocked([&] { return io::native::from_bytes(view); }));
    });
    def_static(cls, kFromNativeJsonDoc, [](pb::handle text) {
        const std::string s = to_str(text, "text");
        // The lambda reads the C++ string `s`, not the Python object, so it needs no interpreter
        // lock.
        return loaded(released_run_unlocked([&] { return io::native::from_json(s); }));
    });
}

}  // namespace norve::py
