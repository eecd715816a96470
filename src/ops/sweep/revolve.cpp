// ops/sweep/revolve.cpp: the revolution's checks, its axis and frame, the per-segment tables, the
// side surfaces and the chains; the build is in revolve_build.cpp.
#include "ops/sweep/revolve.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "math/periodic.h"
#include "math/precision.h"
#include "ops/degenerate.h"
#include "ops/geometry_error.h"
#include "ops/sweep/revolution.h"
#include "platform/ieee.h"

namespace norve::ops::sweep {

using geom::region::ProfileEdge;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr double kPi = 3.141592653589793;

OpError sweep_reason(SweepReason::Variant reason) { return OpError(SweepReason{reason}); }

// The angle checks; the angle's range is then [0, sweep].
std::expected<void, OpError> check_angle(double angle, double atol) {
    if (!std::isfinite(angle)) return std::unexpected(OpError::not_finite("angle"));
    if (!(angle > 0.0)) return std::unexpected(OpError::not_positive("angle", angle));
    if (angle > math::kTwoPi + atol) return std::unexpected(sweep_reason(SweepReason::AngleAboveFullTurn{}));
    return {};
}

// The axis projected onto the profile's plane, or `AxisOffPlane` when it leaves the plane.
std::expected<math::Axis, OpError> projected(const math::Frame& plane, const math::Axis& axis,
                                             const math::Tolerance& tolerance) {
    const Vec3 n = plane.z(), d = axis.direction();
    const double nd = n.dot(d);
    const double tilt = std::atan2(std::fabs(nd), std::sqrt(std::fmax(0.0, 1.0 - nd * nd)));
    const double e = (axis.origin() - plane.origin()).dot(n);
    if (!(tilt <= tolerance.angular) || !(std::fabs(e) <= tolerance.linear))
        return std::unexpected(sweep_reason(SweepReason::AxisOffPlane{}));
    const Vec3 along = d - nd * n;
    if (!(along.norm_squared() > 0.0)) return std::unexpected(sweep_reason(SweepReason::AxisOffPlane{}));
    auto made = math::Axis::make(axis.origin() - e * n, along);
    if (!made) return std::unexpected(sweep_reason(SweepReason::AxisOffPlane{}));
    return *made;
}

Vec2 first_two(Vec3 v) { return {v.x, v.y}; }

std::expected<math::Frame, OpError> frame_at(const math::Frame& axes, Vec3 origin, bool narrowing) {
    if (narrowing) return math::Frame::from_orthonormal(origin, axes.x(), -axes.y(), -axes.z());
    return math::Frame::from_orthonormal(origin, axes.x(), axes.y(), axes.z());
}

// The surface a segment off the axis sweeps (see `SideSurface`).
std::expected<SideSurface, OpError> revolved_side(const Revolution& r, const ProfileEdge& e) {
    const ProfileAxis& a = r.in_plane;
    const double tol = r.tolerance.linear, atol = r.tolerance.angular;
    if (std::holds_alternative<geom::Line>(e.curve)) {
        const Vec2 u = (e.to - e.from) / (e.to - e.from).norm();
        const double r0 = a.radius(e.from), h0 = a.height(e.from);
        if (std::fabs(a.normal.dot(u)) <= atol) return SideSurface{geom::Surface(geom::Cylinder{r.frame, r0}), false};
        const Vec3 base = r.axis.at(h0);
        if (std::fabs(a.direction.dot(u)) <= atol)
            return SideSurface{geom::Surface(geom::Plane{NORVE_TRY(frame_at(r.frame, base, false))}), true};
        const double dr = a.radius(e.to) - r0, dh = a.height(e.to) - h0;
        const math::Frame frame = NORVE_TRY(frame_at(r.frame, base, !(dr * dh > 0.0)));
        const double radius = std::fabs(r0) > tol ? r0 : 0.0;
        return SideSurface{geom::Surface(geom::Cone{frame, radius, std::atan2(std::fabs(dr), std::fabs(dh))}), false};
    }
    const auto* circle = geom::get_if<geom::Circle>(&e.curve);
    const auto* arc = e.pcurve.get_if<geom::Circle2>();
    if (!circle || !arc)
        return std::unexpected(OpError(
            Fault{Fault::ProfileEdge{geom::GeomError::Unsupported{e.curve.geom_kind(), e.pcurve.geom_kind()}}}));
    const Vec2 c = arc->frame.origin();
    const math::Frame frame = NORVE_TRY(frame_at(r.frame, r.axis.at(a.height(c)), false));
    if (std::fabs(a.radius(c)) <= tol) return SideSurface{geom::Surface(geom::Sphere{frame, circle->radius}), false};
    return SideSurface{geom::Surface(geom::Torus{frame, a.radius(c), circle->radius}), false};
}

// The per-segment tables against the axis, then the pinch test of a full turn.
std::expected<void, OpError> tables(Revolution& r) {
    const double tol = r.tolerance.linear;
    for (const auto& loop : r.loops) {
        auto& starts = r.start_on_axis.emplace_back();
        for (const ProfileEdge& e : loop) starts.push_back(std::fabs(r.in_plane.radius(e.from)) <= tol);
        auto& on = r.on_axis.emplace_back();
        for (std::size_t k = 0; k < loop.size(); ++k)
            on.push_back(std::holds_alternative<geom::Line>(loop[k].curve) && starts[k] && starts[(k + 1) % loop.size()]);
    }
    for (std::size_t l = 0; l < r.loops.size(); ++l) {
        auto& sides = r.sides.emplace_back();
        for (std::size_t k = 0; k < r.loops[l].size(); ++k) {
            if (r.on_axis[l][k]) sides.emplace_back();
            else sides.push_back(NORVE_TRY(revolved_side(r, r.loops[l][k])));
        }
    }
    if (!r.full_turn) return {};
    for (std::size_t l = 0; l < r.loops.size(); ++l) {
        const std::size_t n = r.loops[l].size();
        for (std::size_t k = 0; k < n; ++k)
            if (r.start_on_axis[l][k] && !r.on_axis[l][k] && !r.on_axis[l][(k + n - 1) % n])
                return std::unexpected(OpError(InputReason{InputReason::ShellsTouch{}}));
    }
    return {};
}

// The chains loop by loop, then the outer chain and the chain order.
std::expected<void, OpError> chains(Revolution& r) {
    for (std::size_t l = 0; l < r.loops.size(); ++l) {
        const auto& loop = r.loops[l];
        const std::size_t n = loop.size();
        auto& of = r.segment_chain.emplace_back(n);
        const auto first = std::find(r.on_axis[l].begin(), r.on_axis[l].end(), true);
        const bool touches = first != r.on_axis[l].end();
        const std::size_t begin = touches ? std::size_t(first - r.on_axis[l].begin()) + 1 : 0;
        std::optional<std::size_t> open;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t k = (begin + j) % n;
            const ProfileEdge& e = loop[k];
            if (r.on_axis[l][k]) {
                open.reset();
                continue;
            }
            if (!open) {
                const double h = r.in_plane.height(e.from);
                r.chains.push_back({touches ? std::optional(std::pair{h, h}) : std::nullopt, e.loop_index, e.segment});
                open = r.chains.size() - 1;
            }
            Chain& chain = r.chains[*open];
            of[k] = *open;
            chain.segment = std::min<std::uint64_t>(chain.segment, e.segment);
            if (chain.span) chain.span->second = r.in_plane.height(e.to);
        }
    }
    std::optional<std::size_t> outer;
    double widest = -platform::kInf;
    for (std::size_t i = 0; i < r.chains.size(); ++i) {
        const Chain& c = r.chains[i];
        if (c.loop_index != 0) continue;
        const double width = c.span ? std::fabs(c.span->second - c.span->first) : platform::kInf;
        if (!outer || width >= widest) {
            outer = i;
            widest = width;
        }
    }
    if (!outer) return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < r.chains.size(); ++i)
        if (i != *outer) others.push_back(i);
    std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) {
        return std::pair{r.chains[a].loop_index, r.chains[a].segment} < std::pair{r.chains[b].loop_index, r.chains[b].segment};
    });
    r.chain_order.push_back(*outer);
    r.chain_order.insert(r.chain_order.end(), others.begin(), others.end());
    return {};
}

}  // namespace

