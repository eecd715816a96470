// py/core/control.cpp
#include "py/core/control.h"

#include <string>

#include "py/core/class.h"
#include "py/core/method.h"

namespace norve::py {

namespace {

// The flag is held by shared_ptr because a run outlives any promise about the Python object:
// `Limits` keeps a share, and `RunPoll` reads the flag through a raw pointer taken from that
// share.
struct Cancel {
    std::shared_ptr<CancelFlag> flag = std::make_shared<CancelFlag>(false);
};

const char* kCancelDoc =
    "Cancel()\n--\n\n"
    "A flag one thread sets to stop an operation another thread is running.\n\n"
    "Pass the token as `cancel=` to any operation. Once it is set, the operation stops at its "
    "next step with `Interrupted` and leaves the model as it was, ids included. The token stays "
    "set until `reset()`, so it also refuses an operation that has not started yet.";

Cancel& as_cancel(pb::handle self) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(cancel_type().ptr()))
        throw pb::type_error("expected a norve.Cancel");
    // This must follow the exact type test, since `holds_value` reads the object as a pybind11
    // instance. An object from `Cancel.__new__(Cancel)` passes the first test and is refused here.
    if (!holds_value(self)) raise_uninitialised(self);
    return self.cast<Cancel&>();
}

}  // namespace

pb::handle cancel_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<Cancel> cls(class_scope(), "Cancel", kCancelDoc, pb::is_final());
    cls.def(pb::init([](const pb::args& args, const pb::kwargs& kwargs) {
        if (!args.empty() || !kwargs.empty()) throw pb::type_error("Cancel() takes no arguments");
        return Cancel{};
    }), "__init__(self, /)\n--\n\nMakes a token that is not set.");
    def_method(cls, "set(self, /)\n--\n\nAsks every operation holding this token to stop.\n\nReturns `None`.",
               [](pb::handle self) { as_cancel(self).flag->store(true, std::memory_order_release); });
    def_method(cls, "reset(self, /)\n--\n\nClears the token, so it can be used again.\n\nReturns `None`.",
               [](pb::handle self) { as_cancel(self).flag->store(false, std::memory_order_release); });
    def_method(cls, "is_set(self, /)\n--\n\nWhether the token is set.\n\nReturns a `bool`.",
               [](pb::handle self) { return as_cancel(self).flag->load(std::memory_order_acquire); });
    cls.def("__repr__", [](pb::handle self) {
        return std::string(as_cancel(self).flag->load(std::memory_order_acquire)
                               ? "Cancel(set=true)"
                               : "Cancel(set=false)");
    });
    // `Cancel` defines `__init__`, so sealing leaves `__new__` in place and an empty token can
    // still exist, which is why `as_cancel` and `cancel_flag` both test `holds_value`.
    seal_class(cls);
    type = cls.release().ptr();
    return type;
}

std::shared_ptr<const CancelFlag> cancel_flag(pb::handle object, const char* param) {
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(cancel_type().ptr())) return {};
    if (!holds_value(object)) raise_uninitialised(object, param);
    return object.cast<Cancel&>().flag;
}

// Comparing counts, rather than asking whether an exception is in flight, keeps a hold made during
// another unwinding from poisoning the model. Made with one exception in flight, `uncaught_` is 1:
// a normal exit compares 1 > 1, a new throw 2 > 1.
HeldModel::~HeldModel() {
    if (std::uncaught_exceptions() > uncaught_) m_.poisoned_.store(true, std::memory_order_release);
    // The owner is cleared before the unlock. Afterwards, it could erase the id the next holder
    // has just stored, and that thread's re-entry would then wait on itself.
    m_.owner_.store(std::thread::id{}, std::memory_order_release);
    m_.mutex_.unlock();
}

// Works without the mutex because a thread's id is stored by that thread alone: the owner may
// change during the test, but not to or from this thread's id.
void HeldModel::refuse_reentry(const ModelMutex& m, std::uint64_t serial) {
    if (m.owner_.load(std::memory_order_acquire) != std::this_thread::get_id()) return;
    const std::string text =
        "model " + std::to_string(serial) +
        " is busy on this thread: it was called while one of its operations runs on this "
        "thread (from a signal handler?), and would wait for itself";
    PyErr_SetString(PyExc_RuntimeError, text.c_str());
    throw pb::error_already_set();
}

void HeldModel::lock(ModelMutex& m) {
    m.mutex_.lock();
    m.owner_.store(std::this_thread::get_id(), std::memory_order_release);
}

bool HeldModel::try_lock(ModelMutex& m) {
    if (!m.mutex_.try_lock()) return false;
    m.owner_.store(std::this_thread::get_id(), std::memory_order_release);
    return true;
}

bool RunPoll::operator()() {
    if (cancel_ && cancel_->load(std::memory_order_acquire)) return true;
    if (signalled_.seen) return true;
    // `fetch_add` returns the count before the increment, so calls that see 0, 256 and 512 go on
    // to the signal check and the rest return here without touching the interpreter lock.
    if (count_.fetch_add(1, std::memory_order_relaxed) % 256 != 0) return false;
    // A thread that asked for the lock now would be parked holding the model's mutex; stopped,
    // it rolls back and releases the mutex first.
    if (interpreter_finalizing()) return true;
    TakenInterpreter gil;
    if (PyErr_CheckSignals() == 0) return false;
    // The error is taken while `gil` is still in scope, so none stays pending on this thread when
    // the interpreter lock is given back.
    signalled_ = Signalled::take();
    return true;
}

Signalled Signalled::take() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // Normalising may replace all three pointers, so the owning references are made after it. It
    // also ensures that a fetched value is an exception instance, whose `args` can be read below.
    PyErr_NormalizeException(&type, &value, &traceback);
    const auto type_ref = pb::reinterpret_steal<pb::object>(type);
    const auto traceback_ref = pb::reinterpret_steal<pb::object>(traceback);
    auto exception = pb::reinterpret_steal<pb::object>(value);
    Signalled out{.seen = true, .raised = {}};
    if (!exception) return out;
    if (traceback) PyException_SetTraceback(exception.ptr(), traceback);
    // SIGINT's default handler raises KeyboardInterrupt with no arguments.
    PyObject* args = reinterpret_cast<PyBaseExceptionObject*>(exception.ptr())->args;
    const bool ctrl_c = Py_TYPE(exception.ptr()) == reinterpret_cast<PyTypeObject*>(PyExc_KeyboardInterrupt) &&
                        args && PyTuple_GET_SIZE(args) == 0;
    // A bare KeyboardInterrupt leaves `raised` null, which `raise` turns into the Ctrl-C message.
    // A handler's `KeyboardInterrupt("stop")` has one argument, so it is kept as it is.
    if (!ctrl_c) out.raised = std::move(exception);
    return out;
}

void Signalled::raise() const {
    if (!raised) raise_ctrl_c();
    PyObject* exception = raised.inc_ref().ptr();
    // `PyErr_Restore` steals three references, so each is a new one: the type by `Py_NewRef`, the
    // exception by the `inc_ref` above, the traceback by its getter. `raised` keeps its own.
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(exception))), exception,
                  PyException_GetTraceback(exception));
    throw pb::error_already_set();
}

void raise_ctrl_c() {
    PyErr_SetString(PyExc_KeyboardInterrupt, "interrupted by Ctrl-C");
    throw pb::error_already_set();
}

}  // namespace norve::py
