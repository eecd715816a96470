// ops/query/distance/distance.h
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "math/control.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

// The distance query: the minimum distance between two operands (points, vertices, edges, faces,
// solid bodies) of one model, from the critical points of their geometry and the points where two
// faces cut each other. This header holds the records, the operands' resolution, the choice among
// candidate pairs and the driver; candidates.h generates the candidates of a point or a body,
// pairs.h those of two edges or faces.
namespace norve::ops::query::distance {

// The parameter of a foot on its entity: none, a curve's t, or a surface's (u, v).
using FootParam = std::variant<std::monostate, double, platform::Vec2>;

// One end of an answer: the closest point, the entity it lies on (a vertex, an edge or a face;
// none for a bare point and for a point inside a solid) and that entity's parameter there.
struct Foot {
    std::optional<topo::Shape> entity;
    platform::Vec3 point;
    FootParam param;

    friend bool operator==(const Foot&, const Foot&) = default;
};

// How far apart two points are: |q - p| as the squares give it, or, where the squares leave the
// doubles (coordinates apart by more than about 1e154, or less than about 1e-154), the same sum
// scaled by the largest difference first, so finite points never come out infinitely apart.
double apart(platform::Vec3 p, platform::Vec3 q);

// One candidate pair: `a` on the first operand, `b` on the second, their distance as the
// geometry reported it, and whether the pair is one of a continuum of equally distant pairs.
struct Candidate {
    Foot a;
    Foot b;
    double distance = 0.0;
    bool family = false;

    Candidate swapped() const { return {b, a, distance, family}; }
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The answer. `unique` is false when the minimum is reached by a family of pairs or by pairs
// whose points lie farther apart than the linear tolerance; `contained` is true when the distance
// is 0 because a point of one operand lies inside the other's solid.
struct Distance {
    Foot a;
    Foot b;
    double distance = 0.0;
    bool unique = false;
    bool contained = false;

    // The same answer with the two ends exchanged.
    Distance swapped() const { return {b, a, distance, unique, contained}; }
    friend bool operator==(const Distance&, const Distance&) = default;
};

// What a caller passes: a point, or a handle of any kind.
using QueryOperand = std::variant<platform::Vec3, topo::Shape>;

// The unit the pair routines work on: an edge, or a face with the orientation to name it by.
using Entity = std::variant<topo::EdgeId, topo::Face>;

// An operand after `resolve`: a foot (a point, or a vertex with its handle and point), an edge
// or a face, or a solid body.
using ResolvedOperand = std::variant<Foot, Entity, topo::Body>;

// The operand checked and looked up. Refuses a point that is not finite, naming it by
// `point_name` with its value ("the point a = {NaN, 0, 0} is not finite"), an id that does not
// resolve, an edge without a curve, a shell and a body that is not a solid.
std::expected<ResolvedOperand, OpError> resolve(const topo::Model& model, const QueryOperand& operand,
                                                std::string_view point_name);

// The candidate that `choose` picked, by its index in the list, and whether it is unique.
struct Chosen {
    std::size_t index = 0;
    bool unique = false;
};

// The best candidate: m is the least distance that is a number (the first of equal ones), the
// near list holds the candidates within m + tol in list order, and the best is the least near one
// by entity rank, entity, id and parameters (IEEE total order), the first on ties. It is unique
// when no near candidate is a family and every near candidate's points lie within tol of the
// best's. Refuses a list in which no distance is a number as a geometry-query fault.
std::expected<Chosen, OpError> choose(std::span<const Candidate> candidates, double tol);

// Whether candidate x precedes y in the order of `choose`.
bool precedes(const Candidate& x, const Candidate& y);

// The minimum distance between `a` and `b`, the meter (fresh, from the caller's budget and poll)
// ticked by the candidate routines. Reads the model only.
std::expected<Distance, OpError> distance(const topo::Model& model, const QueryOperand& a, const QueryOperand& b,
                                          math::Meter& meter);

// `distance` by the walk it keeps to: every face's domain built first, as the face tree of their
// boxes needs them, and the faces visited in that tree's order. The same answers and steps, at
// the cost of chording every face of a body.
std::expected<Distance, OpError> distance_outlined(const topo::Model& model, const QueryOperand& a,
                                                   const QueryOperand& b, math::Meter& meter);

}  // namespace norve::ops::query::distance
