// check/rows/model_rows.cpp: rows M1 (references that do not resolve), M2 (references missing
// from the model's incidence indices) and M3 (numbers that are not finite).
#include <algorithm>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "check/coedges.h"
#include "check/rows/rows.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "platform/boxed.h"
#include "platform/overload.h"
#include "geom/surface.h"

namespace norve::check {
namespace {

namespace record = topo::record;
using platform::Vec2;
using platform::Vec3;
using topo::AnyId;
using topo::EntityId;

bool all_finite(double x) { return check::finite(x); }
bool all_finite(Vec2 p) { return check::finite(p.x) && check::finite(p.y); }
bool all_finite(Vec3 p) { return check::finite(p.x) && check::finite(p.y) && check::finite(p.z); }
bool all_finite(const math::Frame& f) { return all_finite(f.origin()) && all_finite(f.x()) && all_finite(f.y()) && all_finite(f.z()); }
bool all_finite(const math::Frame2& f) { return all_finite(f.origin()) && all_finite(f.x()) && all_finite(f.y()); }
// The element test is found by ordinary lookup from here, so the overloads for double, Vec2 and
// Vec3 must stay declared above this template. An empty span is finite.
template <class T>
bool all_finite(std::span<const T> values) {
    return std::all_of(values.begin(), values.end(), [](const T& v) { return all_finite(v); });
}
// The vector overloads name the span type themselves because template deduction does not convert a
// vector to a span.
bool all_finite(const std::vector<double>& v) { return all_finite(std::span<const double>(v)); }
bool all_finite(const std::vector<Vec2>& v) { return all_finite(std::span<const Vec2>(v)); }
bool all_finite(const std::vector<Vec3>& v) { return all_finite(std::span<const Vec3>(v)); }
bool all_finite(std::initializer_list<double> v) { return all_finite(std::span<const double>(v.begin(), v.size())); }

// Whether the points, directions and frame vectors of a curve are finite, and its scalars.
struct Finiteness {
    // Kept apart from `parameters` because `non_finite_rows` reports the two as different
    // quantities of the same entity.
    bool coordinates = true;
    bool parameters = true;
};

// Splits the values of a curve by kind: a circle with a finite frame and a NaN radius gives {true,
// false}, which becomes a Parameter row and no Coordinate row. A line has no scalars, so its
// parameters are true.
Finiteness of(const geom::Curve& curve) {
    // There is no catch-all handler, so a new curve alternative has to be given its own split
    // here. Only finiteness is judged: a zero or negative radius passes.
    return std::visit(platform::Overload{
                          [](const geom::Line& l) { return Finiteness{all_finite(l.origin) && all_finite(l.direction), true}; },
                          [](const geom::Circle& c) { return Finiteness{all_finite(c.frame), all_finite({c.radius})}; },
                          [](const geom::Ellipse& e) {
                              return Finiteness{all_finite(e.frame), all_finite({e.major_radius, e.minor_radius})};
                          },
                          [](const geom::nurbs::NurbsCurve& n) {
                              // Knots and weights count as scalars, control points as coordinates.
                              return Finiteness{all_finite(n.control_points()), all_finite(n.knots()) && all_finite(n.weights())};
                          },
                      },
                      static_cast<const geom::Curve::variant&>(curve));
}

// The same split for surfaces. A plane has no scalars, and a cone's half angle counts as one
// beside its radius.
Finiteness of(const geom::Surface& surface) {
    return platform::visit_unboxed(
        platform::Overload{
            [](const geom::Plane& s) { return Finiteness{all_finite(s.frame), true}; },
            [](const geom::Cylinder& s) { return Finiteness{all_finite(s.frame), all_finite({s.radius})}; },
            [](const geom::EllipticCylinder& s) {
                return Finiteness{all_finite(s.frame), all_finite({s.major_radius, s.minor_radius})};
            },
            [](const geom::Cone& s) { return Finiteness{all_finite(s.frame), all_finite({s.radius, s.half_angle})}; },
            [](const geom::Sphere& s) { return Finiteness{all_finite(s.frame), all_finite({s.radius})}; },
            [](const geom::Torus& s) { return Finiteness{all_finite(s.frame), all_finite({s.major_radius, s.minor_radius})}; },
            [](const geom::nurbs::NurbsSurface& n) {
                // The knots of both directions and the weights share one flag, so a row does not
                // tell which of them failed.
                return Finiteness{all_finite(n.control_points()),
                                  all_finite(n.knots(0)) && all_finite(n.knots(1)) && all_finite(n.weights())};
            },
        },
        static_cast<const geom::Surface::variant&>(surface));
}

// A pcurve is judged as a whole: any value of it that is not finite.
bool all_finite(const geom::Curve2& curve) {
    // One flag is enough here, since `non_finite_rows` files a bad pcurve as a Parameter of the
    // face that uses it, whether a point or a scalar is at fault.
    return std::visit(platform::Overload{
                          [](const geom::Line2& l) { return all_finite(l.origin) && all_finite(l.direction); },
                          [](const geom::Circle2& c) { return all_finite(c.frame) && all_finite({c.radius}); },
                          [](const geom::Ellipse2& e) {
                              return all_finite(e.frame) && all_finite({e.major_radius, e.minor_radius});
                          },
                          [](const geom::nurbs::NurbsCurve2& n) {
                              return all_finite(n.control_points()) && all_finite(n.knots()) && all_finite(n.weights());
                          },
                      },
                      static_cast<const geom::Curve2::variant&>(curve));
}

}  // namespace

// Follows each reference from its holder down through body, shells, faces and edges, and records
// (holder, target) when the model does not contain the target. An id that does not resolve is
// skipped as a holder, having no record to read, but is still judged as a target.
void unresolved_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    const topo::Body body = index.body();
    const topo::Closure& closure = index.closure();
    std::vector<std::pair<EntityId, AnyId>> pairs;
    // `to` is generic so that ids of different types can go through one helper. The caller does
    // the lookup while the id still has its own type, before it is wrapped as AnyId.
    const auto dead = [&](EntityId from, auto to, bool resolves) {
        if (!resolves) pairs.emplace_back(from, AnyId(to));
    };
    // The body resolves: its faces could not have been made otherwise.
    if (auto b = model.body(body.id)) {
        for (const topo::Shell& s : (*b)->shells) dead(body.id, s.id, model.contains(s.id));
        for (const topo::Edge& e : (*b)->free_edges) dead(body.id, e.id, model.contains(e.id));
        for (const topo::VertexId v : (*b)->free_vertices) dead(body.id, v, model.contains(v));
    }
    for (const topo::ShellId s : closure.shells) {
        auto shell = model.shell(s);
        if (!shell) continue;
        for (const topo::Face& f : (*shell)->faces) dead(s, f.id, model.contains(f.id));
    }
    for (const topo::FaceId f : closure.faces) {
        auto face = model.face(f);
        if (!face) continue;
        dead(f, (*face)->surface, model.contains((*face)->surface));
        coedges(**face, [&](std::size_t, std::size_t, const record::Coedge& c) {
            dead(f, c.edge, model.contains(c.edge));
            dead(f, c.pcurve, model.contains(c.pcurve));
        });
    }
    for (const topo::EdgeId e : closure.edges) {
        auto edge = model.edge(e);
        if (!edge) continue;
        dead(e, (*edge)->start, model.contains((*edge)->start));
        dead(e, (*edge)->end, model.contains((*edge)->end));
        // An edge without a curve holds no curve reference, so there is nothing to resolve.
        if (const topo::CurveId* c = (*edge)->geometry.curve()) dead(e, *c, model.contains(*c));
    }
    // Sorting makes the row order depend on the ids and not on the walk, and brings repeats
    // together for `unique`. A face using one missing edge in two coedges records the pair twice
    // and yields one row.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [from, to] : pairs) out.violations.push_back(Violation::Unresolved{from, to});
}

