// ops/construct/primitive_box.cpp
#include "ops/construct/primitive_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/interval.h"
#include "ops/construct/thickness.h"
#include "platform/fault.h"

namespace norve::ops {

using platform::Vec2;
using platform::Vec3;
using topo::BoxPart;
using topo::Role;
using topo::Side;

std::expected<void, OpError> finite(std::string_view name, Vec3 point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return std::unexpected(OpError::not_finite(name));
    return {};
}

namespace {

double distance(Vec3 a, Vec3 b) { return (b - a).norm(); }

// (b - a) / |b - a|: the direction of the edge from a to b, shared by its curve and its pcurves.
Vec3 unit_direction(Vec3 a, Vec3 b, double length) {
    const Vec3 d = b - a;
    return {d.x / length, d.y / length, d.z / length};
}

// Adds the straight curve from `a` to `b` and sets `direction` to its unit direction, which the
// edge's pcurves share.
std::expected<topo::record::EdgeGeometry, OpError> straight(topo::Model& model, Vec3 a, Vec3 b, Vec3& direction) {
    const double length = distance(a, b);
    // Coordinate differences past about 1e154 overflow the squared length: such an edge would
    // get a zero direction and an infinite range.
    if (!std::isfinite(length)) return std::unexpected(OpError::not_finite("edge length"));
    direction = unit_direction(a, b, length);
    const geom::Line curve{a, direction};
    auto range = math::Interval::make(0.0, length);
    if (!range) return std::unexpected(OpError::not_found("a box edge's range"));
    return topo::record::EdgeGeometry::Curve{model.add_curve(geom::Curve(curve)), *range};
}

// Adds the pcurve, in the plane of `frame`, of the line through `a` along the unit `direction`.
topo::Curve2Id line_along_in_plane(topo::Model& model, const math::Frame& frame, Vec3 a, Vec3 direction) {
    const Vec3 start = frame.to_local(a);
    const Vec3 along = frame.vec_to_local(direction);
    const Vec2 d{along.x, along.y};
    const double length = d.norm();
    return model.add_curve2(geom::Curve2(geom::Line2{{start.x, start.y}, {d.x / length, d.y / length}}));
}

const std::pair<topo::FaceRef, std::size_t>* frame_of(const FaceFrames& faces, topo::FaceRef face) {
    for (const auto& entry : faces)
        if (entry.first == face) return &entry;
    return nullptr;
}

// The record `roles` would make of a built box (every vertex, edge and face by its rule, the
// shell, the body), made by sorting the 28 entries by rank first: each then goes in at the map's
// end, which with that hint costs one comparison instead of a search. Ties keep the order of
// adding, as `add_generated` would.
template <class VertexRule, class EdgeRule, class FaceRule>
std::expected<topo::Provenance, OpError> box_record(const topo::Built& built, VertexRule& vertex_rule,
                                                    EdgeRule& edge_rule, FaceRule& face_rule) {
    struct Named {
        std::uint32_t rank = 0, order = 0;
        Role role = Role::box(BoxPart::Body{});
        topo::Shape shape;
    };
    std::array<Named, 28> named;
    if (built.vertices.size() + built.edges.size() + built.faces.size() + built.shells.size() + 1 != named.size())
        throw InternalFault("a built box has other than 28 entities");
    std::uint32_t n = 0;
    auto name = [&](Role role, topo::Shape shape) {
        named[n] = {box_rank(*role.box_part()), n, role, shape};
        ++n;
    };
    for (const auto& [ref, id] : built.vertices) name(NORVE_TRY(vertex_rule(ref)), topo::Vertex{id});
    for (const auto& [ref, id] : built.edges) name(NORVE_TRY(edge_rule(ref)), topo::Edge{id});
    for (const auto& [ref, id] : built.faces) name(NORVE_TRY(face_rule(ref)), topo::Face{id});
    for (topo::ShellId shell : built.shells) name(Role::box(BoxPart::Shell{}), topo::Shell{shell});
    name(Role::box(BoxPart::Body{}), built.body);
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    topo::Provenance::Map generated;
    for (const Named& entry : named)
        topo::push_once(generated.emplace_hint(generated.end(), entry.role, topo::Provenance::Shapes{})->second,
                        entry.shape);
    return topo::Provenance::from_parts(std::move(generated), {}, {});
}

}  // namespace

std::uint32_t box_rank(const BoxPart& part) {
    const auto base = static_cast<std::uint32_t>(part.index()) << 6;
    auto of = [](auto value) { return static_cast<std::uint32_t>(value); };
    if (const auto* face = std::get_if<BoxPart::Face>(&part.variant())) return base + (of(face->coord) << 1) + of(face->side);
    if (const auto* edge = std::get_if<BoxPart::Edge>(&part.variant()))
        return base + (of(edge->along) << 2) + (of(edge->sides[0]) << 1) + of(edge->sides[1]);
    if (const auto* vertex = std::get_if<BoxPart::Vertex>(&part.variant()))
        return base + (of(vertex->sides[0]) << 2) + (of(vertex->sides[1]) << 1) + of(vertex->sides[2]);
    return base;
}

std::expected<topo::record::EdgeGeometry, OpError> line(topo::Model& model, Vec3 a, Vec3 b) {
    Vec3 direction;
    return straight(model, a, b, direction);
}

std::expected<topo::Curve2Id, OpError> line_in_plane(topo::Model& model, const math::Frame& frame, Vec3 a, Vec3 b) {
    return line_along_in_plane(model, frame, a, unit_direction(a, b, distance(a, b)));
}

std::expected<std::pair<topo::Builder, FaceFrames>, OpError> euler_box(topo::Model& model, double tolerance,
                                                                       const std::array<Vec3, 4>& lower,
                                                                       const std::array<Vec3, 4>& upper,
                                                                       std::span<const math::Frame> frames,
                                                                       bool first_reversed) {
    if (frames.size() < 6) throw InternalFault("euler_box needs six face frames");
    std::array<topo::SurfaceId, 6> surfaces;
    for (std::size_t i = 0; i < 6; ++i) surfaces[i] = model.add_surface(geom::Surface(geom::Plane{frames[i]}));

    topo::Builder builder(tolerance);
    builder.reserve(8, 12, 6);
    FaceFrames faces;
    faces.reserve(6);
    std::array<topo::VertexRef, 4> low, high;
    const std::array<std::optional<topo::Curve2Id>, 2> none{};

    const auto [v0, f0] = NORVE_TRY(builder.mvfs(lower[0], surfaces[0], first_reversed));
    faces.emplace_back(f0, 0);
    low[0] = v0;
    for (std::size_t i = 0; i < 3; ++i) {
        const topo::Position at = NORVE_TRY(builder.find_position(f0, 0, low[i]));
        const auto geometry = NORVE_TRY(line(model, lower[i], lower[i + 1]));
        const auto made = NORVE_TRY(builder.mev(at, geometry, none, lower[i + 1]));
        low[i + 1] = made.first;
    }
    const topo::Position from = NORVE_TRY(builder.find_position(f0, 0, low[3]));
    const topo::Position to = NORVE_TRY(builder.find_position(f0, 0, low[0]));
    const auto closing = NORVE_TRY(line(model, lower[3], lower[0]));
    const auto [top_edge, f1] = NORVE_TRY(builder.mef(from, to, closing, none, surfaces[1], false));
    faces.emplace_back(f1, 1);

    for (std::size_t i = 0; i < 4; ++i) {
        const topo::Position at = NORVE_TRY(builder.find_position(f1, 0, low[i]));
        const auto geometry = NORVE_TRY(line(model, lower[i], upper[i]));
        const auto made = NORVE_TRY(builder.mev(at, geometry, none, upper[i]));
        high[i] = made.first;
    }
    // Each side face closes from an upper vertex back to the one before it.
    for (std::size_t step = 0; step < 4; ++step) {
        const std::size_t a = (step + 1) % 4, b = step;
        const topo::Position p = NORVE_TRY(builder.find_position(f1, 0, high[a]));
        const topo::Position q = NORVE_TRY(builder.find_position(f1, 0, high[b]));
        const auto geometry = NORVE_TRY(line(model, upper[a], upper[b]));
        const auto made = NORVE_TRY(builder.mef(p, q, geometry, none, surfaces[2 + step], false));
        faces.emplace_back(made.second, 2 + step);
    }
    return std::pair{std::move(builder), std::move(faces)};
}

std::expected<void, OpError> plane_pcurves(topo::Model& model, topo::Builder& builder, const FaceFrames& faces,
                                           std::span<const math::Frame> frames, std::string_view missing) {
    struct Pending {
        topo::Position at;
        std::size_t frame;
        Vec3 start, end;
    };
    std::vector<Pending> pending;
    const auto staged = builder.faces();
    std::size_t uses = 0;
    for (const topo::StagedFace& face : staged)
        for (const topo::StagedLoop& loop : face.loops) uses += loop.uses.size();
    pending.reserve(uses);
    for (std::size_t f = 0; f < staged.size(); ++f) {
        const topo::FaceRef face{static_cast<std::uint32_t>(f)};
        const auto* entry = frame_of(faces, face);
        if (!entry) return std::unexpected(OpError::not_found(missing));
        if (entry->second >= frames.size()) throw InternalFault("a box face's frame index is past the frames");
        for (std::size_t k = 0; k < staged[f].loops.size(); ++k) {
            const auto& uses = staged[f].loops[k].uses;
            for (std::size_t j = 0; j < uses.size(); ++j) {
                const topo::StagedEdge* edge = NORVE_TRY(builder.edge(uses[j].edge));
                const topo::StagedVertex* a = NORVE_TRY(builder.vertex(edge->vertices[0]));
                const topo::StagedVertex* b = NORVE_TRY(builder.vertex(edge->vertices[1]));
                pending.push_back({{face, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(j)},
                                   entry->second, a->point, b->point});
            }
        }
    }
    for (const Pending& p : pending) {
        const topo::Curve2Id pcurve = NORVE_TRY(line_in_plane(model, frames[p.frame], p.start, p.end));
        NORVE_TRY(builder.set_pcurve(p.at, pcurve));
    }
    return {};
}

namespace {

using topo::Coord;
using topo::Orientation;

// A box's corners, c0..c3 at the low z (`lower`) and c4..c7 above them.
struct BoxPlan {
    std::array<Vec3, 4> lower, upper;
};

using BoxFrames = std::array<math::Frame, 6>;

constexpr BoxPart::Face kFaceRoles[6] = {
    {Coord::Z, Side::Min}, {Coord::Z, Side::Max}, {Coord::Y, Side::Min},
    {Coord::X, Side::Max}, {Coord::Y, Side::Max}, {Coord::X, Side::Min},
};

// The checks, the tick and the frames, in that order; nothing in the model changes.
std::expected<BoxPlan, OpError> box_plan(const topo::Model& model, Vec3 min, Vec3 max, math::Meter& meter) {
    NORVE_TRY(finite("min", min));
    NORVE_TRY(finite("max", max));
    static constexpr std::string_view names[] = {"x extent", "y extent", "z extent"};
    const double extents[] = {max.x - min.x, max.y - min.y, max.z - min.z};
    // An extent at or below the linear tolerance would make a box the checker rejects.
    const double thinnest = model.precision().default_tolerance;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(extents[i])) return std::unexpected(OpError::not_finite(names[i]));
        if (!(extents[i] > 0.0)) return std::unexpected(OpError::not_positive(names[i], extents[i]));
        NORVE_TRY(thicker_than(extents[i], thinnest));
        // The edge along this axis would have a length `line` refuses: say so before the tick.
        if (!std::isfinite(extents[i] * extents[i])) return std::unexpected(OpError::not_finite("edge length"));
    }
    // The checker measures each face by twice its area and the box by its volume: one the doubles
    // cannot hold would make a box it rejects.
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isfinite(2.0 * extents[i] * extents[(i + 1) % 3]))
            return std::unexpected(OpError::not_finite("face area"));
    if (!std::isfinite(extents[0] * extents[1] * extents[2])) return std::unexpected(OpError::not_finite("volume"));
    NORVE_TRY(meter.tick());

    const auto [x0, y0, z0] = min;
    const auto [x1, y1, z1] = max;
    return BoxPlan{{Vec3{x0, y0, z0}, Vec3{x1, y0, z0}, Vec3{x1, y1, z0}, Vec3{x0, y1, z0}},
                   {Vec3{x0, y0, z1}, Vec3{x1, y0, z1}, Vec3{x1, y1, z1}, Vec3{x0, y1, z1}}};
}

