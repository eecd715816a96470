// ops/blend/joins/corner.cpp
#include "ops/blend/joins/corner.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "geom/pcurve/pcurve.h"
#include "math/frame.h"
#include "math/periodic.h"
#include "ops/blend/joins/miter.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec3;

namespace {

bool has_arc(const Stripe& s) { return std::holds_alternative<StripeSection::Arc>(s.section.value); }

// An arc before its curves on the blend surface: the stripe it closes and the corner faces of its
// start and end.
struct PartialArc {
    geom::Curve curve;
    std::uint8_t stripe = 0;
    std::array<double, 2> range{};
    std::array<std::uint8_t, 2> faces{};
    bool forward = false;
};

// A finished arc with the stripe it closes, in the loop's order.
using NumberedArc = std::pair<std::uint8_t, CornerArc>;

// What the corner reads from the stripes and the vertex; it borrows the stripes for one call.
struct CornerRead {
    std::array<const Stripe*, 3> stripes{};
    topo::VertexId vertex;
    std::array<topo::EdgeId, 3> edges;
    std::array<topo::FaceId, 3> faces;
    std::array<std::array<std::uint8_t, 2>, 3> sides{};
    double tolerance = 0.0;
    std::array<Vec3, 3> points;
    std::array<std::array<double, 2>, 3> params{};

    const Stripe& stripe(std::size_t i) const { return *stripes[i]; }

    // The refusal of the vertex, naming the three edges in stripe order and then the vertex.
    OpError vertex_blend() const {
        return OpError::Degenerate{BlendReason::CornerNotCovered,
                                   {forward(edges[0]), forward(edges[1]), forward(edges[2]), forward(vertex)}};
    }

    // The first stripe whose two sides lie on corner faces a and b, in either order.
    std::expected<std::uint8_t, OpError> side_of(std::uint8_t a, std::uint8_t b) const {
        for (std::uint8_t i = 0; i < 3; ++i)
            if ((sides[i][0] == a && sides[i][1] == b) || (sides[i][0] == b && sides[i][1] == a)) return i;
        return std::unexpected(vertex_blend());
    }

    std::expected<CornerArc, OpError> arc(PartialArc partial, geom::Curve2 on_corner, double angular_tolerance,
                                          math::Meter& meter) const;
};

std::expected<CornerArc, OpError> CornerRead::arc(PartialArc partial, geom::Curve2 on_corner,
                                                  double angular_tolerance, math::Meter& meter) const {
    if (partial.stripe > 2) throw InternalFault("a corner arc closes a stripe the corner does not have");
    const Stripe& s = stripe(partial.stripe);
    geom::Curve2 on_blend = NORVE_TRY(geom::pcurve_on(partial.curve, partial.range[0], partial.range[1], s.surface,
                                                      {tolerance, angular_tolerance}, meter));
    const bool from_first = partial.faces[0] == sides[partial.stripe][0];
    on_blend = s.place(std::move(on_blend), partial.range[0], from_first ? 0.0 : s.span);
    return CornerArc{std::move(partial.curve), std::move(on_blend), std::move(on_corner), partial.range,
                     partial.faces, from_first, partial.forward};
}

// The corner faces in the order they first appear among the six sides, each side's face number,
// the tolerance, and each face's corner point where its two contact lines cross.
std::expected<CornerRead, OpError> read_corner(const BlendCtx& ctx, math::Meter& meter,
                                               std::array<const Stripe*, 3> stripes, topo::VertexId vertex) {
    NORVE_TRY(meter.tick());
    CornerRead read;
    read.stripes = stripes;
    read.vertex = vertex;
    for (std::size_t i = 0; i < 3; ++i) read.edges[i] = stripes[i]->edge;
    const auto at = ctx.view.edges_at.find(vertex);
    if (at == ctx.view.edges_at.end()) return std::unexpected(OpError::not_found("the corner vertex's edges"));
    const Stripe& first = *stripes[0];
    const bool plain = std::ranges::none_of(stripes, [](const Stripe* s) { return s->on_cylinder; });
    if (at->second != std::set<topo::EdgeId>(read.edges.begin(), read.edges.end()) || !plain ||
        stripes[1]->convex != first.convex || stripes[2]->convex != first.convex)
        return std::unexpected(read.vertex_blend());
    std::size_t kept = 0;
    for (const Stripe* s : stripes)
        for (topo::FaceId face : s->faces) {
            if (std::find(read.faces.begin(), read.faces.begin() + kept, face) != read.faces.begin() + kept) continue;
            if (kept == 3) return std::unexpected(read.vertex_blend());
            read.faces[kept++] = face;
        }
    if (kept != 3) return std::unexpected(read.vertex_blend());
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 2; ++j)
            read.sides[i][j] = static_cast<std::uint8_t>(
                std::find(read.faces.begin(), read.faces.end(), stripes[i]->faces[j]) - read.faces.begin());
    read.tolerance = max_tolerance({0.0, stripes[0]->tolerance, stripes[1]->tolerance, stripes[2]->tolerance});
    for (std::uint8_t k = 0; k < 3; ++k) {
        std::array<std::pair<std::size_t, std::size_t>, 2> touching{};
        std::size_t count = 0;
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 2; ++j) {
                if (read.sides[i][j] != k) continue;
                if (count == 2) return std::unexpected(read.vertex_blend());
                touching[count++] = {i, j};
            }
        if (count != 2) return std::unexpected(read.vertex_blend());
        const auto [i1, j1] = touching[0];
        const auto [i2, j2] = touching[1];
        const auto* l1 = geom::get_if<geom::Line>(&stripes[i1]->contact_lines[j1]);
        if (!l1) return std::unexpected(OpError::not_found("a contact line"));
        const auto* l2 = geom::get_if<geom::Line>(&stripes[i2]->contact_lines[j2]);
        if (!l2) return std::unexpected(OpError::not_found("a contact line"));
        const std::optional<LineCrossing> crossing =
            NORVE_TRY(cross_lines(l1->origin, stripes[i1]->direction, l2->origin, stripes[i2]->direction,
                                  "the contacts on a corner face through one point", ctx.angular_tolerance,
                                  read.tolerance));
        if (!crossing) return std::unexpected(read.vertex_blend());
        read.points[k] = crossing->point;
        read.params[i1][j1] = crossing->params[0];
        read.params[i2][j2] = crossing->params[1];
    }
    return read;
}

