// ops/query/interference.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "math/boxes/aabb.h"
#include "math/control.h"
#include "ops/op_error.h"
#include "ops/query/distance/distance.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// How two solids of one model meet: apart, touching without sharing volume, or overlapping; and
// the screening of an assembly for the pairs that are not apart. The model is only read: the
// shared volume is the common of the two, made and measured in a scratch copy of the model.
namespace norve::ops::query::interference {

// The dimension of what two touching solids share; the value is the serial code.
enum class ContactDimension : std::uint8_t { Point = 0, Curve = 1, Face = 2 };

// Farther apart than the model's default tolerance, at this distance.
struct Apart {
    distance::Distance distance;
    friend bool operator==(const Apart&, const Apart&) = default;
};

// Sharing no volume: the dimension of what they share and a point of it.
struct Touching {
    ContactDimension contact = ContactDimension::Point;
    platform::Vec3 at;
    friend bool operator==(const Touching&, const Touching&) = default;
};

// Sharing `volume`; `a_in_b` when the first lies wholly inside the second, `b_in_a` the other way.
// A solid against itself is inside itself both ways.
struct Overlapping {
    double volume = 0.0;
    bool a_in_b = false;
    bool b_in_a = false;
    friend bool operator==(const Overlapping&, const Overlapping&) = default;
};

using Interference = std::variant<Apart, Touching, Overlapping>;

// One pair of an assembly that is not apart: the positions (i, j), i < j, of the two bodies in the
// list given, and how the body at i meets the body at j.
struct Clash {
    std::array<std::size_t, 2> operands{};
    Interference interference;
    friend bool operator==(const Clash&, const Clash&) = default;
};

// The union of the boxes of the body's face outlines, at the model's parametric tolerance; none
// when the body has no face or a face's outline cannot be built or has no box. Refuses a body
// that does not resolve.
std::expected<std::optional<math::Aabb>, OpError> body_bounds(const topo::Model& model, topo::Body body);

// The pairs (i, j), i < j, of a list of screening boxes that need more than a box test, in
// ascending order: a body without a box pairs with every other, two boxed bodies pair when their
// boxes intersect (`Aabb::intersects`, so a box with a coordinate that is not a number meets no
// other box). Found through `ScreenedPairs`, so pairs far apart are never visited; each box has
// min ≤ max on every axis, or a coordinate that is not a number.
std::vector<std::array<std::size_t, 2>> screened_pairs(std::span<const std::optional<math::Aabb>> boxes);

// The same pairs told one first index at a time, so no list of all of them is ever held:
// `partners(i, out)` sets `out` to the j > i of the pairs (i, j), ascending. Boxed bodies are
// found through a tree of their x ranges, in time proportional to the boxes whose x ranges meet.
class ScreenedPairs {
public:
    explicit ScreenedPairs(std::span<const std::optional<math::Aabb>> boxes);
    void partners(std::size_t i, std::vector<std::size_t>& out) const;

private:
    void collect(std::size_t node, std::size_t lo, std::size_t hi, std::size_t count, const math::Aabb& own,
                 std::size_t i, std::vector<std::size_t>& out) const;

    std::span<const std::optional<math::Aabb>> boxes_;
    std::vector<std::size_t> unboxed_;  // ascending
    std::vector<std::size_t> by_x_;     // the boxes that meet themselves, by min.x then index
    std::size_t leaves_ = 1;
    std::vector<double> reach_;         // per tree node, the largest max.x below it
};

// How `a` meets `b`. The same body twice (by index and generation) is overlapping with its own
// volume. Otherwise the distance decides apart, and a pair within the default tolerance is told
// by the common of the two, made in a copy of the model: its volume, or the kind of contact when
// the common has no thickness or no material. `limits` lends only its budget and poll: the
// distance, the common and each mass measurement run on their own meters made from it, so each is
// bounded by the whole budget and `limits` itself is not ticked. Refuses what the distance, the
// common and the mass properties refuse.
std::expected<Interference, OpError> interference(const topo::Model& model, topo::Body a, topo::Body b,
                                                  const math::Meter& limits);

// The clashes of every pair of `bodies` that is not apart, in ascending pair order. Each body's
// box is grown by the default tolerance once; a pair whose boxes are both known and apart costs
// only that test. Every other pair ticks `meter` once and is told by `interference` under the
// limits `meter` had on entry, so the budget bounds each pair's work on its own and a call can
// spend about three budgets per pair, beside the one tick per pair. The first failing pair ends
// the call with its error.
std::expected<std::vector<Clash>, OpError> interference_many(const topo::Model& model,
                                                             std::span<const topo::Body> bodies, math::Meter& meter);

}  // namespace norve::ops::query::interference
