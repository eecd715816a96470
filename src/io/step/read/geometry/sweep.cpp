// io/step/read/geometry/sweep.cpp
#include <cmath>
#include <numbers>

#include "geom/nurbs/surface.h"
#include "io/step/read/geometry/read_surface.h"
#include "math/interval.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

using platform::Vec3;

namespace {

// Turns a curve swept along a direction or about an axis into a surface. extrusion and revolution
// recognise lines and circles, and extrusion ellipses too, as planes, cylinders, cones, spheres or
// tori; what they do not recognise is stored with its sweep until resolve is given a ball and
// builds a NURBS surface to cover it. The file's normal depends on the sense of the swept curve,
// so each path carries that sense into the frame or the flipped flag.
constexpr double kFullTurn = 2.0 * std::numbers::pi;

ReadSurface finished_sweep(geom::Surface surface, std::uint64_t entity, bool flipped) {
    return ReadSurface{ReadSurface::Finished{std::move(surface)}, entity, flipped};
}

std::expected<math::Frame, Refusal> frame_of(std::uint64_t entity, Vec3 origin, Vec3 z, Vec3 x_hint) {
    auto frame = math::Frame::make(origin, z, x_hint);
    if (!frame) return std::unexpected(degenerate(entity, std::string(math::message(frame.error()))));
    return *frame;
}

// A recognised surface of revolution and the point and tangent of the swept curve by which its
// normal is compared with the file's.
struct Recognised {
    geom::Surface surface;
    Vec3 x, t;
};

Refusal incomparable(std::uint64_t entity, const std::string& why) {
    return degenerate(entity, "its normal cannot be compared: " + why);
}

// The file's normal of the swept surface at X is (a × (X − p)) × (s·T); the kernel surface is
// flipped where its normal there points the other way.
std::expected<ReadSurface, Refusal> compared(std::uint64_t entity, const Recognised& r, Vec3 p, Vec3 a, double s) {
    const auto projection = r.surface.project(r.x);
    if (!projection) return std::unexpected(incomparable(entity, projection.error().message()));
    const std::optional<Vec3> n = r.surface.normal(projection->uv.x, projection->uv.y);
    if (!n) return std::unexpected(incomparable(entity, "a singular point"));
    // a × (X − p) is the way X moves as it turns. For a line going up z at x = 2, turned about z,
    // that is (0, 2, 0), and crossed with the tangent (0, 0, 1) it gives (2, 0, 0), outward; a
    // reversed curve gives (−2, 0, 0).
    const Vec3 m = a.cross(r.x - p).cross(s * r.t);
    const double dot = n->dot(m);
    // Measured against the length of m, and with `<=`, so that a sample on the axis, where m is
    // zero, is refused as well.
    if (std::abs(dot) <= kRelative * m.norm()) return std::unexpected(incomparable(entity, "the normals are perpendicular"));
    return finished_sweep(r.surface, entity, dot < 0.0);
}

// A line turned about the axis through p along a: a cylinder, a plane or a cone when it lies in a
// plane through the axis; none when it is skew to it.
std::expected<std::optional<Recognised>, Refusal> revolved_line(std::uint64_t entity, const geom::Line& line,
                                                                std::optional<Vec3> inside, Vec3 p, Vec3 a) {
    const Vec3 o = line.origin, d = line.direction;
    const Vec3 n = d.cross(a);
    const Vec3 w = o - p;
    double size = w.norm();
    if (n.norm() <= kRelative) {
        const Vec3 foot = p + a * w.dot(a);
        const double radius = (o - foot).norm();
        if (radius <= kRelative * size) return std::unexpected(degenerate(entity, "a line revolved about itself"));
        const math::Frame frame = NORVE_TRY(frame_of(entity, foot, a, o - foot));
        return Recognised{geom::Cylinder{frame, radius}, o, d};
    }
    if (std::abs(w.dot(n)) > kRelative * n.norm() * size) return std::nullopt;
    // The line meets the axis at the apex z.
    const Vec3 z = o + d * (-(w.cross(a).dot(n)) / n.norm_squared());
    // Where o is p or lies at the apex, r0 falls back to a nonzero length, so that the sample is
    // off the axis, where the swept normal would vanish.
    if (size == 0.0) size = 1.0;
    const double r0 = (o - z).norm() <= kRelative * size ? size : (o - z).norm();
    if (std::abs(d.dot(a)) <= kRelative) {
        // Across the axis: a plane, sampled on the side of the stretch the trim keeps.
        const Vec3 q = inside && (*inside - z).norm() > kRelative * size ? *inside - z : o - z;
        const Vec3 foot = p + a * (z - p).dot(a);
        const math::Frame frame = NORVE_TRY(frame_of(entity, foot, a, d));
        // The swept normal turns over where the line crosses the axis, so the sign of k decides
        // the result of the later comparison.
        const double k = q.dot(d) < 0.0 ? -r0 : r0;
        return Recognised{geom::Plane{frame}, z + k * d, d};
    }
    // The axis is turned to rise with the line, which keeps the cosine positive and the half-angle
    // between 0 and π/2.
    const Vec3 c = d.dot(a) > 0.0 ? a : -1.0 * a;
    const double cosine = d.dot(c);
    const Vec3 radial = d - cosine * c;
    const Vec3 e = radial / radial.norm();
    const double half_angle = std::atan2(d.dot(e), cosine);
    // The frame stands where the sample projects onto the axis. For p = 0, a = z, o = (1, 0, 0)
    // and d = (1, 0, 1)/√2 the apex is (0, 0, −1) and r0 is √2, which puts the origin at (0, 0, 0)
    // with radius 1 and half-angle π/4.
    const math::Frame frame = NORVE_TRY(frame_of(entity, z + (r0 * cosine) * c, c, e));
    return Recognised{geom::Cone{frame, r0 * std::sin(half_angle), half_angle}, z + r0 * d, d};
}

// The distance of x from the axis through p along the unit a.
double off_axis(Vec3 x, Vec3 p, Vec3 a) {
    const Vec3 w = x - p;
    return (w - a * w.dot(a)).norm();
}

// A circle turned about the axis: a sphere or a torus when its plane holds the axis; none else.
std::expected<std::optional<Recognised>, Refusal> revolved_circle(std::uint64_t entity, const geom::Circle& circle,
                                                                  std::optional<Vec3> inside, Vec3 p, Vec3 a) {
    const Vec3 m = circle.frame.origin(), z = circle.frame.z();
    const double r = circle.radius;
    const double eps = kRelative * ((m - p).norm() + r);
    if (std::abs(z.dot(a)) > kRelative || std::abs(z.dot(p - m)) > eps) return std::nullopt;
    const Vec3 foot = p + a * (m - p).dot(a);
    const double big = (m - foot).norm();
    // The sample: the trim's middle, else the first of the circle's points at 0, π/2 and π off
    // the axis.
    const geom::Curve curve(circle);
    Vec3 g = m;
    std::optional<Vec3> candidates[] = {inside, curve.point(0.0), curve.point(std::numbers::pi / 2),
                                        curve.point(std::numbers::pi)};
    // A line meets a circle in at most two points, so the axis cannot pass through all three fixed
    // candidates, and one is left when the trim's middle is absent or on the axis.
    for (const std::optional<Vec3>& candidate : candidates)
        if (candidate && off_axis(*candidate, p, a) > eps) {
            g = *candidate;
            break;
        }
    const auto projection = curve.project(g);
    if (!projection) return std::unexpected(degenerate(entity, projection.error().message()));
    const Vec3 t = curve.eval(projection->t).d1;
    // With the centre on the axis, m − foot is too short to give an x direction, so the sphere's
    // frame is made from the axis alone.
    if (big <= eps) {
        auto frame = math::Frame::from_z(foot, a);
        if (!frame) return std::unexpected(degenerate(entity, std::string(math::message(frame.error()))));
        return Recognised{geom::Sphere{*frame, r}, g, t};
    }
    const math::Frame frame = NORVE_TRY(frame_of(entity, foot, a, m - foot));
    if (r >= big) return std::unexpected(Refusal::SelfIntersectingTorus{entity, big, r});
    return Recognised{geom::Torus{frame, big, r}, g, t};
}

}  // namespace

