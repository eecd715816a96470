// geom/overload.h
#pragma once

namespace norve::geom {

// A visitor made of one lambda per alternative, for std::visit over the geometry variants.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace norve::geom
