// io/step/read/part21_error.h
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"

// Reading ISO 10303-21 exchange text: tokens, the parse into instances, and why a text is refused.
namespace norve::io::step::part21 {

// What is wrong with a text that is not read as Part 21. Variant order is the catalogue's.
class Part21ErrorKind : public platform::VariantWrapper<Part21ErrorKind> {
public:
    struct Syntax { std::string message; };
    struct StringNotClosed {};
    struct CommentNotClosed {};
    struct UnexpectedEnd {};
    struct DefinedTwice { std::uint64_t instance = 0; };
    // The fixed entity name, as `FILE_NAME`.
    struct HeaderMissing { std::string_view entity; };
    // The fixed text of what is not read, as "an ANCHOR section (edition 3)".
    struct NotRead { std::string_view what; };
    using Variant = std::variant<Syntax, StringNotClosed, CommentNotClosed, UnexpectedEnd, DefinedTwice,
                                 HeaderMissing, NotRead>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Part21ErrorKind(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    const Variant& variant() const { return value_; }

    std::string message() const;

private:
    Variant value_;
};

// Why a text is not read as Part 21: where (line and column in characters, from 1), inside which
// instance's entry when it arose in one, and what.
struct Part21Error {
    std::optional<std::uint64_t> instance;
    Part21ErrorKind kind;
    std::uint32_t line = 1;
    std::uint32_t column = 1;

    // "line {}, column {}{}: {}", the instance part ", in #{}" when there is one.
    std::string message() const;
};

}  // namespace norve::io::step::part21
