/*
 * Reduces the intersection of two surfaces about a common axis to plane geometry in (ρ, z), the
 * distance from the axis and the height along it. `sections` turns each surface into lines and
 * circles, and `meet` intersects each section of a with each of b. A meeting at ρ > 0 sweeps out a
 * circle about the axis, and one at ρ = 0 is a single point. Sections are drawn on both sides of
 * the axis, so meetings come in mirrored pairs, and `meet` keeps the side with positive ρ.
 */
#include "geom/intersect/surfaces/meridian.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/curve.h"
#include "geom/intersect/section_frames.h"
#include "platform/boxed.h"
#include "platform/ieee.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::geom::intersect::meridian {

namespace {

using platform::Vec2;
using platform::Vec3;

struct Point {
    Vec2 at;  // (ρ, z)
    Kind kind = Kind::Crossing;
};

// What two sections have in common: they coincide, or they meet at these points.
struct Meeting {
    bool coincident = false;
    std::vector<Point> points;
};

// The two tangency tests run before the test for separate or nested circles, so that a gap or
// overlap of up to `linear` still counts as touching.
Meeting circles(const Section::Circle& a, const Section::Circle& b, double linear) {
    const Vec2 d = b.centre - a.centre;
    const double gap = std::hypot(d.x, d.y);
    const double r1 = a.radius, r2 = b.radius;
    if (gap <= linear) return {std::abs(r1 - r2) <= linear, {}};
    const Vec2 u = d / gap;
    if (std::abs(gap - (r1 + r2)) <= linear) return {false, {{a.centre + r1 * u, Kind::Tangent}}};
    // One circle touches the other from inside. The point lies towards b when a is the larger and
    // away from b when it is the smaller: radius 1 at 0 and radius 3 at x = 2 touch at x = -1.
    if (std::abs(gap - std::abs(r1 - r2)) <= linear)
        return {false, {{a.centre + std::copysign(r1, r1 - r2) * u, Kind::Tangent}}};
    if (gap > r1 + r2 || std::abs(r1 - r2) > gap) return {};
    // Distance from a's centre to the common chord, with k half the chord's length. Two radii of 5
    // at gap 6 give along = 3 and k = 4. The clamp at zero keeps rounding from reaching the root
    // as a negative number.
    const double along = (gap * gap + r1 * r1 - r2 * r2) / (2.0 * gap);
    const double k = std::sqrt(std::max(r1 * r1 - along * along, 0.0));
    const Vec2 mid = a.centre + along * u, p = u.perp();
    return {false, {{mid - k * p, Kind::Crossing}, {mid + k * p, Kind::Crossing}}};
}

Meeting line_circle(const Section::Line& line, const Section::Circle& circle, double linear) {
    // Signed distance of the centre from the line, which needs a unit normal. A radius of 5 at s =
    // 3 gives k = 4 to either side of the foot.
    const double s = line.normal.dot(circle.centre) - line.offset;
    const Vec2 foot = circle.centre - s * line.normal;
    const double r = circle.radius;
    if (std::abs(std::abs(s) - r) <= linear) return {false, {{foot, Kind::Tangent}}};
    if (std::abs(s) >= r) return {};
    const double k = std::sqrt(r * r - s * s);
    const Vec2 t = line.normal.perp();
    return {false, {{foot - k * t, Kind::Crossing}, {foot + k * t, Kind::Crossing}}};
}

Meeting lines(const Section::Line& a, const Section::Line& b, double linear, double angular) {
    const double kappa = a.normal.cross(b.normal), sigma = a.normal.dot(b.normal);
    // Parallel lines either coincide or have no meeting. Opposite normals describe the same line
    // with the offset negated: (1, 0) at 2 and (-1, 0) at -2 coincide. Past this test kappa is not
    // zero and can divide.
    if (std::atan2(std::abs(kappa), std::abs(sigma)) <= angular) {
        const double other = sigma < 0.0 ? -b.offset : b.offset;
        return {std::abs(a.offset - other) <= linear, {}};
    }
    return {false,
            {{{(a.offset * b.normal.y - b.offset * a.normal.y) / kappa,
               (a.normal.x * b.offset - b.normal.x * a.offset) / kappa},
              Kind::Crossing}}};
}

Meeting sections_meet(const Section& a, const Section& b, double linear, double angular) {
    return std::visit(platform::Overload{
                          [&](const Section::Circle& x, const Section::Circle& y) { return circles(x, y, linear); },
                          [&](const Section::Line& x, const Section::Circle& y) { return line_circle(x, y, linear); },
                          [&](const Section::Circle& x, const Section::Line& y) { return line_circle(y, x, linear); },
                          [&](const Section::Line& x, const Section::Line& y) { return lines(x, y, linear, angular); },
                      },
                      a.value, b.value);
}

bool lies_on(const Section& section, Vec2 p, double linear) {
    return std::visit(platform::Overload{
                          [&](const Section::Circle& c) {
                              return std::abs((p - c.centre).norm() - c.radius) <= linear;
                          },
                          [&](const Section::Line& l) { return std::abs(l.normal.dot(p) - l.offset) <= linear; },
                      },
                      section.value);
}

struct Height {
    double z = 0.0;
    Kind kind = Kind::Crossing;
};
struct Ring {
    double rho = 0.0, z = 0.0;
    Kind kind = Kind::Crossing;
};

}  // namespace

