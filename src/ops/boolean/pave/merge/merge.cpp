// ops/boolean/pave/merge/merge.cpp: the result vertices, the point meetings merged into them, and the
// paves those vertices put on operand edges.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "math/boxes/aabb.h"
#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/merge/merge.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pave {

namespace {

// Reduces the point meetings of operand edges, faces and sections to candidates (a point, a radius
// and the operand vertices stood on), joins those that overlap or share a vertex, and builds one
// result vertex per group. merge drives the order: gather main candidates, take in touches, label,
// group, renumber hits if some were appended, then check the result. group writes each vertex's
// index back into the meeting records, and pave_edges reads those indexes, so it gives paves only
// for meetings already grouped. Hits are known by position and their radii run alongside, so
// appending or sorting must keep radii, members and vertex hit lists in step.
bool shares_vertex(const MergeCandidate& a, const MergeCandidate& b) {
    return std::any_of(a.vertices.begin(), a.vertices.end(), [&b](topo::VertexId v) { return holds(b.vertices, v); });
}

// The bound is inclusive: radii 0.1 and 0.2 join points 0.25 apart, since 0.3 >= 0.25. A NaN on
// either side makes the comparison false, so such a pair can only join through a shared vertex.
bool within_radii(const MergeCandidate& a, const MergeCandidate& b) {
    return a.radius + b.radius >= (a.point - b.point).norm();
}

// A candidate the sweep can box: point and radius finite, small enough that no difference, sum or
// square overflows, and the radius not negative.
bool boxable(const MergeCandidate& c) {
    // Two coordinates of opposite sign differ by at most 2^501, whose square is 2^1002, so the sum
    // of three squares stays below the overflow limit near 2^1024. A NaN coordinate or radius
    // fails its comparison and is turned away with the huge ones.
    constexpr double big = 0x1p500;
    const platform::Vec3 p = c.point;
    return std::abs(p.x) <= big && std::abs(p.y) <= big && std::abs(p.z) <= big && c.radius >= 0.0 && c.radius <= big;
}

// The candidate's box for the sweep. Two boxable candidates that meet lie within this reach of
// each other on every axis: with u = 2^-53, the computed norm is at least |dx| (1 - 4u) less
// 2^-530 for underflow, and the computed sum of the radii at most (ra + rb)(1 + u), so |dx| is at
// most (ra + rb)(1 + 6u) + 2^-529; each reach, rounded, is at least r (1 + 6u) + 2^-501, and
// rounding the box's ends keeps their order.
math::Aabb reach_box(const MergeCandidate& c) {
    // A radius of 0.01 gives a half-width of about 0.02, twice what a meeting needs. The box only
    // selects pairs to test, so being too wide costs time while being too narrow would lose a
    // join.
    const double reach = 2.0 * c.radius + 0x1p-500;
    const platform::Vec3 r{reach, reach, reach};
    return {c.point - r, c.point + r};
}

// The end vertex of the edge whose tolerance holds the point, the start first.
std::optional<topo::VertexId> end_holding(const EdgeInfo* edge, platform::Vec3 point) {
    // A null record counts as having no end, so merge can pass the result of an edge lookup
    // straight in.
    if (!edge) return std::nullopt;
    if (within(edge->start, point)) return edge->start.vertex;
    if (within(edge->end, point)) return edge->end.vertex;
    return std::nullopt;
}

// Whether the edge's curve lies on the face's surface within its tolerance and the rounding of
// the distance `rounding`, at its ends and its middle.
bool lies_on(const EdgeInfo& edge, const FaceInfo& face, double rounding) {
    const double limit = platform::larger(edge.tolerance, face.tolerance) + rounding;
    // The middle is formed from two halves so that adding large range ends cannot overflow.
    for (const double t : {edge.range.lo, 0.5 * edge.range.lo + 0.5 * edge.range.hi, edge.range.hi}) {
        const auto foot = face.surface->project(edge.curve->point(t));
        // A point with no foot on the surface counts as off it, and the negated comparison makes a
        // NaN distance fail as well.
        if (!foot || !(foot->distance <= limit)) return false;
    }
    return true;
}

// A hit of an edge on a face beside one of the edge's end vertices by no more than that vertex's
// tolerance and the rounding of the distance, where another edge from that vertex lies on the
// face's surface: the vertex lies on the face as that edge does, so the hit is the vertex. Taken
// at the tolerance alone, a hit that rounds just past it paves its edge a tolerance from the end,
// while the section along the other edge is taken as that edge up to the vertex, and the section
// ending at the hit reaches nothing there.
void end_on_lying_edges(const Paired& paired, Meetings& meetings) {
    for (EdgeFaceHit& hit : meetings.hits) {
        // An end that is already set is kept; only hits without one are looked at.
        if (hit.end) continue;
        const auto owner = paired.edge_operands.find(hit.edge);
        const auto face_owner = paired.face_operands.find(hit.face);
        if (owner == paired.edge_operands.end() || face_owner == paired.face_operands.end()) continue;
        const EdgeInfo* e = paired.edge_record(owner->second, hit.edge);
        if (!e) continue;
        for (const EdgeEnd* end : {&e->start, &e->end}) {
            const platform::Vec3 p = end->point;
            // The rounding allowance grows with the largest coordinate and never falls below that
            // for size 1: about 3.6e-15 near the origin and about 3.6e-12 at coordinate 1000.
            const double size = std::fmax(std::fmax(std::fabs(p.x), std::fabs(p.y)), std::fmax(std::fabs(p.z), 1.0));
            const double rounding = 16.0 * std::numeric_limits<double>::epsilon() * size;
            if (!((hit.point - p).norm() <= end->tolerance + rounding)) continue;
            // Only a hit that rounds past the tolerance gets here: the edges are searched then.
            const std::vector<FaceInfo>& faces = paired.faces[face_owner->second];
            const auto face = std::find_if(faces.begin(), faces.end(), [&](const FaceInfo& f) { return f.face == hit.face; });
            // Without the face's record neither end can be tested, so the search for this hit
            // stops and its end stays unset.
            if (face == faces.end()) break;
            const std::vector<EdgeInfo>& edges = paired.edges[owner->second];
            if (std::any_of(edges.begin(), edges.end(), [&](const EdgeInfo& g) {
                    // The hit's own edge is left out because the evidence must come from another
                    // edge at the vertex. The curve is checked before lies_on, which dereferences
                    // it, and the shared vertex may be either end of the other edge.
                    return g.edge != e->edge && g.curve && (g.start.vertex == end->vertex || g.end.vertex == end->vertex) &&
                           lies_on(g, *face, rounding);
                })) {
                hit.end = end->vertex;
                break;
            }
        }
    }
}

// Vertices come from the hit's end and, on request, from a boundary that is itself a vertex; a
// boundary edge adds none. Main hits ask for the boundary and touches do not, so in take_touches a
// touch stands on an operand vertex only through its end.
MergeCandidate hit_candidate(const EdgeFaceHit& hit, double radius, bool with_boundary) {
    MergeCandidate c{{}, hit.point, radius};
    if (hit.end) c.vertices.push_back(*hit.end);
    if (with_boundary && hit.boundary) {
        // End and boundary can name the same vertex, and the list has to stay without repeats.
        if (const auto* v = std::get_if<topo::VertexId>(&hit.boundary->variant()); v && !holds(c.vertices, *v))
            c.vertices.push_back(*v);
    }
    return c;
}

// group prefers the first point of these two kinds as a vertex's centre over points of section
// crossings, triple points and singular vertices.
bool on_edge(const Member& m) {
    return std::holds_alternative<Member::Hit>(m.value) || std::holds_alternative<Member::Crossing>(m.value);
}

// group asks this only of the first member of each label, so a vertex's origin follows candidate
// order and later members do not change it.
VertexOrigin origin_of(const Member& m) {
    if (on_edge(m)) return {VertexOrigin::OnEdge{}};
    if (std::holds_alternative<Member::SectionCrossing>(m.value)) return {VertexOrigin::SectionCrossing{}};
    if (std::holds_alternative<Member::TriplePoint>(m.value)) return {VertexOrigin::TriplePoint{}};
    return {VertexOrigin::SingularVertex{}};
}

// The pointers reach into the list itself, so they hold only until it grows or its candidates are
// moved away.
std::vector<const MergeCandidate*> pointers(const Gathered& listed) {
    std::vector<const MergeCandidate*> out;
    out.reserve(listed.size());
    for (const auto& [member, candidate] : listed) out.push_back(&candidate);
    return out;
}

}  // namespace

