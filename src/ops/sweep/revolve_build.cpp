// ops/sweep/revolve_build.cpp: the revolution's body, inside the model's transaction: vertices,
// edges (start, end, rise circles and degenerate pole edges), caps, side faces and shells, one
// `Assembly` whose specs stand in the same order as their role lists.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>
#include <tuple>
#include <utility>

#include "geom/curve.h"
#include "geom/pcurve/pcurve.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "ops/sweep/revolution.h"
#include "ops/sweep/sweep_faces.h"
#include "platform/boxed.h"
#include "topo/build/assembly.h"

namespace norve::ops::sweep {

using geom::region::ProfileEdge;
using platform::Vec2;
using platform::Vec3;
using topo::Role;
using topo::SweepPart;

namespace {

using Index = std::optional<std::uint64_t>;

// Cones and spheres are the side surfaces that close to a point on the axis, an apex or a pole, so
// their faces need a degenerate edge there. A plane across the axis is regular at its centre and
// does not count, and neither does a segment on the axis, whose `side` is empty.
bool is_pole(const std::optional<SideSurface>& side) {
    return side && (geom::holds<geom::Cone>(side->surface) ||
                    geom::holds<geom::Sphere>(side->surface));
}

// Besides the turn's [0, sweep], this also wraps the [t0, t1] of profile segments. A range that
// `Interval::make` refuses becomes an error, which ends the build.
std::expected<math::Interval, OpError> angle_range(double lo, double hi) {
    auto made = math::Interval::make(lo, hi);
    if (!made) return std::unexpected(OpError::not_found("a swept edge's range"));
    return *made;
}

// The z axis of an analytic surface's frame.
Vec3 axis_of(const geom::Surface& surface) {
    return platform::visit_unboxed(
        [](const auto& s) -> Vec3 {
            // A surface without a frame yields the zero vector, whose dot product with the axis is
            // 0, so `pole_line` then takes u as running with the turn.
            if constexpr (requires { s.frame; }) return s.frame.z();
            else return {};
        },
        static_cast<const geom::Surface::variant&>(surface));
}

// `c` turned by `angle` about its plane's origin, for a line or a circle; none for another kind.
std::optional<geom::Curve2> rotated(const geom::Curve2& c, double angle) {
    // The curve's own frame turns with it, so the parameter keeps its meaning: the turned curve at
    // t is the old point at t, turned. `turned` relies on this when it compares curves at the same
    // t0 and t1. A quarter turn takes (1, 0) to (0, 1).
    const double cs = std::cos(angle), sn = std::sin(angle);
    const auto turn = [&](Vec2 p) { return Vec2{cs * p.x - sn * p.y, sn * p.x + cs * p.y}; };
    if (const auto* line = c.get_if<geom::Line2>()) return geom::Curve2(geom::Line2{turn(line->origin), turn(line->direction)});
    if (const auto* circle = c.get_if<geom::Circle2>()) {
        const auto frame = math::Frame2::from_orthonormal(turn(circle->frame.origin()), turn(circle->frame.x()),
                                                          turn(circle->frame.y()));
        if (frame) return geom::Curve2(geom::Circle2{*frame, circle->radius});
    }
    return std::nullopt;
}

// Gathers the specs of one body phase by phase: vertices, then the edges that name them by index,
// then the faces that use those edges. Each phase reads the tables filled by the earlier ones, so
// the order in `run` is fixed. An object serves for one `run`, since the assembly is moved out at
// its end.
class RevolveBuild {
public:
    // Every table gets one empty slot per segment, so a later phase can tell an entity that was
    // left out from one that was made.
    RevolveBuild(topo::Model& model, const Revolution& r, math::Meter& meter) : model_(model), r_(r), meter_(meter) {
        for (const auto& loop : r.loops) {
            const std::size_t n = loop.size();
            start_vertex_.emplace_back(n);
            end_vertex_.emplace_back(n);
            start_edge_.emplace_back(n);
            end_edge_.emplace_back(n);
            rise_edge_.emplace_back(n);
            end_curve_.emplace_back(n);
            rise_curve_.emplace_back(n);
        }
    }

