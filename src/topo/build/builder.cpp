/*
 * Grows a staged body step by step: a seed vertex and face first, then struts and face splits,
 * each spliced into the cyclic use list of one loop. Junction k of a loop is the start of its use
 * k; `vertex_at` turns such a position into a vertex and `find_position` goes the other way. The
 * operators resolve their positions and refuse bad input before they insert anything, then edit
 * the loop, restore the face's canonical order and drop its link to a model face. Refs outlast
 * later insertions, but a pointer into a slot list can dangle after the next insertion of the same
 * kind.
 */
#include "topo/build/builder.h"

#include <algorithm>
#include <set>
#include <vector>

namespace norve::topo {

LoopKey StagedLoop::key() const {
    // The orientation is a constant here, so two loops without uses are ordered by their seed
    // vertex alone.
    if (uses.empty()) return {LoopKey::Kind::Vertex, vertex.index, Orientation::Forward};
    return {LoopKey::Kind::Use, uses.front().edge.index, uses.front().orientation};
}

void StagedFace::canonicalise() {
    // Pcurves take no part in the order, which is why `set_pcurve` can replace one without moving
    // any use. For example, uses (e3 forward, e1 reversed, e1 forward) rotate to (e1 forward, e3
    // forward, e1 reversed).
    auto less = [](const Use& a, const Use& b) {
        if (a.edge != b.edge) return a.edge < b.edge;
        return a.orientation < b.orientation;
    };
    for (StagedLoop& loop : loops)
        if (!loop.uses.empty()) std::rotate(loop.uses.begin(), std::min_element(loop.uses.begin(), loop.uses.end(), less), loop.uses.end());
    // A stable sort takes a buffer from the heap even for one element; one loop is in order.
    if (loops.size() < 2) return;
    // Sorted after the rotation, because a key reads the loop's first use.
    std::stable_sort(loops.begin(), loops.end(), [](const StagedLoop& a, const StagedLoop& b) { return a.key() < b.key(); });
}

namespace {

// Appends to `out` the uses from junction `a` cyclically to junction `b` of a loop of n uses.
void append_around(const std::vector<Use>& uses, std::uint64_t a, std::uint64_t b, std::vector<Use>& out) {
    const std::uint64_t n = uses.size();
    const std::uint64_t a1 = std::min(a, n), b1 = std::min(b, n);
    if (a < b1) {
        out.insert(out.end(), uses.begin() + a, uses.begin() + b1);
    } else if (b < a1) {
        out.insert(out.end(), uses.begin() + a1, uses.end());
        out.insert(out.end(), uses.begin(), uses.begin() + b1);
    }
}

}  // namespace

std::expected<VertexRef, BuildError> Builder::start_of(const Use& use) const {
    const StagedEdge* e = edges_.get(use.edge);
    if (!e) return std::unexpected(BuildError::NotAnEdge{use.edge});
    // For an edge from v2 to v5, a forward use starts at v2 and a reversed one at v5.
    return e->vertices[use.orientation == Orientation::Forward ? 0 : 1];
}

std::expected<VertexRef, BuildError> Builder::end_of(const Use& use) const {
    const StagedEdge* e = edges_.get(use.edge);
    if (!e) return std::unexpected(BuildError::NotAnEdge{use.edge});
    return e->vertices[use.orientation == Orientation::Forward ? 1 : 0];
}

std::expected<std::pair<const StagedFace*, const StagedLoop*>, BuildError> Builder::loop_at(FaceRef face,
                                                                                          std::uint32_t loop) const {
    const StagedFace* f = faces_.get(face);
    if (!f) return std::unexpected(BuildError::NotAFace{face});
    if (loop >= f->loops.size()) return std::unexpected(BuildError::NoLoop{face, loop});
    return std::pair{f, &f->loops[loop]};
}

std::expected<std::pair<StagedFace*, StagedLoop*>, BuildError> Builder::loop_at(FaceRef face, std::uint32_t loop) {
    StagedFace* f = faces_.get(face);
    if (!f) return std::unexpected(BuildError::NotAFace{face});
    if (loop >= f->loops.size()) return std::unexpected(BuildError::NoLoop{face, loop});
    return std::pair{f, &f->loops[loop]};
}

std::expected<VertexRef, BuildError> Builder::vertex_at(Position at) const {
    const auto [face, loop] = NORVE_TRY(loop_at(at.face, at.loop));
    const std::uint64_t n = loop->uses.size();
    // Index n is accepted as the junction after the last use; the remainder below maps it back to
    // junction 0, since the loop is closed.
    if (at.index > n) return std::unexpected(BuildError::PastEnd{at, n});
    // Must come before the remainder, which would divide by zero. A loop without uses has the
    // single junction 0, at its seed.
    if (n == 0) return loop->vertex;
    return start_of(loop->uses[at.index % n]);
}

std::expected<std::pair<VertexRef, FaceRef>, BuildError> Builder::mvfs(platform::Vec3 point, SurfaceId surface,
                                                                       bool reversed) {
    // Later faces come from splitting this one and take over its shell number, so the operators
    // alone build a single shell.
    if (!faces_.empty() || !edges_.empty() || !vertices_.empty()) return std::unexpected(BuildError::NotEmpty{});
    const VertexRef v = vertices_.insert({point, tolerance_, std::nullopt});
    StagedFace face{{StagedLoop{{}, v}}, surface, 0, tolerance_, std::nullopt, reversed};
    const FaceRef f = faces_.insert(std::move(face));
    return std::pair{v, f};
}

std::expected<std::pair<VertexRef, EdgeRef>, BuildError> Builder::mev(Position at, record::EdgeGeometry geometry,
                                                                      std::array<std::optional<Curve2Id>, 2> pcurves,
                                                                      platform::Vec3 point) {
    if (geometry.is_degenerate()) return std::unexpected(BuildError::DegenerateStrut{});
    // Resolved before the insertions, so a bad position leaves no stray vertex or edge behind, and
    // the `loop_at` below cannot fail.
    const VertexRef v = NORVE_TRY(vertex_at(at));
    const VertexRef w = vertices_.insert({point, tolerance_, std::nullopt});
    const EdgeRef e = edges_.insert({geometry, tolerance_, std::nullopt, {v, w}});
    auto [face, loop] = *loop_at(at.face, at.loop);
    const Use out{pcurves[0], e, Orientation::Forward};
    const Use back{pcurves[1], e, Orientation::Reversed};
    // A loop grows by two uses a strut: room for several struts at once, not two at a time.
    const std::size_t n = loop->uses.size();
    // An empty loop gets room for 8 uses; a full one of 8 gets room for 18.
    if (loop->uses.capacity() < n + 2) loop->uses.reserve(std::max<std::size_t>(8, 2 * n + 2));
    // The pair leaves the junction's vertex and comes straight back to it, so the loop stays
    // closed wherever it is inserted, index n included.
    loop->uses.insert(loop->uses.begin() + at.index, {out, back});
    // Inserting e1 at index 0 of (e0 forward, e0 reversed) puts e1 in front, and this rotates e0
    // forward back to the start, so the strut ends up at index 2.
    face->canonicalise();
    // `finish` reuses the model face of a face that is still marked kept and would not write the
    // changed loop.
    face->kept.reset();
    return std::pair{w, e};
}

std::expected<std::pair<EdgeRef, FaceRef>, BuildError> Builder::mef(Position from, Position to,
                                                                    record::EdgeGeometry geometry,
                                                                    std::array<std::optional<Curve2Id>, 2> pcurves,
                                                                    SurfaceId surface, bool reversed) {
    if (from.face != to.face || from.loop != to.loop) return std::unexpected(BuildError::NotSameLoop{from, to});
    const auto [face0, loop0] = NORVE_TRY(std::as_const(*this).loop_at(from.face, from.loop));
    const std::uint64_t n = loop0->uses.size();
    const std::uint64_t i = from.index, j = to.index;
    // A `from` one full turn past `to` asks for the whole loop to go to the new face, while equal
    // indices leave it all with the old one. With n = 4 and `to` at 1, that is `from` at 5, which
    // the range check must let through.
    const bool wraps = n > 0 && i == j + n;
    if (i > n && !wraps) return std::unexpected(BuildError::PastEnd{from, n});
    if (j > n) return std::unexpected(BuildError::PastEnd{to, n});
    const VertexRef b = NORVE_TRY(vertex_at(to));
    VertexRef a = b;
    if (!wraps) {
        a = NORVE_TRY(vertex_at(from));
        // A degenerate edge may only close on a single vertex; a full turn starts and ends at the
        // same one by definition.
        if (a != b && geometry.is_degenerate()) return std::unexpected(BuildError::DegenerateJoin{a, b});
    }
    const EdgeRef e = edges_.insert({geometry, tolerance_, std::nullopt, {a, b}});

    auto [face, loop] = *loop_at(from.face, from.loop);
    // Refers to the loop's old uses until the swap below, so both parts must be copied out before
    // it.
    const std::vector<Use>& u = loop->uses;
    // The loop's remaining part is written into the spare list, which then takes the loop's old
    // one: a run of `mef`s reuses two buffers instead of taking one from the heap each time.
    std::vector<Use> made;
    std::vector<Use>& kept = spare_uses_;
    kept.clear();
    made.reserve(n + 1);
    kept.reserve(n + 1);
    // Each part opens with one use of the new edge, so neither loop is left empty, even when the
    // old loop had no uses.
    made.push_back({pcurves[0], e, Orientation::Forward});
    kept.push_back({pcurves[1], e, Orientation::Reversed});
    if (wraps) {
        made.insert(made.end(), u.begin() + j, u.end());
        made.insert(made.end(), u.begin(), u.begin() + j);
    } else if (i == j) {
        if (n > 0) {
            // Index n becomes 0 here. The whole old loop follows the reversed use, and the new
            // face gets the forward use alone.
            const std::uint64_t s = i % n;
            kept.insert(kept.end(), u.begin() + s, u.end());
            kept.insert(kept.end(), u.begin(), u.begin() + s);
        }
    } else {
        // With n = 4, `from` 1 and `to` 3, the new face gets the new edge forward, then uses 3 and
        // 0; the old face gets it reversed, then uses 1 and 2. Both are closed, as the forward use
        // ends at `to` and the reversed one at `from`.
        append_around(u, j, i, made);
        append_around(u, i, j, kept);
    }
    loop->uses.swap(kept);
    // Copied out now because inserting the new face below may move the face list and leave `face`
    // dangling.
    const std::uint64_t shell = face->shell;
    face->canonicalise();
    face->kept.reset();

    // The loop is moved in: a braced list of loops would copy its uses.
    StagedFace split{{}, surface, shell, tolerance_, std::nullopt, reversed};
    split.loops.reserve(1);
    split.loops.push_back(StagedLoop{std::move(made), b});
    split.canonicalise();
    const FaceRef f = faces_.insert(std::move(split));
    return std::pair{e, f};
}

std::expected<std::optional<Curve2Id>, BuildError> Builder::set_pcurve(Position at, Curve2Id pcurve) {
    auto [face, loop] = NORVE_TRY(loop_at(at.face, at.loop));
    const std::uint64_t n = loop->uses.size();
    // Index n is refused here, unlike in `vertex_at`, because this position names a use and not a
    // junction.
    if (at.index >= n) return std::unexpected(BuildError::PastEnd{at, n});
    std::optional<Curve2Id> previous = std::exchange(loop->uses[at.index].pcurve, pcurve);
    // Without this, `finish` would reuse the kept model face and the new pcurve would be lost.
    face->kept.reset();
    return previous;
}

std::expected<Position, BuildError> Builder::find_position(FaceRef face, std::uint32_t loop, VertexRef vertex) const {
    const auto [f, l] = NORVE_TRY(loop_at(face, loop));
    if (l->uses.empty()) {
        if (l->vertex == vertex) return Position{face, loop, 0};
        return std::unexpected(BuildError::NotOnLoop{vertex, loop, face});
    }
    // Counted first, so the common answer of one junction takes nothing from the heap. Each
    // use's start is read in place: the scan is on every Euler step's path.
    std::size_t count = 0;
    std::uint32_t first = 0;
    for (std::size_t k = 0; k < l->uses.size(); ++k) {
        const Use& use = l->uses[k];
        const StagedEdge* e = edges_.get(use.edge);
        if (!e) return std::unexpected(BuildError::NotAnEdge{use.edge});
        const VertexRef start = e->vertices[use.orientation == Orientation::Forward ? 0 : 1];
        // The count rises only on a match, and `first` is set at the first one. In (e0 forward, e0
        // reversed, e1 forward, e1 reversed), two struts from one vertex, that vertex is at
        // junctions 0 and 2 and is refused as ambiguous, while the tip of e0 is found at 1.
        if (start == vertex && count++ == 0) first = static_cast<std::uint32_t>(k);
    }
    if (count == 0) return std::unexpected(BuildError::NotOnLoop{vertex, loop, face});
    if (count > 1) {
        std::vector<std::uint32_t> junctions;
        junctions.reserve(count);
        // The first pass resolved every edge of the loop, so dereferencing `start_of` here cannot
        // fail.
        for (std::size_t k = 0; k < l->uses.size(); ++k)
            if (*start_of(l->uses[k]) == vertex) junctions.push_back(static_cast<std::uint32_t>(k));
        return std::unexpected(BuildError::SeveralJunctions{vertex, std::move(junctions), loop, face});
    }
    return Position{face, loop, first};
}

std::expected<const StagedVertex*, BuildError> Builder::vertex(VertexRef ref) const {
    if (const StagedVertex* v = vertices_.get(ref)) return v;
    return std::unexpected(BuildError::NotAVertex{ref});
}

std::expected<const StagedEdge*, BuildError> Builder::edge(EdgeRef ref) const {
    if (const StagedEdge* e = edges_.get(ref)) return e;
    return std::unexpected(BuildError::NotAnEdge{ref});
}

std::expected<const StagedFace*, BuildError> Builder::face(FaceRef ref) const {
    if (const StagedFace* f = faces_.get(ref)) return f;
    return std::unexpected(BuildError::NotAFace{ref});
}

std::expected<StagedLoop, BuildError> Builder::staged_loop(std::vector<Use> uses, std::uint32_t loop) const {
    if (uses.empty())
        return std::unexpected(BuildError::EmptyLoop{FaceRef{static_cast<std::uint32_t>(faces_.size())}, loop});
    // Read before `uses` is moved away. Only the first use's edge is looked up here; `finish`
    // looks up the others.
    const VertexRef seed = NORVE_TRY(start_of(uses.front()));
    return StagedLoop{std::move(uses), seed};
}

// Degenerate edges are left out of the edge count, and shells are counted as distinct shell
// numbers. The genus is the number given to `set_genus`, not one worked out from the staged
// entities.
Counts Builder::counts() const {
    Counts c;
    c.vertices = vertices_.size();
    for (const StagedEdge& e : edges_.all())
        if (!e.geometry.is_degenerate()) ++c.edges;
    c.faces = faces_.size();
    std::set<std::uint64_t> shells;
    for (const StagedFace& f : faces_.all()) {
        c.loops += f.loops.size();
        shells.insert(f.shell);
    }
    c.shells = shells.size();
    c.genus = genus_;
    return c;
}

}  // namespace norve::topo
