// ops/query/distance/distance.cpp
#include "ops/query/distance/distance.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "check/classify/classifier.h"
#include "geom/error.h"
#include "geom/region/chord_memo.h"
#include "ops/degenerate.h"
#include "ops/geometry_error.h"
#include "ops/query/distance/candidates.h"
#include "ops/query/distance/pairs.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::query::distance {

using platform::Vec3;

// Whatever the caller passed leaves here in one of three forms, which the driver then branches on:
// a foot for a point or a vertex, an entity for an edge or a face, a body for a solid. A failed
// lookup is passed up as it is, so after a success the id has resolved.
std::expected<ResolvedOperand, OpError> resolve(const topo::Model& model, const QueryOperand& operand,
                                                std::string_view point_name) {
    if (const auto* point = std::get_if<Vec3>(&operand)) {
        // This has to come before any geometry: a NaN coordinate would spread into the distances,
        // which `choose` skips, and the query could then fail without naming the point that caused
        // it.
        if (!point->is_finite()) {
            return std::unexpected(OpError(InputReason{InputReason::NotFinite{point_name, geom::point_text(*point)}}));
        }
        return Foot{std::nullopt, *point, {}};
    }
    const topo::Shape& shape = std::get<topo::Shape>(operand);
    const auto& id = shape.id.variant();
    if (const auto* vertex = std::get_if<topo::VertexId>(&id)) {
        const topo::record::Vertex* record = NORVE_TRY(model.vertex(*vertex));
        return Foot{shape, record->point, {}};
    }
    if (const auto* edge = std::get_if<topo::EdgeId>(&id)) {
        const topo::record::Edge* record = NORVE_TRY(model.edge(*edge));
        // A degenerate edge has no curve to measure from, so it is refused as an operand. It can
        // still turn up on the boundary of a face, where the pair routines fall back on its
        // vertices.
        if (record->geometry.is_degenerate()) return std::unexpected(degenerate(shape, QueryReason::DegenerateEdge));
        return Entity{*edge};
    }
    if (const auto* face = std::get_if<topo::FaceId>(&id)) {
        // The record is not needed here. The lookup is made for its error, so that a face id that
        // does not resolve fails before any candidate is sought.
        NORVE_TRY(model.face(*face));
        return Entity{topo::Face{*face, shape.orientation}};
    }
    if (const auto* body = std::get_if<topo::BodyId>(&id)) {
        const topo::record::Body* record = NORVE_TRY(model.body(*body));
        if (record->kind != topo::record::BodyKind::Solid) return std::unexpected(degenerate(shape, QueryReason::NotMeasurable));
        return topo::Body{*body, shape.orientation};
    }
    return std::unexpected(degenerate(shape, QueryReason::NotMeasurable));
}

// The plain root is used while the sum of squares is a normal double. For d = (3e200, 4e200, 0)
// the sum overflows to infinity, so the largest component 4e200 is divided out: (0.75, 1, 0) has
// norm 1.25, and the result is 5e200.
double apart(Vec3 p, Vec3 q) {
    const Vec3 d = q - p;
    const double squares = d.norm_squared();
    if (squares >= std::numeric_limits<double>::min() && squares <= std::numeric_limits<double>::max()) return std::sqrt(squares);
    const double largest = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
    // A zero difference gives nothing to divide by, and an infinite one would turn into inf / inf,
    // a NaN. The root of the unscaled sum already gives the 0 or the infinity wanted.
    if (!(largest > 0.0) || !std::isfinite(largest)) return std::sqrt(squares);
    return largest * (d / largest).norm();
}

