// topo/held.h
#pragma once
#include <type_traits>
#include <utility>

namespace norve::topo {

// A stored value handed out by copy: what a model's geometry accessors return, the arena that
// keeps a variant's kind apart from its payload holding no T to point at. The copy is cheap (a
// line's coordinates, or a shared pointer's count for boxed and NURBS kinds). `*` on a held
// lvalue gives a reference into it; on a temporary it gives the value itself, so that
// `const T& c = *NORVE_TRY(model.curve2(id));` binds to a value kept alive with the reference
// rather than to a temporary that dies at the semicolon, and `&*` of a temporary does not
// compile. `->` reads a member within the expression. Two uses still compile and dangle: a
// pointer from `->get_if<K>()` kept past the expression, and a reference into a temporary's
// value such as `std::get<K>(**model.curve(id))`. Code that keeps pointers borrows from a
// `Kept` (topo/kept.h) instead.
template <class T>
class Held {
public:
    explicit Held(T value) : value_(std::move(value)) {}
    // The value `make()` returns, made in place.
    template <class F>
    Held(std::in_place_t, F&& make) : value_(std::forward<F>(make)()) {}

    const T* operator->() const { return &value_; }
    const T& operator*() const& { return value_; }
    T operator*() && { return std::move(value_); }

    friend bool operator==(const Held& a, const Held& b) { return a.value_ == b.value_; }

private:
    T value_;
};

}  // namespace norve::topo
