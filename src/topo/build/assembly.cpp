#include "topo/build/assembly.h"

#include <map>
#include <optional>

namespace norve::topo {

namespace {

using Recorded = std::vector<std::pair<Orientation, FaceRef>>;

// Union–find over boundary vertices, in a sorted map so that every visit order is fixed: a found
// vertex is pointed straight at its root, and a join points the larger root at the smaller.
class BoundaryGroups {
public:
    void add(VertexRef v) { parent_.emplace(v, v); }
    VertexRef root(VertexRef v) {
        VertexRef r = v;
        while (parent_.at(r) != r) r = parent_.at(r);
        parent_.at(v) = r;
        return r;
    }
    void join(VertexRef a, VertexRef b) {
        const VertexRef ra = root(a), rb = root(b);
        if (ra == rb) return;
        if (ra < rb) parent_.at(rb) = ra;
        else parent_.at(ra) = rb;
    }
    std::uint64_t count() const {
        std::uint64_t n = 0;
        for (const auto& [v, p] : parent_) n += v == p;
        return n;
    }

private:
    std::map<VertexRef, VertexRef> parent_;
};

// Every use of each edge, in visiting order, after checking that each loop is non-empty and
// closes: a use's start is the previous use's end.
std::expected<std::vector<Recorded>, BuildError> closed_loop_uses(const Builder& builder) {
    const auto faces = builder.faces();
    std::vector<Recorded> uses(builder.edges().size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const FaceRef face{static_cast<std::uint32_t>(f)};
        for (std::size_t k = 0; k < faces[f].loops.size(); ++k) {
            const auto loop = static_cast<std::uint32_t>(k);
            const std::vector<Use>& list = faces[f].loops[k].uses;
            if (list.empty()) return std::unexpected(BuildError::EmptyLoop{face, loop});
            const std::size_t n = list.size();
            for (std::size_t i = 0; i < n; ++i) {
                const Use& previous = list[(i + n - 1) % n];
                const Use& current = list[i];
                const VertexRef end = NORVE_TRY(builder.end_of(previous));
                const VertexRef start = NORVE_TRY(builder.start_of(current));
                if (end != start)
                    return std::unexpected(BuildError::OpenLoop{face, loop, static_cast<std::uint32_t>(i), end, start});
                uses[current.edge.index].emplace_back(current.orientation, face);
            }
        }
    }
    return uses;
}

// Two uses in opposite directions per edge; one for a degenerate edge, or a sheet's boundary edge.
std::expected<void, BuildError> check_use_counts(std::span<const StagedEdge> edges,
                                                 const std::vector<Recorded>& uses, bool sheet) {
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeRef edge{static_cast<std::uint32_t>(i)};
        const std::uint64_t n = uses[i].size();
        const bool fits = edges[i].geometry.is_degenerate() ? n == 1 : (n == 2 || (sheet && n == 1));
        if (!fits) return std::unexpected(BuildError::UseCount{edge, n});
        if (n == 2 && uses[i][0].first == uses[i][1].first) return std::unexpected(BuildError::SameDirection{edge});
    }
    return {};
}

// The shell of each used edge and of each vertex of one, and how many vertices were placed.
struct ShellOf {
    std::vector<std::optional<std::uint64_t>> edge;
    std::vector<std::optional<std::uint64_t>> vertex;
    std::uint64_t placed = 0;
};

// An edge belongs to the shell of its first use, a vertex to its edges'; a second shell is refused.
std::expected<ShellOf, BuildError> assign_shells(std::span<const StagedFace> faces, std::span<const StagedEdge> edges,
                                                 std::size_t vertex_count, const std::vector<Recorded>& uses) {
    ShellOf out;
    out.edge.resize(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (uses[i].empty()) continue;
        const std::uint64_t first = faces[uses[i].front().second.index].shell;
        for (const auto& [orientation, face] : uses[i]) {
            const std::uint64_t other = faces[face.index].shell;
            if (other != first)
                return std::unexpected(
                    BuildError::EdgeInShells{EdgeRef{static_cast<std::uint32_t>(i)}, std::min(first, other),
                                             std::max(first, other)});
        }
        out.edge[i] = first;
    }
    out.vertex.resize(vertex_count);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!out.edge[i]) continue;
        const std::uint64_t s = *out.edge[i];
        for (VertexRef v : edges[i].vertices) {
            if (v.index >= out.vertex.size()) return std::unexpected(BuildError::NotAVertex{v});
            std::optional<std::uint64_t>& at = out.vertex[v.index];
            if (at && *at != s)
                return std::unexpected(BuildError::VertexInShells{v, std::min(*at, s), std::max(*at, s)});
            if (!at) ++out.placed;
            at = s;
        }
    }
    return out;
}

