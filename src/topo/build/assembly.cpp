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

}  // namespace

std::expected<void, BuildError> check_assembled(Builder& builder, bool sheet) {
    const auto faces = builder.faces();
    const auto edges = builder.edges();
    const auto vertices = builder.vertices();

    // Loop closure; each use recorded once under its edge, in visiting order.
    std::vector<Recorded> uses(edges.size());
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

    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeRef edge{static_cast<std::uint32_t>(i)};
        const std::uint64_t n = uses[i].size();
        const bool fits = edges[i].geometry.is_degenerate() ? n == 1 : (n == 2 || (sheet && n == 1));
        if (!fits) return std::unexpected(BuildError::UseCount{edge, n});
        if (n == 2 && uses[i][0].first == uses[i][1].first) return std::unexpected(BuildError::SameDirection{edge});
    }

    if (faces.empty()) return std::unexpected(BuildError::NoFace{});

    // Shell assignment: an edge belongs to the shell of its first use, a vertex to its edges'.
    std::vector<std::optional<std::uint64_t>> edge_shell(edges.size());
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
        edge_shell[i] = first;
    }
    std::vector<std::optional<std::uint64_t>> vertex_shell(vertices.size());
    std::uint64_t placed = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!edge_shell[i]) continue;
        const std::uint64_t s = *edge_shell[i];
        for (VertexRef v : edges[i].vertices) {
            if (v.index >= vertex_shell.size()) return std::unexpected(BuildError::NotAVertex{v});
            std::optional<std::uint64_t>& at = vertex_shell[v.index];
            if (at && *at != s)
                return std::unexpected(BuildError::VertexInShells{v, std::min(*at, s), std::max(*at, s)});
            if (!at) ++placed;
            at = s;
        }
    }

    // The faces of each shell number, ascending.
    std::map<std::uint64_t, std::vector<FaceRef>> shells;
    for (std::size_t f = 0; f < faces.size(); ++f) shells[faces[f].shell].push_back(FaceRef{static_cast<std::uint32_t>(f)});

    // Per shell: its vertex count and its edges, gathered once. An edge's uses all lie in its
    // shell, so one fill mark serves every shell.
    std::map<std::uint64_t, std::uint64_t> shell_vertices;
    for (const auto& at : vertex_shell)
        if (at) ++shell_vertices[*at];
    std::map<std::uint64_t, std::vector<std::size_t>> shell_edges;
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (edge_shell[i]) shell_edges[*edge_shell[i]].push_back(i);

    std::uint64_t genus = 0;
    std::vector<bool> reached(faces.size(), false);
    for (const auto& [s, members] : shells) {
        // Connectivity: a flood fill over shared edges from the shell's first face.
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

        const std::uint64_t v = shell_vertices[s];
        std::uint64_t e = 0, l = 0, b = 0;
        BoundaryGroups groups;
        for (std::size_t i : shell_edges[s]) {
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
        genus += static_cast<std::uint64_t>(1 - twice_c / 2);
    }

    if (placed != vertices.size()) return std::unexpected(BuildError::NotWholeGenus{builder.counts()});
    builder.set_genus(genus);
    return {};
}

}  // namespace norve::topo
