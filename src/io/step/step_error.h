// io/step/step_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "check/classify/lump_error.h"
#include "io/step/tree_error.h"
#include "math/control.h"
#include "platform/variant_wrapper.h"
#include "topo/entity.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/id.h"

namespace norve::io::step {

// Why a body has no STEP form.
class Unsupported : public platform::VariantWrapper<Unsupported> {
public:
    struct Kind { topo::record::BodyKind kind = topo::record::BodyKind::Solid; };
    struct DegenerateLoop { topo::FaceId face; std::size_t loop = 0; };
    struct EdgeUses { topo::EdgeId edge; std::size_t uses = 0; };
    using Variant = std::variant<Kind, DegenerateLoop, EdgeUses>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Unsupported(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    const Variant& variant() const { return value_; }

    std::string message() const;

private:
    Variant value_;
};

// The STEP writer's error. Variant order is the catalogue's.
class StepError : public platform::VariantWrapper<StepError> {
public:
    struct Unsupported { step::Unsupported reason; topo::Body body; };
    struct Lump { check::LumpError error; topo::Body body; };
    // A value that is not finite in what `id` names.
    struct NonFinite { topo::AnyId id; };
    struct NoBodies {};
    struct Tree { assembly::TreeError error; };
    struct Interrupted { math::Interrupted record; };
    using Variant = std::variant<topo::NotFound, Unsupported, Lump, NonFinite, NoBodies, Tree, Interrupted>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    StepError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    StepError(math::Interrupted e) : value_(Interrupted{e}) {}  // NOLINT

    const Variant& variant() const { return value_; }

    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::io::step