// The position is chosen in order: the first operand vertex's own point, then the first point on
// an edge, then the first point gathered. Preferring the operand vertex keeps existing topology in
// place when meetings merge into it.
platform::Vec3 VertexBuild::centre_point(const topo::Model& model) const {
    if (!vertices.empty())
        if (const auto v = model.vertex(vertices.front())) return (*v)->point;
    if (centre) return *centre;
    if (points.empty()) throw InternalFault("a result vertex has a point");
    return points.front();
}

double VertexBuild::tolerance(const topo::Model& model) const { return floored(spread(centre_point(model))); }

double VertexBuild::spread(platform::Vec3 centre) const {
    double farthest = 0.0;
    for (const platform::Vec3& p : points) farthest = platform::larger(farthest, (p - centre).norm());
    return margin + farthest;
}

// The base tolerance is a lower bound, and a NaN base means there is none. With a base of 0.01,
// 0.04 stays 0.04 and 0.005 becomes 0.01.
double VertexBuild::floored(double g) const {
    return g > base_tolerance || std::isnan(base_tolerance) ? g : base_tolerance;
}

// Centre and tolerance are worked out from the members held at the time of the call, so it belongs
// after the last member has been added.
SectionVertex VertexBuild::finish(const topo::Model& model) const {
    return {origin, hits, crossings, section_crossings, triple_points, vertices, centre_point(model), tolerance(model)};
}