// The six face frames, bottom, top, then the sides from the one at the low y, anticlockwise
// seen from above.
std::expected<BoxFrames, OpError> made_frames(const BoxPlan& plan) {
    const auto& [lower, upper] = plan;
    return BoxFrames{
        NORVE_TRY(math::Frame::make(lower[0], {0, 0, -1}, {1, 0, 0})),
        NORVE_TRY(math::Frame::make(upper[0], {0, 0, 1}, {1, 0, 0})),
        NORVE_TRY(math::Frame::make(lower[0], {0, -1, 0}, lower[1] - lower[0])),
        NORVE_TRY(math::Frame::make(lower[1], {1, 0, 0}, lower[2] - lower[1])),
        NORVE_TRY(math::Frame::make(lower[2], {0, 1, 0}, lower[3] - lower[2])),
        NORVE_TRY(math::Frame::make(lower[3], {-1, 0, 0}, lower[0] - lower[3])),
    };
}

// The frames `made_frames` gives, from the axes it gives every box put at this box's origins:
// each x hint is a positive multiple of a unit axis (differences of equal coordinates are +0),
// which `Frame::make` scales by a power of two and divides by its own length, so the axes, the
// zeros' signs included, depend on no corner.
std::expected<BoxFrames, OpError> placed_frames(const BoxPlan& plan) {
    static const BoxFrames unit = [] {
        const auto made = made_frames({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}},
                                       {Vec3{0, 0, 1}, Vec3{1, 0, 1}, Vec3{1, 1, 1}, Vec3{0, 1, 1}}});
        if (!made) throw InternalFault("the unit box has its frames");
        return *made;
    }();
    const auto& [lower, upper] = plan;
    const std::array<Vec3, 6> origins{lower[0], upper[0], lower[0], lower[1], lower[2], lower[3]};
    auto placed = [&](std::size_t i) {
        return math::Frame::from_orthonormal(origins[i], unit[i].x(), unit[i].y(), unit[i].z());
    };
    return BoxFrames{NORVE_TRY(placed(0)), NORVE_TRY(placed(1)), NORVE_TRY(placed(2)),
                     NORVE_TRY(placed(3)), NORVE_TRY(placed(4)), NORVE_TRY(placed(5))};
}