namespace {

// An entity's rank in the choice: no entity and a vertex 0, an edge 1, anything else 2.
int rank(const std::optional<topo::Shape>& entity) {
    // A bare point shares rank 0 with a vertex. Among near candidates an end at a vertex is
    // therefore preferred to one along an edge, and that one to an end within a face.
    if (!entity) return 0;
    switch (entity->id.kind()) {
        case topo::EntityKind::Vertex: return 0;
        case topo::EntityKind::Edge: return 1;
        default: return 2;
    }
}

// No entity first, then by kind, index and generation; the orientation takes no part.
std::strong_ordering compare_entity(const std::optional<topo::Shape>& x, const std::optional<topo::Shape>& y) {
    // `false` orders before `true`, so a missing entity comes first and two missing ones compare
    // equal.
    if (!x || !y) return x.has_value() <=> y.has_value();
    return x->id <=> y->id;
}

// A foot's two parameter keys: (t, +0.0) on an edge, (u, v) on a face, (+0.0, +0.0) otherwise.
std::pair<double, double> keys(const FootParam& param) {
    if (const auto* t = std::get_if<double>(&param)) return {*t, 0.0};
    if (const auto* uv = std::get_if<platform::Vec2>(&param)) return {uv->x, uv->y};
    return {0.0, 0.0};
}

}  // namespace

// The ranks of both ends are weighed before either id: (vertex, edge) is (0, 1) and comes before
// (edge, vertex), which is (1, 0), whatever the ids are. The distance plays no part, because
// `choose` compares only candidates it already counts as equally near.
bool precedes(const Candidate& x, const Candidate& y) {
    const auto ranks = std::pair{rank(x.a.entity), rank(x.b.entity)} <=> std::pair{rank(y.a.entity), rank(y.b.entity)};
    if (ranks != 0) return ranks < 0;
    if (const auto a = compare_entity(x.a.entity, y.a.entity); a != 0) return a < 0;
    if (const auto b = compare_entity(x.b.entity, y.b.entity); b != 0) return b < 0;
    const auto [xa0, xa1] = keys(x.a.param);
    const auto [xb0, xb1] = keys(x.b.param);
    const auto [ya0, ya1] = keys(y.a.param);
    const auto [yb0, yb1] = keys(y.b.param);
    for (const auto& [p, q] : {std::pair{xa0, ya0}, std::pair{xa1, ya1}, std::pair{xb0, yb0}, std::pair{xb1, yb1}}) {
        // Plain `<` would leave gaps that the total order closes: -0.0 comes before +0.0, and a
        // NaN parameter has a fixed place instead of comparing false with everything.
        const auto order = std::strong_order(p, q);
        if (order != 0) return order < 0;
    }
    return false;
}

namespace {

// Every candidate distance is NaN (or the tolerance is): there is no least pair to answer with.
OpError no_number() {
    return Fault{Fault::Geometry{geom::GeomError::Degenerate{
        geom::GeomKind::point(), "no candidate pair of the distance query has a distance that is a number"}}};
}

}  // namespace

std::expected<Chosen, OpError> choose(std::span<const Candidate> candidates, double tol) {
    // NaN distances are skipped: a NaN would sort beyond the infinities, or before them by its sign.
    std::optional<double> least;
    for (const Candidate& c : candidates)
        if (!std::isnan(c.distance) && (!least || platform::total_less(c.distance, *least))) least = c.distance;
    // An empty list ends here too, but `measured` turns that case away beforehand, so from there
    // this fault means that the distances were all NaN.
    if (!least) return std::unexpected(no_number());

    // With distances 5.0, 5.0000004 and 5.1 and a tolerance of 1e-6 the limit is 5.000001. The
    // first two then compete by `precedes` alone, so the second can win although it is slightly
    // farther.
    const double limit = *least + tol;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].distance <= limit) near.push_back(i);
    // A NaN tolerance makes the limit NaN, so no comparison holds and the list stays empty even
    // though a least distance exists. `near.front()` below needs at least one entry.
    if (near.empty()) return std::unexpected(no_number());

    std::size_t best = near.front();
    for (const std::size_t i : near)
        if (precedes(candidates[i], candidates[best])) best = i;
    const Candidate& b = candidates[best];
    // Points are compared, not entities, so one place found twice, say as a vertex and again on an
    // edge's curve, does not cost uniqueness. A family candidate in the near list does, even when
    // it is not the one picked.
    const bool unique = std::all_of(near.begin(), near.end(), [&](std::size_t i) {
        const Candidate& c = candidates[i];
        return !c.family && (c.a.point - b.a.point).norm() <= tol && (c.b.point - b.b.point).norm() <= tol;
    });
    return Chosen{best, unique};
}