// Keeps positions in the given span, not the vertices themselves, so the answers fit only while
// that order stands.
Holders::Holders(std::span<const VertexBuild> vertices) {
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (const topo::VertexId v : vertices[i].vertices) first_.emplace_back(v, i);
    // Sorting by vertex and then by position lets unique keep the smallest position: entries (v,
    // 2) and (v, 0) leave (v, 0).
    std::sort(first_.begin(), first_.end());
    first_.erase(std::unique(first_.begin(), first_.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
                 first_.end());
}

std::optional<std::size_t> Holders::of(topo::VertexId vertex) const {
    const auto it = std::lower_bound(first_.begin(), first_.end(), vertex,
                                     [](const auto& entry, topo::VertexId v) { return entry.first < v; });
    // The search stops at the first entry not less than the vertex, which may belong to a
    // different one, so equality is tested before its position is given.
    if (it == first_.end() || it->first != vertex) return std::nullopt;
    return it->second;
}

std::expected<std::vector<std::size_t>, OpError> labels(const topo::Model& model,
                                                        std::span<const MergeCandidate* const> candidates,
                                                        math::Meter& meter) {
    // A set gives each operand vertex one working candidate, however many candidates stand on it,
    // and in a fixed order.
    std::set<topo::VertexId> ids;
    for (const MergeCandidate* c : candidates) ids.insert(c->vertices.begin(), c->vertices.end());
    std::vector<MergeCandidate> own;
    own.reserve(ids.size());
    for (const topo::VertexId id : ids) {
        const topo::record::Vertex* v = NORVE_TRY(model.vertex(id));
        // The vertex joins with its own point and tolerance, so a candidate that merely comes near
        // it is grouped with those that stand on it, even when their points are too far apart to
        // meet directly.
        own.push_back({{id}, v->point, v->tolerance});
    }
    const std::size_t n = candidates.size();
    // Given candidates keep numbers 0 to n - 1 and the operand vertices follow from n. The
    // pointers taken through this stay valid because neither list changes afterwards.
    const auto at = [&](std::size_t k) -> const MergeCandidate& { return k < n ? *candidates[k] : own[k - n]; };
    std::vector<const MergeCandidate*> all;
    all.reserve(n + own.size());
    for (std::size_t k = 0; k < n + own.size(); ++k) {
        NORVE_TRY(meter.tick());
        all.push_back(&at(k));
    }
    // The grouping that follows asks no poll inside; it is about as long as the loop above.
    NORVE_TRY(meter.poll());
    std::vector<std::size_t> roots = candidate_groups(all);
    // Roots are smallest members, so a group with a given candidate is never labelled by an
    // operand vertex: candidates 1 and 3 joined through working number n + 2 both get label 1. The
    // extra entries can therefore be cut off.
    roots.resize(n);
    return roots;
}

SmallestRoots::SmallestRoots(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }

std::size_t SmallestRoots::root(std::size_t x) {
    while (parent_[x] != x) {
        // Parents never have a larger index than their children, so the walk must end, and
        // skipping to the grandparent shortens later walks without changing the root.
        parent_[x] = parent_[parent_[x]];
        x = parent_[x];
    }
    return x;
}

// After join(2, 5), join(5, 1) finds roots 2 and 1 and hangs 2 under 1, so all three answer 1.
// Equal roots satisfy neither test and nothing changes.
void SmallestRoots::join(std::size_t i, std::size_t j) {
    const std::size_t ri = root(i), rj = root(j);
    if (ri < rj) parent_[rj] = ri;
    if (rj < ri) parent_[ri] = rj;
}

std::vector<std::size_t> SmallestRoots::roots() {
    std::vector<std::size_t> out(parent_.size());
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = root(k);
    return out;
}

std::vector<std::size_t> components(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& linked,
                                    const std::function<bool(std::size_t)>& row) {
    SmallestRoots groups(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Stopping keeps the joins made by earlier rows, so the roots returned then describe a
        // partial grouping, and it is for the caller to know that it stopped.
        if (row && !row(i)) break;
        for (std::size_t j = i + 1; j < n; ++j)
            if (linked(i, j)) groups.join(i, j);
    }
    return groups.roots();
}

bool candidates_meet(const MergeCandidate& a, const MergeCandidate& b) { return within_radii(a, b) || shares_vertex(a, b); }

std::vector<std::size_t> candidate_groups(std::span<const MergeCandidate* const> candidates) {
    const std::size_t n = candidates.size();
    // Every group rooted at its smallest member, whatever the order of joining.
    SmallestRoots groups(n);

    // Candidates sharing an operand vertex: each joins the first that holds it.
    std::vector<std::pair<topo::VertexId, std::size_t>> held;
    for (std::size_t k = 0; k < n; ++k)
        for (const topo::VertexId v : candidates[k]->vertices) held.emplace_back(v, k);
    std::sort(held.begin(), held.end());
    // Equal vertices are adjacent after the sort, so joining neighbours is enough: candidates 1, 4
    // and 6 on one vertex are joined as 1 with 4 and 4 with 6.
    for (std::size_t k = 1; k < held.size(); ++k)
        if (held[k].first == held[k - 1].first) groups.join(held[k - 1].second, held[k].second);

    // Candidates within their radii: boxable pairs whose reaches meet, and every pair with one
    // that is not boxable.
    std::vector<math::Aabb> boxes(n);
    std::vector<bool> swept(n, true);
    std::vector<std::size_t> boxed, unboxed;
    for (std::size_t k = 0; k < n; ++k) {
        swept[k] = boxable(*candidates[k]);
        (swept[k] ? boxed : unboxed).push_back(k);
        if (swept[k]) boxes[k] = reach_box(*candidates[k]);
    }
    const auto test = [&](std::size_t i, std::size_t j) {
        // Pairs already in one group skip the distance test, which could add nothing. Shared
        // vertices need no test here because they were joined above.
        if (groups.root(i) != groups.root(j) && within_radii(*candidates[i], *candidates[j])) groups.join(i, j);
    };
    math::each_meeting_pair(boxes, boxed, test);
    // Each unboxed candidate meets every boxed one, but only the unboxed ones after it, so no pair
    // is tested twice and none is tested against itself.
    for (const std::size_t k : unboxed)
        for (std::size_t j = 0; j < n; ++j)
            if (swept[j] || j > k) test(k, j);

    return groups.roots();
}

// Has to follow group, because the vertices' hit lists still use the positions from before the
// sort.
void resort_hits(Meetings& meetings, std::span<VertexBuild> vertices) {
    const std::vector<std::size_t> s = sort_hits(meetings.hits, meetings.hit_radii);
    std::vector<std::size_t> renumbered(s.size());
    // The sort gives the old position for each new one, and this inverts it: {2, 0, 1} means old
    // hit 2 is now 0, old 0 is now 1 and old 1 is now 2.
    for (std::size_t j = 0; j < s.size(); ++j) renumbered[s[j]] = j;
    for (VertexBuild& v : vertices) {
        for (std::size_t& i : v.hits) i = renumbered[i];
        std::sort(v.hits.begin(), v.hits.end());
    }
}

std::expected<void, OpError> merge(const Paired& paired, Meetings& meetings, std::vector<VertexBuild>& vertices,
                                   math::Meter& meter) {
    const std::vector<EdgeFaceHit>& hits = meetings.hits;
    const std::vector<EdgeEdgeHit>& crossings = meetings.crossings;
    const std::vector<SectionCrossing>& section_crossings = meetings.section_crossings;
    const std::vector<TriplePoint>& triple_points = meetings.triple_points;
    // Comes before gathering because hit_candidate reads the end: a hit given its vertex here
    // joins whatever else stands on that vertex.
    end_on_lying_edges(paired, meetings);
    Gathered main;
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (!hits[i].touch)
            main.emplace_back(Member{Member::Hit{i}}, hit_candidate(hits[i], meetings.hit_radii[i], true));
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const EdgeEdgeHit& x = crossings[i];
        if (x.tangent) continue;
        // Each edge is looked up in its own operand of the pair, so a crossing can stand on an end
        // vertex from either side, or on both, and then ties the two vertices into one group.
        const auto [a, b] = paired.pairs[x.pair].operands;
        MergeCandidate c{{}, x.point, meetings.crossing_radii[i]};
        if (const auto v = end_holding(paired.edge_record(a, x.edge_a), x.point)) c.vertices.push_back(*v);
        if (const auto v = end_holding(paired.edge_record(b, x.edge_b), x.point); v && !holds(c.vertices, *v))
            c.vertices.push_back(*v);
        main.emplace_back(Member{Member::Crossing{i}}, std::move(c));
    }
    for (std::size_t i = 0; i < section_crossings.size(); ++i)
        if (!section_crossings[i].tangent)
            main.emplace_back(Member{Member::SectionCrossing{i}},
                              MergeCandidate{{}, section_crossings[i].point, meetings.section_crossing_radii[i]});
    for (std::size_t i = 0; i < triple_points.size(); ++i)
        main.emplace_back(Member{Member::TriplePoint{i}},
                          MergeCandidate{{}, triple_points[i].point, meetings.triple_point_radii[i]});
    for (auto& found : NORVE_TRY(singular_candidates(paired, meetings))) main.push_back(std::move(found));
    // Extends the main list, so the labels that group uses are computed only after it.
    const bool appended = NORVE_TRY(take_touches(paired, meetings, main, meter));
    const std::vector<std::size_t> labelled = NORVE_TRY(labels(*paired.model, pointers(main), meter));
    NORVE_TRY(meter.poll());
    NORVE_TRY(group(*paired.model, meetings, vertices, main, labelled));
    NORVE_TRY(meter.poll());
    // Members name hits by position, so sorting waits until group has used them. It also comes
    // before under_ceiling, which looks up a vertex's first hit by position.
    if (appended) resort_hits(meetings, vertices);
    NORVE_TRY(one_per_operand(paired, vertices));
    NORVE_TRY(meter.poll());
    return under_ceiling(paired, meetings, vertices);
}

