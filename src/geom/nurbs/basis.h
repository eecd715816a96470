// geom/nurbs/basis.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace norve::geom::nurbs {

// The highest degree of any B-spline; every basis table has one more entry than this per row.
inline constexpr std::size_t kMaxDegree = 25;

namespace basis {

// Values (row 0), first (row 1) and second (row 2) derivatives of the p + 1 basis functions that
// are non-zero on one span; entry j belongs to N(span − p + j). Entries above p are 0.
using Table = std::array<std::array<double, kMaxDegree + 1>, 3>;
// The values of the p + 1 basis functions that are non-zero on one span, as row 0 of a `Table`.
using Row = std::array<double, kMaxDegree + 1>;

// Whether `degree`, `knots` and `count` control points make a valid B-spline; on failure the
// sentence of the first rule broken.
std::expected<void, std::string> validate(std::size_t degree, std::span<const double> knots,
                                          std::size_t count);

// The basis table of `span` at `t`, derivatives up to order min(degree, max_orders, 2); the rows
// above are 0. Allocates nothing. The degree must be at most 25 and span − degree .. span + degree
// must index the knots: the span comes from `find_span` on validated knots, so anything else is an
// internal fault. Each row is the same whatever the rows computed after it.
Table derivatives(std::size_t degree, std::span<const double> knots, std::size_t span, double t,
                  std::size_t max_orders = 2);

// Row 0 of `derivatives` alone, bit for bit, for callers that need no derivative; the same
// preconditions.
Row values(std::size_t degree, std::span<const double> knots, std::size_t span, double t);

// The knot span of `t`: the last span whose start is at most t, clamped to degree .. count − 1,
// so t at the domain's end takes the last span, and t below the domain or NaN takes the first.
std::size_t find_span(std::size_t degree, std::span<const double> knots, std::size_t count, double t);

}  // namespace basis
}  // namespace norve::geom::nurbs