// The box through the Euler operators and the builder, each entity's role read from its points.
std::expected<Made, OpError> staged_box(topo::Model& model, const BoxPlan& plan) {
    const auto& [lower, upper] = plan;
    const BoxFrames frames = NORVE_TRY(made_frames(plan));
    const auto [x0, y0, z0] = lower[0];
    return model.transaction([&]() -> std::expected<Made, OpError> {
        auto [builder, faces] =
            NORVE_TRY(euler_box(model, model.precision().default_tolerance, lower, upper, frames, false));
        NORVE_TRY(plane_pcurves(model, builder, faces, frames, "a box face's role index"));

        // The corners and the edges' end points, read before `finish` consumes the builder.
        if (builder.vertices().size() != 8 || builder.edges().size() != 12)
            throw InternalFault("a staged box has other than 8 vertices and 12 edges");
        std::array<Vec3, 8> points;
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = builder.vertices()[i].point;
        std::array<std::pair<Vec3, Vec3>, 12> ends;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const topo::StagedEdge& e = builder.edges()[i];
            const auto* a = builder.vertex(e.vertices[0]).value_or(nullptr);
            const auto* b = builder.vertex(e.vertices[1]).value_or(nullptr);
            if (!a || !b) return std::unexpected(OpError::not_found("a box vertex's point"));
            ends[i] = {a->point, b->point};
        }
        const topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));

        auto side = [&](double coordinate, double lowest) { return coordinate == lowest ? Side::Min : Side::Max; };
        auto vertex_rule = [&](topo::VertexRef ref) -> std::expected<Role, OpError> {
            if (ref.index >= points.size()) return std::unexpected(OpError::not_found("a box vertex's point"));
            const Vec3 p = points[ref.index];
            return Role::box(BoxPart::Vertex{{side(p.x, x0), side(p.y, y0), side(p.z, z0)}});
        };
        auto edge_rule = [&](topo::EdgeRef ref) -> std::expected<Role, OpError> {
            if (ref.index >= ends.size()) return std::unexpected(OpError::not_found("a box edge's endpoints"));
            const auto [a, b] = ends[ref.index];
            if (a.x != b.x) return Role::box(BoxPart::Edge{Coord::X, {side(a.y, y0), side(a.z, z0)}});
            if (a.y != b.y) return Role::box(BoxPart::Edge{Coord::Y, {side(a.x, x0), side(a.z, z0)}});
            return Role::box(BoxPart::Edge{Coord::Z, {side(a.x, x0), side(a.y, y0)}});
        };
        auto face_rule = [&](topo::FaceRef ref) -> std::expected<Role, OpError> {
            const auto* entry = frame_of(faces, ref);
            if (!entry) return std::unexpected(OpError::not_found("a box face's role index"));
            if (entry->second >= 6) throw InternalFault("a box face's frame index is 6 or more");
            return Role::box(kFaceRoles[entry->second]);
        };
        return Made{built.body, NORVE_TRY(box_record(built, vertex_rule, edge_rule, face_rule))};
    });
}

