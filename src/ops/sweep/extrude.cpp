// ops/sweep/extrude.cpp
#include "ops/sweep/extrude.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "check/check.h"
#include "geom/curve.h"
#include "geom/pcurve/pcurve.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "math/interval.h"
#include "math/isometry.h"
#include "math/precision.h"
#include "math/tolerance.h"
#include "ops/degenerate.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "ops/sweep/sweep_faces.h"
#include "topo/build/assembly.h"

namespace norve::ops::sweep {

using geom::region::ProfileEdge;
using platform::Vec2;
using platform::Vec3;
using topo::Orientation;
using topo::Role;
using topo::SweepPart;

namespace {

using ProfileLoops = std::vector<std::vector<ProfileEdge>>;

// Checks 4 and 5 of the direction, then its unit vector. The length is taken from the direction
// scaled by a power of two, so a huge or tiny finite direction neither overflows nor underflows.
std::expected<Vec3, OpError> unit_direction(Vec3 direction) {
    if (!direction.is_finite()) return std::unexpected(OpError::not_finite("direction"));
    if (direction.x == 0.0 && direction.y == 0.0 && direction.z == 0.0)
        return std::unexpected(OpError::not_positive("direction's length", 0.0));
    const Vec3 scaled = math::scaled_by_power_of_two(direction);
    return scaled / scaled.norm();
}

// The box of the outer loop in the profile's (u, v): its edges' ends, and each arc's or elliptic
// arc's whole curve, which holds the arc.
std::pair<Vec2, Vec2> outer_box(const ProfileLoops& loops) {
    Vec2 lo{platform::kInf, platform::kInf}, hi = -lo;
    const auto add = [&](Vec2 p) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    };
    if (loops.empty()) return {lo, hi};
    for (const ProfileEdge& e : loops.front()) {
        add(e.from);
        add(e.to);
        double reach = 0.0;
        Vec2 centre;
        if (const auto* c = e.pcurve.get_if<geom::Circle2>()) {
            reach = c->radius;
            centre = c->frame.origin();
        } else if (const auto* c = e.pcurve.get_if<geom::Ellipse2>()) {
            reach = c->major_radius;
            centre = c->frame.origin();
        } else {
            continue;
        }
        add(centre - Vec2{reach, reach});
        add(centre + Vec2{reach, reach});
    }
    return {lo, hi};
}

// The solid's extents across the profile and along the sweep, thinnest against largest. One no
// thicker than the tolerance is refused here; the returned flag says whether the rounding of
// coordinates across the largest extent reaches the thinnest (`resolved_thickness` weighs the
// same two), in which case the built body is held to the full check (`thickness_held`).
std::expected<bool, OpError> rounding_reaches(const ProfileLoops& loops, double length, double tolerance) {
    const auto [lo, hi] = outer_box(loops);
    const double across = std::fmin(hi.x - lo.x, hi.y - lo.y), widest = std::fmax(hi.x - lo.x, hi.y - lo.y);
    const double thinnest = std::fmin(across, length), largest = std::fmax(widest, length);
    // Written so that a thinnest extent that is not a number refuses.
    if (!(thinnest > tolerance)) return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    return !resolved_thickness(thinnest, largest, tolerance).has_value();
}

// The built extrusion, refused with "the result has no thickness" when the rounding reached its
// thinnest extent and the full check, run under the call's meter, finds it broken.
std::expected<void, OpError> thickness_held(const topo::Model& model, topo::Body made, math::Meter& meter) {
    if (NORVE_TRY(check::check(model, made, check::Level::Full, meter)).violations.empty()) return {};
    return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
}

std::expected<math::Interval, OpError> range(double lo, double hi) {
    auto made = math::Interval::make(lo, hi);
    if (!made) return std::unexpected(OpError::not_found("a swept edge's range"));
    return *made;
}

// The surface a segment sweeps along the unit direction `rise`.
std::expected<geom::Surface, OpError> side_surface(const ProfileEdge& edge, const math::Frame& plane, Vec3 rise) {
    if (const auto* line = std::get_if<geom::Line>(&edge.curve)) {
        const Vec3 d = line->direction;
        return geom::Surface(geom::Plane{NORVE_TRY(math::Frame::make(edge.curve.point(edge.t0), d.cross(rise), d))});
    }
    if (const auto* circle = geom::get_if<geom::Circle>(&edge.curve)) {
        const math::Frame frame = NORVE_TRY(math::Frame::make(circle->frame.origin(), rise, plane.x()));
        return geom::Surface(geom::Cylinder{frame, circle->radius});
    }
    if (const auto* ellipse = geom::get_if<geom::Ellipse>(&edge.curve)) {
        const math::Frame frame = NORVE_TRY(math::Frame::make(ellipse->frame.origin(), rise, ellipse->frame.x()));
        return geom::Surface(geom::EllipticCylinder{frame, ellipse->major_radius, ellipse->minor_radius});
    }
    return std::unexpected(
        OpError(Fault{Fault::ProfileEdge{geom::GeomError::Unsupported{edge.curve.geom_kind(), edge.pcurve.geom_kind()}}}));
}

// Everything the build reads, computed before the model is touched.
struct Extrusion {
    const geom::region::Profile& profile;
    ProfileLoops loops;
    std::vector<std::vector<geom::Surface>> sides;
    Vec3 rise;  // the unit sweep direction
    double length = 0.0;
    bool along = true;  // the sweep runs along the profile's normal
    math::Isometry motion = math::Isometry::identity();
    math::Tolerance tolerance;
};

// The assembly being filled: specs and their roles in one order. Spec positions: start vertices,
// then end vertices; start edges, end edges, then rises; each block loop by loop.
class ExtrudeBuild {
public:
    ExtrudeBuild(topo::Model& model, const Extrusion& x, math::Meter& meter) : model_(model), x_(x), meter_(meter) {
        for (const auto& loop : x.loops) {
            first_.push_back(count_);
            count_ += loop.size();
        }
        assembly_.vertices.reserve(2 * count_);
        roles_.vertices.reserve(2 * count_);
        assembly_.edges.reserve(3 * count_);
        roles_.edges.reserve(3 * count_);
        roles_.faces.reserve(count_ + 2);
        end_curves_.reserve(count_);
        rises_.reserve(count_);
    }