// Labels main candidates and touches together once as a trial. A touch sharing a label with a main
// candidate, directly or through a chain of other touches, is merged as it is; so is one on an
// operand vertex. Each remaining touch is replaced by the hits resolve_touch finds, and if there
// are none it adds no candidate.
std::expected<bool, OpError> take_touches(const Paired& paired, Meetings& meetings, Gathered& main,
                                          math::Meter& meter) {
    std::vector<EdgeFaceHit>& hits = meetings.hits;
    std::vector<double>& hit_radii = meetings.hit_radii;
    Gathered touches;
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].touch) touches.emplace_back(Member{Member::Hit{i}}, hit_candidate(hits[i], hit_radii[i], false));
    if (touches.empty()) return false;
    std::vector<const MergeCandidate*> all = pointers(main);
    for (const auto& [member, candidate] : touches) all.push_back(&candidate);
    const std::vector<std::size_t> labelled = NORVE_TRY(labels(*paired.model, all, meter));
    // Main candidates come first in the trial, so their labels are the leading entries. With three
    // of them, touch number 4 labelled 1 belongs with main candidate 1, while touch number 3
    // labelled 3 has none.
    const std::set<std::size_t> main_labels(labelled.begin(), labelled.begin() + static_cast<std::ptrdiff_t>(main.size()));
    // The main list grows in the loop below, so its old size is kept to find the touches' labels.
    const std::size_t before = main.size();
    std::vector<std::size_t> lone;
    for (std::size_t k = 0; k < touches.size(); ++k) {
        if (main_labels.contains(labelled[before + k]) || !touches[k].second.vertices.empty()) {
            main.push_back(std::move(touches[k]));
        } else {
            lone.push_back(std::get<Member::Hit>(touches[k].first.value).index);
        }
    }
    bool appended = false;
    for (const std::size_t t : lone) {
        // The resolved hits inherit the touch's radius, copied here because the list it sits in
        // grows below.
        const double radius = hit_radii[t];
        for (EdgeFaceHit& found : NORVE_TRY(resolve_touch(paired, meetings, t, meter))) {
            // The size before the append is the position the new hit is about to take, so the
            // member must be built first.
            main.emplace_back(Member{Member::Hit{hits.size()}}, hit_candidate(found, radius, false));
            hits.push_back(std::move(found));
            hit_radii.push_back(radius);
            appended = true;
        }
    }
    return appended;
}