// A chamfer's corner: the triangle through the three corner points, its loop counter-clockwise
// seen from outside, so the plane's normal points out and the face is not reversed.
std::expected<std::pair<geom::Surface, std::array<NumberedArc, 3>>, OpError> corner_plane(const CornerRead& read,
                                                                                        const BlendCtx& ctx,
                                                                                        math::Meter& meter) {
    Vec3 outward_sum{0, 0, 0};
    for (topo::FaceId face : read.faces) outward_sum = outward_sum + NORVE_TRY(ctx.view.outward(ctx.model, face, {0, 0}));
    const std::array<Vec3, 3>& p = read.points;
    const bool counter = (p[1] - p[0]).cross(p[2] - p[0]).dot(outward_sum) >= 0.0;
    const std::array<std::uint8_t, 3> o = counter ? std::array<std::uint8_t, 3>{0, 1, 2} : std::array<std::uint8_t, 3>{0, 2, 1};
    const Vec3 n = (p[o[1]] - p[0]).cross(p[o[2]] - p[0]);
    if (!(n.norm_squared() > 0.0)) return std::unexpected(OpError::not_found("a corner triangle of positive area"));
    const math::Frame frame = NORVE_TRY(math::Frame::make(p[0], n / n.norm(), p[o[1]] - p[0]));
    const geom::Surface plane{geom::Plane{frame}};
    const math::Tolerance within{read.tolerance, ctx.angular_tolerance};
    std::array<NumberedArc, 3> arcs;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t a = o[k], b = o[(k + 1) % 3];
        const std::uint8_t s = NORVE_TRY(read.side_of(a, b));
        auto [curve, range] = NORVE_TRY(chord(p[a], p[b], ctx.default_tolerance));
        geom::Curve2 on_corner = NORVE_TRY(geom::pcurve_on(curve, range[0], range[1], plane, within, meter));
        const PartialArc partial{std::move(curve), s, range, {a, b}, true};
        arcs[k] = {s, NORVE_TRY(read.arc(partial, std::move(on_corner), ctx.angular_tolerance, meter))};
    }
    return std::pair{plane, std::move(arcs)};
}

// What the spherical construction makes besides the arcs.
struct SphereCorner {
    geom::Surface sphere;
    std::array<NumberedArc, 3> arcs;
    CornerPole pole;
};