std::expected<ReadSurface, Refusal> extrusion(std::uint64_t entity, const ReadCurve& curve, Vec3 d) {
    const double s = curve.reversed ? -1.0 : 1.0;
    if (const auto* kernel = std::get_if<geom::Curve>(&curve.shape)) {
        if (const auto* line = std::get_if<geom::Line>(kernel)) {
            const Vec3 n = line->direction.cross(d);
            if (n.norm() <= kRelative) return std::unexpected(degenerate(entity, "a line extruded along itself"));
            // The sense s goes into the frame's z, so the plane already faces as the file's does
            // and the flag stays false.
            const math::Frame frame = NORVE_TRY(frame_of(entity, line->origin, s * n, line->direction));
            return finished_sweep(geom::Plane{frame}, entity, false);
        }
        if (const auto* circle = geom::get_if<geom::Circle>(kernel))
            return section(entity, circle->frame, d, circle->radius, circle->radius, s);
        if (const auto* e = geom::get_if<geom::Ellipse>(kernel))
            return section(entity, e->frame, d, e->major_radius, e->minor_radius, s);
    }
    return ReadSurface{ReadSurface::Extrusion{curve, d}, entity, curve.reversed};
}

std::expected<ReadSurface, Refusal> section(std::uint64_t entity, const math::Frame& frame, Vec3 d, double a, double b,
                                            double sense) {
    // The conic's semi-axes projected across d, and the principal axes of that ellipse.
    const Vec3 p = a * (frame.x() - d * frame.x().dot(d));
    const Vec3 q = b * (frame.y() - d * frame.y().dot(d));
    // v is a·b times the cosine of the angle between the conic's normal and d. Its size falls to
    // zero as d enters the conic's plane, and its sign tells which way the curve runs round d.
    const double v = p.cross(q).dot(d);
    if (std::abs(a * b) * kRelative >= std::abs(v))
        return std::unexpected(degenerate(entity, "a conic extruded along its own plane"));
    // This angle makes `major` the longer axis. A circle of radius 2 tilted 60° about its own x or
    // y axis gives p·q = 0 and lengths 2 and 1; if p is the short one, atan2(0, −3)/2 = π/2 picks
    // q.
    const double theta = std::atan2(2.0 * p.dot(q), p.norm_squared() - q.norm_squared()) / 2.0;
    const Vec3 major = std::cos(theta) * p + std::sin(theta) * q;
    const Vec3 minor = std::cos(theta) * q - std::sin(theta) * p;
    const math::Frame f = NORVE_TRY(frame_of(entity, frame.origin(), d, major));
    const double ra = major.norm(), rb = minor.norm();
    // The swept normal, tangent × d, points into the cylinder where s·v < 0.
    const bool flipped = sense * v < 0.0;
    // The projected axes are compared, so a slanted ellipse can come out as a round cylinder:
    // semi-axes 2 and 1, with the major one tilted 60°, project to 1 and 1.
    if (ra * kRelative >= std::abs(ra - rb)) return finished_sweep(geom::Cylinder{f, ra}, entity, flipped);
    return finished_sweep(geom::EllipticCylinder{f, ra, rb}, entity, flipped);
}