    std::expected<Made, OpError> run() {
        // Six ticked phases for a partial turn and five for a full one, where the end vertices go
        // unticked: a loop of four segments costs 24 or 20 ticks here. End edges tick in both
        // cases, though a full turn makes none.
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return start_vertex(l, k); }, true));
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return end_vertex(l, k); }, !r_.full_turn));
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return start_edge(l, k); }, true));
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return end_edge(l, k); }, true));
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return rise(l, k); }, true));
        std::vector<topo::FaceSpec> caps;
        // The caps must come before `shells`: `cap_faces` appends their roles to the face roles at
        // once, and the partial turn's shell lists the caps ahead of the sides.
        if (!r_.full_turn) caps = cap_faces();
        NORVE_TRY(each([&](std::size_t l, std::size_t k) { return side(l, k); }, true));
        shells(std::move(caps));
        auto [builder, slots] = NORVE_TRY(topo::Builder::assemble(model_, std::move(assembly_), tol()));
        const topo::Built built = NORVE_TRY(std::move(builder).finish(model_, topo::record::BodyKind::Solid));
        topo::Provenance provenance = NORVE_TRY(record(built, slots, roles_, &Role::revolve));
        return Made{built.body, std::move(provenance)};
    }

private:
    double tol() const { return r_.tolerance.linear; }
    std::size_t size(std::size_t l) const { return r_.loops[l].size(); }
    std::size_t next(std::size_t l, std::size_t k) const { return (k + 1) % size(l); }
    std::size_t previous(std::size_t l, std::size_t k) const { return (k + size(l) - 1) % size(l); }
    const ProfileEdge& edge(std::size_t l, std::size_t k) const { return r_.loops[l][k]; }
    // The `sweep::` is needed, since the member `start_vertex` hides the namespace's function of
    // the same name.
    std::uint64_t vertex_of(std::size_t l, std::size_t k) const { return sweep::start_vertex(edge(l, k), size(l)); }
    OpError not_made(std::size_t l, std::size_t k) const {
        return OpError(Fault{Fault::SegmentNotMade{edge(l, k).segment}});
    }

    // Runs `phase` on every segment, loop by loop, each after a tick when `ticks`.
    template <class Phase>
    std::expected<void, OpError> each(Phase&& phase, bool ticks) {
        // The first failing tick or phase ends the walk and its error goes up through `run`,
        // leaving the specs half filled.
        for (std::size_t l = 0; l < r_.loops.size(); ++l) {
            for (std::size_t k = 0; k < size(l); ++k) {
                if (ticks) NORVE_TRY(meter_.tick());
                NORVE_TRY(phase(l, k));
            }
        }
        return {};
    }

    // Spec and role are appended together, so the returned index serves both lists. Adding one
    // without the other would shift the name of every later vertex.
    std::uint64_t add_vertex(Vec3 point, SweepPart part) {
        assembly_.vertices.push_back(topo::VertexSpec::New{point, tol()});
        roles_.vertices.push_back(Role::revolve(part));
        return assembly_.vertices.size() - 1;
    }

    // `from` and `to` are indices into the vertex specs, not model ids. They are equal for the
    // closed circle of a full turn and for a degenerate edge.
    std::uint64_t add_edge(topo::record::EdgeGeometry geometry, std::uint64_t from, std::uint64_t to, SweepPart part) {
        assembly_.edges.push_back(
            topo::EdgeSpec::New{geometry, topo::VertexKey::Spec{from}, topo::VertexKey::Spec{to}, tol()});
        roles_.edges.push_back(Role::revolve(part));
        return assembly_.edges.size() - 1;
    }

    std::expected<void, OpError> start_vertex(std::size_t l, std::size_t k) {
        // After a full turn, a point on the axis bounds no edge unless a cone or sphere ends
        // there. For a rectangle with one side on the axis, both corners on it lie between a disc
        // and the axis segment, so neither gets a vertex.
        if (r_.full_turn && r_.start_on_axis[l][k] && !is_pole(r_.sides[l][k]) && !is_pole(r_.sides[l][previous(l, k)]))
            return {};
        const ProfileEdge& e = edge(l, k);
        start_vertex_[l][k] = add_vertex(e.curve.point(e.t0), SweepPart::start_vertex(e.loop_index, vertex_of(l, k)));
        return {};
    }

    std::expected<void, OpError> end_vertex(std::size_t l, std::size_t k) {
        // A point on the axis does not move, and a full turn brings each point back to its start,
        // so the end shares the start's vertex. The copy may be empty where `start_vertex` made
        // none.
        if (r_.full_turn || r_.start_on_axis[l][k]) {
            end_vertex_[l][k] = start_vertex_[l][k];
            return {};
        }
        const ProfileEdge& e = edge(l, k);
        end_vertex_[l][k] =
            add_vertex(r_.turn.apply(e.curve.point(e.t0)), SweepPart::end_vertex(e.loop_index, vertex_of(l, k)));
        return {};
    }

    std::expected<void, OpError> start_edge(std::size_t l, std::size_t k) {
        const bool flat = r_.sides[l][k] && r_.sides[l][k]->flat;
        // After a full turn a segment on the axis lies inside the solid, and a flat side is a disc
        // or ring bounded by circles alone, with no seam. A partial turn keeps both edges, since
        // the caps need them.
        if (r_.full_turn && (r_.on_axis[l][k] || flat)) return {};
        const Index from = start_vertex_[l][k], to = start_vertex_[l][next(l, k)];
        if (!from || !to) return std::unexpected(not_made(l, k));
        const ProfileEdge& e = edge(l, k);
        const topo::CurveId curve = model_.add_curve(e.curve);
        const auto span = NORVE_TRY(angle_range(e.t0, e.t1));
        start_edge_[l][k] = add_edge(topo::record::EdgeGeometry::Curve{curve, span}, *from, *to,
                                     SweepPart::start_edge(e.loop_index, e.segment));
        return {};
    }

    std::expected<void, OpError> end_edge(std::size_t l, std::size_t k) {
        // A segment on the axis stays in place, so its start edge serves both caps.
        if (r_.full_turn || r_.on_axis[l][k]) return {};
        const Index from = end_vertex_[l][k], to = end_vertex_[l][next(l, k)];
        if (!from || !to) return std::unexpected(not_made(l, k));
        const ProfileEdge& e = edge(l, k);
        // The turn is rigid, so the moved curve keeps the range [t0, t1]. A copy stays in
        // `end_curve_` because `side` needs the geometry for the pcurve.
        geom::Curve moved = e.curve.transformed(r_.turn);
        const topo::CurveId curve = model_.add_curve(moved);
        end_curve_[l][k] = std::move(moved);
        const auto span = NORVE_TRY(angle_range(e.t0, e.t1));
        end_edge_[l][k] = add_edge(topo::record::EdgeGeometry::Curve{curve, span}, *from, *to,
                                   SweepPart::end_edge(e.loop_index, e.segment));
        return {};
    }

    // The rise circle of a start off the axis, or the degenerate edges of the pole surfaces at a
    // start on it.
    std::expected<void, OpError> rise(std::size_t l, std::size_t k) {
        const ProfileEdge& e = edge(l, k);
        const math::Interval around = NORVE_TRY(angle_range(0.0, r_.sweep));
        const SweepPart part = SweepPart::rise(e.loop_index, vertex_of(l, k));
        if (r_.start_on_axis[l][k]) {
            // The predecessor's face ends here, then this segment's face starts here.
            const std::size_t p = previous(l, k);
            // After a partial turn both neighbours may be cones or spheres, and each face gets its
            // own degenerate edge at the shared vertex. After a full turn at most one can be,
            // because `tables` refuses a start on the axis with both neighbours off it. The flag
            // in the key tells the two ends of one segment's face apart.
            for (const auto& [key, at_start] : {std::pair{p, false}, std::pair{k, true}}) {
                if (!is_pole(r_.sides[l][key])) continue;
                const Index at = start_vertex_[l][k];
                if (!at) return std::unexpected(not_made(l, k));
                degenerate_[{l, key, at_start}] = add_edge(topo::record::EdgeGeometry::Degenerate{around}, *at, *at, part);
            }
            return {};
        }
        const Index from = start_vertex_[l][k], to = end_vertex_[l][k];
        if (!from || !to) return std::unexpected(not_made(l, k));
        const double h = r_.in_plane.height(e.from);
        // The circle's x axis points towards the profile, so parameter 0 is the start vertex and
        // `sweep` the end vertex. A start at radius 2 and height 3 gives a circle of radius 2
        // centred 3 along the axis. The radius is positive because `orient` has turned the normal
        // towards the profile.
        const math::Frame centre = NORVE_TRY(
            math::Frame::from_orthonormal(r_.axis.at(h), r_.frame.x(), r_.frame.y(), r_.frame.z()));
        geom::Curve circle(geom::Circle{centre, r_.in_plane.radius(e.from)});
        const topo::CurveId curve = model_.add_curve(circle);
        rise_curve_[l][k] = std::move(circle);
        rise_edge_[l][k] = add_edge(topo::record::EdgeGeometry::Curve{curve, around}, *from, *to, part);
        return {};
    }

    std::vector<topo::FaceSpec> cap_faces() {
        EdgeOf starts, ends;
        for (std::size_t l = 0; l < r_.loops.size(); ++l) {
            starts.push_back(start_edge_[l]);
            auto& e = ends.emplace_back();
            // The end cap borrows the start edge for a segment on the axis, so the two caps meet
            // in one shared edge there.
            for (std::size_t k = 0; k < size(l); ++k) e.push_back(r_.on_axis[l][k] ? start_edge_[l][k] : end_edge_[l][k]);
        }
        const math::Frame& plane = r_.profile.plane;
        std::vector<topo::FaceSpec> caps;
        // The solid lies on opposite sides of the two cap planes, hence the opposite flags. The
        // end cap reads the same loops in the turned plane.
        caps.push_back(cap_face(model_, r_.loops, plane, r_.sweeps_along_normal, tol(), starts));
        roles_.faces.push_back(Role::revolve(SweepPart::start_cap()));
        caps.push_back(cap_face(model_, r_.loops, plane.transformed(r_.turn), !r_.sweeps_along_normal, tol(), ends));
        roles_.faces.push_back(Role::revolve(SweepPart::end_cap()));
        return caps;
    }

    std::expected<geom::Curve2, OpError> on(const geom::Curve& curve, double lo, double hi,
                                            const geom::Surface& surface) {
        auto pcurve = geom::pcurve_on(curve, lo, hi, surface, r_.tolerance, meter_);
        if (!pcurve) return std::unexpected(std::move(pcurve).error());
        return std::move(*pcurve);
    }

    // Far from the origin, the end edge's pcurve on a side surface read off the start edge's
    // (`bottom`), since the side turns about the axis: a surface of revolution's u runs with the
    // turn or against it (the start's pcurve moved along u by the sweep, or by a period less it),
    // a plane across the axis turns its (u, v) about its origin on the axis. Fitted to the end
    // curve's far coordinates, the pcurve misses the rise pcurves' ends by their rounding (a ring
    // turned 1e10 out by 3e-7 in (u, v), past the parametric tolerance). `fitted` chooses among
    // them, and is kept where none lies clearly nearest it.
    geom::Curve2 turned(const geom::Curve2& bottom, geom::Curve2 fitted, const geom::Surface& surface, double t0,
                        double t1) const {
        std::vector<geom::Curve2> candidates;
        if (geom::holds<geom::Plane>(surface)) {
            // The sign is unknown here because the plane's normal may run with the axis or against
            // it. A curve that is neither a line nor a circle adds no candidate, and the fitted
            // pcurve is then kept.
            for (const double angle : {r_.sweep, -r_.sweep})
                if (auto c = rotated(bottom, angle)) candidates.push_back(std::move(*c));
        } else {
            // Only u moves; v is the same all round a surface of revolution. For a quarter turn
            // the shifts are π/2, -π/2, 3π/2 and -3π/2.
            for (const double shift : {r_.sweep, -r_.sweep, math::kTwoPi - r_.sweep, r_.sweep - math::kTwoPi})
                candidates.push_back(bottom.translated({shift, 0.0}));
        }
        // Both ends count, so a candidate that meets the fitted curve at one end only still scores
        // badly.
        const auto miss = [&](const geom::Curve2& c) {
            return (c.point(t0) - fitted.point(t0)).norm() + (c.point(t1) - fitted.point(t1)).norm();
        };
        std::sort(candidates.begin(), candidates.end(),
                  [&](const geom::Curve2& a, const geom::Curve2& b) { return miss(a) < miss(b); });
        // The best candidate must be more than four times nearer than the second. Misses of 1e-7
        // and 3 select the first; misses of 0.2 and 0.5 keep the fitted curve, as 0.8 is not below
        // 0.5.
        if (candidates.size() < 2 || !(4.0 * miss(candidates[0]) < miss(candidates[1]))) return fitted;
        return std::move(candidates[0]);
    }

    // The pcurve of a degenerate use: the pole's line of constant v, run the way u follows the turn.
    geom::Curve2 pole_line(const geom::Surface& surface, double v) const {
        // A cone that narrows along the axis has its frame's y and z turned over, so its u runs
        // against the turn. For a quarter turn its line goes from (0, v) to (-π/2, v), where other
        // poles go to (π/2, v).
        const double s = axis_of(surface).dot(r_.axis.direction()) < 0.0 ? -1.0 : 1.0;
        return geom::Curve2(geom::Line2{{0.0, v}, {s, 0.0}});
    }

    std::expected<void, OpError> side(std::size_t l, std::size_t k) {
        if (!r_.sides[l][k]) return {};
        const ProfileEdge& e = edge(l, k);
        const geom::Surface& surface = r_.sides[l][k]->surface;
        const std::size_t n = next(l, k);
        geom::Curve2 bottom = NORVE_TRY(on(e.curve, e.t0, e.t1, surface));
        const bool reversed = NORVE_TRY(side_orientation(e, r_.profile.plane.z(), surface, bottom));
        // These are the v of the face's two ends, used by `pole_line` where an end is an apex or
        // pole.
        const double v_start = bottom.point(e.t0).y, v_end = bottom.point(e.t1).y;

        // The uses go once round the face: out along the start edge, round the rise at the
        // segment's far end, back along the end edge, and back round the rise at its near end. The
        // last two are therefore reversed.
        std::vector<SideUse> uses;
        if (start_edge_[l][k]) uses.push_back({bottom, *start_edge_[l][k], e.t0, e.t1, false});
        // With the far end on the axis, the degenerate edge stands in for the rise circle. A flat
        // side has none there, and its start and end edges meet directly at the centre.
        if (!r_.start_on_axis[l][n]) {
            uses.push_back({NORVE_TRY(on(*rise_curve_[l][n], 0.0, r_.sweep, surface)), *rise_edge_[l][n], 0.0, r_.sweep,
                            false});
        } else if (const auto it = degenerate_.find({l, k, false}); it != degenerate_.end()) {
            uses.push_back({pole_line(surface, v_end), it->second, 0.0, r_.sweep, false});
        }
        // A full turn has no end edge. The start edge is used a second time, reversed, as the
        // seam, with the same pcurve in both uses; a flat side has no start edge and so adds
        // nothing.
        if (!r_.full_turn) {
            if (!end_curve_[l][k]) return std::unexpected(OpError::not_found("an end edge's curve"));
            geom::Curve2 end = NORVE_TRY(on(*end_curve_[l][k], e.t0, e.t1, surface));
            // This has to follow the fit, because `turned` uses the fitted curve to pick among its
            // candidates.
            if (r_.far) end = turned(bottom, std::move(end), surface, e.t0, e.t1);
            uses.push_back({std::move(end), *end_edge_[l][k], e.t0, e.t1, true});
        } else if (start_edge_[l][k]) {
            uses.push_back({bottom, *start_edge_[l][k], e.t0, e.t1, true});
        }
        if (!r_.start_on_axis[l][k]) {
            uses.push_back({NORVE_TRY(on(*rise_curve_[l][k], 0.0, r_.sweep, surface)), *rise_edge_[l][k], 0.0, r_.sweep,
                            true});
        } else if (const auto it = degenerate_.find({l, k, true}); it != degenerate_.end()) {
            uses.push_back({pole_line(surface, v_start), it->second, 0.0, r_.sweep, true});
        }
        // A turn against the plane's normal puts the face on the other side of the profile, so the
        // boundary must run the other way. Both the order and each flag change: start, far rise,
        // end reversed, near rise reversed becomes near rise, end, far rise reversed, start
        // reversed.
        if (!r_.sweeps_along_normal) {
            std::reverse(uses.begin(), uses.end());
            for (SideUse& use : uses) use.reversed = !use.reversed;
        }
        // Here the uses are whole circles that no edge joins: two for a ring, one for a disc that
        // reaches the axis.
        const bool per_use = r_.full_turn && r_.sides[l][k]->flat;
        // The role waits beside the face, since `shells` may place faces in another order than the
        // segments'.
        sides_.push_back({side_face(model_, surface, reversed, std::move(uses), per_use, tol()),
                          Role::revolve(SweepPart::side(e.loop_index, e.segment)), r_.segment_chain[l][k]});
        return {};
    }

    void shells(std::vector<topo::FaceSpec> caps) {
        if (!r_.full_turn) {
            // The caps already stand first in the shell, as their roles do in the role list, so
            // appending each side with its role keeps the two aligned.
            std::vector<topo::FaceSpec>& shell = assembly_.shells.emplace_back(std::move(caps));
            for (Side& s : sides_) {
                shell.push_back(std::move(s.face));
                roles_.faces.push_back(std::move(s.role));
            }
            roles_.shells.push_back(Role::revolve(SweepPart::shell()));
            return;
        }
        // Shells follow `chain_order`, and face roles are appended in the order the faces are
        // placed. With the order 1, 0, the sides of chain 1 come first although chain 0 was built
        // first. A side belongs to one chain, so its face is moved out once.
        for (std::size_t chain : r_.chain_order) {
            std::vector<topo::FaceSpec>& shell = assembly_.shells.emplace_back();
            for (Side& s : sides_) {
                if (s.chain != chain) continue;
                shell.push_back(std::move(s.face));
                roles_.faces.push_back(std::move(s.role));
            }
            const Chain& c = r_.chains[chain];
            // The front of `chain_order` is the outer shell. The others are cavities, named by
            // loop and smallest segment number, which does not depend on where the run starts.
            roles_.shells.push_back(Role::revolve(chain == r_.chain_order.front() ? SweepPart::shell()
                                                                                   : SweepPart::cavity(c.loop_index, c.segment)));
        }
    }

    struct Side {
        topo::FaceSpec face;
        Role role;
        std::optional<std::size_t> chain;
    };

    topo::Model& model_;
    // Held by reference, so the revolution must outlive this object. Its tolerance may be higher
    // than on an earlier try, and `tol()` passes the current value to each spec.
    const Revolution& r_;
    math::Meter& meter_;
    // Indices into the assembly's spec lists, by loop and position. Empty means that no such
    // entity was made; a start and an end slot may hold the same vertex.
    PerSegment<Index> start_vertex_, end_vertex_, start_edge_, end_edge_, rise_edge_;
    PerSegment<std::optional<geom::Curve>> end_curve_, rise_curve_;
    // (loop, position, at the start of that segment's face) → the degenerate edge's spec.
    std::map<std::tuple<std::size_t, std::size_t, bool>, std::uint64_t> degenerate_;
    std::vector<Side> sides_;
    topo::Assembly assembly_;
    SweepRoles roles_;
};

}  // namespace

// Each call starts from empty tables and specs, which lets `built` repeat the build with a raised
// tolerance after a try is rolled back.
std::expected<Made, OpError> build_revolution(topo::Model& model, const Revolution& r, math::Meter& meter) {
    return RevolveBuild(model, r, meter).run();
}

}  // namespace norve::ops::sweep