const ProfileEdge* elliptic(const Loops& loops) {
    const ProfileEdge* found = nullptr;
    for (const auto& loop : loops)
        for (const ProfileEdge& e : loop)
            if (geom::holds<geom::Ellipse>(e.curve) &&
                (!found || std::pair{e.loop_index, e.segment} < std::pair{found->loop_index, found->segment}))
                found = &e;
    return found;
}

std::expected<ProfileAxis, OpError> orient(double tolerance, const Loops& loops, ProfileAxis axis) {
    double least = platform::kInf, greatest = -platform::kInf;
    auto sample = [&](const ProfileEdge& e, double t) {
        const double r = axis.radius(e.pcurve.point(t));
        if (std::isnan(r)) return;
        least = std::fmin(least, r);
        greatest = std::fmax(greatest, r);
    };
    for (const auto& loop : loops) {
        for (const ProfileEdge& e : loop) {
            sample(e, e.t0);
            sample(e, e.t1);
            const auto* arc = e.pcurve.get_if<geom::Circle2>();
            if (!arc) continue;
            // The arc's points farthest across the axis either way, when the arc holds them.
            const double a = std::atan2(axis.normal.dot(arc->frame.y()), axis.normal.dot(arc->frame.x()));
            for (double angle : {a, a + kPi}) {
                const double w = math::wrap_angle(angle - e.t0);
                if (w <= e.t1 - e.t0) sample(e, e.t0 + w);
            }
        }
    }
    if (!std::isfinite(least) || !std::isfinite(greatest)) return std::unexpected(OpError::not_finite("profile"));
    if (least < -tolerance && greatest > tolerance) return std::unexpected(sweep_reason(SweepReason::ProfileCrossesAxis{}));
    if (greatest <= tolerance) {
        axis.normal = -axis.normal;
        greatest = -least;
    }
    if (greatest <= tolerance) return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    for (const auto& loop : loops) {
        for (const ProfileEdge& e : loop) {
            const auto* arc = e.pcurve.get_if<geom::Circle2>();
            if (!arc) continue;
            const double rc = axis.radius(arc->frame.origin());
            if (std::fabs(rc) > tolerance && rc - arc->radius <= tolerance)
                return std::unexpected(sweep_reason(SweepReason::SpindleTorus{}));
        }
    }
    return axis;
}