namespace {

bool is_body(const ResolvedOperand& operand) { return std::holds_alternative<topo::Body>(operand); }
bool is_foot(const ResolvedOperand& operand) { return std::holds_alternative<Foot>(operand); }

// The classifiers of the two operands' solids, each built on first use.
class Classifiers {
public:
    explicit Classifiers(Query& query) : query_(query) {}

    // `which` is the operand's position, 0 for a and 1 for b. The body is read only when the slot
    // is first filled, so one position must go with the same body throughout. A point on the
    // boundary gives false, since `Inside` is the one location accepted.
    std::expected<bool, OpError> inside(topo::Body body, std::size_t which, Vec3 point) {
        std::optional<check::Classifier>& slot = built_[which];
        if (!slot) {
            auto made = query_.eager() ? check::Classifier::of_body(query_.model(), body)
                                       : check::Classifier::of_body_on_demand(query_.model(), body);
            if (!made) return std::unexpected(check::ClassifyError(made.error()));
            slot.emplace(std::move(*made));
        }
        auto location = slot->classify(point);
        // The domains the point needed serve the candidates too.
        query_.adopt(slot->domains());
        // The error is looked at after the domains are taken in, so those held by the classifier
        // reach the query even when this point could not be placed.
        if (!location) return std::unexpected(std::move(location.error()));
        return location->kind == check::Location::Kind::Inside;
    }

private:
    Query& query_;
    std::optional<check::Classifier> built_[2];
};

// The vertices of an edge, a face or a body's closure, ascending, each once.
std::expected<std::vector<topo::VertexId>, OpError> vertices_of(const topo::Model& model,
                                                                const ResolvedOperand& operand) {
    // The operand must not be a foot: anything but a body is read as an `Entity`, and `std::get`
    // throws on a foot. `contained_vertex` skips feet before calling.
    std::vector<topo::EdgeId> edges;
    if (const auto* body = std::get_if<topo::Body>(&operand)) {
        edges = NORVE_TRY(topo::closure(model, *body)).edges;
    } else if (const auto* face = std::get_if<topo::Face>(&std::get<Entity>(operand))) {
        edges = NORVE_TRY(face_edges(model, face->id));
    } else {
        edges = {std::get<topo::EdgeId>(std::get<Entity>(operand))};
    }
    std::vector<topo::VertexId> vertices;
    vertices.reserve(2 * edges.size());
    for (const topo::EdgeId id : edges) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(id));
        vertices.push_back(edge->start);
        vertices.push_back(edge->end);
    }
    // Edges that meet share a vertex, and an edge may start and end at the same one. Sorting
    // brings the repeats together for `std::unique` and fixes the order in which
    // `contained_vertex` tries them.
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    return vertices;
}

