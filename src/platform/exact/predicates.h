// platform/exact/predicates.h
#pragma once
#include "platform/vec.h"

#include <optional>

// Exact arithmetic: floating-point expansions (expansion.h), fixed-size big integers
// (big_integer.h) and, here, the exact predicates built on them.
namespace norve::platform {

// The exact signs (-1, 0 or 1) of the planar orientation and in-circle determinants, computed
// with fixed-width integers where the differences allow, else floating-point expansions; the slow
// stage behind the float filters of math/predicates.h.
// Coordinates must be finite. The points are first scaled by a power of two so that no product
// overflows. Coordinates of one call that spread over more than about 2^1000 (orientation) or
// 2^500 (in-circle), where the smallest products would underflow, are evaluated in big integers
// instead, so every answer is exact.

// Both set `*by_integers`, when given, to whether the big integers decided: a call about a
// hundred times slower than the other exact stages, which callers that bound their work count.

// The sign of (a.x − c.x)(b.y − c.y) − (a.y − c.y)(b.x − c.x): 1 when a, b, c turn counter-clockwise.
int exact_orient2d(Vec2 a, Vec2 b, Vec2 c, bool* by_integers = nullptr);

// The sign of the in-circle determinant of a, b, c, d (rows a − d, b − d, c − d with their squared
// lengths): 1 when d lies inside the circle through a, b, c taken counter-clockwise.
int exact_incircle(Vec2 a, Vec2 b, Vec2 c, Vec2 d, bool* by_integers = nullptr);

namespace detail {

// The last stages alone, from the coordinates, on points already scaled into range; exposed so
// that tests reach them without building inputs that defeat every earlier stage.
int orient2d_from_coordinates(Vec2 a, Vec2 b, Vec2 c);
int incircle_from_coordinates(Vec2 a, Vec2 b, Vec2 c, Vec2 d);

// The in-circle determinant of the rows a, b, c (each with its squared length), which are exact
// differences from the fourth point, in fixed-width integers: no expansion, no allocation. Empty
// when a coordinate is not finite or the nonzero coordinates spread over more than 61 bits.
std::optional<int> incircle_of_differences(Vec2 a, Vec2 b, Vec2 c);

// The determinants in big integers, for any finite points: slow, and exact without conditions.
int orient2d_by_integers(Vec2 a, Vec2 b, Vec2 c);
int incircle_by_integers(Vec2 a, Vec2 b, Vec2 c, Vec2 d);

}  // namespace detail

}  // namespace norve::platform
