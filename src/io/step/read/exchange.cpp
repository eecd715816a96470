// io/step/read/exchange.cpp
#include "io/step/read/exchange.h"

#include <algorithm>

#include "platform/fault.h"

namespace norve::io::step::part21 {

// Gives typed parameters their deep copy and comparison, shows simple and complex instances alike
// as a run of records, and builds and searches the instance map. The builder keeps entries in the
// order they are added and sorts them once at the end if the numbers did not grow, and lookups
// depend on that order for their binary search.
Param::Typed::Typed(std::string name, Param value)
    : name_(std::move(name)), value_(std::make_unique<Param>(std::move(value))) {}

Param::Typed::Typed(const Typed& other) : name_(other.name_), value_(std::make_unique<Param>(*other.value_)) {}

Param::Typed& Param::Typed::operator=(const Typed& other) {
    // The copy is complete before the move replaces anything, so a failed allocation leaves this
    // value as it was.
    if (this != &other) *this = Typed(other);
    return *this;
}

Param::Typed::~Typed() = default;

bool operator==(const Param::Typed& a, const Param::Typed& b) {
    return a.name_ == b.name_ && *a.value_ == *b.value_;
}

bool operator==(const Param::List& a, const Param::List& b) { return a.items == b.items; }

std::span<const Record> Instance::records() const {
    if (const auto* simple = get_if<Simple>()) return {&simple->record, 1};
    return std::get<Complex>(value_).records;
}

const Record* Instance::record(std::string_view name) const {
    for (const Record& r : records())
        if (r.name == name) return &r;
    return nullptr;
}

bool InstanceMap::Builder::add(std::uint64_t number, Instance instance) {
    if (ordered_ && (entries_.empty() || number > entries_.back().first)) {
        entries_.emplace_back(number, std::move(instance));
        return true;
    }
    // The first number that fails to grow copies those so far into the set, already increasing, so
    // the hint at the end fits. After 5 and 9, adding 7 fills {5, 9} and then enters 7; a second 9
    // is refused.
    if (ordered_) {
        for (const Entry& e : entries_) numbers_.insert(numbers_.end(), e.first);
        ordered_ = false;
    }
    if (!numbers_.insert(number).second) return false;
    entries_.emplace_back(number, std::move(instance));
    return true;
}

InstanceMap InstanceMap::Builder::finish() && {
    InstanceMap out;
    out.entries_ = std::move(entries_);
    // Numbers are unique by now, so ties cannot arise.
    if (!ordered_)
        std::ranges::sort(out.entries_, [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return out;
}

const Instance* InstanceMap::find(std::uint64_t number) const {
    const auto it = std::ranges::lower_bound(entries_, number, {}, &Entry::first);
    return it != entries_.end() && it->first == number ? &it->second : nullptr;
}

const Instance& InstanceMap::at(std::uint64_t number) const {
    const Instance* found = find(number);
    if (found == nullptr) throw InternalFault("kernel bug: no instance #" + std::to_string(number));
    return *found;
}

}  // namespace norve::io::step::part21
