// ops/blend/joins/junction.cpp
#include "ops/blend/joins/junction.h"

#include <cmath>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/pcurve/pcurve.h"
#include "math/frame.h"
#include "ops/blend/ends/end_cuts.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;

namespace {

using RunFaces = std::array<std::array<topo::FaceId, 2>, 2>;

// The vertex selects one end of the edge's range: a match with the edge's start gives the low end,
// and everything else reads as the high end, so the caller must pass a vertex of this edge. Both
// contacts and the ball are then evaluated at that one parameter. The result borrows the stripe's
// surface, so the stripe must outlive it.
std::expected<Run, OpError> run_of_stripe(const Stripe& stripe, const topo::Model& model, topo::VertexId vertex) {
    const topo::record::Edge* edge = NORVE_TRY(model.edge(stripe.edge));
    // A degenerate edge has no curve range to read the end parameter from, so it is refused before
    // `range()` is used.
    if (edge->geometry.is_degenerate()) return std::unexpected(OpError::not_found("a line edge's curve"));
    Run run;
    run.param = edge->start == vertex ? edge->geometry.range().lo() : edge->geometry.range().hi();
    for (std::size_t j = 0; j < 2; ++j) {
        const auto* line = geom::get_if<geom::Line>(&stripe.contact_lines[j]);
        if (!line) return std::unexpected(OpError::not_found("a contact line"));
        // The contact lines share the edge's parametrisation.
        run.contacts[j] = line->origin + run.param * line->direction;
    }
    // Only an arc section sets `ball`. A chamfer leaves it empty, and junction_section later uses
    // that to choose a chord over an arc.
    if (const auto* arc = std::get_if<StripeSection::Arc>(&stripe.section.value))
        run.ball = arc->centre + run.param * stripe.direction;
    run.surface = &stripe.surface;
    run.edge = stripe.edge;
    run.faces = stripe.faces;
    run.tolerance = stripe.tolerance;
    run.convex = stripe.convex;
    return run;
}

// Unlike a stripe, a ring already stores its contact points for both ends, so they are picked by
// index, 0 for the edge's start and 1 otherwise, and only the ball centre is evaluated, on the
// spine. The surface is borrowed from the ring here too.
std::expected<Run, OpError> run_of_ring(const Ring& ring, const topo::Model& model, topo::VertexId vertex) {
    const topo::record::Edge* edge = NORVE_TRY(model.edge(ring.edge));
    const std::size_t end = edge->start == vertex ? 0 : 1;
    Run run;
    run.param = ring.range[end];
    for (std::size_t j = 0; j < 2; ++j) {
        run.contacts[j] = ring.contacts[j].points[end];
        run.faces[j] = ring.contacts[j].face;
    }
    if (ring.spine) run.ball = ring.spine->point(run.param);
    run.surface = &ring.surface;
    run.edge = ring.edge;
    run.tolerance = ring.tolerance;
    run.convex = ring.convex;
    return run;
}

// The faces of an edge's uses at the vertex, or the fault `what` for an edge outside the view.
std::expected<const std::vector<edit::UseAt>*, OpError> junction_uses(const edit::BodyView& view, topo::EdgeId edge,
                                                               std::string_view what) {
    const auto found = view.uses.find(edge);
    if (found == view.uses.end()) return std::unexpected(OpError::not_found(what));
    // Points into the view's own map, so it holds only while the view is alive and that entry
    // stays in place.
    return &found->second;
}

// Being a set, it drops repeats: a seam used twice by one face gives a single element and so can't
// equal a pair of two different faces.
std::expected<std::set<topo::FaceId>, OpError> junction_face_set(const edit::BodyView& view, topo::EdgeId edge) {
    const std::vector<edit::UseAt>* uses = NORVE_TRY(junction_uses(view, edge, "the junction's corner edge's uses"));
    std::set<topo::FaceId> faces;
    for (const edit::UseAt& use : *uses) faces.insert(use.face);
    return faces;
}

// Both of exactly two uses on `face`.
std::expected<bool, OpError> seam_of_face(const edit::BodyView& view, topo::EdgeId edge, topo::FaceId face) {
    const std::vector<edit::UseAt>* uses = NORVE_TRY(junction_uses(view, edge, "the junction's seam's uses"));
    return uses->size() == 2 && (*uses)[0].face == face && (*uses)[1].face == face;
}

// No shared face: of the two other edges one runs between run 0's face 0 and run 1's face p, the
// other between run 0's face 1 and run 1's face 1 − p.
std::expected<std::optional<JunctionSides>, OpError> sides_across(const edit::BodyView& view, const RunFaces& f,
                                                                  const std::vector<topo::EdgeId>& others) {
    // Both entries of `others` are read unchecked; junction_sides calls this only when there are
    // exactly two.
    const std::array<std::set<topo::FaceId>, 2> sets{NORVE_TRY(junction_face_set(view, others[0])),
                                                     NORVE_TRY(junction_face_set(view, others[1]))};
    const auto matching = [&](const std::set<topo::FaceId>& pair) {
        std::vector<topo::EdgeId> found;
        for (std::size_t e = 0; e < 2; ++e)
            if (sets[e] == pair) found.push_back(others[e]);
        return found;
    };
    // With p = 0 the edges must border {f[0][0], f[1][0]} and {f[0][1], f[1][1]}; with p = 1,
    // {f[0][0], f[1][1]} and {f[0][1], f[1][0]}. The first pairing that fits wins.
    for (std::uint8_t p = 0; p < 2; ++p) {
        const std::vector<topo::EdgeId> first = matching({f[0][0], f[1][p]});
        const std::vector<topo::EdgeId> second = matching({f[0][1], f[1][1 - p]});
        // Each pair of faces must be met by exactly one edge. Two edges between the same two faces
        // give a list of two, and the choice would be ambiguous.
        if (first.size() == 1 && second.size() == 1 && first[0] != second[0])
            return JunctionSides{{0, p}, first[0], second[0]};
    }
    // An empty optional means the layout fits no case, which junction_sides turns into a refusal
    // naming the edges and vertex; an error is kept for edges that can't be looked up.
    return std::nullopt;
}

// Both faces shared, run 0's face 0 with run 1's face j: the other edges may only be seams.
std::expected<std::optional<JunctionSides>, OpError> sides_sharing_both(const edit::BodyView& view,
                                                                        const RunFaces& f, std::uint8_t j,
                                                                        const std::vector<topo::EdgeId>& others) {
    const auto j1 = static_cast<std::uint8_t>(1 - j);
    // Nothing but the two blended edges meets here, so neither end of the section cuts an edge.
    if (others.empty()) return JunctionSides{{0, j}, std::nullopt, std::nullopt};
    if (others.size() == 1) {
        if (NORVE_TRY(seam_of_face(view, others[0], f[0][1]))) return JunctionSides{{0, j}, std::nullopt, others[0]};
        // A lone seam is reported at the section's end. When it lies on run 0's face 0, both runs
        // are flipped to start on their other side: j = 0 gives sides {1, 1} in place of {0, 0}.
        if (NORVE_TRY(seam_of_face(view, others[0], f[0][0]))) return JunctionSides{{1, j1}, std::nullopt, others[0]};
        return std::nullopt;
    }
    // Two seams must lie one on each shared face; both assignments are tried, so their order in
    // `others` doesn't matter.
    if (others.size() == 2)
        for (std::size_t first = 0; first < 2; ++first)
            if (NORVE_TRY(seam_of_face(view, others[first], f[0][0])) &&
                NORVE_TRY(seam_of_face(view, others[1 - first], f[0][1])))
                return JunctionSides{{0, j}, others[first], others[1 - first]};
    return std::nullopt;
}

// One shared face, run 0's face i with run 1's face j: the third edge runs between the others.
std::expected<std::optional<JunctionSides>, OpError> sides_sharing_one(const edit::BodyView& view,
                                                                       const RunFaces& f, std::uint8_t i,
                                                                       std::uint8_t j,
                                                                       const std::vector<topo::EdgeId>& others) {
    if (others.size() != 1) return std::nullopt;
    const std::set<topo::FaceId> third = NORVE_TRY(junction_face_set(view, others[0]));
    // The third edge must separate the two faces the runs don't share, as the section's far end
    // has to land on it.
    if (third != std::set<topo::FaceId>{f[0][1 - i], f[1][1 - j]}) return std::nullopt;
    // The section starts on the shared face, where no edge is cut, and ends on the third edge.
    return JunctionSides{{i, j}, std::nullopt, others[0]};
}

// The section both blends share, by kind.
struct JunctionSection {
    geom::Curve curve;
    // The low end is the section's start point and the high end its end point; junction relies on
    // this when it places the parameter curves.
    std::array<double, 2> range{};
};

// Runs from m0 to m1: a straight chord when neither run has a ball, otherwise an arc about the
// midpoint of the two ball centres, which must agree within `tol`. One run with a ball and one
// without are refused.
std::expected<JunctionSection, OpError> junction_section(const std::array<Run, 2>& runs, Vec3 m0, Vec3 m1,
                                                         double tol, double linear) {
    if (runs[0].ball.has_value() != runs[1].ball.has_value())
        return std::unexpected(OpError::not_found("one kind of blend in one call"));
    if (!runs[0].ball) {
        auto [curve, range] = NORVE_TRY(chord(m0, m1, linear));
        return JunctionSection{std::move(curve), range};
    }
    const Vec3 b0 = *runs[0].ball, b1 = *runs[1].ball;
    if ((b0 - b1).norm() > tol) return std::unexpected(OpError::not_found("the runs' balls one ball"));
    const Vec3 c = (b0 + b1) / 2.0;
    const Vec3 a = m0 - c, b = m1 - c;
    // The circle takes its radius from m0 alone, so m1 may sit off it by up to `tol`.
    if (std::abs(a.norm() - b.norm()) > tol)
        return std::unexpected(OpError::not_found("the ball touching both faces across"));
    const Vec3 n = a.cross(b);
    // The cross product vanishes when the contacts coincide and also when they are opposite each
    // other across the centre; neither case fixes a plane for the arc.
    if (n.norm_squared() <= linear * linear)
        return std::unexpected(OpError::not_found("a junction arc of positive angle"));
    // With x towards m0 and the normal along a × b, parameter 0 falls on m0 and the angle rises
    // towards m1.
    const math::Frame frame = NORVE_TRY(math::Frame::make(c, n / n.norm(), a));
    // The first argument can't be negative, so the angle stays within 0 to π and the shorter arc
    // is taken. For perpendicular a and b of length 2, the norm is 4 and the dot product 0, giving
    // π/2.
    const double theta = std::atan2(n.norm(), a.dot(b));
    // Written as a negation so that a NaN angle is refused as well.
    if (!(theta >= 0.0)) return std::unexpected(OpError::not_found("a junction arc of positive angle"));
    return JunctionSection{geom::Curve(geom::Circle{frame, a.norm()}), {0.0, theta}};
}

// A vertex's tolerance where an edge is cut: at least the edge's own.
std::expected<double, OpError> junction_cut_tolerance(const topo::Model& model, const std::optional<topo::EdgeId>& edge,
                                             double tol) {
    if (!edge) return tol;
    const topo::record::Edge* record = NORVE_TRY(model.edge(*edge));
    return max_tolerance({tol, record->tolerance});
}

}  // namespace

