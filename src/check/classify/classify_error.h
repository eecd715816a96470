// check/classify/classify_error.h
#pragma once
#include <string>
#include <variant>

#include "geom/error.h"
#include "platform/variant_wrapper.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"

namespace norve::check {

// Why a point could not be classified against a body. Variant order: NotFound, Geom, Grazed.
class ClassifyError : public platform::VariantWrapper<ClassifyError> {
public:
    // Every ray direction tried from `point` grazed the body.
    struct Grazed {
        topo::Body body;
        platform::Vec3 point;
    };
    using Variant = std::variant<topo::NotFound, geom::GeomError, Grazed>;

    ClassifyError(topo::NotFound e) : value_(e) {}          // NOLINT: lower errors rise unchanged
    ClassifyError(geom::GeomError e) : value_(std::move(e)) {}  // NOLINT
    ClassifyError(Grazed e) : value_(e) {}                  // NOLINT

    const Variant& variant() const { return value_; }
    // The inner error's own text, or "no ray from (x, y, z) decides +b0: every direction grazed it".
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::check