// A vertex of one operand inside the other's solid, tried with X = a then X = b: the answer
// naming that vertex on the other operand, or none.
std::expected<std::optional<Distance>, OpError> contained_vertex(const topo::Model& model,
                                                                 const ResolvedOperand (&operands)[2],
                                                                 Classifiers& classifiers) {
    // Boundary distances cannot show that one operand lies within the other's solid: the
    // boundaries may be far apart while the true distance is 0. One vertex found inside settles it
    // before any candidate is generated.
    for (std::size_t x = 0; x < 2; ++x) {
        const ResolvedOperand& y = operands[1 - x];
        const auto* body = std::get_if<topo::Body>(&operands[x]);
        // A foot against a body is left to `point_against`, which answers a point inside the body
        // itself.
        if (!body || is_foot(y)) continue;
        const std::vector<topo::VertexId> vertices = NORVE_TRY(vertices_of(model, y));
        for (const topo::VertexId id : vertices) {
            const topo::record::Vertex* vertex = NORVE_TRY(model.vertex(id));
            const Vec3 point = vertex->point;
            const bool inside = NORVE_TRY(classifiers.inside(*body, x, point));
            if (!inside) continue;
            const Foot on_y{topo::Shape(topo::Vertex{id}), point, {}};
            const Foot on_x{std::nullopt, point, {}};
            // The solid's end names no entity, since the point is in its interior. The answer is
            // built with the solid's end first and exchanged when the solid is the second operand.
            const Distance answer{on_x, on_y, 0.0, true, true};
            return x == 0 ? answer : answer.swapped();
        }
    }
    return std::nullopt;
}

// The candidates of the operands by their forms; a point inside a body answers at once.
std::expected<std::optional<Distance>, OpError> generate(Query& query, const ResolvedOperand& a,
                                                         const ResolvedOperand& b, std::vector<Candidate>& out) {
    const double tol = query.model().precision().default_tolerance;
    const auto* foot_a = std::get_if<Foot>(&a);
    const auto* foot_b = std::get_if<Foot>(&b);
    if (foot_a && foot_b) {
        out.push_back({*foot_a, *foot_b, apart(foot_a->point, foot_b->point), false});
        return std::nullopt;
    }
    if (foot_a) return point_against(query, *foot_a, b, out);
    if (foot_b) {
        // `point_against` puts the foot's end in `a`, but here the foot is the second operand, so
        // the direct answer and the listed candidates both have to be exchanged.
        std::vector<Candidate> fresh;
        const std::optional<Distance> direct = NORVE_TRY(point_against(query, *foot_b, a, fresh));
        if (direct) return direct->swapped();
        for (const Candidate& c : fresh) out.push_back(c.swapped());
        return std::nullopt;
    }
    // Two bodies take this branch, with b as the other operand. The next branch is thus left with
    // an edge or a face against a body.
    if (is_body(a)) {
        NORVE_TRY(body_vs(query, tol, std::get<topo::Body>(a), b, out));
    } else if (is_body(b)) {
        std::vector<Candidate> fresh;
        NORVE_TRY(body_vs(query, tol, std::get<topo::Body>(b), a, fresh));
        for (const Candidate& c : fresh) out.push_back(c.swapped());
    } else {
        NORVE_TRY(entity_vs(query, std::get<Entity>(a), std::get<Entity>(b), out));
    }
    return std::nullopt;
}

// The handles among the operands as given, `a`'s first.
std::vector<topo::Shape> handles_of(const QueryOperand& a, const QueryOperand& b) {
    std::vector<topo::Shape> handles;
    for (const QueryOperand* operand : {&a, &b})
        if (const auto* shape = std::get_if<topo::Shape>(operand)) handles.push_back(*shape);
    return handles;
}

}  // namespace

namespace {

std::expected<Distance, OpError> measured(Query& query, const QueryOperand& a, const QueryOperand& b);

// The answer, or its error with far geometry named by the operands' handles.
std::expected<Distance, OpError> settled(std::expected<Distance, OpError> out, const topo::Model& model,
                                         const QueryOperand& a, const QueryOperand& b);

}  // namespace