std::expected<void, OpError> group(const topo::Model& model, Meetings& meetings, std::vector<VertexBuild>& vertices,
                                   const Gathered& main, std::span<const std::size_t> labelled) {
    // Maps a label to a position in the vertex list. The two differ, since labels have gaps and
    // the list may already hold vertices on entry.
    std::map<std::size_t, std::size_t> made;
    for (std::size_t k = 0; k < main.size(); ++k) {
        const auto& [member, c] = main[k];
        double value = c.radius;
        // A candidate of radius 0.001 on a vertex of tolerance 0.01 brings 0.01, so the margin
        // covers the operand vertex too.
        for (const topo::VertexId id : c.vertices) value = platform::larger(value, NORVE_TRY(model.vertex(id))->tolerance);
        const auto [slot, fresh] = made.try_emplace(labelled[k], vertices.size());
        if (fresh) {
            vertices.push_back({on_edge(member) ? std::optional(c.point) : std::nullopt, origin_of(member), {c.point}, {},
                                {}, {}, {}, c.vertices, value, 0.0});
        } else {
            VertexBuild& v = vertices[slot->second];
            v.points.push_back(c.point);
            // The first point on an edge becomes the centre even when it arrives late: a triple
            // point followed by a hit keeps the triple point's origin but takes the hit's point.
            if (!v.centre && on_edge(member)) v.centre = c.point;
            v.margin = platform::larger(v.margin, value);
            for (const topo::VertexId id : c.vertices)
                if (!holds(v.vertices, id)) v.vertices.push_back(id);
            // With more than one vertex the smallest id comes to the front, where centre_point
            // looks, whichever candidate brought it.
            if (v.vertices.size() > 1) std::sort(v.vertices.begin(), v.vertices.end());
        }
        const std::size_t r = slot->second;
        // Taken by position again, since adding a vertex above can move the whole list.
        VertexBuild& v = vertices[r];
        std::visit(
            [&](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, Member::Hit>) {
                    v.hits.push_back(m.index);
                    meetings.hits[m.index].vertex = r;
                } else if constexpr (std::is_same_v<M, Member::Crossing>) {
                    v.crossings.push_back(m.index);
                    meetings.crossings[m.index].vertex = r;
                } else if constexpr (std::is_same_v<M, Member::SectionCrossing>) {
                    v.section_crossings.push_back(m.index);
                    meetings.section_crossings[m.index].vertex = r;
                } else if constexpr (std::is_same_v<M, Member::TriplePoint>) {
                    v.triple_points.push_back(m.index);
                    meetings.triple_points[m.index].vertex = r;
                }
            },
            member.value);
    }
    // Merged touches come after the ordinary hits among the candidates though their positions may
    // be lower, so the lists are put back in ascending order.
    for (VertexBuild& v : vertices) std::sort(v.hits.begin(), v.hits.end());
    return {};
}