    std::expected<Made, OpError> run() {
        vertices();
        NORVE_TRY(edges());
        std::vector<topo::FaceSpec> shell = caps();
        NORVE_TRY(sides(shell));
        assembly_.shells.push_back(std::move(shell));
        roles_.shells.push_back(Role::extrude(SweepPart::shell()));
        auto [builder, slots] = NORVE_TRY(topo::Builder::assemble(model_, std::move(assembly_), tol()));
        const topo::Built built = NORVE_TRY(std::move(builder).finish(model_, topo::record::BodyKind::Solid));
        topo::Provenance provenance = NORVE_TRY(record(built, slots, roles_, &Role::extrude));
        return Made{built.body, std::move(provenance)};
    }

private:
    double tol() const { return x_.tolerance.linear; }
    std::uint64_t at(std::size_t loop, std::size_t k) const { return first_[loop] + k; }
    std::size_t next(std::size_t loop, std::size_t k) const { return (k + 1) % x_.loops[loop].size(); }
    std::uint64_t start_vertex_spec(std::size_t l, std::size_t k) const { return at(l, k); }
    std::uint64_t end_vertex_spec(std::size_t l, std::size_t k) const { return count_ + at(l, k); }
    std::uint64_t start_edge_spec(std::size_t l, std::size_t k) const { return at(l, k); }
    std::uint64_t end_edge_spec(std::size_t l, std::size_t k) const { return count_ + at(l, k); }
    std::uint64_t rise_spec(std::size_t l, std::size_t k) const { return 2 * count_ + at(l, k); }
    std::uint64_t vertex_of(std::size_t l, std::size_t k) const {
        return start_vertex(x_.loops[l][k], x_.loops[l].size());
    }

    void vertices() {
        for (bool end : {false, true}) {
            for (std::size_t l = 0; l < x_.loops.size(); ++l) {
                for (std::size_t k = 0; k < x_.loops[l].size(); ++k) {
                    const ProfileEdge& e = x_.loops[l][k];
                    const Vec3 p = e.curve.point(e.t0);
                    assembly_.vertices.push_back(topo::VertexSpec::New{end ? x_.motion.apply(p) : p, tol()});
                    const SweepPart part = end ? SweepPart::end_vertex(e.loop_index, vertex_of(l, k))
                                               : SweepPart::start_vertex(e.loop_index, vertex_of(l, k));
                    roles_.vertices.push_back(Role::extrude(part));
                }
            }
        }
    }

    void edge(topo::CurveId curve, const math::Interval& range, std::uint64_t from, std::uint64_t to,
              SweepPart part) {
        assembly_.edges.push_back(topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{curve, range},
                                                      topo::VertexKey::Spec{from}, topo::VertexKey::Spec{to}, tol()});
        roles_.edges.push_back(Role::extrude(part));
    }