// A source that isn't a ring is dereferenced as a stripe, so it must hold one of the two.
std::expected<Run, OpError> Run::at(RunSource source, const topo::Model& model, topo::VertexId vertex) {
    if (const Ring* ring = source.ring()) return run_of_ring(*ring, model, vertex);
    return run_of_stripe(*source.stripe(), model, vertex);
}

// Shifts `pcurve` so that its point at `t` falls where the run's side `side` lies on the blend
// surface. `param`, the position along the run, matters only for a ring.
std::expected<geom::Curve2, OpError> Run::place(RunSource source, geom::Curve2 pcurve, std::size_t side, double t,
                                                double param) {
    if (side > 1) throw InternalFault("a junction run's side is 0 or 1");
    if (const Stripe* stripe = source.stripe())
        return stripe->place(std::move(pcurve), t, side == 0 ? 0.0 : stripe->span);
    const Ring& ring = *source.ring();
    // The first coordinate comes from contact 0 whichever side is asked for, so both sides aim at
    // the same u; only the second depends on `side`.
    const Vec2 target{ring.contacts[0].on_blend.point(param).x, ring.contacts[side].on_blend.point(param).y};
    return placed_uv(std::move(pcurve), target, t, ring.surface.period());
}

std::expected<JunctionSides, OpError> junction_sides(const edit::BodyView& view, const RunFaces& faces,
                                                     const std::array<topo::EdgeId, 2>& edges, topo::VertexId vertex) {
    // Pairs (i, j) where run 0's face i is run 1's face j, in rising i and then j. Faces {A, B}
    // against {B, A} give (0, 1) and (1, 0), which passes the test for two shared faces with j =
    // 1.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> shared;
    for (std::uint8_t i = 0; i < 2; ++i)
        for (std::uint8_t j = 0; j < 2; ++j)
            if (faces[0][i] == faces[1][j]) shared.emplace_back(i, j);
    const auto at = view.edges_at.find(vertex);
    if (at == view.edges_at.end()) return std::unexpected(OpError::not_found("the junction vertex's edges"));
    std::vector<topo::EdgeId> others;
    for (topo::EdgeId e : at->second)
        if (e != edges[0] && e != edges[1]) others.push_back(e);
    std::optional<JunctionSides> sides;
    if (shared.empty() && others.size() == 2) {
        sides = NORVE_TRY(sides_across(view, faces, others));
    } else if (shared.size() == 2 && shared[0].first == 0 && shared[1].first == 1 &&
               shared[1].second == 1 - shared[0].second) {
        sides = NORVE_TRY(sides_sharing_both(view, faces, shared[0].second, others));
    } else if (shared.size() == 1) {
        sides = NORVE_TRY(sides_sharing_one(view, faces, shared[0].first, shared[0].second, others));
    }
    // Reached both when no branch applies, such as no shared face with three other edges, and when
    // the chosen helper finds no fit.
    if (!sides)
        return std::unexpected(OpError::Degenerate{BlendReason::CornerNotCovered,
                                                   {forward(edges[0]), forward(edges[1]), forward(vertex)}});
    return *sides;
}

