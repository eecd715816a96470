// io/step/read/geometry/topology/gaps.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "geom/surface.h"
#include "io/step/read/geometry/read_curve.h"
#include "io/step/read/geometry/topology/records.h"
#include "math/precision.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::io::step::reader::topology {

// The gap between two points: |p − q| + 2^-49 · max(|p|, |q|), so that points far from the
// origin keep a gap above the rounding of their coordinates.
double gap(platform::Vec3 p, platform::Vec3 q);

// The solid's gap cap: max(default, min(0.0004 · radius, max)) of the precision's tolerances; a
// tolerance that is not a number drops out of its comparison. The rounding of coordinates far out
// is allowed for at each gap's own points (`Gaps::beyond`), not here.
double gap_cap(const math::Precision& precision, double radius);

// The centre and half diagonal of the points' box, the radius raised to `floor`; no points give
// the origin and `floor`.
geometry::Ball ball_of(std::span<const platform::Vec3> points, double floor);

// Parameters of the dense grid of [lo, hi].
inline constexpr std::size_t kDenseGrid = 257;

// (k/256) · hi + (1 − k/256) · lo for k < 256, then hi itself.
std::array<double, kDenseGrid> dense_grid(double lo, double hi);

// The sample parameters of a use over [lo, hi]: `samples` evenly spaced ones with both ends, or
// the midpoint when `samples` ≤ 1.
std::vector<double> check_parameters(double lo, double hi, std::uint64_t samples);

// The largest deviation f over the sorted parameters, each sampled local maximum above
// `threshold` refined by 40 golden-section steps between its neighbours. A deviation that is
// not a number anywhere makes the answer not a number, so a broken curve never measures as
// fitting.
double worst_gap(std::span<const double> parameters, double threshold, const std::function<double(double)>& f);

// The first gap above the cap found by `Gaps::tolerances`: an edge (by edge number) or a vertex.
struct GapPast {
    bool edge = false;
    std::size_t index = 0;
    double gap = 0.0;
    friend bool operator==(const GapPast&, const GapPast&) = default;
};

// The tolerances of the new body: one per vertex point, one per edge number.
struct Tolerances {
    std::vector<double> vertices;
    std::vector<double> edges;
};

// How far a gap between two points passes the rounding of their coordinates: |p − q| less the
// allowance `gap` adds for them, 2^-49 · max(|p|, |q|). Points that coincide to the doubles far
// out stand apart by about that much, and a gap near the origin keeps its whole length.
double beyond_rounding(platform::Vec3 p, platform::Vec3 q);

// How far the read solid's vertices and edges stray from each other, per vertex point and per
// edge number (read edges, then rebuilt ones). Entries only grow. A measurement that is not a
// number marks its edge not a number, which `tolerances` refuses.
struct Gaps {
    std::vector<double> vertices;
    // Lengthened with zeros as edge numbers past its end are raised; past the end reads as 0.
    std::vector<double> edges;
    // The largest of each entry's measurements less the rounding at that measurement's own
    // points (`beyond_rounding`), which the cap is held against: a solid reaching far out gives
    // no allowance to a gap near the origin. Lengthened as the entries are raised; an entry past
    // their end (set without a measurement) is held against the cap as it stands.
    std::vector<double> vertices_beyond;
    std::vector<double> edges_beyond;

    explicit Gaps(std::size_t vertex_count) : vertices(vertex_count, 0.0) {}

    // Vertex gaps from the ends of the edge curves, and the closing gap of each closed edge.
    void measure_edges(std::span<const platform::Vec3> points, std::span<const Edge> edges,
                       std::span<const Rebuilt> rebuilt, const topo::Model& model);

    // Vertex and edge gaps of one loop's uses on a face of `surface`: the pcurve ends against the
    // vertex points, the pcurve against the edge curve, and the spread of a degenerate edge. A
    // use of a read edge past `edges` is a broken invariant (`InternalFault`).
    void measure_uses(const geom::Surface& surface, std::span<const Use> uses, std::span<const platform::Vec3> points,
                      std::span<const Edge> edges, std::span<const Rebuilt> rebuilt, const topo::Model& model,
                      const math::Precision& precision);

    // The vertex and edge tolerances, each at least `floor`, every vertex at least as tolerant
    // as the edges that meet it; or the first gap that passes `cap` beyond the rounding at its
    // own points (edges before vertices), or not a number.
    std::expected<Tolerances, GapPast> tolerances(std::span<const Edge> edges, std::span<const Rebuilt> rebuilt,
                                                  double floor, double cap) const;

    // Entry `k` of `edges`, 0 past its end.
    double edge(std::size_t k) const { return k < edges.size() ? edges[k] : 0.0; }
    // Raises vertex entry `i` to g, and its part beyond the rounding to `beyond`, when i indexes
    // both the entries and `count` points.
    void raise_vertex(std::size_t i, std::size_t count, double g, double beyond);
    void raise_vertex(std::size_t i, std::size_t count, double g) { raise_vertex(i, count, g, g); }
    // Raises edge entry `k` to g, and its part beyond the rounding to `beyond`, lengthening the
    // entries as needed; a g that is not a number marks the edge not a number for good. A `k` no
    // sequence can reach is a broken invariant.
    void raise_edge(std::size_t k, double g, double beyond);
    void raise_edge(std::size_t k, double g) { raise_edge(k, g, g); }
};

}  // namespace norve::io::step::reader::topology