// Precondition: the surface is symmetric about `axis`, since only heights along it are taken and
// tilt or sideways offset are ignored. Other kinds give an empty list, which `meet` would read as
// no intersection; `shared_axis` returns no frame for them.
std::vector<Section> sections(const Surface& surface, const math::Frame& axis) {
    const auto height = [&](Vec3 p) { return (p - axis.origin()).dot(axis.z()); };
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& p) -> std::vector<Section> {
                return {Section::Line{height(p.frame.origin()), {0.0, 1.0}}};
            },
            [&](const Cylinder& c) -> std::vector<Section> {
                return {Section::Line{c.radius, {1.0, 0.0}}, Section::Line{-c.radius, {1.0, 0.0}}};
            },
            [&](const Cone& c) -> std::vector<Section> {
                const double sa = std::sin(c.half_angle), ca = std::cos(c.half_angle);
                const double z0 = height(c.frame.origin() - c.radius * (ca / sa) * c.frame.z());
                // The lines ρ = ±(z - z0)·tan(half_angle), covering both nappes. The apex comes
                // from the cone's own z, so a shared frame pointing the other way still gives the
                // right pair. Radius 1 at 45° in the cone's own frame has z0 = -1 and ρ = ±(z +
                // 1).
                return {Section::Line{-z0 * sa, {ca, -sa}}, Section::Line{z0 * sa, {ca, sa}}};
            },
            [&](const Sphere& s) -> std::vector<Section> {
                return {Section::Circle{s.radius, {0.0, height(s.frame.origin())}}};
            },
            [&](const Torus& t) -> std::vector<Section> {
                const double z = height(t.frame.origin());
                // The mirrored circle matters when the minor radius exceeds the major one, because
                // it then reaches across the axis into ρ > 0.
                return {Section::Circle{t.minor_radius, {t.major_radius, z}},
                        Section::Circle{t.minor_radius, {-t.major_radius, z}}};
            },
            [&](const auto&) -> std::vector<Section> { return {}; },
        },
        static_cast<const Surface::variant&>(surface));
}

std::expected<SurfaceIntersection, GeomError> meet(const Surface& a, const Surface& b, const math::Frame& axis,
                                                   const math::Tolerance& tolerance) {
    const double linear = tolerance.linear;
    const std::vector<Section> sa = sections(a, axis), sb = sections(b, axis);
    std::vector<Section> coincident;
    std::vector<Point> points;
    for (const Section& x : sa)
        for (const Section& y : sb) {
            Meeting m = sections_meet(x, y, linear, tolerance.angular);
            if (m.coincident) coincident.push_back(x);
            points.insert(points.end(), m.points.begin(), m.points.end());
        }
    if (!coincident.empty()) {
        // Meetings on a shared section add nothing to it, such as the apex where the two lines of
        // identical cones cross. A meeting off the shared sections would need an overlap and a
        // curve in one result, so it is refused.
        const bool covered = std::all_of(points.begin(), points.end(), [&](const Point& p) {
            return std::any_of(coincident.begin(), coincident.end(),
                               [&](const Section& s) { return lies_on(s, p.at, linear); });
        });
        if (covered) return SurfaceIntersection::Coincident{};
        return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    }

    std::vector<Height> on_axis;
    std::vector<Ring> rings;
    for (const Point& p : points) {
        const double rho = p.at.x, z = p.at.y;
        // Mirrored sections can reach the same axis point twice. One entry is kept per height, and
        // a crossing overrides a tangency there.
        if (std::abs(rho) <= linear) {
            const auto same = std::find_if(on_axis.begin(), on_axis.end(),
                                           [&](const Height& h) { return std::abs(h.z - z) <= linear; });
            if (same == on_axis.end())
                on_axis.push_back({z, p.kind});
            else if (p.kind == Kind::Crossing)
                same->kind = Kind::Crossing;
        } else if (rho > linear) {
            const bool listed = std::any_of(rings.begin(), rings.end(), [&](const Ring& r) {
                return std::abs(r.rho - rho) <= linear && std::abs(r.z - z) <= linear;
            });
            if (!listed) rings.push_back({rho, z, p.kind});
        }
    }
    if (on_axis.empty() && rings.empty()) return SurfaceIntersection::Empty{};

    std::stable_sort(on_axis.begin(), on_axis.end(),
                     [](const Height& x, const Height& y) { return platform::total_less(x.z, y.z); });
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& x, const Ring& y) {
        // Orders rings by height, then radius. Both steps use a total order on doubles, which the
        // sort needs to stay consistent for every value.
        if (std::strong_order(x.z, y.z) != 0) return platform::total_less(x.z, y.z);
        return platform::total_less(x.rho, y.rho);
    });
    SurfaceIntersection::Curves section;
    section.curves.reserve(rings.size());
    for (const Ring& r : rings) {
        const math::Frame frame = NORVE_TRY(moved_frame(axis, axis.origin() + r.z * axis.z(), a.kind()));
        section.curves.push_back(MeetCurve{Circle{frame, r.rho}, r.kind});
    }
    for (const Height& h : on_axis) section.points.push_back(MeetPoint{axis.origin() + h.z * axis.z(), h.kind});
    return section;
}

}  // namespace norve::geom::intersect::meridian