// The box as `staged_box` leaves it, written straight into the model: the edges by their corners
// in the order the Euler operators make them, and each face's loop as the builder leaves it
// (begun at its least edge), face k on plane k. Corner k lies at the high x when k % 4 is 1 or
// 2, at the high y when k % 4 is 2 or 3, at the high z when k is 4 or more.
constexpr std::uint8_t kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                           {2, 6}, {3, 7}, {5, 4}, {6, 5}, {7, 6}, {4, 7}};
struct BoxUse {
    std::uint8_t edge;
    Orientation orientation;
};
constexpr Orientation kFwd = Orientation::Forward, kRev = Orientation::Reversed;
constexpr BoxUse kBoxLoops[6][4] = {
    {{0, kRev}, {3, kRev}, {2, kRev}, {1, kRev}},  {{8, kRev}, {9, kRev}, {10, kRev}, {11, kRev}},
    {{0, kFwd}, {5, kFwd}, {8, kFwd}, {4, kRev}},  {{1, kFwd}, {6, kFwd}, {9, kFwd}, {5, kRev}},
    {{2, kFwd}, {7, kFwd}, {10, kFwd}, {6, kRev}}, {{3, kFwd}, {4, kFwd}, {11, kFwd}, {7, kRev}},
};

// A role of the box and the entity it names: its kind and its index among the box's entities
// of that kind.
struct BoxName {
    enum class Kind : std::uint8_t { Vertex, Edge, Face, Shell, Body };
    Role role = Role::box(BoxPart::Body{});
    Kind kind = Kind::Body;
    std::uint8_t index = 0;
};