// Takes each reference downwards and asks the model's reverse list of the target whether it names
// the holder. Only missing entries are looked for, and a target for which the model gives no list
// is passed over. The set orders the rows and merges repeats.
void index_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    const topo::Closure& closure = index.closure();
    std::set<std::pair<EntityId, EntityId>> pairs;
    for (const topo::ShellId s : closure.shells) {
        auto shell = model.shell(s);
        if (!shell) continue;
        for (const topo::Face& f : (*shell)->faces) {
            auto listed = model.face_shells(f.id);
            // The pair starts with the entity whose list is short, then the one it should have
            // named, the reverse of the direction in which the reference was followed.
            if (listed && std::find(listed->begin(), listed->end(), s) == listed->end()) pairs.emplace(f.id, s);
        }
    }
    for (const topo::FaceId f : closure.faces) {
        auto face = model.face(f);
        if (!face) continue;
        coedges(**face, [&](std::size_t k, std::size_t i, const record::Coedge& c) {
            auto listed = model.edge_uses(c.edge);
            // The search is for the exact place, loop and coedge included, but the pair keeps only
            // edge and face. If a face uses an edge at coedges 0 and 2 of a loop and neither is
            // listed, one row results.
            const topo::CoedgeRef at{f, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(i)};
            if (listed && std::find(listed->begin(), listed->end(), at) == listed->end()) pairs.emplace(c.edge, f);
        });
    }
    for (const topo::EdgeId e : closure.edges) {
        auto edge = model.edge(e);
        if (!edge) continue;
        // A closed edge tests its single vertex twice, and the set absorbs the second pair.
        for (const topo::VertexId v : {(*edge)->start, (*edge)->end}) {
            auto listed = model.vertex_edges(v);
            if (listed && std::find(listed->begin(), listed->end(), e) == listed->end()) pairs.emplace(v, e);
        }
    }
    for (const auto& [entity, by] : pairs) out.violations.push_back(Violation::NotIndexed{entity, by});
}

