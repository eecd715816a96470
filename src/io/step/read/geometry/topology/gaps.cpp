// io/step/read/geometry/topology/gaps.cpp
#include "io/step/read/geometry/topology/gaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "geom/region/integral/breaks.h"
#include "math/boxes/aabb.h"
#include "platform/fault.h"
#include "platform/ieee.h"

namespace norve::io::step::reader::topology {

using platform::Vec3;

namespace {

// Measures how far a solid's vertex points, edge curves and surface pcurves stray from one
// another, and turns the results into tolerances or a refusal. The measuring methods sample
// curves, take the distance between points, and raise entries held in `Gaps`, one per vertex and
// one per edge number. Each entry has a twin holding the part beyond coordinate rounding. The raw
// gap sets the tolerance, while the twin is what is held against the cap. Since `tolerances` reads
// whatever has been raised so far, all measuring must come before it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The golden-section ratio and step count of the refinement between samples.
constexpr double kGolden = 0.6180339887498949;
constexpr int kGoldenSteps = 40;

// The largest of f over [a, b] by golden-section search, as the larger of its two last probes;
// not a number when a probe is not one.
double golden_maximum(double a, double b, const std::function<double(double)>& f) {
    // On [0, 1] the probes start near 0.382 and 0.618. Because 0.618² ≈ 0.382, the surviving probe
    // falls where the narrowed interval needs one, so each step costs a single new call of f.
    // Forty steps shrink the interval by about 4e-9.
    double d = (b - a) * kGolden;
    double x1 = b - d, x2 = a + d;
    double f1 = f(x1), f2 = f(x2);
    for (int step = 0; step < kGoldenSteps; ++step) {
        // This must precede the comparison: with a NaN, f1 >= f2 is false, and the else branch
        // would overwrite a NaN in f1 and lose it.
        if (std::isnan(f1) || std::isnan(f2)) return kNaN;
        if (f1 >= f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - (b - a) * kGolden;
            f1 = f(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + (b - a) * kGolden;
            f2 = f(x2);
        }
    }
    // The probe made by the last step has not been tested yet, and std::max(f1, NaN) would return
    // f1.
    if (std::isnan(f1) || std::isnan(f2)) return kNaN;
    return std::max(f1, f2);
}

// The curve and edge number of a use's edge; no curve for an index out of range, a degenerate
// rebuilt edge, or a model curve that no longer resolves.
struct UseCurve {
    const geom::Curve* read = nullptr;     // a read edge's curve
    std::optional<geom::Curve> rebuilt;  // a copy of a rebuilt edge's model curve
    std::size_t number = 0;

    // The pointer may lead into this object, so it is good only while the UseCurve lives and stays
    // in place.
    const geom::Curve* curve() const { return rebuilt ? &*rebuilt : read; }
};

UseCurve use_curve(const UseEdge& edge, std::span<const Edge> edges, std::span<const Rebuilt> rebuilt,
                   const topo::Model& model) {
    UseCurve out{nullptr, std::nullopt, edge.number(edges.size())};
    if (const UseEdge::Read* r = edge.get_read()) {
        // Its number would stand for a rebuilt edge or none, where a mark that is not a number
        // would never be read.
        if (r->index >= edges.size()) throw InternalFault("a use names a read edge past the solid's edges");
        out.read = &edges[r->index].curve;
        return out;
    }
    // An index past `rebuilt`, or an edge without a curve, leaves both sources empty;
    // `measure_uses` then measures the spread of the pcurve instead.
    const std::size_t j = std::get<UseEdge::Rebuilt>(edge.value).index;
    if (j < rebuilt.size() && rebuilt[j].curve) {
        if (auto c = model.curve(*rebuilt[j].curve)) out.rebuilt.emplace(**std::move(c));
    }
    return out;
}

}  // namespace

double gap(Vec3 p, Vec3 q) { return (p - q).norm() + math::kRelativeZero * std::max(p.norm(), q.norm()); }

// Negative when the points are closer than their rounding: two equal points 1e6 from the origin
// give about -1.8e-9. Entries start at 0 and only grow, so such a value changes nothing.
double beyond_rounding(Vec3 p, Vec3 q) {
    return (p - q).norm() - math::kRelativeZero * std::max(p.norm(), q.norm());
}

double gap_cap(const math::Precision& precision, double radius) {
    // With radius 100 this is 0.04; a maximum tolerance of 0.01 lowers it to 0.01, and a default
    // tolerance of 1e-6 leaves that alone. A default above the maximum wins.
    const double scaled = 0.0004 * radius;
    const double inner = std::isnan(precision.max_tolerance) ? scaled : std::min(scaled, precision.max_tolerance);
    if (std::isnan(precision.default_tolerance)) return inner;
    return platform::larger(precision.default_tolerance, inner);
}

geometry::Ball ball_of(std::span<const Vec3> points, double floor) {
    if (points.empty()) return geometry::Ball{Vec3{0.0, 0.0, 0.0}, floor};
    math::Aabb box{points[0], points[0]};
    for (const Vec3& p : points.subspan(1)) box = box.united(math::Aabb{p, p});
    const Vec3 centre{(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, (box.min.z + box.max.z) / 2.0};
    // Half the diagonal reaches every corner of the box, so the ball holds all the points. A box
    // of 2 by 2 by 1 has diagonal 3 and gives 1.5; a single point gives 0, leaving `floor`.
    const double half = (box.max - box.min).norm() / 2.0;
    return geometry::Ball{centre, platform::larger(half, floor)};
}

std::array<double, kDenseGrid> dense_grid(double lo, double hi) {
    std::array<double, kDenseGrid> grid{};
    for (std::size_t k = 0; k + 1 < kDenseGrid; ++k) {
        const double f = double(k) / 256.0;
        grid[k] = f * hi + (1.0 - f) * lo;
    }
    // Set directly so that the last parameter is hi to the bit, free of interpolation.
    grid[kDenseGrid - 1] = hi;
    return grid;
}

std::vector<double> check_parameters(double lo, double hi, std::uint64_t samples) {
    // Also keeps `samples - 1` below from wrapping at 0 and from being a zero divisor at 1.
    if (samples <= 1) return {0.5 * hi + 0.5 * lo};
    std::vector<double> out;
    out.reserve(samples);
    const double last = double(samples - 1);
    for (std::uint64_t j = 0; j < samples; ++j) {
        const double f = double(j) / last;
        out.push_back(f * hi + (1.0 - f) * lo);
    }
    return out;
}

double worst_gap(std::span<const double> parameters, double threshold, const std::function<double(double)>& f) {
    const std::size_t n = parameters.size();
    if (n == 0) return 0.0;
    std::vector<double> s(n);
    // Starts below everything because f may be negative throughout, as `beyond_rounding` can be.
    double best = -platform::kInf;
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = f(parameters[i]);
        if (std::isnan(s[i])) return kNaN;
        best = std::max(best, s[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = i == 0 ? 0 : i - 1;
        const std::size_t q = i + 1 < n ? i + 1 : n - 1;
        // An end sample stands in for its own missing neighbour, so a maximum at either end is
        // searched over one interval; a lone sample has p == q and is skipped. For values 1, 5, 3
        // at 0, 1, 2 and threshold 2, only the 5 qualifies and the search covers [0, 2]. Ties
        // count as maxima.
        if (!(s[i] > threshold) || !(s[p] <= s[i]) || p == q || !(s[q] <= s[i])) continue;
        const double refined = golden_maximum(parameters[p], parameters[q], f);
        if (std::isnan(refined)) return kNaN;
        best = std::max(best, refined);
    }
    return best;
}

void Gaps::raise_vertex(std::size_t i, std::size_t count, double g, double beyond) {
    // A NaN is dropped here without a mark, so callers must send it to `raise_edge` instead, as
    // `raise_end` does.
    if (i >= count || i >= vertices.size() || std::isnan(g)) return;
    vertices[i] = std::max(vertices[i], g);
    if (i >= vertices_beyond.size()) vertices_beyond.resize(vertices.size(), 0.0);
    if (!std::isnan(beyond)) vertices_beyond[i] = std::max(vertices_beyond[i], beyond);
}

void Gaps::raise_edge(std::size_t k, double g, double beyond) {
    // Checked before `k + 1`, which would wrap to 0 for the largest index.
    if (k >= edges.max_size()) throw InternalFault("an edge number past any sequence of edges");
    if (k >= edges.size()) edges.resize(k + 1, 0.0);
    if (k >= edges_beyond.size()) edges_beyond.resize(edges.size(), 0.0);
    if (std::isnan(edges[k])) return;
    // std::max(edges[k], NaN) would keep the old number and hide the failed measurement, hence the
    // explicit case.
    edges[k] = std::isnan(g) ? g : std::max(edges[k], g);
    if (!std::isnan(beyond)) edges_beyond[k] = std::max(edges_beyond[k], beyond);
}

namespace {

// Raises the vertex entry to a measured end gap; an end gap that is not a number marks the
// edge instead, so the refusal names the edge.
void raise_end(Gaps& gaps, std::size_t vertex, std::span<const Vec3> points, std::size_t number, Vec3 at) {
    if (vertex >= points.size() || vertex >= gaps.vertices.size()) return;
    const double g = gap(at, points[vertex]);
    if (std::isnan(g))
        gaps.raise_edge(number, g);
    else
        gaps.raise_vertex(vertex, points.size(), g, beyond_rounding(at, points[vertex]));
}

}  // namespace

void Gaps::measure_edges(std::span<const Vec3> points, std::span<const Edge> read, std::span<const Rebuilt> rebuilt,
                         const topo::Model& model) {
    const auto measure = [&](std::size_t k, const geom::Curve& curve, geom::ParamRange range, std::size_t start,
                             std::size_t end) {
        const Vec3 a = curve.point(range.lo), b = curve.point(range.hi);
        raise_end(*this, start, points, k, a);
        raise_end(*this, end, points, k, b);
        // Both ends were just held against the same vertex, but they may lie on opposite sides of
        // it, so the distance between them is measured too and charged to the edge.
        if (start == end) raise_edge(k, gap(a, b), beyond_rounding(a, b));
    };
    for (std::size_t i = 0; i < read.size(); ++i) measure(i, read[i].curve, read[i].range, read[i].start, read[i].end);
    for (std::size_t j = 0; j < rebuilt.size(); ++j) {
        // Without a curve there are no ends to evaluate; such an edge is measured through its
        // pcurve in `measure_uses`.
        if (!rebuilt[j].curve) continue;
        const auto curve = model.curve(*rebuilt[j].curve);
        if (!curve) continue;
        // Rebuilt edges are numbered after the read ones: with 10 read edges, rebuilt edge 2 is
        // number 12.
        measure(read.size() + j, **curve, rebuilt[j].range, rebuilt[j].start, rebuilt[j].end);
    }
}

void Gaps::measure_uses(const geom::Surface& surface, std::span<const Use> uses, std::span<const Vec3> points,
                        std::span<const Edge> edges_read, std::span<const Rebuilt> rebuilt, const topo::Model& model,
                        const math::Precision& precision) {
    for (const Use& use : uses) {
        const UseCurve found = use_curve(use.edge, edges_read, rebuilt, model);
        const double lo = use.range.lo, hi = use.range.hi;
        const auto on_surface = [&](double t) {
            const platform::Vec2 uv = use.pcurve.point(t);
            return surface.point(uv.x, uv.y);
        };
        // A use's start and end follow the loop, while the pcurve's range does not turn with it,
        // so on a reversed use the low parameter meets `end`.
        const std::size_t first = use.reversed ? use.end : use.start;
        const std::size_t last = use.reversed ? use.start : use.end;
        raise_end(*this, first, points, found.number, on_surface(lo));
        raise_end(*this, last, points, found.number, on_surface(hi));

        std::vector<double> samples = check_parameters(lo, hi, precision.check_samples);
        if (found.curve() != nullptr) {
            const auto grid = dense_grid(lo, hi);
            samples.insert(samples.end(), grid.begin(), grid.end());
            // `worst_gap` takes adjacent entries as neighbours, so the two sets must be merged in
            // order. They can overlap: five check samples fall on grid points 0, 64, 128, 192 and
            // 256.
            geom::region::sort_distinct(samples);
            const geom::Curve& curve = *found.curve();
            double farthest = 0.0;
            // Pcurve and edge curve are compared at the same parameter, not at nearest points, so
            // a difference in speed along one path counts as a gap.
            const double g = worst_gap(samples, precision.default_tolerance, [&](double t) {
                const Vec3 p = on_surface(t), q = curve.point(t);
                farthest = std::fmax(farthest, std::fmax(p.norm(), q.norm()));
                return gap(p, q);
            });
            // Where the rounding of the use's points is within the default tolerance, the gap
            // stands for its part beyond it; farther out that part is searched for on its own.
            double beyond = g;
            // With a default tolerance of 1e-6 this second search starts only for points more than
            // about 5.6e8 from the origin.
            if (!std::isnan(g) && g > precision.default_tolerance &&
                math::kRelativeZero * farthest > precision.default_tolerance)
                beyond = worst_gap(samples, precision.default_tolerance,
                                   [&](double t) { return beyond_rounding(on_surface(t), curve.point(t)); });
            raise_edge(found.number, g, beyond);
            continue;
        }
        // A degenerate edge: its whole pcurve stands for one point.
        std::vector<Vec3> at;
        at.reserve(samples.size());
        for (const double t : samples) at.push_back(on_surface(t));
        double spread = 0.0, beyond = 0.0;
        // Every pair is compared, so the cost is quadratic; the dense grid is left out here, and 9
        // samples make 36 pairs. The first NaN ends both loops.
        for (std::size_t a = 0; a < at.size() && !std::isnan(spread); ++a)
            for (std::size_t b = a + 1; b < at.size() && !std::isnan(spread); ++b) {
                const double g = gap(at[a], at[b]);
                spread = std::isnan(g) ? g : std::max(spread, g);
                beyond = std::fmax(beyond, beyond_rounding(at[a], at[b]));
            }
        if (std::isnan(spread))
            raise_edge(found.number, spread);
        else
            raise_vertex(first, points.size(), spread, beyond);
    }
}

std::expected<Tolerances, GapPast> Gaps::tolerances(std::span<const Edge> read, std::span<const Rebuilt> rebuilt,
                                                    double floor, double cap) const {
    const std::size_t count = read.size() + rebuilt.size();
    const auto past = [cap](double g, const std::vector<double>& beyond, std::size_t i) {
        // An entry can pass with a raw gap above the cap: points 0.02 apart and 1e13 from the
        // origin have a gap near 0.038 but only about 0.002 beyond rounding, within a cap of 0.01.
        return std::isnan(g) || (i < beyond.size() ? beyond[i] : g) > cap;
    };
    for (std::size_t k = 0; k < count; ++k)
        if (past(edge(k), edges_beyond, k)) return std::unexpected(GapPast{true, k, edge(k)});
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (past(vertices[i], vertices_beyond, i)) return std::unexpected(GapPast{false, i, vertices[i]});

    Tolerances out;
    out.edges.reserve(count);
    // Uses `edge(k)` since the entries may be shorter than `count`; an edge never raised gets
    // `floor`.
    for (std::size_t k = 0; k < count; ++k) out.edges.push_back(platform::larger(edge(k), floor));
    out.vertices.reserve(vertices.size());
    for (const double g : vertices) out.vertices.push_back(platform::larger(g, floor));
    const auto lift = [&](std::size_t vertex, double tolerance) {
        if (vertex < out.vertices.size()) out.vertices[vertex] = std::max(out.vertices[vertex], tolerance);
    };
    // Runs after both lists are filled, because it needs final edge tolerances. A vertex at 1e-6
    // meeting an edge at 3e-4 is lifted to 3e-4.
    for (std::size_t k = 0; k < count; ++k) {
        const bool is_read = k < read.size();
        const std::size_t start = is_read ? read[k].start : rebuilt[k - read.size()].start;
        const std::size_t end = is_read ? read[k].end : rebuilt[k - read.size()].end;
        lift(start, out.edges[k]);
        lift(end, out.edges[k]);
    }
    return out;
}

}  // namespace norve::io::step::reader::topology
