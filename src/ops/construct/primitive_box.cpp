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
    const double length = distance(a, b);
    // Coordinate differences past about 1e154 overflow the squared length: such an edge would
    // get a zero direction and an infinite range.
    if (!std::isfinite(length)) return std::unexpected(OpError::not_finite("edge length"));
    const geom::Line curve{a, unit_direction(a, b, length)};
    auto range = math::Interval::make(0.0, length);
    if (!range) return std::unexpected(OpError::not_found("a box edge's range"));
    return topo::record::EdgeGeometry::Curve{model.add_curve(geom::Curve(curve)), *range};
}

std::expected<topo::Curve2Id, OpError> line_in_plane(topo::Model& model, const math::Frame& frame, Vec3 a, Vec3 b) {
    const Vec3 start = frame.to_local(a);
    const Vec3 along = frame.vec_to_local(unit_direction(a, b, distance(a, b)));
    const Vec2 d{along.x, along.y};
    const double length = d.norm();
    return model.add_curve2(geom::Curve2(geom::Line2{{start.x, start.y}, {d.x / length, d.y / length}}));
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

std::expected<Made, OpError> primitive_box(topo::Model& model, Vec3 min, Vec3 max, math::Meter& meter) {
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
    NORVE_TRY(meter.tick());

    const auto [x0, y0, z0] = min;
    const auto [x1, y1, z1] = max;
    const std::array<Vec3, 4> lower{Vec3{x0, y0, z0}, Vec3{x1, y0, z0}, Vec3{x1, y1, z0}, Vec3{x0, y1, z0}};
    const std::array<Vec3, 4> upper{Vec3{x0, y0, z1}, Vec3{x1, y0, z1}, Vec3{x1, y1, z1}, Vec3{x0, y1, z1}};
    const std::array<math::Frame, 6> frames{
        NORVE_TRY(math::Frame::make(lower[0], {0, 0, -1}, {1, 0, 0})),
        NORVE_TRY(math::Frame::make(upper[0], {0, 0, 1}, {1, 0, 0})),
        NORVE_TRY(math::Frame::make(lower[0], {0, -1, 0}, lower[1] - lower[0])),
        NORVE_TRY(math::Frame::make(lower[1], {1, 0, 0}, lower[2] - lower[1])),
        NORVE_TRY(math::Frame::make(lower[2], {0, 1, 0}, lower[3] - lower[2])),
        NORVE_TRY(math::Frame::make(lower[3], {-1, 0, 0}, lower[0] - lower[3])),
    };
    using topo::Coord;
    static constexpr BoxPart::Face face_roles[6] = {
        {Coord::Z, Side::Min}, {Coord::Z, Side::Max}, {Coord::Y, Side::Min},
        {Coord::X, Side::Max}, {Coord::Y, Side::Max}, {Coord::X, Side::Min},
    };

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
            return Role::box(face_roles[entry->second]);
        };
        return Made{built.body, NORVE_TRY(box_record(built, vertex_rule, edge_rule, face_rule))};
    });
}

}  // namespace norve::ops