std::expected<ReadSurface, Refusal> revolution(std::uint64_t entity, const ReadCurve& curve, Vec3 p, Vec3 a) {
    const double s = curve.reversed ? -1.0 : 1.0;
    std::optional<Recognised> recognised;
    if (const auto* kernel = std::get_if<geom::Curve>(&curve.shape)) {
        if (const auto* line = std::get_if<geom::Line>(kernel))
            recognised = NORVE_TRY(revolved_line(entity, *line, curve.inside, p, a));
        else if (const auto* circle = geom::get_if<geom::Circle>(kernel))
            recognised = NORVE_TRY(revolved_circle(entity, *circle, curve.inside, p, a));
    }
    // Reached for a skew line, a circle whose plane does not hold the axis, or another kind of
    // curve; a degenerate line or circle has already been refused.
    if (!recognised) return ReadSurface{ReadSurface::Revolution{curve, p, a}, entity, curve.reversed};
    return compared(entity, *recognised, p, a, s);
}

std::expected<geom::Surface, Refusal> ReadSurface::resolve(const Ball& ball) const {
    const std::uint64_t id = entity;
    const auto made = [id](std::expected<geom::nurbs::NurbsSurface, geom::GeomError> s)
        -> std::expected<geom::Surface, Refusal> {
        if (!s) return std::unexpected(degenerate(id, s.error().message()));
        return geom::Surface(std::move(*s));
    };
    return std::visit(
        platform::Overload{
            [](const Finished& f) -> std::expected<geom::Surface, Refusal> { return f.surface; },
            [&](const Extrusion& e) -> std::expected<geom::Surface, Refusal> {
                const geom::nurbs::NurbsCurve curve = NORVE_TRY(e.curve.bounded(e.direction, ball));
                double reach = 0.0;
                for (const Vec3& point : curve.control_points()) {
                    const double distance = (point - ball.centre).norm();
                    if (distance > reach) reach = distance;  // a NaN distance is skipped
                }
                // With positive weights the curve stays within `reach` of the ball's centre, as
                // its control points do, so no point of the ball is farther than reach + radius
                // from a point of the curve. For a unit direction, reach 3 and radius 2 give a
                // sweep from −5 to 5.
                const double half = reach + ball.radius;
                if (auto r = math::Interval::make(-half, half); !r) return std::unexpected(degenerate(id, r.error().message()));
                return made(geom::nurbs::NurbsSurface::extrusion(curve, e.direction, -half, half));
            },
            [&](const Revolution& r) -> std::expected<geom::Surface, Refusal> {
                // Turning about the axis keeps a point's distance from foot, so a ball about foot
                // that contains the given one also holds the curve points that can sweep into it:
                // a centre 4 off the axis with radius 1 gives radius 5.
                const Vec3 foot = r.origin + r.axis * (ball.centre - r.origin).dot(r.axis);
                const geom::nurbs::NurbsCurve curve =
                    NORVE_TRY(r.curve.bounded(std::nullopt, Ball{foot, (ball.centre - foot).norm() + ball.radius}));
                return made(geom::nurbs::NurbsSurface::revolution(curve, r.origin, r.axis, 0.0, kFullTurn));
            },
        },
        kind);
}

}  // namespace norve::io::step::reader::geometry
