// io/step/tree_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"
#include "topo/id.h"

namespace norve::io::step::assembly {

// Why a product tree cannot be written. Names are shown in their quoted form.
class TreeError : public platform::VariantWrapper<TreeError> {
public:
    struct MissingBody { std::string name; std::size_t solid = 0, bodies = 0; };
    struct SharedBody { std::size_t body = 0; };
    struct Placement { std::string name, detail; };
    struct ColourRange { std::string name; };
    struct ColourWithoutSolid { std::string name; };
    struct ConflictingProduct { std::size_t product = 0; };
    struct CyclicProduct { std::size_t product = 0; };
    struct ForeignFace { topo::FaceId face; std::size_t body = 0; };
    using Variant = std::variant<MissingBody, SharedBody, Placement, ColourRange, ColourWithoutSolid,
                                 ConflictingProduct, CyclicProduct, ForeignFace>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    TreeError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    const Variant& variant() const { return value_; }

    std::string message() const;

private:
    Variant value_;
};

// A name between double quotes: a quote or backslash preceded by a backslash; tab, carriage
// return, line feed and NUL as \t, \r, \n, \0; other control characters (and bytes that are not
// UTF-8) as \u{hex}.
std::string quoted(std::string_view name);

}  // namespace norve::io::step::assembly
