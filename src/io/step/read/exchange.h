// io/step/read/exchange.h
#pragma once
#include <cstdint>
#include <set>
#include <utility>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/step/read/token.h"
#include "platform/variant_wrapper.h"

namespace norve::io::step::part21 {

// One parameter value of a record. Variant order is the catalogue's.
class Param : public platform::VariantWrapper<Param> {
public:
    struct Integer {
        std::int64_t value = 0;
        friend bool operator==(const Integer&, const Integer&) = default;
    };
    // Finite.
    struct Real {
        double value = 0.0;
        friend bool operator==(const Real&, const Real&) = default;
    };
    struct String {
        std::string text;
        friend bool operator==(const String&, const String&) = default;
    };
    // Upper case, without the dots.
    struct Enumeration {
        std::string name;
        friend bool operator==(const Enumeration&, const Enumeration&) = default;
    };
    struct Binary {
        Bits bits;
        friend bool operator==(const Binary&, const Binary&) = default;
    };
    struct Reference {
        std::uint64_t number = 0;
        friend bool operator==(const Reference&, const Reference&) = default;
    };
    // A keyword and the one value it holds, as LENGTH_MEASURE(2.5); copies are deep.
    class Typed {
    public:
        Typed(std::string name, Param value);
        Typed(const Typed& other);
        Typed& operator=(const Typed& other);
        Typed(Typed&&) noexcept = default;
        Typed& operator=(Typed&&) noexcept = default;
        ~Typed();

        const std::string& name() const { return name_; }
        const Param& value() const { return *value_; }
        friend bool operator==(const Typed& a, const Typed& b);

    private:
        std::string name_;
        std::unique_ptr<Param> value_;  // never null
    };
    struct List {
        std::vector<Param> items;
        friend bool operator==(const List& a, const List& b);
    };
    struct Unset {
        friend bool operator==(const Unset&, const Unset&) = default;
    };
    struct Derived {
        friend bool operator==(const Derived&, const Derived&) = default;
    };
    using Variant = std::variant<Integer, Real, String, Enumeration, Binary, Reference, Typed, List, Unset, Derived>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Param(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    const Variant& variant() const { return value_; }

    friend bool operator==(const Param& a, const Param& b) { return a.value_ == b.value_; }

private:
    Variant value_;
};

// One entity record: the upper-case entity name and its parameters in file order.
struct Record {
    std::string name;
    std::vector<Param> params;
    friend bool operator==(const Record&, const Record&) = default;
};

// One DATA instance: a simple record, or a complex instance of one or more partial records.
class Instance : public platform::VariantWrapper<Instance> {
public:
    struct Simple { Record record; };
    struct Complex { std::vector<Record> records; };  // never empty
    using Variant = std::variant<Simple, Complex>;

    Instance(Simple value) : value_(std::move(value)) {}   // NOLINT
    Instance(Complex value) : value_(std::move(value)) {}  // NOLINT

    const Variant& variant() const { return value_; }

    // The one record of a simple instance, or the partial records in file order.
    std::span<const Record> records() const;
    // The first record named `name` (compared byte for byte), or null.
    const Record* record(std::string_view name) const;

private:
    Variant value_;
};

// The instances of a file by instance number, iterated in increasing number: a sorted vector,
// filled through `Builder`.
class InstanceMap {
public:
    using Entry = std::pair<std::uint64_t, Instance>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Gathers entries in file order. Numbers that only grow are appended without a search; after
    // the first that does not, a set of the numbers seen catches repeats.
    class Builder {
    public:
        // False, entering nothing, when `number` is already there.
        bool add(std::uint64_t number, Instance instance);
        InstanceMap finish() &&;

    private:
        std::vector<Entry> entries_;
        std::set<std::uint64_t> numbers_;  // filled once the order breaks
        bool ordered_ = true;
    };

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The instance numbered `number`, or null.
    const Instance* find(std::uint64_t number) const;
    // The instance numbered `number`, which must be there (a missing one is a broken invariant).
    const Instance& at(std::uint64_t number) const;

private:
    std::vector<Entry> entries_;
};

// A parsed exchange structure: the header records in file order and every instance of every
// DATA section by instance number.
struct Exchange {
    std::vector<Record> header;
    InstanceMap instances;
};

}  // namespace norve::io::step::part21