// The 28 names in the order of their roles, the order the record's map holds them in.
const std::array<BoxName, 28>& box_names() {
    static const std::array<BoxName, 28> names = [] {
        auto high = [](std::uint32_t corner, std::size_t axis) {
            const std::uint32_t around = corner % 4;
            const bool at_high = axis == 0 ? (around == 1 || around == 2) : axis == 1 ? around >= 2 : corner >= 4;
            return at_high ? Side::Max : Side::Min;
        };
        std::array<BoxName, 28> out;
        std::size_t n = 0;
        for (std::uint8_t k = 0; k < 8; ++k)
            out[n++] = {Role::box(BoxPart::Vertex{{high(k, 0), high(k, 1), high(k, 2)}}), BoxName::Kind::Vertex, k};
        for (std::uint8_t k = 0; k < 12; ++k) {
            const std::uint32_t a = kBoxEdges[k][0], b = kBoxEdges[k][1];
            std::size_t along = 0;
            while (along < 2 && high(a, along) == high(b, along)) ++along;
            const std::size_t s = along == 0 ? 1 : 0, t = along == 2 ? 1 : 2;
            const BoxPart::Edge edge{static_cast<Coord>(along), {high(a, s), high(a, t)}};
            out[n++] = {Role::box(edge), BoxName::Kind::Edge, k};
        }
        for (std::uint8_t k = 0; k < 6; ++k) out[n++] = {Role::box(kFaceRoles[k]), BoxName::Kind::Face, k};
        out[n++] = {Role::box(BoxPart::Shell{}), BoxName::Kind::Shell, 0};
        out[n++] = {Role::box(BoxPart::Body{}), BoxName::Kind::Body, 0};
        std::stable_sort(out.begin(), out.end(), [](const BoxName& x, const BoxName& y) {
            return box_rank(*x.role.box_part()) < box_rank(*y.role.box_part());
        });
        return out;
    }();
    return names;
}