// Merging one vertex from each body is allowed; two from the same body would collapse part of that
// operand, so it is refused. The error names the second such vertex and carries the merged
// tolerance.
std::expected<void, OpError> one_per_operand(const Operands& operands, std::span<const VertexBuild> vertices) {
    const topo::Model& model = *operands.model;
    std::vector<std::set<topo::VertexId>> sets;
    sets.reserve(operands.bodies.size());
    for (const topo::Body& body : operands.bodies) {
        std::set<topo::VertexId> ids;
        for (const topo::Vertex& v : NORVE_TRY(topo::vertices(model, body))) ids.insert(v.id);
        sets.push_back(std::move(ids));
    }
    for (const VertexBuild& v : vertices)
        for (const std::set<topo::VertexId>& ids : sets) {
            bool seen = false;
            for (const topo::VertexId id : v.vertices) {
                if (!ids.contains(id)) continue;
                if (seen) return std::unexpected(OpError::Tolerance{operands.named(id), v.tolerance(model)});
                seen = true;
            }
        }
    return {};
}

std::expected<void, OpError> under_ceiling(const Paired& paired, const Meetings& meetings,
                                           std::span<const VertexBuild> vertices) {
    for (const VertexBuild& v : vertices) {
        const double tol = v.tolerance(*paired.model);
        if (!(tol > paired.precision.max_tolerance)) continue;
        // The error needs an entity to name. A vertex made only of singular candidates has no
        // meeting record, so the first body stands in; otherwise the first hit, crossing, section
        // crossing or triple point supplies it, in that order.
        topo::EntityId entity = paired.bodies.front().id;
        if (!v.hits.empty()) {
            entity = meetings.hits[v.hits.front()].edge;
        } else if (!v.crossings.empty()) {
            entity = meetings.crossings[v.crossings.front()].edge_a;
        } else if (!v.section_crossings.empty()) {
            entity = paired.pairs[meetings.section_crossings[v.section_crossings.front()].pair].faces[0];
        } else if (!v.triple_points.empty()) {
            entity = meetings.triple_points[v.triple_points.front()].face;
        }
        return std::unexpected(OpError::Tolerance{paired.named(entity), tol});
    }
    return {};
}