// The centre of the ball the three stripes' arcs lie on: where their axes meet.
std::expected<Vec3, OpError> sphere_centre(const CornerRead& read, const BlendCtx& ctx) {
    const auto one_kind = [] { return OpError::not_found("one kind of blend in one call"); };
    const Stripe &s0 = read.stripe(0), &s1 = read.stripe(1), &s2 = read.stripe(2);
    if (!has_arc(s1)) return std::unexpected(one_kind());
    const auto& arc0 = std::get<StripeSection::Arc>(s0.section.value);
    const auto& arc1 = std::get<StripeSection::Arc>(s1.section.value);
    const double tol = read.tolerance, alpha = ctx.angular_tolerance;
    constexpr std::string_view axes = "the three axes through the ball's centre";
    const std::optional<LineCrossing> centre =
        NORVE_TRY(cross_lines(arc0.centre, s0.direction, arc1.centre, s1.direction, axes, alpha, tol));
    if (!centre) return std::unexpected(read.vertex_blend());
    if (!has_arc(s2)) return std::unexpected(one_kind());
    const Vec3 c = centre->point;
    const Vec3 w = c - std::get<StripeSection::Arc>(s2.section.value).centre;
    if ((w - w.dot(s2.direction) * s2.direction).norm() > tol) return std::unexpected(OpError::not_found(axes));
    return c;
}

// The unit directions from the centre to the corner faces' points, each at the radius.
std::expected<std::array<Vec3, 3>, OpError> touch_directions(const CornerRead& read, Vec3 c, double r) {
    std::array<Vec3, 3> u;
    for (std::size_t k = 0; k < 3; ++k) {
        const double d = (read.points[k] - c).norm();
        if (std::abs(d - r) > read.tolerance)
            return std::unexpected(OpError::not_found("the ball touching each corner face at its point"));
        u[k] = (read.points[k] - c) / d;
    }
    return u;
}

// The normals of the three corner faces, which must all be planes.
std::expected<std::array<Vec3, 3>, OpError> corner_normals(const CornerRead& read, const BlendCtx& ctx) {
    // All three faces are read before any is judged, so an unresolved one is reported first.
    std::array<std::optional<Vec3>, 3> normals;
    for (std::size_t k = 0; k < 3; ++k) {
        const topo::record::Face* face = NORVE_TRY(ctx.model.face(read.faces[k]));
        const topo::Held<geom::Surface> surface = NORVE_TRY(ctx.model.surface(face->surface));
        if (const auto* plane = geom::get_if<geom::Plane>(&*surface)) normals[k] = plane->frame.z();
    }
    std::array<Vec3, 3> n;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!normals[k]) return std::unexpected(read.vertex_blend());
        n[k] = *normals[k];
    }
    return n;
}

// The off face: the first stripe whose two faces are both perpendicular to the third face, as
// (a, b, c) with c the third.
std::expected<std::array<std::uint8_t, 3>, OpError> off_face(const CornerRead& read, const std::array<Vec3, 3>& n,
                                                            double alpha) {
    std::optional<std::array<std::uint8_t, 3>> off;  // a, b, c
    for (std::size_t i = 0; i < 3 && !off; ++i) {
        const std::uint8_t a = read.sides[i][0], b = read.sides[i][1];
        std::uint8_t k = 0;
        while (k < 3 && (k == a || k == b)) ++k;
        if (k == 3) return std::unexpected(OpError::not_found("a corner face off each blend"));
        if (std::abs(n[a].dot(n[k])) <= alpha && std::abs(n[b].dot(n[k])) <= alpha) off = {a, b, k};
    }
    if (!off) return std::unexpected(read.vertex_blend());
    return *off;
}

