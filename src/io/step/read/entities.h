// io/step/read/entities.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/step/read/exchange.h"
#include "io/step/read/refusal.h"

namespace norve::io::step::reader {

// A record's number as a float: an integer converted to the nearest float, a real, or the value
// inside typed wrappers of any depth (LENGTH_MEASURE(2.5)); none for anything else.
std::optional<double> number(const part21::Param& param);

// A simple instance's entity name, or a complex instance's partial names joined by spaces between
// parentheses: "(A B C)".
std::string describe(const part21::Instance& instance);

// "refers to #{}, which the file does not define" of `number`.
std::string undefined(std::uint64_t number);

// The `Malformed` refusal naming `entity`.
Refusal malformed(std::uint64_t entity, std::string detail);

// One record of one instance, read by 0-based position; texts show the position + 1. Every
// mismatch is a `Malformed` refusal naming the instance. Borrows the record from the exchange.
class Args {
public:
    Args(const part21::Record& record, std::uint64_t entity) : record_(&record), entity_(entity) {}

    const part21::Record& record() const { return *record_; }
    std::uint64_t entity() const { return entity_; }

    std::expected<std::uint64_t, Refusal> reference(std::size_t index) const;
    // Absent for `$`.
    std::expected<std::optional<std::uint64_t>, Refusal> optional_reference(std::size_t index) const;
    // The name, upper case without the dots.
    std::expected<std::string_view, Refusal> enumeration(std::size_t index) const;
    std::expected<std::optional<std::string_view>, Refusal> optional_enumeration(std::size_t index) const;
    std::expected<std::span<const part21::Param>, Refusal> list(std::size_t index) const;
    // Any `number`.
    std::expected<double, Refusal> real(std::size_t index) const;
    std::expected<std::int64_t, Refusal> integer(std::size_t index) const;
    // Lists whose every element fits; a refusal names the list's position.
    std::expected<std::vector<std::uint64_t>, Refusal> references(std::size_t index) const;
    std::expected<std::vector<double>, Refusal> reals(std::size_t index) const;
    std::expected<std::vector<std::int64_t>, Refusal> integers(std::size_t index) const;

    // The `Malformed` refusal "{} parameter {} is not {}" of the record's name, index + 1 and
    // `wanted`.
    Refusal is_not(std::size_t index, std::string_view wanted) const;

private:
    std::expected<const part21::Param*, Refusal> at(std::size_t index) const;
    template <class T, class Read>
    std::expected<std::vector<T>, Refusal> list_of(std::size_t index, std::string_view wanted, Read read) const;

    const part21::Record* record_;
    std::uint64_t entity_;
};

// The reader's view of a parsed file's instances, shared by every reader stage of one read.
class Entities {
public:
    explicit Entities(const part21::InstanceMap& instances) : instances_(&instances) {}

    // The record named `name` of instance `number`, which `referrer` named. Refuses, naming the
    // referrer, a number the file does not define, and, naming `number`, an instance without
    // such a record.
    std::expected<Args, Refusal> record(std::uint64_t referrer, std::uint64_t number, std::string_view name) const;

    const part21::InstanceMap& instances() const { return *instances_; }

private:
    const part21::InstanceMap* instances_;
};

}  // namespace norve::io::step::reader