// Judges the closure's vertices, edges and faces, charging curve values to the edge and surface
// and pcurve values to the face. Geometry that does not resolve is passed over here.
void non_finite_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    const topo::Closure& closure = index.closure();
    // Keyed by entity and quantity, so several bad values of one kind make one row: an edge with
    // an infinite range end and a NaN knot gives a single Parameter row.
    std::set<std::pair<EntityId, Quantity>> pairs;
    const auto judge = [&](EntityId entity, Quantity q, bool ok) {
        if (!ok) pairs.emplace(entity, q);
    };
    for (const topo::VertexId v : closure.vertices) {
        auto vertex = model.vertex(v);
        if (!vertex) continue;
        judge(v, Quantity::Coordinate, all_finite((*vertex)->point));
        judge(v, Quantity::Tolerance, check::finite((*vertex)->tolerance));
    }
    for (const topo::EdgeId e : closure.edges) {
        auto edge = model.edge(e);
        if (!edge) continue;
        const math::Interval& range = (*edge)->geometry.range();
        // The range is judged even when the edge has no curve, because it is stored with the
        // edge's geometry.
        judge(e, Quantity::Parameter, all_finite({range.lo(), range.hi()}));
        judge(e, Quantity::Tolerance, check::finite((*edge)->tolerance));
        if (const topo::CurveId* c = (*edge)->geometry.curve()) {
            if (auto curve = model.curve(*c)) {
                // Two edges on the same bad curve each get their own row, as the row names the
                // edge and not the curve.
                const Finiteness f = of(**curve);
                judge(e, Quantity::Coordinate, f.coordinates);
                judge(e, Quantity::Parameter, f.parameters);
            }
        }
    }
    for (const topo::FaceId f : closure.faces) {
        auto face = model.face(f);
        if (!face) continue;
        judge(f, Quantity::Tolerance, check::finite((*face)->tolerance));
        if (auto surface = model.surface((*face)->surface)) {
            const Finiteness s = of(**surface);
            judge(f, Quantity::Coordinate, s.coordinates);
            judge(f, Quantity::Parameter, s.parameters);
        }
        coedges(**face, [&](std::size_t, std::size_t, const record::Coedge& c) {
            // This shares the Parameter key with the surface's scalars above, so a bad radius and
            // any number of bad pcurves leave one Parameter row for the face.
            if (auto pcurve = model.curve2(c.pcurve)) judge(f, Quantity::Parameter, all_finite(**pcurve));
        });
    }
    for (const auto& [entity, q] : pairs) out.violations.push_back(Violation::NonFinite{entity, q});
}

}  // namespace norve::check