// A fillet's corner: the patch 0 ≤ u ≤ φ, 0 ≤ v ≤ π/2 of the ball's sphere, its pole on the face
// perpendicular to the other two, run counter-clockwise in the parameter plane.
std::expected<SphereCorner, OpError> corner_sphere(const CornerRead& read, const BlendCtx& ctx, math::Meter& meter) {
    const Vec3 c = NORVE_TRY(sphere_centre(read, ctx));
    const double r = std::get<StripeSection::Arc>(read.stripe(0).section.value).radius;
    const double tol = read.tolerance, alpha = ctx.angular_tolerance;
    const std::array<Vec3, 3> u = NORVE_TRY(touch_directions(read, c, r));
    const std::array<Vec3, 3> n = NORVE_TRY(corner_normals(read, ctx));
    const auto [a, b, pole_face] = NORVE_TRY(off_face(read, n, alpha));
    const bool a_first = u[pole_face].cross(u[a]).dot(u[b]) > 0.0;
    const std::uint8_t q = a_first ? a : b, p = a_first ? b : a;
    const math::Frame frame = NORVE_TRY(math::Frame::make(c, u[pole_face], u[q]));
    const double phi = std::atan2(u[p].dot(frame.y()), u[p].dot(frame.x()));
    if (phi < 0.0) return std::unexpected(OpError::not_found("a corner of positive angle"));
    const geom::Surface sphere{geom::Sphere{frame, r}};
    const auto meridian = [&](std::uint8_t k) -> std::expected<geom::Curve, OpError> {
        const math::Frame m = NORVE_TRY(math::Frame::make(c, u[k].cross(u[pole_face]), u[k]));
        return geom::Curve(geom::Circle{m, r});
    };
    const geom::Curve equator{geom::Circle{frame, r}};
    const geom::Curve to_pole_p = NORVE_TRY(meridian(p));
    const geom::Curve to_pole_q = NORVE_TRY(meridian(q));
    // In loop order: the equator from q to p, up the meridian of p, down the meridian of q.
    struct Side {
        const geom::Curve& curve;
        std::array<std::uint8_t, 2> faces;
        double end, target;
        bool forward;
    };
    const double quarter = math::kPi / 2;
    const std::array<Side, 3> loop{Side{equator, {q, p}, phi, 0.0, true}, Side{to_pole_p, {p, pole_face}, quarter, phi, true},
                                   Side{to_pole_q, {q, pole_face}, quarter, 0.0, false}};
    const math::Tolerance within{tol, alpha};
    const std::optional<double> period = sphere.period().u;
    SphereCorner out{sphere, {}, CornerPole{geom::Curve2(geom::Line2{{0.0, quarter}, {1.0, 0.0}}), pole_face, {0.0, phi}, 1}};
    for (std::size_t k = 0; k < 3; ++k) {
        const Side& side = loop[k];
        const std::uint8_t s = NORVE_TRY(read.side_of(side.faces[0], side.faces[1]));
        geom::Curve2 on_corner = NORVE_TRY(geom::pcurve_on(side.curve, 0.0, side.end, sphere, within, meter));
        on_corner = placed(std::move(on_corner), period, 0.0, side.target);
        const PartialArc partial{side.curve, s, {0.0, side.end}, side.faces, side.forward};
        out.arcs[k] = {s, NORVE_TRY(read.arc(partial, std::move(on_corner), alpha, meter))};
    }
    return out;
}

}  // namespace

std::expected<Corner, OpError> corner(const BlendCtx& ctx, math::Meter& meter, const Stripe& s0, const Stripe& s1,
                                      const Stripe& s2, topo::VertexId vertex) {
    const CornerRead read = NORVE_TRY(read_corner(ctx, meter, {&s0, &s1, &s2}, vertex));
    Corner out;
    std::array<NumberedArc, 3> loop;
    if (has_arc(s0)) {
        SphereCorner made = NORVE_TRY(corner_sphere(read, ctx, meter));
        out.surface = std::move(made.sphere);
        out.pole = std::move(made.pole);
        loop = std::move(made.arcs);
        out.reversed = !s0.convex;
    } else {
        auto [plane, arcs] = NORVE_TRY(corner_plane(read, ctx, meter));
        out.surface = std::move(plane);
        loop = std::move(arcs);
    }
    for (std::size_t k = 0; k < 3; ++k) out.order[k] = loop[k].first;
    std::ranges::stable_sort(loop, {}, &NumberedArc::first);
    for (std::uint8_t i = 0; i < 3; ++i) {
        // Two arcs closing one stripe would leave another open.
        if (loop[i].first != i) return std::unexpected(read.vertex_blend());
        out.arcs[i] = std::move(loop[i].second);
    }
    out.edges = read.edges;
    out.faces = read.faces;
    out.points = read.points;
    out.sides = read.sides;
    out.params = read.params;
    out.tolerance = read.tolerance;
    return out;
}

}  // namespace norve::ops::blend
