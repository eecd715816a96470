// check/rows/self_intersection_rows.cpp: rows E8 (a NURBS edge crossing itself in space) and L5
// (loops of a face crossing themselves or each other in the parameter plane).
#include <algorithm>
#include <cmath>
#include <vector>

#include "check/rows/rows.h"
#include "check/rows/self_intersection.h"
#include "geom/curve.h"
#include "geom/region/polygon2.h"
#include "math/boxes/aabb_pairs.h"
#include "platform/ieee.h"

namespace norve::check {
namespace {

using platform::Vec3;

double clamp01(double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; }

// The box of segment p–q grown by `margin`; a segment with a NaN coordinate gets the whole space,
// so that the pruning never drops a pair the distance test itself would judge.
math::Aabb segment_box(Vec3 p, Vec3 q, double margin) {
    const bool nan = std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || std::isnan(q.x) || std::isnan(q.y) ||
                     std::isnan(q.z);
    if (nan) return {{-platform::kInf, -platform::kInf, -platform::kInf}, {platform::kInf, platform::kInf, platform::kInf}};
    const math::Aabb box{{std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z)},
                         {std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z)}};
    return box.inflated(margin);
}

}  // namespace

SegmentDistance segment_distance(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double k11 = d1.dot(d1), k22 = d2.dot(d2), k12 = d1.dot(d2), k1r = d1.dot(r), k2r = d2.dot(r);
    const double den = k11 * k22 - k12 * k12;
    double b = 0.0;
    if (k22 > 0.0) {
        double a0 = (k12 * k2r - k1r * k22) / den;
        if (a0 < 0.0) a0 = 0.0;
        if (den > 0.0) {
            if (a0 > 1.0) a0 = 1.0;
        } else {
            a0 = 0.0;
        }
        b = clamp01((k2r + a0 * k12) / k22);
    }
    double a = 0.0;
    if (k11 > 0.0) a = clamp01((k12 * b - k1r) / k11);
    return {((p0 + a * d1) - (q0 + b * d2)).norm(), a, b};
}

std::vector<double> sample_parameters(const geom::nurbs::NurbsCurve& curve, double lo, double hi,
                                      std::uint64_t samples) {
    const std::uint64_t n = std::max<std::uint64_t>(samples, 2);
    const std::vector<double> breaks = curve.breaks_within(lo, hi);
    std::vector<double> out;
    out.reserve((breaks.size() + 1) * (n - 1) + 1);
    const auto span = [&](double s, double e) {
        for (std::uint64_t i = 0; i < n; ++i) {
            const double f = static_cast<double>(i) / static_cast<double>(n - 1);
            const double t = (1.0 - f) * s + f * e;
            if (out.empty() || out.back() != t) out.push_back(t);
        }
    };
    double start = lo;
    for (const double b : breaks) {
        if (b < start) continue;
        span(start, b);
        start = b;
    }
    span(start, hi);
    return out;
}

void e8_self_intersections(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    std::vector<double> t;
    std::vector<Vec3> p;
    std::vector<double> s;
    std::vector<math::Aabb> boxes;
    for (const topo::EdgeId id : index.closure().edges) {
        auto found = model.edge(id);
        if (!found || (*found)->geometry.is_degenerate()) continue;
        const topo::record::Edge& edge = **found;
        auto curve = model.curve(*edge.geometry.curve());
        if (!curve) continue;
        const auto* nurbs = std::get_if<geom::nurbs::NurbsCurve>(&**curve);
        const double lo = edge.geometry.range().lo(), hi = edge.geometry.range().hi();
        if (nurbs == nullptr || !finite(lo) || !finite(hi) || !(lo < hi)) continue;
        const double tau = edge.tolerance;
        // No distance is at most a NaN or negative tolerance: such an edge gives no row.
        if (!(tau >= 0.0)) continue;

        if (!out.tick()) return;
        t = sample_parameters(*nurbs, lo, hi, index.precision().check_samples);
        p.clear();
        s.clear();
        for (const double x : t) {
            p.push_back((*curve)->point(x));
            s.push_back(s.empty() ? 0.0 : s.back() + (p.back() - p[p.size() - 2]).norm());
        }
        const std::size_t segments = p.size() - 1;
        if (segments < 2) continue;
        const double length = s.back();
        const bool closed = edge.start == edge.end;

        // Two segments within the tolerance of each other have boxes that meet once each is grown
        // by it; only those pairs are judged, in the order the full double loop would meet them.
        boxes.clear();
        for (std::size_t k = 0; k < segments; ++k) boxes.push_back(segment_box(p[k], p[k + 1], tau));
        for (const auto& [i, j] : math::intersecting_pairs(boxes)) {
            if (!out.tick()) return;
            if (j < i + 2 || (closed && i == 0 && j == segments - 1)) continue;
            double gap = s[j] - s[i + 1];
            if (closed) {
                const double through = length - (s[j + 1] - s[i]);
                if (through < gap) gap = through;  // a NaN value on either side keeps the first
            }
            if (tau >= gap) continue;
            const SegmentDistance d = segment_distance(p[i], p[i + 1], p[j], p[j + 1]);
            if (d.distance <= tau)
                out.violations.push_back(Violation::EdgeSelfIntersects{
                    id, t[i] + d.a * (t[i + 1] - t[i]), t[j] + d.b * (t[j + 1] - t[j])});
        }
    }
}

void l5_loop_intersections(const BodyFaces& faces, Findings& out) {
    std::vector<geom::region::SweptSides> swept;
    for (const auto& [id, domain] : faces.domains()) {
        const auto& polygons = domain.polygons();
        // Each loop's sides are sorted once; only loops whose boxes meet are tested, in the order
        // of the double loop over every pair.
        swept.clear();
        const std::vector<geom::region::PointsBox>& boxes = domain.outline().polygon_boxes();
        for (std::size_t k = 0; k < polygons.size(); ++k) swept.emplace_back(polygons[k], boxes[k]);
        const std::vector<geom::region::SidePair> pairs = geom::region::unparted_pairs(swept);
        auto next = pairs.begin();
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            if (!out.tick()) return;
            if (swept[k].meets_itself()) out.violations.push_back(Violation::LoopsIntersect{id, k, k});
            for (; next != pairs.end() && next->first == k; ++next)
                if (out.tick() && swept[k].meets(swept[next->second]))
                    out.violations.push_back(Violation::LoopsIntersect{id, k, next->second});
        }
    }
}

}  // namespace norve::check