Paves pave_edges(const Paired& paired, const Meetings& meetings, std::span<const VertexBuild> vertices) {
    struct Proposal {
        topo::EdgeId edge;
        double t;
        std::size_t vertex;
    };
    std::vector<Proposal> proposals;
    // An edge that already ends at an operand vertex merged into this result vertex is bounded
    // there, so it needs no pave.
    const auto holds_end = [](const VertexBuild& v, const EdgeInfo& e) {
        return holds(v.vertices, e.start.vertex) || holds(v.vertices, e.end.vertex);
    };
    for (const EdgeFaceHit& h : meetings.hits) {
        // Touches that were resolved into other hits carry no vertex from the grouping and are
        // passed over here.
        if (!h.vertex || h.end) continue;
        const auto owner = paired.edge_operands.find(h.edge);
        const EdgeInfo* e = owner == paired.edge_operands.end() ? nullptr : paired.edge_record(owner->second, h.edge);
        // Skips the boundary edge below as well. A missing edge record only omits this test, and
        // the pave is still proposed.
        if (e && holds_end(vertices[*h.vertex], *e)) continue;
        proposals.push_back({h.edge, h.t, *h.vertex});
        // A hit taken onto the face's boundary edge from farther than that edge's tolerance (on
        // the boundary's band) paves the boundary edge too: nothing else of the edge meets it.
        const auto* bounding = h.boundary ? h.boundary->get_if<topo::EdgeId>() : nullptr;
        const auto face_owner = paired.face_operands.find(h.face);
        if (!bounding || face_owner == paired.face_operands.end()) continue;
        const EdgeInfo* b = paired.edge_record(face_owner->second, *bounding);
        if (!b || holds_end(vertices[*h.vertex], *b)) continue;
        const auto foot = b->curve->project(h.point);
        if (!foot || foot->distance <= b->tolerance) continue;
        // The parameter is that of the foot on the boundary edge, not the hit's own, and no pave
        // is proposed when the foot falls outside the edge's range.
        if (const auto t = b->in_range(foot->t)) proposals.push_back({*bounding, *t, *h.vertex});
    }
    for (const EdgeEdgeHit& x : meetings.crossings) {
        if (!x.vertex) continue;
        const auto [a, b] = paired.pairs[x.pair].operands;
        const std::pair<std::size_t, topo::EdgeId> sides[] = {{a, x.edge_a}, {b, x.edge_b}};
        const double ts[] = {x.t_a, x.t_b};
        // The two edges are judged separately: a crossing at the end of one and in the middle of
        // the other paves only the second.
        for (std::size_t s = 0; s < 2; ++s) {
            const EdgeInfo* e = paired.edge_record(sides[s].first, sides[s].second);
            if (e && (within(e->start, x.point) || within(e->end, x.point) || holds_end(vertices[*x.vertex], *e)))
                continue;
            proposals.push_back({sides[s].second, ts[s], *x.vertex});
        }
    }
    Paves paves;
    for (const Proposal& p : proposals) {
        std::vector<Pave>& list = paves[p.edge];
        // The first proposal for a vertex on an edge wins, and hits are proposed before crossings.
        // Hits at 0.30 and 0.31 merged into one vertex leave a single pave at 0.30, so the edge
        // gets no sliver between them.
        if (std::none_of(list.begin(), list.end(), [&p](const Pave& q) { return q.vertex == p.vertex; }))
            list.push_back({p.t, p.vertex});
    }
    // Paves are put in order along the edge, and those at equal parameters stay in the order
    // proposed, so the result is repeatable.
    for (auto& [edge, list] : paves)
        std::stable_sort(list.begin(), list.end(), [](const Pave& x, const Pave& y) { return platform::total_less(x.t, y.t); });
    return paves;
}

}  // namespace norve::ops::boolean::pave