// The record's map with every role of `box_names` and a blank shape for each: a copy takes the
// tree's shape as it is, with no comparison and no rebalancing. `direct_record` writes the shapes
// by position, so the map's key order must be the names' order; that is checked once, here.
const topo::Provenance::Map& blank_box_map() {
    static const topo::Provenance::Map blank = [] {
        const auto& names = box_names();
        topo::Provenance::Map map;
        for (const BoxName& name : names)
            map.emplace_hint(map.end(), name.role, topo::Provenance::Shapes{topo::Shape{}});
        if (map.size() != names.size()) throw InternalFault("two box names share a role");
        auto entry = map.begin();
        for (const BoxName& name : names)
            if (!((entry++)->first == name.role)) throw InternalFault("the record map orders box roles otherwise");
        return map;
    }();
    return blank;
}

// The record `staged_box` makes: the blank map copied, each shape then written in map order.
topo::Provenance direct_record(const std::array<topo::VertexId, 8>& vertices, const std::array<topo::EdgeId, 12>& edges,
                               const std::array<topo::FaceId, 6>& faces, topo::ShellId shell, topo::Body body) {
    topo::Provenance::Map generated(blank_box_map());
    auto entry = generated.begin();
    for (const BoxName& name : box_names()) {
        topo::Shape& shape = (entry++)->second.front();
        switch (name.kind) {
            case BoxName::Kind::Vertex: shape = topo::Vertex{vertices[name.index]}; break;
            case BoxName::Kind::Edge: shape = topo::Edge{edges[name.index]}; break;
            case BoxName::Kind::Face: shape = topo::Face{faces[name.index]}; break;
            case BoxName::Kind::Shell: shape = topo::Shell{shell}; break;
            case BoxName::Kind::Body: shape = body; break;
        }
    }
    return topo::Provenance::from_parts(std::move(generated), {}, {});
}

