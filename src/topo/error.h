// topo/error.h
#pragma once
#include <string>
#include <variant>

#include "math/precision.h"
#include "platform/variant_wrapper.h"
#include "topo/id.h"

namespace norve::topo {

// An id that does not resolve in a model, kept exactly as it was given (index and generation).
struct NotFound {
    AnyId id;

    friend bool operator==(const NotFound&, const NotFound&) = default;

    // "f12 does not resolve in this model".
    std::string message() const;
    // "NotFound { id: Entity(Face(FaceId { index: 12, generation: 0 })) }".
    std::string debug() const;
};

// The topology layer's error: an id that does not resolve (0), or a model made with a
// precision that is not consistent (1). A `NotFound` converts into it.
class TopoError : public platform::VariantWrapper<TopoError> {
public:
    using Variant = std::variant<NotFound, math::Precision>;

    TopoError(NotFound not_found) : value_(not_found) {}
    explicit TopoError(const math::Precision& refused) : value_(refused) {}

    const Variant& variant() const { return value_; }
    const NotFound* not_found() const { return std::get_if<NotFound>(&value_); }
    // The refused precision, or null.
    const math::Precision* precision() const { return std::get_if<math::Precision>(&value_); }

    friend bool operator==(const TopoError&, const TopoError&) = default;

    // The `NotFound` text, or "precision is inconsistent: Precision { ... }".
    std::string message() const;
    // "NotFound(NotFound { ... })" or "Precision(Precision { ... })".
    std::string debug() const;

private:
    Variant value_;
};

}  // namespace norve::topo