    // Start edges, end edges (their moved curves kept for the sides), then rises.
    std::expected<void, OpError> edges() {
        const math::Interval rise_range = NORVE_TRY(range(0.0, x_.length));
        for (int phase = 0; phase < 3; ++phase) {
            for (std::size_t l = 0; l < x_.loops.size(); ++l) {
                for (std::size_t k = 0; k < x_.loops[l].size(); ++k) {
                    NORVE_TRY(meter_.tick());
                    const ProfileEdge& e = x_.loops[l][k];
                    const math::Interval span = NORVE_TRY(range(e.t0, e.t1));
                    const std::size_t n = next(l, k);
                    if (phase == 0) {
                        edge(model_.add_curve(e.curve), span, start_vertex_spec(l, k), start_vertex_spec(l, n),
                             SweepPart::start_edge(e.loop_index, e.segment));
                    } else if (phase == 1) {
                        geom::Curve moved = e.curve.transformed(x_.motion);
                        edge(model_.add_curve(moved), span, end_vertex_spec(l, k), end_vertex_spec(l, n),
                             SweepPart::end_edge(e.loop_index, e.segment));
                        end_curves_.push_back(std::move(moved));
                    } else {
                        geom::Curve line(geom::Line{e.curve.point(e.t0), x_.rise});
                        edge(model_.add_curve(line), rise_range, start_vertex_spec(l, k), end_vertex_spec(l, k),
                             SweepPart::rise(e.loop_index, vertex_of(l, k)));
                        rises_.push_back(std::move(line));
                    }
                }
            }
        }
        return {};
    }

    std::vector<topo::FaceSpec> caps() {
        EdgeOf starts, ends;
        for (std::size_t l = 0; l < x_.loops.size(); ++l) {
            auto& s = starts.emplace_back();
            auto& e = ends.emplace_back();
            for (std::size_t k = 0; k < x_.loops[l].size(); ++k) {
                s.push_back(start_edge_spec(l, k));
                e.push_back(end_edge_spec(l, k));
            }
        }
        std::vector<topo::FaceSpec> shell;
        shell.reserve(count_ + 2);
        shell.push_back(cap_face(model_, x_.loops, x_.profile.plane, x_.along, tol(), starts));
        roles_.faces.push_back(Role::extrude(SweepPart::start_cap()));
        shell.push_back(cap_face(model_, x_.loops, x_.profile.plane.transformed(x_.motion), !x_.along, tol(), ends));
        roles_.faces.push_back(Role::extrude(SweepPart::end_cap()));
        return shell;
    }

    std::expected<geom::Curve2, OpError> on(const geom::Curve& curve, double lo, double hi,
                                            const geom::Surface& surface) {
        auto pcurve = geom::pcurve_on(curve, lo, hi, surface, x_.tolerance, meter_);
        if (!pcurve) return std::unexpected(std::move(pcurve).error());
        return std::move(*pcurve);
    }

    std::expected<void, OpError> sides(std::vector<topo::FaceSpec>& shell) {
        for (std::size_t l = 0; l < x_.loops.size(); ++l) {
            for (std::size_t k = 0; k < x_.loops[l].size(); ++k) {
                NORVE_TRY(meter_.tick());
                const ProfileEdge& e = x_.loops[l][k];
                const geom::Surface& surface = x_.sides[l][k];
                const std::size_t n = next(l, k);
                geom::Curve2 bottom = NORVE_TRY(on(e.curve, e.t0, e.t1, surface));
                geom::Curve2 right = NORVE_TRY(on(rises_[at(l, n)], 0.0, x_.length, surface));
                geom::Curve2 top = NORVE_TRY(on(end_curves_[at(l, k)], e.t0, e.t1, surface));
                geom::Curve2 left = NORVE_TRY(on(rises_[at(l, k)], 0.0, x_.length, surface));
                const bool reversed = NORVE_TRY(side_orientation(e, x_.profile.plane.z(), surface, bottom));
                std::vector<SideUse> uses;
                if (x_.along) {
                    uses.push_back({std::move(bottom), start_edge_spec(l, k), e.t0, e.t1, false});
                    uses.push_back({std::move(right), rise_spec(l, n), 0.0, x_.length, false});
                    uses.push_back({std::move(top), end_edge_spec(l, k), e.t0, e.t1, true});
                    uses.push_back({std::move(left), rise_spec(l, k), 0.0, x_.length, true});
                } else {
                    uses.push_back({std::move(left), rise_spec(l, k), 0.0, x_.length, false});
                    uses.push_back({std::move(top), end_edge_spec(l, k), e.t0, e.t1, false});
                    uses.push_back({std::move(right), rise_spec(l, n), 0.0, x_.length, true});
                    uses.push_back({std::move(bottom), start_edge_spec(l, k), e.t0, e.t1, true});
                }
                shell.push_back(side_face(model_, surface, reversed, std::move(uses), false, tol()));
                roles_.faces.push_back(Role::extrude(SweepPart::side(e.loop_index, e.segment)));
            }
        }
        return {};
    }

    topo::Model& model_;
    const Extrusion& x_;
    math::Meter& meter_;
    std::vector<std::size_t> first_;  // each loop's first position in a block of specs
    std::size_t count_ = 0;           // the number of segments
    std::vector<geom::Curve> end_curves_, rises_;  // by position, loop by loop
    topo::Assembly assembly_;
    SweepRoles roles_;
};