// The box `staged_box` makes, written straight into the model: every geometry value and record
// in the same order, so each takes the same slot, and each incidence list is filled in the same
// order, with no staging and no checks of what is right by construction.
std::expected<Made, OpError> direct_box(topo::Model& model, const BoxPlan& plan) {
    const BoxFrames frames = NORVE_TRY(placed_frames(plan));
    const std::array<Vec3, 8> corners{plan.lower[0], plan.lower[1], plan.lower[2], plan.lower[3],
                                      plan.upper[0], plan.upper[1], plan.upper[2], plan.upper[3]};
    const double tolerance = model.precision().default_tolerance;
    return model.transaction([&]() -> std::expected<Made, OpError> {
        std::array<topo::SurfaceId, 6> surfaces;
        for (std::size_t i = 0; i < 6; ++i) surfaces[i] = model.add_surface(geom::Surface(geom::Plane{frames[i]}));
        std::array<std::optional<topo::record::EdgeGeometry>, 12> geometry;
        std::array<Vec3, 12> directions;
        for (std::size_t i = 0; i < 12; ++i)
            geometry[i] = NORVE_TRY(straight(model, corners[kBoxEdges[i][0]], corners[kBoxEdges[i][1]], directions[i]));
        std::array<topo::Curve2Id, 24> pcurves;
        for (std::size_t f = 0; f < 6; ++f)
            for (std::size_t j = 0; j < 4; ++j) {
                const std::uint8_t e = kBoxLoops[f][j].edge;
                pcurves[4 * f + j] = line_along_in_plane(model, frames[f], corners[kBoxEdges[e][0]], directions[e]);
            }

        std::array<topo::VertexId, 8> vertices;
        for (std::size_t i = 0; i < 8; ++i)
            vertices[i] = model.push_vertex(topo::record::Vertex{corners[i], tolerance});
        std::array<topo::EdgeId, 12> edges;
        for (std::size_t i = 0; i < 12; ++i)
            edges[i] = model.push_edge(
                topo::record::Edge{*geometry[i], vertices[kBoxEdges[i][0]], vertices[kBoxEdges[i][1]], tolerance});
        std::array<topo::FaceId, 6> faces;
        topo::record::Shell shell;
        for (std::size_t f = 0; f < 6; ++f) {
            topo::record::Loop loop;
            for (std::size_t j = 0; j < 4; ++j)
                loop.coedges.push_back({edges[kBoxLoops[f][j].edge], kBoxLoops[f][j].orientation, pcurves[4 * f + j]});
            topo::record::Face face{surfaces[f], {}, tolerance};
            face.loops.push_back(std::move(loop));
            faces[f] = model.push_face(std::move(face));
            shell.faces.push_back(topo::Face{faces[f], Orientation::Forward});
        }
        const topo::ShellId shell_id = model.push_shell(std::move(shell));
        topo::record::Body record{topo::record::BodyKind::Solid, {}, {}, {}};
        record.shells.push_back(topo::Shell{shell_id, Orientation::Forward});
        const topo::Body body{model.push_body(std::move(record)), Orientation::Forward};
        return Made{body, direct_record(vertices, edges, faces, shell_id, body)};
    });
}

}  // namespace

std::expected<Made, OpError> primitive_box(topo::Model& model, Vec3 min, Vec3 max, math::Meter& meter) {
    return direct_box(model, NORVE_TRY(box_plan(model, min, max, meter)));
}

std::expected<Made, OpError> primitive_box_by_euler(topo::Model& model, Vec3 min, Vec3 max, math::Meter& meter) {
    return staged_box(model, NORVE_TRY(box_plan(model, min, max, meter)));
}

}  // namespace norve::ops
