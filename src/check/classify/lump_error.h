// check/classify/lump_error.h
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "check/unchecked.h"
#include "check/violation.h"
#include "platform/variant_wrapper.h"
#include "topo/entity.h"
#include "topo/error.h"

namespace norve::check {

// Why a solid's shells give no lumps. Variant order: NotFound, NotSolid, Volume, NoNest,
// Undecided.
class LumpError : public platform::VariantWrapper<LumpError> {
public:
    struct NotSolid {
        topo::BodyId body;
        topo::record::BodyKind kind;
    };
    // The volume a shell encloses could not be integrated.
    struct Volume {
        topo::BodyId body;
        topo::ShellId shell;
    };
    struct NoNest {
        topo::BodyId body;
        ShellNestingFault fault;
    };
    struct Undecided {
        topo::BodyId body;
        std::vector<Unchecked> unchecked;
    };
    using Variant = std::variant<topo::NotFound, NotSolid, Volume, NoNest, Undecided>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    LumpError(T e) : value_(std::move(e)) {}  // NOLINT: each variant converts

    const Variant& variant() const { return value_; }
    // "b2 is a sheet body, and only a solid has lumps", ...
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::check