std::expected<Miter, OpError> junction(const topo::Model& model, const edit::BodyView& view, RunSource run0,
                                       RunSource run1, double linear, double angular, topo::VertexId vertex,
                                       math::Meter& meter) {
    NORVE_TRY(meter.tick());
    const std::array<RunSource, 2> sources{run0, run1};
    // Each run keeps a pointer to its source's surface, so both sources must stay alive throughout
    // this call.
    const std::array<Run, 2> runs{NORVE_TRY(Run::at(run0, model, vertex)), NORVE_TRY(Run::at(run1, model, vertex))};
    const JunctionSides sides =
        NORVE_TRY(junction_sides(view, {runs[0].faces, runs[1].faces}, {runs[0].edge, runs[1].edge}, vertex));
    if (runs[0].convex != runs[1].convex)
        return std::unexpected(OpError::not_found("both runs of a junction convex or both concave"));
    const double tol = max_tolerance({runs[0].tolerance, runs[1].tolerance});
    const std::uint8_t c0 = sides.sides[0], c1 = sides.sides[1];
    const Vec3 p0 = runs[0].contacts[c0], q0 = runs[1].contacts[c1];
    // `^ 1` swaps side 0 and side 1, giving the contact at the section's far end.
    const Vec3 p1 = runs[0].contacts[c0 ^ 1], q1 = runs[1].contacts[c1 ^ 1];
    if ((p0 - q0).norm() > tol)
        return std::unexpected(
            OpError::not_found("the contacts on the shared face or the first tangent edge through one point"));
    if ((p1 - q1).norm() > tol)
        return std::unexpected(OpError::not_found("the other contacts through one point of the third edge"));
    Miter out;
    // Each midpoint lies within half of `tol` of both contacts it replaces, so the joint tolerance
    // covers both runs.
    out.start = (p0 + q0) / 2.0;
    out.end = (p1 + q1) / 2.0;
    // The cuts are made only where junction_sides named an edge; elsewhere the trim keeps its
    // initial state.
    if (sides.at_start) out.start_trim = NORVE_TRY(cut_corner(model, runs[0].edge, *sides.at_start, vertex, out.start));
    if (sides.at_end) out.end_trim = NORVE_TRY(cut_corner(model, runs[0].edge, *sides.at_end, vertex, out.end));
    JunctionSection made = NORVE_TRY(junction_section(runs, out.start, out.end, tol, linear));
    const math::Tolerance within{tol, angular};
    for (std::size_t r = 0; r < 2; ++r) {
        // The one curve is mapped onto each blend's surface in turn, so both blends are bounded by
        // the same section.
        geom::Curve2 pcurve =
            NORVE_TRY(geom::pcurve_on(made.curve, made.range[0], made.range[1], *runs[r].surface, within, meter));
        // The curve's low end is the section's start, so each parameter curve is anchored there on
        // the run's starting side.
        out.pcurves[r] =
            NORVE_TRY(Run::place(sources[r], std::move(pcurve), sides.sides[r], made.range[0], runs[r].param));
    }
    out.tolerance = tol;
    out.start_tolerance = NORVE_TRY(junction_cut_tolerance(model, sides.at_start, tol));
    out.end_tolerance = NORVE_TRY(junction_cut_tolerance(model, sides.at_end, tol));
    // The curve is moved out only now, because the loop above still reads it for both surfaces.
    out.curve = std::move(made.curve);
    out.range = made.range;
    out.edges = {runs[0].edge, runs[1].edge};
    out.sides = sides.sides;
    // Both contacts of a run were taken at its single end parameter, so its two sides are trimmed
    // at the same value.
    out.params = {{{runs[0].param, runs[0].param}, {runs[1].param, runs[1].param}}};
    // True where the section crosses that run from side 0 to side 1: sides {1, 0} give false for
    // run 0 and true for run 1.
    out.senses = {c0 == 0, c1 == 0};
    out.forward = true;
    return out;
}

}  // namespace norve::ops::blend
