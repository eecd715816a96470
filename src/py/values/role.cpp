// py/values/role.cpp
#include "py/values/role.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "py/core/argument.h"
#include "py/core/class.h"
#include "py/core/method.h"
#include "py/core/model.h"

namespace norve::py {

namespace {

// Exposes a kernel role to Python as an immutable object that can be built, taken apart and
// compared. Construction runs one way: `make_role` converts the positional fields, picks the kind,
// finds the part by its place in a name table, and lets a `Payload` cursor consume the fields in
// order. The properties run the other way, through `part_name` and `fields_of`, and must give
// words and an order that `make_role` accepts, or a role could not be rebuilt from them. A refusal
// inside `make_role` is a `ValueError` raised by `refuse_role`. `role_of` and `as_role` are the
// way from a Python object back to the kernel value.
struct PyRole {
    topo::Role role;
};

// The seven names a field may be, in the order of their value sets.
enum class Name : std::uint8_t { X, Y, Z, Min, Max, Positive, Negative };
// Indexed by `Name`, and `to_field` casts an index of this array back to `Name`, so the two lists
// must stay in the same order: index 3 is `Min` in both.
constexpr std::array<std::string_view, 7> kNames = {"X", "Y", "Z", "Min", "Max", "Positive", "Negative"};

using Field = std::variant<std::uint64_t, Name>;

// Gives the field as it should read in an error message: a number in decimal, a name by its
// spelling in `kNames`.
std::string field_text(const Field& f) {
    if (const auto* n = std::get_if<std::uint64_t>(&f)) return std::to_string(*n);
    return std::string(kNames[static_cast<std::size_t>(std::get<Name>(f))]);
}

// Sets the Python error first, because `pb::error_already_set` captures whatever error is pending
// when it is constructed. Being `[[noreturn]]`, it lets callers end on a refusal without a return
// value.
[[noreturn]] void refuse_role(const std::string& message) {
    PyErr_SetString(PyExc_ValueError, message.c_str());
    throw pb::error_already_set();
}

// An int in 0 .. 2^64 - 1 (by the index protocol) is a number; a str of the seven names a name.
Field to_field(pb::handle object) {
    // Tested before the str branch. A bool passes too, since Python's bool is an int, so `True`
    // becomes the number 1.
    if (PyIndex_Check(object.ptr())) {
        PyObject* index = PyNumber_Index(object.ptr());
        if (!index) {
            // An `__index__` that fails makes the object neither; an interrupt still propagates.
            if (!PyErr_ExceptionMatches(PyExc_Exception)) throw pb::error_already_set();
            // The pending error has to go before `pb::str` below, which may run the object's own
            // Python code and needs a clean error state.
            PyErr_Clear();
            refuse_role(pb::str(object).cast<std::string>() + " is neither a name nor an index");
        }
        // The call returns 2^64 - 1 on failure, which is also a valid value, so the check below
        // asks `PyErr_Occurred` as well before treating it as an error.
        const unsigned long long v = PyLong_AsUnsignedLongLong(index);
        Py_DECREF(index);
        if (!(v == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return static_cast<std::uint64_t>(v);
        // A negative int or one of 2^64 and above gives `OverflowError`. That is cleared and falls
        // through to the last refusal, so -1 ends as "-1 is neither a name nor an index"; another
        // error propagates as it is.
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw pb::error_already_set();
        PyErr_Clear();
    } else if (PyUnicode_Check(object.ptr())) {
        const std::string s = to_str(object, "fields");
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (s == kNames[i]) return static_cast<Name>(i);
        refuse_role(s + " is not a name");
    }
    refuse_role(pb::str(object).cast<std::string>() + " is neither a name nor an index");
}

// Reads one part's payload from the converted fields, front to back.
class Payload {
public:
    // `what` opens the messages about missing or surplus fields, for example "box part Face". The
    // fields are viewed, not copied, so the caller's storage must outlive this object.
    Payload(std::string what, std::span<const Field> fields) : what_(std::move(what)), fields_(fields) {}

    // Takes the next field if it is one of the names in `set`. The cursor moves on a match alone;
    // a number, or a name outside the set, is refused with its own text. For a box face, the
    // fields `Z`, `X` fail at the second with "X is not a side".
    Name name_of(std::initializer_list<Name> set, const char* noun) {
        if (at_ == fields_.size()) refuse_role(what_ + " needs a " + noun);
        const Field& f = fields_[at_];
        if (const Name* n = std::get_if<Name>(&f))
            for (Name allowed : set)
                if (*n == allowed) {
                    ++at_;
                    return *n;
                }
        refuse_role(field_text(f) + " is not a " + noun);
    }
    topo::Coord coord() {
        // The cast relies on `X`, `Y`, `Z` being the first three values of `Name` and on
        // `topo::Coord` numbering its axes the same way. Reordering either would swap axes without
        // an error.
        return static_cast<topo::Coord>(name_of({Name::X, Name::Y, Name::Z}, "coordinate"));
    }
    topo::Side side() {
        return name_of({Name::Min, Name::Max}, "side") == Name::Min ? topo::Side::Min : topo::Side::Max;
    }
    topo::PlaneSide plane_side() {
        return name_of({Name::Positive, Name::Negative}, "plane side") == Name::Positive ? topo::PlaneSide::Positive
                                                                                          : topo::PlaneSide::Negative;
    }
    // Takes the next field as a number. A missing field and a name in its place get the same
    // message, such as "extrude part Side needs a segment as a non-negative int".
    std::uint64_t number(const char* noun) {
        if (at_ == fields_.size() || !std::holds_alternative<std::uint64_t>(fields_[at_]))
            refuse_role(what_ + " needs " + noun + " as a non-negative int");
        return std::get<std::uint64_t>(fields_[at_++]);
    }
    std::uint32_t number32(const char* noun, const char* word) {
        const std::uint64_t v = number(noun);
        // Checked before the cast, which would otherwise drop the high bits: 4294967296 would
        // become 0 instead of being refused as too large.
        if (v > UINT32_MAX) refuse_role(std::string(word) + " " + std::to_string(v) + " is too large");
        return static_cast<std::uint32_t>(v);
    }
    // Returns the role unchanged once the payload is used up. Callers build the role in the
    // argument, so the fields have been read before this body counts what is left. A box `Body`
    // given one field is refused with "box part Body takes 1 fewer fields".
    topo::Role done(topo::Role role) const {
        if (const std::size_t left = fields_.size() - at_; left > 0)
            refuse_role(what_ + " takes " + std::to_string(left) + " fewer fields");
        return role;
    }

private:
    std::string what_;
    std::span<const Field> fields_;
    // Index of the next unread field. It never passes `fields_.size()`, so the subtraction in
    // `done` cannot wrap.
    std::size_t at_ = 0;
};

// The position of a name here is the case number in `box_part`; change the two together.
constexpr std::array<std::string_view, 5> kBoxParts = {"Body", "Shell", "Face", "Edge", "Vertex"};
// `make_role` casts a position in this table straight to `topo::CylinderPart`, so the order must
// be that of the enum: "Wall" is found at 2 and becomes the value 2.
constexpr std::array<std::string_view, 10> kCylinderParts = {
    "Body", "Shell", "Wall", "BottomCap", "TopCap", "BottomRim", "TopRim", "Seam", "BottomVertex", "TopVertex"};
// `sweep_part` casts a position in this table to `topo::SweepPart::Kind`, so the order must be
// that of the enum.
constexpr std::array<std::string_view, 11> kSweepParts = {
    "Body", "Shell", "Cavity", "StartCap", "EndCap", "Side", "StartEdge", "EndEdge", "Rise", "StartVertex", "EndVertex"};

// Finds the part by a linear, case-sensitive comparison and returns its index, or nothing for an
// unknown name.
template <std::size_t N>
std::optional<std::size_t> position(const std::array<std::string_view, N>& names, std::string_view part) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == part) return i;
    return std::nullopt;
}

// Each field but the last is read in a statement of its own, which fixes the order of consumption:
// the coordinate comes first, then the sides. The order must match what `fields_of` writes.
topo::BoxPart box_part(std::size_t part, Payload& p) {
    switch (part) {
        case 0: return topo::BoxPart::Body{};
        case 1: return topo::BoxPart::Shell{};
        case 2: {
            const topo::Coord c = p.coord();
            return topo::BoxPart::Face{c, p.side()};
        }
        case 3: {
            const topo::Coord along = p.coord();
            const topo::Side a = p.side();
            return topo::BoxPart::Edge{along, {a, p.side()}};
        }
        default: {
            const topo::Side a = p.side();
            const topo::Side b = p.side();
            return topo::BoxPart::Vertex{{a, b, p.side()}};
        }
    }
}

// Kinds without a payload return from the first switch and leave any fields for `done` to refuse.
// The others take two numbers, a loop and then a segment or vertex.
topo::SweepPart sweep_part(std::size_t part, Payload& p) {
    using K = topo::SweepPart::Kind;
    const auto kind = static_cast<K>(part);
    switch (kind) {
        case K::Body: return topo::SweepPart::body();
        case K::Shell: return topo::SweepPart::shell();
        case K::StartCap: return topo::SweepPart::start_cap();
        case K::EndCap: return topo::SweepPart::end_cap();
        default: break;
    }
    const std::uint64_t loop = p.number("a loop");
    // Chooses only the noun in the error message; the second number is read the same way for
    // either.
    const bool vertex = kind == K::Rise || kind == K::StartVertex || kind == K::EndVertex;
    const std::uint64_t second = p.number(vertex ? "a vertex" : "a segment");
    switch (kind) {
        case K::Cavity: return topo::SweepPart::cavity(loop, second);
        case K::Side: return topo::SweepPart::side(loop, second);
        case K::StartEdge: return topo::SweepPart::start_edge(loop, second);
        case K::EndEdge: return topo::SweepPart::end_edge(loop, second);
        case K::Rise: return topo::SweepPart::rise(loop, second);
        case K::StartVertex: return topo::SweepPart::start_vertex(loop, second);
        // `EndVertex` is the one name in `kSweepParts` left for this default.
        default: return topo::SweepPart::end_vertex(loop, second);
    }
}

// The constructor's steps after binding: fields, kind, part, payload, leftovers.
topo::Role make_role(const std::string& kind, const std::string& part, const pb::args& objects) {
    std::vector<Field> fields;
    fields.reserve(objects.size());
    // The fields are converted before the kind or part is looked at, so a field that is neither a
    // name nor an index is reported first, even when the kind is unknown as well.
    for (pb::handle o : objects) fields.push_back(to_field(o));
    Payload p(kind + " part " + part, fields);
    // Always throws. The declared return type is never used, and after a call guarded by `!at` the
    // optional is known to hold a value.
    auto no_part = [&](const char* of) -> topo::Role { refuse_role(part + " is not a part of " + of); };
    if (kind == "box") {
        const auto at = position(kBoxParts, part);
        if (!at) no_part("a box");
        return p.done(topo::Role::box(box_part(*at, p)));
    }
    if (kind == "cylinder") {
        const auto at = position(kCylinderParts, part);
        if (!at) no_part("a cylinder");
        return p.done(topo::Role::cylinder(static_cast<topo::CylinderPart>(*at)));
    }
    // Extrusions and revolutions share one set of parts and payloads; the kind decides just which
    // role wraps the result.
    if (kind == "extrude" || kind == "revolve") {
        const auto at = position(kSweepParts, part);
        if (!at) no_part("a sweep");
        const topo::SweepPart s = sweep_part(*at, p);
        return p.done(kind == "extrude" ? topo::Role::extrude(s) : topo::Role::revolve(s));
    }
    if (kind == "file") {
        if (part != "Entity") no_part("a file");
        // The id is read before the instance because `Payload` hands fields out front to back and
        // `fields_of` lists them in that order.
        const std::uint64_t id = p.number("an id");
        return p.done(topo::Role::file({id, p.number32("an instance", "instance")}));
    }
    if (kind == "consumer") {
        if (part != "Key") no_part("a consumer role");
        // The namespace is limited to 32 bits while the key may use all 64.
        const std::uint32_t ns = p.number32("a namespace", "namespace");
        return p.done(topo::Role::consumer({ns, p.number("a key")}));
    }
    if (kind == "split") {
        if (part != "Cap") no_part("a split");
        return p.done(topo::Role::split({p.plane_side()}));
    }
    refuse_role(kind + " is not a kind of role (box, cylinder, extrude, revolve, file, consumer, split)");
}

// The view the three properties read: the part's name and its payload as Python values.
std::string part_name(const topo::Role& r) {
    switch (r.kind()) {
        case topo::Role::Kind::Box: return std::string(r.box_part()->name());
        case topo::Role::Kind::Cylinder: return std::string(topo::text(*r.cylinder_part()));
        case topo::Role::Kind::Extrude:
        case topo::Role::Kind::Revolve: return std::string(r.sweep_part()->name());
        // This word and the two below are the literals `make_role` compares with, so a change on
        // one side alone would stop the properties from rebuilding the role.
        case topo::Role::Kind::File: return "Entity";
        case topo::Role::Kind::Consumer: return "Key";
        case topo::Role::Kind::Split: return "Cap";
    }
    return {};
}

// Makes a Python int over the full unsigned range. The call returns a new reference, hence the
// steal; a null result means a Python error is pending, which is rethrown.
pb::object u64(std::uint64_t v) {
    auto out = pb::reinterpret_steal<pb::object>(PyLong_FromUnsignedLongLong(v));
    if (!out) throw pb::error_already_set();
    return out;
}

pb::tuple fields_of(const topo::Role& r) {
    std::vector<pb::object> out;
    auto word = [&](std::string_view s) { out.push_back(pb::str(std::string(s))); };
    switch (r.kind()) {
        case topo::Role::Kind::Box:
            // A box `Body` or `Shell` matches no branch and adds nothing, leaving an empty tuple.
            std::visit(
                [&](const auto& part) {
                    using P = std::decay_t<decltype(part)>;
                    if constexpr (std::is_same_v<P, topo::BoxPart::Face>) {
                        word(topo::text(part.coord));
                        word(topo::text(part.side));
                    } else if constexpr (std::is_same_v<P, topo::BoxPart::Edge>) {
                        word(topo::text(part.along));
                        for (topo::Side s : part.sides) word(topo::text(s));
                    } else if constexpr (std::is_same_v<P, topo::BoxPart::Vertex>) {
                        for (topo::Side s : part.sides) word(topo::text(s));
                    }
                },
                r.box_part()->variant());
            break;
        case topo::Role::Kind::Cylinder: break;
        case topo::Role::Kind::Extrude:
        case topo::Role::Kind::Revolve:
            if (r.sweep_part()->has_payload()) {
                out.push_back(u64(r.sweep_part()->loop_index()));
                out.push_back(u64(r.sweep_part()->segment()));
            }
            break;
        case topo::Role::Kind::File:
            out.push_back(u64(r.file_entity()->id));
            out.push_back(u64(r.file_entity()->instance));
            break;
        case topo::Role::Kind::Consumer:
            out.push_back(u64(r.consumer_key()->namespace_));
            out.push_back(u64(r.consumer_key()->key));
            break;
        case topo::Role::Kind::Split: word(topo::text(r.split_part()->cap)); break;
    }
    pb::tuple t(out.size());
    // `PyTuple_SET_ITEM` takes over the reference without adding one, so each object is released
    // from its holder. The tuple was made at exactly this size, and the loop fills each slot once.
    for (std::size_t i = 0; i < out.size(); ++i)
        PyTuple_SET_ITEM(t.ptr(), static_cast<Py_ssize_t>(i), out[i].release().ptr());
    return t;
}

// For members that need a role: turns the null that `role_of` gives for a foreign object into a
// `TypeError`. The reference points into the Python object and lasts no longer than it does.
const topo::Role& as_role(pb::handle self) {
    const topo::Role* r = role_of(self);
    if (!r) throw pb::type_error("expected a norve.Role");
    return *r;
}

// An int in 0 .. limit by the index protocol: TypeError for anything else, OverflowError
// outside the range.
const char* kRoleDoc =
    "Role(kind, part, *fields)\n--\n\n"
    "What an entity is to the operation that made it from nothing: a box's\n"
    "face, a cylinder's wall, a sweep's side, an entity of a file, a key\n"
    "of the consumer's own, or a split's cap.\n\n"
    "Roles are frozen and hashable. `kind` is the operation, `part` the kernel's own name for "
    "the variant and `fields` its payload in declaration order; `str(role)` is the kernel's text "
    "form. The constructor is the inverse of the three properties, and raises `ValueError` "
    "naming what is not a role.\n\n"
    "    >>> top = Role(\"box\", \"Face\", \"Z\", \"Max\")\n"
    "    >>> str(top), top.fields\n"
    "    ('box:Face(Z, Max)', ('Z', 'Max'))\n"
    "    >>> Role(top.kind, top.part, *top.fields) == top\n"
    "    True";

}  // namespace

const topo::Role* role_of(pb::handle object) {
    // An exact type comparison is enough because the class is final and so has no subclasses to
    // miss.
    if (Py_TYPE(object.ptr()) != reinterpret_cast<PyTypeObject*>(role_type().ptr())) return nullptr;
    if (!holds_value(object)) raise_uninitialised(object);
    return &object.cast<PyRole&>().role;
}

pb::object role_object(const topo::Role& role) {
    // Called for its effect: the class must be registered with pybind11 before `pb::cast` can wrap
    // a `PyRole`.
    role_type();
    return pb::cast(PyRole{role});
}

pb::handle role_type() {
    static PyObject* type = nullptr;
    if (type) return type;
    pb::class_<PyRole> cls(class_scope(), "Role", kRoleDoc, pb::is_final());
    def_init(cls, "__init__(self, /, kind, part, *fields)\n--\n\nMakes the role of `kind` and `part` with its payload.",
             [](pb::handle kind, pb::handle part, pb::handle fields) {
                 const std::string k = to_str(kind, "kind");
                 const std::string p = to_str(part, "part");
                 // `make_role` either returns a complete role or throws, so no partly filled
                 // `PyRole` is made.
                 return PyRole{make_role(k, p, pb::reinterpret_borrow<pb::args>(fields))};
             });
    def_static(cls,
               "consumer(namespace, key)\n--\n\n"
               "The consumer's own role: `key` in `namespace`.\n\n"
               "The kernel never reads either number; it only carries the pair.\n\n"
               "Returns a `Role`.",
               [](pb::handle ns, pb::handle key) {
                   const auto n = static_cast<std::uint32_t>(to_unsigned(ns, "namespace", UINT32_MAX));
                   return role_object(topo::Role::consumer({n, to_u64(key, "key")}));
               });
    cls.def_property_readonly(
        "kind", [](pb::handle self) { return std::string(topo::Role::kind_word(as_role(self).kind())); },
        "The operation: `\"box\"`, `\"cylinder\"`, `\"extrude\"`, `\"revolve\"`,\n"
        "`\"file\"`, `\"consumer\"` or `\"split\"`.");
    cls.def_property_readonly(
        "part", [](pb::handle self) { return part_name(as_role(self)); },
        "The kernel's name for the variant (`\"Face\"`, `\"Wall\"`, `\"Side\"`).");
    cls.def_property_readonly(
        "fields", [](pb::handle self) { return fields_of(as_role(self)); },
        "The variant's payload, in declaration order: coordinates and sides \u2014\n"
        "a box's and a split plane's \u2014 as names, indices, ids and keys as ints.");
    cls.def_property_readonly(
        "namespace",
        [](pb::handle self) -> pb::object {
            const topo::ConsumerKey* c = as_role(self).consumer_key();
            // `consumer_key` gives null for a role of another kind, which becomes `None` here and
            // in `key` below.
            return c ? u64(c->namespace_) : pb::none();
        },
        "A consumer role's namespace; `None` for any other.");
    cls.def_property_readonly(
        "key",
        [](pb::handle self) -> pb::object {
            const topo::ConsumerKey* c = as_role(self).consumer_key();
            return c ? u64(c->key) : pb::none();
        },
        "A consumer role's key; `None` for any other.");
    cls.def("__str__", [](pb::handle self) { return as_role(self).text(); });
    cls.def("__repr__", [](pb::handle self) { return "Role(" + as_role(self).text() + ")"; });
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        const topo::Role* o = role_of(other);
        // Returning `NotImplemented` rather than false lets Python ask the other operand; if that
        // declines too, `==` falls back to identity and gives `False`.
        if (!o) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        return pb::bool_(as_role(self) == *o);
    });
    // Must agree with `__eq__`: roles that compare equal need equal hashes, or dict and set
    // lookups would miss them.
    cls.def("__hash__", [](pb::handle self) { return python_hash(as_role(self).hash()); });
    seal_class(cls);
    // Set last, so a throw during the setup leaves the cache null. The released reference is never
    // given back, which keeps the borrowed handle valid for later calls.
    type = cls.release().ptr();
    return type;
}

}  // namespace norve::py
