// io/step/read/geometry/topology/bands.cpp
#include "io/step/read/geometry/topology/bands.h"

#include <algorithm>
#include <cmath>
#include <expected>

#include "geom/pcurve/pcurve.h"
#include "io/step/read/geometry/topology/gaps.h"
#include "io/step/read/geometry/topology/seams.h"
#include "math/periodic.h"
#include "math/tolerance.h"
#include "platform/boxed.h"
#include "platform/ieee.h"

namespace norve::io::step::reader::topology {

using platform::Vec2;
using platform::Vec3;

namespace {

double at(Vec2 p, std::size_t k) { return k == 0 ? p.x : p.y; }
Vec3 on(const geom::Surface& surface, Vec2 uv) { return surface.point(uv.x, uv.y); }

// Halvings of a grid step that close in on where a pcurve crosses an isocurve.
constexpr int kBisections = 64;

Band refused(const char* text) { return Band{Band::Refused{text}}; }

// A vertex of a loop with its foot on the face's surface.
struct Foot {
    std::size_t vertex = 0;
    Vec3 point;
    Vec2 uv;
    Vec3 on_surface;
};

// The start vertex of every use of the loop, with its foot; none where the index is not a point
// or the projection fails.
std::vector<std::optional<Foot>> feet_of(std::span<const Use> loop, const Junctions& junctions) {
    std::vector<std::optional<Foot>> out;
    out.reserve(loop.size());
    for (const Use& use : loop) {
        out.emplace_back();
        if (use.start >= junctions.points.size()) continue;
        const Vec3 p = junctions.points[use.start];
        if (const auto foot = junctions.surface.project(p)) out.back() = Foot{use.start, p, foot->uv, foot->point};
    }
    return out;
}

// The arcs from `from` to `to` about `centre`, turning either way about `normal`, shorter first.
std::vector<SeamCurve> arcs(Vec3 centre, Vec3 normal, Vec3 from, Vec3 to) {
    std::vector<SeamCurve> out;
    for (const Vec3 n : {normal, -normal})
        if (auto arc = arc_about(centre, n, from, to)) out.push_back(std::move(*arc));
    std::stable_sort(out.begin(), out.end(),
                     [](const SeamCurve& x, const SeamCurve& y) { return platform::total_less(x.range.hi, y.range.hi); });
    return out;
}

// The curves a seam from A to B may follow along the surface's isocurve through A, in the order
// they are tried; a refusal where the surface has no exact such curve.
std::expected<std::vector<SeamCurve>, std::string> candidates(const geom::Surface& surface, const Foot& a,
                                                              const Foot& b, std::size_t k) {
    using Out = std::expected<std::vector<SeamCurve>, std::string>;
    return platform::visit_unboxed(
        [&](const auto& s) -> Out {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geom::Cylinder> || std::is_same_v<S, geom::EllipticCylinder> ||
                          std::is_same_v<S, geom::Cone>) {
                const double length = (b.point - a.point).norm();
                if (a.point == b.point) return std::vector<SeamCurve>{};
                auto line = geom::Line::make(a.point, (b.point - a.point) / length);
                if (!line) return std::vector<SeamCurve>{};
                return std::vector<SeamCurve>{SeamCurve{std::move(*line), {0.0, length}}};
            } else if constexpr (std::is_same_v<S, geom::Sphere>) {
                const Vec3 c = s.frame.origin();
                return arcs(c, (a.point - c).cross(b.point - c), a.point, b.point);
            } else if constexpr (std::is_same_v<S, geom::Torus>) {
                // The frame about the axis or the tube builds whatever A and B are: from A to A
                // it would give a whole circle, or one of no length.
                if (a.point == b.point) return std::vector<SeamCurve>{};
                const math::Frame& f = s.frame;
                if (k == 1) {
                    // Loops round the tube: the seam runs about the axis at A's v.
                    const Vec3 centre = f.origin() + s.minor_radius * std::sin(a.uv.y) * f.z();
                    return arcs(centre, f.z(), a.point, b.point);
                }
                // Loops about the axis: the seam is the tube circle at A's u.
                const Vec3 e = std::cos(a.uv.x) * f.x() + std::sin(a.uv.x) * f.y();
                return arcs(f.origin() + s.major_radius * e, e.cross(f.z()), a.point, b.point);
            } else if constexpr (std::is_same_v<S, geom::nurbs::NurbsSurface>) {
                return std::unexpected(std::string("a band on a NURBS surface, whose seam has no exact curve"));
            } else {
                return std::vector<SeamCurve>{};
            }
        },
        static_cast<const geom::Surface::variant&>(surface));
}

// The apex answer for the one loop that wraps in direction k: the nearest singular row on the
// face's side of the loop.
Band apex_of(const Junctions& junctions, std::span<const Use> loop, std::size_t index, std::size_t k) {
    if (loop.empty()) return refused("a face of one wrapping loop of no use");
    const Vec2 s = start_of(loop.front()), e = end_of(loop.back());
    const double travel = at(e, k) - at(s, k);
    double side = travel > 0.0 ? 1.0 : (travel < 0.0 ? -1.0 : 0.0);
    // The face lies to the left of the loop's travel.
    if (k == 1) side = -side;
    if (junctions.reverse) side = -side;
    const double across = at(s, 1 - k);
    const geom::Singularity* nearest = nullptr;
    for (const geom::Singularity& point : junctions.singular) {
        if (point.param != 1 - k || !(side * (point.value - across) > 0.0)) continue;
        if (nearest == nullptr || std::abs(point.value - across) < std::abs(nearest->value - across))
            nearest = &point;
    }
    if (nearest == nullptr) return refused("a face of one loop wrapping a period, with no singular point on its side");
    return Band{Band::Apex{index, *nearest}};
}

// Loop a from use i, up the seam to B, loop b from use j, and back down the seam to A.
std::vector<Use> joined(std::span<const Use> a, std::size_t i, std::span<const Use> b, std::size_t j,
                        const Use& up) {
    std::vector<Use> out;
    out.reserve(a.size() + b.size() + 2);
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    out.insert(out.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i));
    out.push_back(up);
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
    out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(j));
    Use down = up;
    std::swap(down.start, down.end);
    down.reversed = true;
    out.push_back(std::move(down));
    return out;
}

