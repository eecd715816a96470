// io/step/read/read.h
#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "io/step/read/exchange.h"
#include "io/step/read/part21_error.h"
#include "io/step/read/products/product_tree.h"
#include "io/step/read/read_solid.h"
#include "io/step/read/units.h"
#include "math/control.h"
#include "platform/variant_wrapper.h"
#include "topo/model.h"

namespace norve::io::step::reader {

// What one read found: one `ReadSolid` per solid and placement, ordered by solid instance number
// and then by placement path, and the product tree over them with the face colours.
struct Read {
    std::vector<ReadSolid> solids;
    products::ProductTree products;
};

// Why a whole read failed: the text is not Part 21, or the caller's budget or poll stopped it.
class ReadError : public platform::VariantWrapper<ReadError> {
public:
    struct Part21 {
        part21::Part21Error error;
    };
    struct Interrupted {
        math::Interrupted record;
    };
    using Variant = std::variant<Part21, Interrupted>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    ReadError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    ReadError(math::Interrupted e) : value_(Interrupted{e}) {}  // NOLINT

    const Variant& variant() const { return value_; }

    // The parse error's text, or the interruption's.
    std::string message() const;

private:
    Variant value_;
};

// Reads every solid of the ISO 10303-21 `text` into `model`, lengths in `unit`, under `meter`
// (the caller's budget and poll; hand in a fresh one). A solid that cannot be read is a refusal
// in its `ReadSolid` and leaves nothing in the model; the others are read all the same. Only a
// text that is not Part 21 (the model untouched) or an interruption (the model rolled back to
// its state before the call) fails the read.
std::expected<Read, ReadError> read(topo::Model& model, std::string_view text, LengthUnit unit, math::Meter& meter);

// The solids, products and colours of a parsed file, read into `model`; the body of `read`,
// which runs it in a transaction. Fails only when the meter stops it.
std::expected<Read, ReadError> read_solids(topo::Model& model, const part21::Exchange& exchange, LengthUnit unit,
                                           math::Meter& meter);

}  // namespace norve::io::step::reader