std::expected<Distance, OpError> distance(const topo::Model& model, const QueryOperand& a, const QueryOperand& b,
                                          math::Meter& meter) {
    // The faces' domains chord the circles of equal holes once.
    const geom::region::ChordMemo::Scope memo;
    // The walk counts on a copy of the meter, kept only when it stands, so that an answer given
    // again costs the steps (and meets the stop) of that second walk alone.
    math::Meter trial = meter;
    // The query keeps a reference to the meter, so the steps go to `trial` and the caller's meter
    // stays as it was until the assignment below. That assignment does not look at `out`, so the
    // steps of a failed walk are charged too.
    Query query(model, trial);
    auto out = measured(query, a, b);
    // A face whose outline its bound did not hold may have been met out of the tree's order: the
    // query is answered again as the tree of every outline's box orders it.
    if (query.strayed()) {
        // The new query starts without the reach, boxes and domains of the first walk, whose
        // result is dropped whether it was an answer or an error.
        Query eager(model, meter, true);
        out = measured(eager, a, b);
    } else {
        meter = trial;
    }
    return settled(std::move(out), model, a, b);
}

// No trial meter is needed here: the walk is eager from the start and no second one follows, so it
// counts directly on the caller's meter.
std::expected<Distance, OpError> distance_outlined(const topo::Model& model, const QueryOperand& a,
                                                   const QueryOperand& b, math::Meter& meter) {
    const geom::region::ChordMemo::Scope memo;
    Query query(model, meter, true);
    return settled(measured(query, a, b), model, a, b);
}

namespace {

std::expected<Distance, OpError> settled(std::expected<Distance, OpError> out, const topo::Model& model,
                                         const QueryOperand& a, const QueryOperand& b) {
    if (!out) return std::unexpected(far_geometry(std::move(out).error(), model, handles_of(a, b)));
    return out;
}

std::expected<Distance, OpError> measured(Query& query, const QueryOperand& a, const QueryOperand& b) {
    const topo::Model& model = query.model();
    const ResolvedOperand ra = NORVE_TRY(resolve(model, a, "the point a"));
    const ResolvedOperand rb = NORVE_TRY(resolve(model, b, "the point b"));
    // The positions in this array are also the classifier slots, so the inside tests at the end
    // reuse the classifiers that `contained_vertex` has built.
    const ResolvedOperand operands[2] = {ra, rb};
    Classifiers classifiers(query);
    if (const std::optional<Distance> held = NORVE_TRY(contained_vertex(model, operands, classifiers))) return *held;

    std::vector<Candidate> candidates;
    if (const std::optional<Distance> direct = NORVE_TRY(generate(query, ra, rb, candidates))) return *direct;
    if (candidates.empty())
        return std::unexpected(OpError::Degenerate{QueryReason::NotMeasurable, handles_of(a, b)});

    const double tol = model.precision().default_tolerance;
    const Chosen chosen = NORVE_TRY(choose(candidates, tol));
    const Candidate& best = candidates[chosen.index];
    Distance answer{best.a, best.b, best.distance, chosen.unique, false};
    // A pair within the tolerance counts as touching and keeps its measured distance. Beyond it,
    // one operand may still lie in the other's solid without any vertex having shown it, so the
    // chosen point is tested as well.
    if (!(best.distance > tol)) return answer;
    if (const auto* body = std::get_if<topo::Body>(&ra)) {
        const bool inside = NORVE_TRY(classifiers.inside(*body, 0, best.b.point));
        if (inside) {
            // The solid's end moves onto the other operand's point and loses its entity and
            // parameter, as it no longer lies on the boundary. The other end and `unique` stay as
            // chosen.
            answer.a = {std::nullopt, best.b.point, {}};
            answer.distance = 0.0;
            answer.contained = true;
            return answer;
        }
    }
    // With two solids this test is reached only when the first does not contain the chosen point
    // of the second, so containment in a takes precedence.
    if (const auto* body = std::get_if<topo::Body>(&rb)) {
        const bool inside = NORVE_TRY(classifiers.inside(*body, 1, best.a.point));
        if (inside) {
            answer.b = {std::nullopt, best.a.point, {}};
            answer.distance = 0.0;
            answer.contained = true;
        }
    }
    return answer;
}

}  // namespace

}  // namespace norve::ops::query::distance