// The read edge of loop b to split where it crosses the isocurve through loop a's first vertex.
// A crossing within `tolerance` of a use's own ends is at its vertex: splitting there would make
// an edge of no length.
Band split_for(const Junctions& junctions, std::span<const Edge> edges, std::span<const Use> a,
               std::span<const Use> b, std::size_t k, double tolerance) {
    const std::vector<std::optional<Foot>> first = feet_of(a.first(1), junctions);
    if (!first[0]) return refused("a band whose loop has no vertex");
    const geom::SurfacePeriod periods = junctions.surface.period();
    const double period = (k == 0 ? periods.u : periods.v).value_or(math::kTwoPi);
    const double w = at(first[0]->uv, k);
    // The offset from the isocurve, reduced into about half a period either side.
    const auto offset = [&](const Use& use, double t) {
        const double x = at(use.pcurve.point(t), k) - w;
        return x - std::round(x / period) * period;
    };
    for (const Use& use : b) {
        const UseEdge::Read* read = use.edge.get_read();
        if (read == nullptr) continue;
        const auto grid = dense_grid(use.range.lo, use.range.hi);
        double r0 = offset(use, grid[0]);
        for (std::size_t m = 1; m < grid.size(); ++m) {
            const double r1 = offset(use, grid[m]);
            const double previous = r0;
            r0 = r1;
            // Same side, a jump across the far side of the period, or no number: no crossing.
            if (!(previous * r1 <= 0.0 && std::abs(previous - r1) <= period / 4.0)) continue;
            double lo = grid[m - 1], hi = grid[m], r_lo = previous, t = lo;
            for (int step = 0; step < kBisections; ++step) {
                t = 0.5 * lo + 0.5 * hi;
                const double r = offset(use, t);
                if (r_lo * r <= 0.0) {
                    hi = t;
                } else {
                    lo = t;
                    r_lo = r;
                }
            }
            if (!(use.range.lo < t && t < use.range.hi)) continue;
            const Vec3 crossing = on(junctions.surface, use.pcurve.point(t));
            if ((crossing - on(junctions.surface, use.pcurve.point(use.range.lo))).norm() <= tolerance ||
                (crossing - on(junctions.surface, use.pcurve.point(use.range.hi))).norm() <= tolerance)
                continue;
            if (read->index >= edges.size()) return refused("a band's edge the solid does not list");
            return Band{Band::Split{read->index, t, edges[read->index].curve.point(t)}};
        }
    }
    return refused("a band whose two loops have no vertices on one isocurve of its surface");
}

}  // namespace