// A shell's faces are reached from its first face by a flood fill over shared edges. An edge's
// uses all lie in its shell, so one fill mark serves every shell.
std::expected<void, BuildError> check_connected(std::span<const StagedFace> faces, const std::vector<Recorded>& uses,
                                                const std::vector<FaceRef>& members, std::vector<bool>& reached) {
    std::vector<FaceRef> stack{members.front()};
    reached[members.front().index] = true;
    while (!stack.empty()) {
        const FaceRef f = stack.back();
        stack.pop_back();
        for (const StagedLoop& loop : faces[f.index].loops)
            for (const Use& u : loop.uses)
                for (const auto& [orientation, g] : uses[u.edge.index])
                    if (!reached[g.index]) {
                        reached[g.index] = true;
                        stack.push_back(g);
                    }
    }
    for (FaceRef f : members)
        if (!reached[f.index]) return std::unexpected(BuildError::Disconnected{f, members.front()});
    return {};
}

// The genus of one shell from its counts; a sheet's boundary counts as B faces and B loops more,
// B the number of boundary vertex groups. Refused when the counts give no whole genus.
std::expected<std::uint64_t, BuildError> shell_genus(std::span<const StagedFace> faces,
                                                     std::span<const StagedEdge> edges,
                                                     const std::vector<Recorded>& uses,
                                                     const std::vector<FaceRef>& members, std::uint64_t v,
                                                     const std::vector<std::size_t>& shell_edges, bool sheet) {
    std::uint64_t e = 0, l = 0, b = 0;
    BoundaryGroups groups;
    for (std::size_t i : shell_edges) {
        if (edges[i].geometry.is_degenerate()) continue;
        ++e;
        if (sheet && uses[i].size() == 1) {
            groups.add(edges[i].vertices[0]);
            groups.add(edges[i].vertices[1]);
            groups.join(edges[i].vertices[0], edges[i].vertices[1]);
        }
    }
    if (sheet) b = groups.count();
    const std::uint64_t face_count = members.size();
    for (FaceRef f : members) l += faces[f.index].loops.size();

    const auto V = static_cast<std::int64_t>(v), E = static_cast<std::int64_t>(e);
    const auto F = static_cast<std::int64_t>(face_count), L = static_cast<std::int64_t>(l);
    const auto B = static_cast<std::int64_t>(b);
    const std::int64_t parity = V - E - L - B;
    const std::int64_t twice_c = V - E + 2 * (F + B) - (L + B);
    if ((parity & 1) != 0 || twice_c / 2 > 1)
        return std::unexpected(BuildError::NotWholeGenus{Counts{v, e, face_count + b, l + b, 1, 0}});
    return static_cast<std::uint64_t>(1 - twice_c / 2);
}

}  // namespace

std::expected<void, BuildHalt> check_assembled(Builder& builder, bool sheet, math::Meter& meter) {
    const auto faces = builder.faces();
    const auto edges = builder.edges();
    const auto vertices = builder.vertices();

    NORVE_TRY(meter.poll());
    const std::vector<Recorded> uses = NORVE_TRY(closed_loop_uses(builder));
    NORVE_TRY(meter.poll());
    NORVE_TRY(check_use_counts(edges, uses, sheet));
    if (faces.empty()) return std::unexpected(BuildError::NoFace{});
    NORVE_TRY(meter.poll());
    const ShellOf shell_of = NORVE_TRY(assign_shells(faces, edges, vertices.size(), uses));
    NORVE_TRY(meter.poll());

    // The faces of each shell number, ascending; per shell its vertex count and its edges.
    std::map<std::uint64_t, std::vector<FaceRef>> shells;
    for (std::size_t f = 0; f < faces.size(); ++f) shells[faces[f].shell].push_back(FaceRef{static_cast<std::uint32_t>(f)});
    std::map<std::uint64_t, std::uint64_t> shell_vertices;
    for (const auto& at : shell_of.vertex)
        if (at) ++shell_vertices[*at];
    std::map<std::uint64_t, std::vector<std::size_t>> shell_edges;
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (shell_of.edge[i]) shell_edges[*shell_of.edge[i]].push_back(i);

    std::uint64_t genus = 0;
    std::vector<bool> reached(faces.size(), false);
    std::size_t checked = 0;
    for (const auto& [s, members] : shells) {
        if (checked++ % Builder::kStagedPerAsk == 0) NORVE_TRY(meter.poll());
        NORVE_TRY(check_connected(faces, uses, members, reached));
        genus += NORVE_TRY(shell_genus(faces, edges, uses, members, shell_vertices[s], shell_edges[s], sheet));
    }

    if (shell_of.placed != vertices.size()) return std::unexpected(BuildError::NotWholeGenus{builder.counts()});
    builder.set_genus(genus);
    return {};
}

}  // namespace norve::topo
