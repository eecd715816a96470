// platform/overload.h
#pragma once

namespace norve::platform {

// A visitor made of one lambda per alternative, for std::visit over a variant.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace norve::platform