// A bound on the largest magnitude of a coordinate of the solid: the profile's farthest vertex
// coordinate, with the reach of its arcs and ellipses, and the length the sweep adds.
double farthest_reach(const ProfileLoops& loops, double length) {
    double farthest = 0.0;
    for (const auto& loop : loops) {
        for (const ProfileEdge& e : loop) {
            const Vec3 p = e.curve.point(e.t0);
            double reach = 0.0;
            if (const auto* c = e.pcurve.get_if<geom::Circle2>()) reach = 2.0 * c->radius;
            if (const auto* c = e.pcurve.get_if<geom::Ellipse2>()) reach = 2.0 * c->major_radius;
            const double out = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
            farthest = std::fmax(farthest, out + reach);
        }
    }
    return farthest + length;
}

// One build of the extrusion inside the call's transaction. Where the rounding reached its
// thinnest extent (`thin`) the full check refuses a broken body as having no thickness; else,
// where the rounding of its coordinates passes the tolerance it was first given (`far`), none
// where that rounding broke it (the full check refuses the body, or a geometry query of the build
// failed there).
std::expected<std::optional<Made>, OpError> checked_build(topo::Model& model, const Extrusion& x, bool thin, bool far,
                                                          math::Meter& meter) {
    auto made = ExtrudeBuild(model, x, meter).run();
    if (!made) {
        const auto* internal = made.error().get_if<OpError::Internal>();
        if (far && !thin && internal && std::holds_alternative<Fault::Geometry>(internal->fault.value))
            return std::nullopt;
        return std::unexpected(std::move(made.error()));
    }
    if (thin) {
        NORVE_TRY(thickness_held(model, made->body, meter));
    } else if (far && !NORVE_TRY(check::check(model, made->body, check::Level::Full, meter)).violations.empty()) {
        return std::nullopt;
    }
    return std::move(*made);
}

}  // namespace

std::expected<Made, OpError> extrude(topo::Model& model, const geom::region::Profile& profile, Vec3 direction,
                                     double length, math::Meter& meter) {
    const math::Precision& precision = model.precision();
    const math::Tolerance tolerance{precision.default_tolerance, precision.angular_tolerance};
    if (!std::isfinite(length)) return std::unexpected(OpError::not_finite("length"));
    if (!(length > 0.0)) return std::unexpected(OpError::not_positive("length", length));
    if (length <= tolerance.linear) return std::unexpected(OpError(InputReason{InputReason::NoThickness{}}));
    const Vec3 d = NORVE_TRY(unit_direction(direction));
    const Vec3 z = profile.plane.z();
    if (std::atan2(d.cross(z).norm(), std::fabs(d.dot(z))) > tolerance.angular)
        return std::unexpected(OpError(SweepReason{SweepReason::ExtrudeDirection{}}));

    const bool along = d.dot(z) > 0.0;
    const Vec3 rise = along ? z : -z;
    // Taken before the aggregate: a refusal inside its braces would skip destroying the members
    // already built.
    // The sketch is checked under a child of the meter, which the poll stops (a sketch with
    // hundreds of holes takes a while) but whose steps are not charged: checks come before the
    // first tick.
    math::Meter checking = meter.child();
    auto loops = NORVE_TRY(profile.edges(tolerance, checking));
    const bool rounded = NORVE_TRY(rounding_reaches(loops, length, tolerance.linear));
    Extrusion x{profile,     std::move(loops), {}, rise, length, along,
                math::Isometry::from_translation(length * rise), tolerance};
    x.sides.reserve(x.loops.size());
    for (const auto& loop : x.loops) {
        auto& sides = x.sides.emplace_back();
        sides.reserve(loop.size());
        for (const ProfileEdge& e : loop) sides.push_back(NORVE_TRY(side_surface(e, profile.plane, x.rise)));
    }
    const double rounding = math::kRelativeZero * farthest_reach(x.loops, length);
    const double most = precision.max_tolerance;
    for (std::optional<double> tried = tolerance.linear; tried; tried = raised_tolerance(*tried, rounding, most)) {
        x.tolerance.linear = *tried;
        bool broke = false;
        auto made = model.transaction([&]() -> std::expected<Made, OpError> {
            std::optional<Made> one = NORVE_TRY(checked_build(model, x, rounded, rounding > tolerance.linear, meter));
            if (one) return std::move(*one);
            broke = true;  // the error only rolls this try back
            return std::unexpected(OpError(OpError::Tolerance{{}, rounding, "profile"}));
        });
        if (made || !broke) return made;
    }
    return std::unexpected(OpError(OpError::Tolerance{{}, past_maximum(rounding, most), "profile"}));
}

}  // namespace norve::ops::sweep
