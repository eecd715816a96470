// io/step/read/entities.cpp
#include "io/step/read/entities.h"

#include "platform/try.h"

namespace norve::io::step::reader {

using part21::Param;

// Each pass of the loop moves the pointer one wrapper inward without copying, so a typed value
// around the integer 3 gives 3.0. A list, reference, string or `$` found inside the wrappers ends
// in none.
std::optional<double> number(const Param& param) {
    const Param* p = &param;
    while (const auto* typed = p->get_if<Param::Typed>()) p = &typed->value();
    // The conversion is exact up to 2^53 in magnitude; beyond that neighbouring integers can meet
    // in one double, as 2^53 + 1 becomes 2^53.
    if (const auto* i = p->get_if<Param::Integer>()) return static_cast<double>(i->value);
    if (const auto* r = p->get_if<Param::Real>()) return r->value;
    return std::nullopt;
}

std::string describe(const part21::Instance& instance) {
    if (const auto* simple = instance.get_if<part21::Instance::Simple>()) return simple->record.name;
    std::string out = "(";
    for (const part21::Record& r : instance.records()) {
        // The opening parenthesis already makes the size 1, so the space goes in only from the
        // second name on.
        if (out.size() > 1) out += ' ';
        out += r.name;
    }
    out += ')';
    return out;
}

// The text starts with a verb because it is the detail of a refusal that names the referring
// entity separately.
std::string undefined(std::uint64_t number) {
    return "refers to #" + std::to_string(number) + ", which the file does not define";
}

Refusal malformed(std::uint64_t entity, std::string detail) { return Refusal::Malformed{entity, std::move(detail)}; }

// The bounds check behind every typed getter: with two parameters, index 2 gives "has 2
// parameters, fewer than 3". On success the pointer is never null and points into the borrowed
// record.
std::expected<const Param*, Refusal> Args::at(std::size_t index) const {
    if (index >= record_->params.size())
        return std::unexpected(malformed(entity_, record_->name + " has " + std::to_string(record_->params.size()) +
                                                      " parameters, fewer than " + std::to_string(index + 1)));
    return &record_->params[index];
}

Refusal Args::is_not(std::size_t index, std::string_view wanted) const {
    return malformed(entity_, record_->name + " parameter " + std::to_string(index + 1) + " is not " + std::string(wanted));
}

// Only the form is checked here: whether the number is defined shows when `Entities::record` looks
// it up. A reference inside a typed wrapper is refused.
std::expected<std::uint64_t, Refusal> Args::reference(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    if (const auto* r = p->get_if<Param::Reference>()) return r->number;
    return std::unexpected(is_not(index, "a reference"));
}

std::expected<std::optional<std::uint64_t>, Refusal> Args::optional_reference(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    if (const auto* r = p->get_if<Param::Reference>()) return r->number;
    // `$` is a success holding no value, while a parameter missing from the end of the record is
    // still refused by `at`.
    if (p->get_if<Param::Unset>()) return std::nullopt;
    return std::unexpected(is_not(index, "a reference or `$`"));
}

std::expected<std::string_view, Refusal> Args::enumeration(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    // The view points at the name stored in the parameter, so it must not outlive the exchange.
    if (const auto* e = p->get_if<Param::Enumeration>()) return std::string_view(e->name);
    return std::unexpected(is_not(index, "an enumeration"));
}

std::expected<std::optional<std::string_view>, Refusal> Args::optional_enumeration(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    if (const auto* e = p->get_if<Param::Enumeration>()) return std::string_view(e->name);
    if (p->get_if<Param::Unset>()) return std::nullopt;
    return std::unexpected(is_not(index, "an enumeration"));
}

std::expected<std::span<const Param>, Refusal> Args::list(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    // The span borrows the items, and an empty list is a valid result.
    if (const auto* l = p->get_if<Param::List>()) return std::span<const Param>(l->items);
    return std::unexpected(is_not(index, "a list"));
}

std::expected<double, Refusal> Args::real(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    if (const auto v = number(*p)) return *v;
    return std::unexpected(is_not(index, "a number"));
}

// Stricter than `real`: neither 2.0 nor an integer in a typed wrapper is accepted, since nothing
// is unwrapped or rounded.
std::expected<std::int64_t, Refusal> Args::integer(std::size_t index) const {
    const Param* p = NORVE_TRY(at(index));
    if (const auto* i = p->get_if<Param::Integer>()) return i->value;
    return std::unexpected(is_not(index, "an integer"));
}

// The shared loop of the three list getters. `read` turns one element into a T or none; the
// template can be defined here because it is private and used only below.
template <class T, class Read>
std::expected<std::vector<T>, Refusal> Args::list_of(std::size_t index, std::string_view wanted, Read read) const {
    const std::span<const Param> items = NORVE_TRY(list(index));
    std::vector<T> out;
    out.reserve(items.size());
    for (const Param& item : items) {
        const std::optional<T> v = read(item);
        // One misfit refuses the whole list, and the elements read so far are dropped.
        if (!v) return std::unexpected(is_not(index, wanted));
        out.push_back(*v);
    }
    return out;
}

std::expected<std::vector<std::uint64_t>, Refusal> Args::references(std::size_t index) const {
    return list_of<std::uint64_t>(index, "a list of references", [](const Param& p) -> std::optional<std::uint64_t> {
        if (const auto* r = p.get_if<Param::Reference>()) return r->number;
        return std::nullopt;
    });
}

std::expected<std::vector<double>, Refusal> Args::reals(std::size_t index) const {
    // Elements may mix forms: (1, 2.5, LENGTH_MEASURE(3)) reads as 1.0, 2.5, 3.0.
    return list_of<double>(index, "a list of numbers", [](const Param& p) { return number(p); });
}

std::expected<std::vector<std::int64_t>, Refusal> Args::integers(std::size_t index) const {
    return list_of<std::int64_t>(index, "a list of integers", [](const Param& p) -> std::optional<std::int64_t> {
        if (const auto* i = p.get_if<Param::Integer>()) return i->value;
        return std::nullopt;
    });
}

// The two failures blame different instances: a dangling number is the fault of the entity that
// wrote it, a wrong type is reported on the instance found.
std::expected<Args, Refusal> Entities::record(std::uint64_t referrer, std::uint64_t number,
                                              std::string_view name) const {
    const part21::Instance* instance = instances_->find(number);
    if (instance == nullptr)
        return std::unexpected(malformed(referrer, undefined(number)));
    const part21::Record* record = instance->record(name);
    if (record == nullptr)
        return std::unexpected(malformed(number, "is " + describe(*instance) + ", where " + std::string(name) + " belongs"));
    // The Args carries `number`, not the referrer, so later parameter refusals name the instance
    // that holds the parameters.
    return Args(*record, number);
}

}  // namespace norve::io::step::reader
