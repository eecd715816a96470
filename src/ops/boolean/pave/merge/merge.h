// ops/boolean/pave/merge/merge.h
#pragma once
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "math/control.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/vertices.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

// The merge of paving: the point meetings grouped into result vertices, and the paves those
// vertices put on operand edges.
namespace norve::ops::boolean::pave {

// Which point meeting a merge candidate stands for.
struct Member {
    struct Hit {
        std::size_t index = 0;
    };
    struct Crossing {
        std::size_t index = 0;
    };
    struct SectionCrossing {
        std::size_t index = 0;
    };
    struct TriplePoint {
        std::size_t index = 0;
    };
    struct SingularVertex {};
    std::variant<Hit, Crossing, SectionCrossing, TriplePoint, SingularVertex> value;
};

// A point meeting as the merge groups it.
struct MergeCandidate {
    std::vector<topo::VertexId> vertices;  // the operand vertices it stands on, without repeats
    platform::Vec3 point;
    double radius = 0.0;  // the merge radius
};

using Gathered = std::vector<std::pair<Member, MergeCandidate>>;  // merge candidates in order

// Union-find over n elements whose groups are rooted at their smallest member, whatever the
// order of joining: the larger root joins the smaller, and a find halves its path.
class SmallestRoots {
public:
    explicit SmallestRoots(std::size_t n);
    std::size_t root(std::size_t x);
    void join(std::size_t i, std::size_t j);
    // Every element's root, in element order.
    std::vector<std::size_t> roots();

private:
    std::vector<std::size_t> parent_;
};

// Union-find over n elements: for every linked i < j the larger root joins the smaller, so each
// element's answer is the smallest member of its group.
// `row`, when given, is asked before the pairs of each i are tested; false stops the grouping.
std::vector<std::size_t> components(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& linked,
                                    const std::function<bool(std::size_t)>& row = {});

// Whether two merge candidates join: their points lie within the sum of their radii, or they
// stand on a common operand vertex.
bool candidates_meet(const MergeCandidate& a, const MergeCandidate& b);
// One label per candidate, the smallest index of its group under `candidates_meet`: what
// `components` gives asking every pair, found from the operand vertices they share and the pairs
// whose boxes meet instead. A candidate with a finite point within 2^500 and a radius in [0, 2^500] is boxed by
// twice its radius (plus 2^-500), which no pair that meets can miss whatever the rounding; any
// other candidate (NaN, infinite or huge, a negative radius) is asked against every other.
std::vector<std::size_t> candidate_groups(std::span<const MergeCandidate* const> candidates);

// One label per candidate: the index of the first candidate of its group. Two candidates
// join when their points lie within the sum of their radii or they share an operand vertex;
// every operand vertex they stand on joins as a candidate of its own (its point, its
// tolerance). One step per working candidate.
std::expected<std::vector<std::size_t>, OpError> labels(const topo::Model& model,
                                                        std::span<const MergeCandidate* const> candidates,
                                                        math::Meter& meter);
// The candidates at a face's apex or pole that a section of one of its pairs runs through; a
// section that passes it nearer than the face resolves, with its foot on the other face,
// refuses the boolean.
std::expected<Gathered, OpError> singular_candidates(const Paired& paired, const Meetings& meetings);
// The edge-face hits of a lone touch's edge with the section curves of the pairs of its own
// faces and the touched face, one step per curve pair intersected.
std::expected<std::vector<EdgeFaceHit>, OpError> resolve_touch(const Paired& paired, const Meetings& meetings,
                                                               std::size_t touch, math::Meter& meter);
// The touch hits merged (appended to `main`) when they group with a main candidate or stand
// on an operand vertex; the others resolved, their hits appended to the meetings and to `main`.
// Whether any hit was appended.
std::expected<bool, OpError> take_touches(const Paired& paired, Meetings& meetings, Gathered& main,
                                          math::Meter& meter);
// One result vertex per label, appended to `vertices` in candidate order, each member's record
// naming it.
std::expected<void, OpError> group(const topo::Model& model, Meetings& meetings, std::vector<VertexBuild>& vertices,
                                   const Gathered& main, std::span<const std::size_t> labelled);
// The hits back in their order after hits were appended, the radii alongside and every result
// vertex's hit list renumbered.
void resort_hits(Meetings& meetings, std::span<VertexBuild> vertices);
// Fails with the tolerance error when a result vertex holds two vertices of one operand.
std::expected<void, OpError> one_per_operand(const Operands& operands, std::span<const VertexBuild> vertices);
// Fails with the tolerance error for the first result vertex above the model's maximum.
std::expected<void, OpError> under_ceiling(const Paired& paired, const Meetings& meetings,
                                           std::span<const VertexBuild> vertices);

// Every point meeting grouped into result vertices, appended to `vertices`, each merged record
// naming its vertex; a lone touch is replaced by the crossings of its edge with the sections
// through it (one step per candidate grouped, and per curve pair a touch is met with).
std::expected<void, OpError> merge(const Paired& paired, Meetings& meetings, std::vector<VertexBuild>& vertices,
                                   math::Meter& meter);

// The paves of the hits' result vertices on their edges, one per result vertex and edge, the
// edges' own end vertices left out.
Paves pave_edges(const Paired& paired, const Meetings& meetings, std::span<const VertexBuild> vertices);

}  // namespace norve::ops::boolean::pave