std::optional<std::size_t> wraps(std::span<const Use> loop, const geom::SurfacePeriod& periods) {
    if (loop.empty()) return std::nullopt;
    for (std::size_t i = 0; i < loop.size(); ++i)
        if (loop[i].end != loop[(i + 1) % loop.size()].start) return std::nullopt;
    const Vec2 s = math::shift_nearest_uv(end_of(loop.back()) - start_of(loop.front()), periods.u, periods.v);
    const auto once = [](double shift, double period) { return std::abs(std::abs(shift) / period - 1.0) < 0.5; };
    if (s.x != 0.0 && s.y == 0.0 && periods.u && once(s.x, *periods.u)) return 0;
    if (s.y != 0.0 && s.x == 0.0 && periods.v && once(s.y, *periods.v)) return 1;
    return std::nullopt;
}

Band band(const Junctions& junctions, std::span<const Edge> edges, topo::Model& model,
          std::vector<std::vector<Use>>& loops, double tolerance, double angular, std::vector<Rebuilt>& rebuilt,
          std::uint64_t samples, math::Meter& meter) {
    const geom::Surface& surface = junctions.surface;
    const geom::SurfacePeriod periods = surface.period();
    std::vector<std::pair<std::size_t, std::size_t>> wrapping;
    for (std::size_t i = 0; i < loops.size() && wrapping.size() < 3; ++i)
        if (const auto k = wraps(loops[i], periods)) wrapping.emplace_back(i, *k);
    if (wrapping.empty() || wrapping.size() >= 3) return Band{Band::Done{}};
    if (wrapping.size() == 1) return apex_of(junctions, loops[wrapping[0].first], wrapping[0].first, wrapping[0].second);

    const auto [a, k] = wrapping[0];
    const auto [b, k2] = wrapping[1];
    if (k != k2) return refused("a face of two loops wrapping different periods of its surface");
    if (loops[a].empty()) return refused("a band whose loop has no vertex");

    // The seam search: a vertex of each loop on one isocurve, each candidate curve between them
    // fitted, joined, walked, met and tested for crossing on copies.
    const std::vector<std::optional<Foot>> feet_a = feet_of(loops[a], junctions);
    const std::vector<std::optional<Foot>> feet_b = feet_of(loops[b], junctions);
    for (std::size_t i = 0; i < feet_a.size(); ++i) {
        if (!feet_a[i]) continue;
        for (std::size_t j = 0; j < feet_b.size(); ++j) {
            // A stop ends the search at once with nothing kept; the caller reads it from the meter.
            if (!meter.tick()) return refused("stopped by its caller");
            if (!feet_b[j]) continue;
            const Foot &fa = *feet_a[i], &fb = *feet_b[j];
            Vec2 along = fb.uv;
            (k == 0 ? along.x : along.y) = at(fa.uv, k);
            if (!((on(surface, along) - fb.on_surface).norm() <= tolerance)) continue;
            auto tried = candidates(surface, fa, fb, k);
            if (!tried) return Band{Band::Refused{std::move(tried.error())}};
            for (SeamCurve& seam : *tried) {
                auto pcurve = geom::pcurve_on(seam.curve, seam.range.lo, seam.range.hi, surface,
                                              math::Tolerance{tolerance, angular}, meter);
                if (!pcurve) continue;
                std::vector<Rebuilt> trial = rebuilt;
                const std::size_t index = trial.size();
                trial.push_back(Rebuilt{std::nullopt, seam.range, fa.vertex, fb.vertex});
                const Use up{UseEdge::rebuilt(index), std::move(*pcurve), seam.range, fa.vertex, fb.vertex, false};
                auto walked = junctions.walk(joined(loops[a], i, loops[b], j, up), trial);
                if (!walked || !junctions.meet(*walked, meter)) continue;
                if (seam_crosses(*walked, index, surface, samples, junctions.parametric)) continue;
                trial[index].curve = model.add_curve(std::move(seam.curve));
                rebuilt = std::move(trial);
                loops[a] = std::move(*walked);
                loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(b));
                return Band{Band::Done{}};
            }
        }
    }
    return split_for(junctions, edges, loops[a], loops[b], k, tolerance);
}

}  // namespace norve::io::step::reader::topology
