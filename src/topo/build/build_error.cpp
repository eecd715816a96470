/*
 * Turns the builder's error values into English sentences and holds the out-of-line special
 * members of the error type. A sentence is assembled bottom up: `message` picks the branch for the
 * held alternative, which joins fixed words to the texts of the refs, positions and counts stored
 * in it. Nothing here looks at a builder or a model, so a message can be made after the build has
 * ended. `BuildHalt::refusal` is the step before that for callers whose meter cannot stop, as it
 * narrows the two-way result to a plain `BuildError`.
 */
#include "topo/build/build_error.h"

#include <type_traits>

#include "platform/fault.h"

namespace norve::topo {

BuildError::BuildError(const BuildError&) = default;
// The moves are `noexcept`, so a growing `std::vector` of errors moves its elements instead of
// copying them.
BuildError::BuildError(BuildError&&) noexcept = default;
BuildError& BuildError::operator=(const BuildError&) = default;
BuildError& BuildError::operator=(BuildError&&) noexcept = default;
BuildError::~BuildError() = default;

// Callable on an rvalue only, because it moves the error out of the halt and leaves a moved-from
// value behind.
BuildError BuildHalt::refusal() && {
    if (auto* refused = std::get_if<BuildError>(&value_)) return std::move(*refused);
    // Reached when the halt holds `math::Interrupted`. The caller ruled that out by its choice of
    // meter, so it is raised as an internal fault and not passed off as a refusal.
    throw InternalFault("a build under a meter that cannot stop was stopped");
}

std::string Position::text() const {
    return face.text() + "/" + std::to_string(loop) + "/" + std::to_string(index);
}

// The counts are unsigned, so each is made signed before any subtraction. A cube with one edge too
// many, 8/13/6/6/1 with genus 0, then gives -1 where unsigned arithmetic would wrap to a huge
// number.
std::int64_t Counts::sum() const {
    const auto v = static_cast<std::int64_t>(vertices), e = static_cast<std::int64_t>(edges);
    const auto f = static_cast<std::int64_t>(faces), l = static_cast<std::int64_t>(loops);
    const auto s = static_cast<std::int64_t>(shells), g = static_cast<std::int64_t>(genus);
    // A cube gives 8 - 12 + 12 - 6 - 2 + 0 = 0. A block with a square hole through it has 16
    // vertices, 24 edges, 10 faces, 12 loops and genus 1: 16 - 24 + 20 - 12 - 2 + 2 = 0.
    return v - e + 2 * f - l - 2 * s + 2 * g;
}

std::string Counts::text() const {
    using std::to_string;
    // The total is worked out afresh from the counts printed beside it, so the two cannot
    // disagree. A cube reads "8/12/6/6/1 g0 = 0".
    return to_string(vertices) + "/" + to_string(edges) + "/" + to_string(faces) + "/" + to_string(loops) + "/" +
           to_string(shells) + " g" + to_string(genus) + " = " + to_string(sum());
}

namespace {

// Junctions 0 and 4 give "[0, 4]", and an empty list gives "[]". The order is the caller's.
std::string junction_list(const std::vector<std::uint32_t>& junctions) {
    std::string out = "[";
    for (std::size_t i = 0; i < junctions.size(); ++i) {
        // The separator goes before every entry but the first, so none trails.
        if (i > 0) out += ", ";
        out += std::to_string(junctions[i]);
    }
    return out + "]";
}

}  // namespace

std::string BuildError::message() const {
    using std::to_string;
    // The lambda names its return type because some branches return a literal and others a
    // `std::string`, while `std::visit` needs one type for all alternatives.
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            // `if constexpr` compiles just the matching branch for each alternative, which lets a
            // branch name members the others lack. The closing `else` has no test and serves
            // `VertexInShells`; a new alternative needs its own branch above it, or it lands there
            // and fails to compile unless it too has `vertex`, `first` and `second`.
            if constexpr (std::is_same_v<E, NotEmpty>)
                return "the builder already holds a body; mvfs starts one from nothing";
            else if constexpr (std::is_same_v<E, NoFace>)
                return "the builder holds no face";
            else if constexpr (std::is_same_v<E, NotAVertex>)
                return e.vertex.text() + " is not a vertex of the builder";
            else if constexpr (std::is_same_v<E, NotAnEdge>)
                return e.edge.text() + " is not an edge of the builder";
            else if constexpr (std::is_same_v<E, NotAFace>)
                return e.face.text() + " is not a face of the builder";
            else if constexpr (std::is_same_v<E, NoLoop>)
                return e.face.text() + " has no loop " + to_string(e.loop);
            else if constexpr (std::is_same_v<E, PastEnd>)
                return e.at.text() + " is past the end of a loop of " + to_string(e.uses) + " coedge(s)";
            else if constexpr (std::is_same_v<E, NotSameLoop>)
                return e.from.text() + " and " + e.to.text() + " are not in the same loop";
            else if constexpr (std::is_same_v<E, SeveralJunctions>)
                return e.vertex.text() + " is at junctions " + junction_list(e.junctions) + " of loop " +
                       to_string(e.loop) + " of " + e.face.text();
            else if constexpr (std::is_same_v<E, NotOnLoop>)
                return e.vertex.text() + " is not on loop " + to_string(e.loop) + " of " + e.face.text();
            else if constexpr (std::is_same_v<E, DegenerateStrut>)
                return "a strut has two vertices and needs a curve; a degenerate edge has neither";
            else if constexpr (std::is_same_v<E, DegenerateJoin>)
                return "a degenerate edge joins one vertex to itself, not " + e.from.text() + " to " + e.to.text();
            else if constexpr (std::is_same_v<E, UnsupportedKind>)
                return "the builder makes a solid or a sheet, not a " + std::string(record::text(e.kind)) + " body";
            else if constexpr (std::is_same_v<E, EmptyLoop>)
                return "loop " + to_string(e.loop) + " of " + e.face.text() + " has no coedges";
            else if constexpr (std::is_same_v<E, MissingPcurve>)
                return "the coedge at " + e.at.text() + " has no pcurve";
            else if constexpr (std::is_same_v<E, UseCount>)
                return e.edge.text() + " is used by " + to_string(e.uses) +
                       " coedge(s); a solid's edge needs two, a degenerate edge one";
            else if constexpr (std::is_same_v<E, SameDirection>)
                return e.edge.text() + " is used twice in the same direction";
            else if constexpr (std::is_same_v<E, Unresolved>)
                return e.id.text() + " does not resolve in this model";
            else if constexpr (std::is_same_v<E, MissingSpec>)
                return "the assembly has no " + std::string(topo::text(e.kind)) + " spec at index " + to_string(e.index);
            else if constexpr (std::is_same_v<E, KeptTwice>)
                return e.id.text() + " is kept twice";
            else if constexpr (std::is_same_v<E, OpenLoop>)
                return "loop " + to_string(e.loop) + " of " + e.face.text() + " is open at junction " +
                       to_string(e.junction) + ": " + e.end.text() + " then " + e.start.text();
            else if constexpr (std::is_same_v<E, Disconnected>)
                return e.face.text() + " is not edge-connected to " + e.first.text() + ", the first face of its shell";
            else if constexpr (std::is_same_v<E, NotWholeGenus>)
                return e.counts.text() + " is not a closed surface of whole genus";
            else if constexpr (std::is_same_v<E, EmptyShell>)
                return "shell " + to_string(e.shell) + " of the assembly has no faces";
            else if constexpr (std::is_same_v<E, EdgeInShells>)
                return e.edge.text() + " is used by shells " + to_string(e.first) + " and " + to_string(e.second);
            else
                return e.vertex.text() + " is on edges of shells " + to_string(e.first) + " and " + to_string(e.second);
        },
        value_);
}

}  // namespace norve::topo