namespace {

// A turn short of a full one sweeps each profile vertex off the axis along an arc whose ends lie
// its chord 2 r sin(angle / 2) apart; the least such chord, at the vertex nearest the axis, is
// weighed against the profile's extent. An arc whose ends its edge's tolerance cannot tell apart
// would be an edge closed on two vertices: for a turn of at most half a turn the chord is the
// solid's thinnest extent, which it lacks; for one of more the chord is the gap between its start
// and end caps, which would touch.
std::expected<void, OpError> resolved_turn(const Loops& loops, const ProfileAxis& axis, double angle,
                                           double tolerance) {
    double nearest = platform::kInf, farthest = 0.0, low = platform::kInf, high = -platform::kInf;
    for (const auto& loop : loops) {
        for (const ProfileEdge& e : loop) {
            const double r = std::fabs(axis.radius(e.from)), h = axis.height(e.from);
            if (r > tolerance) nearest = std::fmin(nearest, r);
            farthest = std::fmax(farthest, r);
            low = std::fmin(low, h);
            high = std::fmax(high, h);
        }
    }
    if (!std::isfinite(nearest)) return {};
    const double chord = 2.0 * nearest * std::sin(angle / 2.0);
    auto resolved = resolved_thickness(chord, std::fmax(2.0 * farthest, high - low), tolerance);
    if (!resolved && angle > kPi) return std::unexpected(OpError(InputReason{InputReason::ShellsTouch{}}));
    return resolved;
}

// A bound on the largest magnitude of a coordinate of the solid: the profile's farthest vertex
// coordinate and its greatest radius about the axis, which the turn may add along any axis.
double farthest_coordinate(const Loops& loops, const ProfileAxis& axis) {
    double vertex = 0.0, radius = 0.0;
    for (const auto& loop : loops) {
        for (const ProfileEdge& e : loop) {
            const Vec3 p = e.curve.point(e.t0);
            vertex = std::fmax(vertex, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
            radius = std::fmax(radius, std::fabs(axis.radius(e.from)));
            if (const auto* arc = e.pcurve.get_if<geom::Circle2>())
                radius = std::fmax(radius, std::fabs(axis.radius(arc->frame.origin())) + arc->radius);
        }
    }
    return vertex + radius;
}

// One build of the revolution inside the call's transaction and, where the rounding of the
// solid's coordinates passes the tolerance its vertices and edges were first given, its full
// check under the call's meter; none where that rounding broke it (the check refuses the body,
// or a geometry query of the build failed there).
std::expected<std::optional<Made>, OpError> checked(topo::Model& model, const Revolution& r, double rounding,
                                                    double tolerance, math::Meter& meter) {
    auto made = build_revolution(model, r, meter);
    if (!(rounding > tolerance)) return made;
    if (!made) {
        const auto* internal = made.error().get_if<OpError::Internal>();
        if (internal && std::holds_alternative<Fault::Geometry>(internal->fault.value)) return std::nullopt;
        return std::unexpected(std::move(made.error()));
    }
    if (!NORVE_TRY(check::check(model, made->body, check::Level::Full, meter)).violations.empty()) return std::nullopt;
    return std::move(*made);
}

// The build, made again where the rounding far out broke it, each try rolled back, with the
// tolerance of its entities (and of its pcurves' fit) raised up to the model's maximum. One that
// not even that holds is refused naming the profile, since a revolve has no input body and the
// body it would make is rolled back.
std::expected<Made, OpError> built(topo::Model& model, Revolution& r, double rounding, math::Meter& meter) {
    const double tolerance = r.tolerance.linear, most = model.precision().max_tolerance;
    for (std::optional<double> raised = tolerance; raised; raised = raised_tolerance(*raised, rounding, most)) {
        r.tolerance.linear = *raised;
        bool broke = false;
        auto made = model.transaction([&]() -> std::expected<Made, OpError> {
            std::optional<Made> one = NORVE_TRY(checked(model, r, rounding, tolerance, meter));
            if (one) return std::move(*one);
            broke = true;  // the error only rolls this try back
            return std::unexpected(OpError(OpError::Tolerance{{}, rounding, "profile"}));
        });
        if (made || !broke) return made;
    }
    return std::unexpected(OpError(OpError::Tolerance{{}, past_maximum(rounding, most), "profile"}));
}

}  // namespace

std::expected<Made, OpError> revolve(topo::Model& model, const geom::region::Profile& profile, const math::Axis& axis,
                                     double angle, math::Meter& meter) {
    const math::Precision& precision = model.precision();
    const math::Tolerance tolerance{precision.default_tolerance, precision.angular_tolerance};
    NORVE_TRY(check_angle(angle, tolerance.angular));
    // Above 2π only by what the check allowed: a full turn, even where the difference from 2π
    // rounds to a little more than the tolerance.
    const bool full_turn = angle > math::kTwoPi || std::fabs(angle - math::kTwoPi) <= tolerance.angular;
    if (!axis.origin().is_finite()) return std::unexpected(OpError::not_finite("axis origin"));
    const math::Frame& plane = profile.plane;
    const math::Axis on_plane = NORVE_TRY(projected(plane, axis, tolerance));
    const Vec2 direction = first_two(plane.vec_to_local(on_plane.direction()));
    ProfileAxis in_plane{first_two(plane.to_local(on_plane.origin())), direction / direction.norm(), {}};
    in_plane.normal = {-in_plane.direction.y, in_plane.direction.x};

    // Checked under an uncharged child of the meter, as extrude does.
    math::Meter checking = meter.child();
    Loops loops = NORVE_TRY(profile.edges(tolerance, checking));
    if (const ProfileEdge* e = elliptic(loops))
        return std::unexpected(sweep_reason(SweepReason::EllipticSegment{e->loop_index, e->segment}));
    in_plane = NORVE_TRY(orient(tolerance.linear, loops, in_plane));
    if (!full_turn) NORVE_TRY(resolved_turn(loops, in_plane, angle, tolerance.linear));
    const Vec3 towards = plane.vec_to_world({in_plane.normal.x, in_plane.normal.y, 0.0});
    const math::Frame frame = NORVE_TRY(math::Frame::make(on_plane.origin(), on_plane.direction(), towards));

    Revolution r{profile, std::move(loops), in_plane, on_plane, frame, math::Isometry::identity(), 0.0, full_turn,
                 false, {}, {}, {}, {}, {}, {}, tolerance, false};
    r.sweep = full_turn ? math::kTwoPi : angle;
    r.sweeps_along_normal = plane.z().dot(frame.y()) > 0.0;
    const double theta = full_turn ? kPi : angle / 2;
    const double s = std::sin(theta), c = std::cos(theta);
    const Vec3 d = on_plane.direction();
    const math::Isometry rotation = math::Isometry::from_rotation({d.x * s, d.y * s, d.z * s, c});
    r.turn = math::Isometry(rotation.rotation(), on_plane.origin() - rotation.apply(on_plane.origin()));
    NORVE_TRY(tables(r));
    NORVE_TRY(chains(r));
    const double rounding = math::kRelativeZero * farthest_coordinate(r.loops, r.in_plane);
    r.far = rounding > tolerance.linear;
    return built(model, r, rounding, meter);
}

}  // namespace norve::ops::sweep
