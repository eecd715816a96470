/*
 * Builds a rational tensor-product surface from its net, evaluates it, cuts it into Bezier
 * patches, and maps it or looks for collapsed edges. `make` checks the input and decides once, per
 * direction, whether the net is periodic or closed; the other methods read those results from the
 * shared net `net_`. Evaluation runs in one chain: wrap the parameter, find its knot span, get the
 * basis values, sum the weighted points in homogeneous form, then divide by the weight. `patches`
 * uses the same homogeneous form but changes the basis by repeated blending instead, one direction
 * after the other.
 */
#include "geom/nurbs/surface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geom/nurbs/basis.h"
#include "geom/nurbs/spline.h"
#include "platform/number_text.h"

namespace norve::geom::nurbs {

using platform::Vec3;

namespace {

// The caller supplies the whole sentence; this adds the error kind and the NURBS surface tag that
// `make` returns on failure.
GeomError refuse(std::string reason) {
    return GeomError::Degenerate{GeomKind::surface(SurfaceKind::Nurbs), std::move(reason)};
}

const char* label(std::size_t direction) { return direction == 0 ? "u" : "v"; }

// Multiplying the position by w first makes every later sum linear in all four components, so the
// one division by the weight can wait until the end.
Homogeneous weighted_pole(Vec3 p, double w) { return {w * p.x, w * p.y, w * p.z, w}; }

// Gives acc + a·h with the weight summed like the coordinates, and leaves `acc` itself unchanged.
Homogeneous axpy(double a, const Homogeneous& h, const Homogeneous& acc) {
    return {acc[0] + a * h[0], acc[1] + a * h[1], acc[2] + a * h[2], acc[3] + a * h[3]};
}

// alpha is the share of `a`, the rest goes to `b`: alpha 0.25 with 8 and 4 gives 5. Written as two
// products, so finite inputs give back exactly `a` at alpha 1 and `b` at alpha 0.
Homogeneous blend(double alpha, const Homogeneous& a, const Homogeneous& b) {
    const double beta = 1.0 - alpha;
    return {alpha * a[0] + beta * b[0], alpha * a[1] + beta * b[1], alpha * a[2] + beta * b[2],
            alpha * a[3] + beta * b[3]};
}

// Drops the weight without dividing by it; callers divide themselves, since the derivative sums
// need the undivided coordinates.
Vec3 spatial(const Homogeneous& h) { return {h[0], h[1], h[2]}; }

// Knots [0..p] all equal to knots[p], and knots [n..] all equal to knots[n].
bool clamped(std::size_t p, std::size_t n, const std::vector<double>& k) {
    // The comparison is exact, with no tolerance. For p = 2 and n = 4 the knots 0 0 0 1 2 2 2
    // pass, while 0 0 0 1 2 2 3 fail at the end.
    for (std::size_t i = 0; i <= p; ++i)
        if (k[i] != k[p]) return false;
    for (std::size_t i = n; i < k.size(); ++i)
        if (k[i] != k[n]) return false;
    return true;
}

// The domain runs over knots p to n, not over the whole vector, because only there do p + 1 basis
// functions overlap on a span.
ParamRange knot_domain(std::size_t p, std::size_t n, const std::vector<double>& k) {
    const double lo = k[p], hi = k[n];
    // Negated so that NaN ends also take the [0, 1] fallback, which a plain `lo > hi` would let
    // through.
    if (!(lo <= hi)) return {0.0, 1.0};
    return {lo, hi};
}

// The Bezier points of the p + 1 homogeneous points `q` of span s over [knots[s], knots[s + 1]],
// by blossoming: point k is the blossom at (a repeated p − k times, b repeated k times).
void extract(std::size_t p, const std::vector<double>& knots, std::size_t s,
             const std::array<Homogeneous, kMaxDegree + 1>& q,
             std::array<Homogeneous, kMaxDegree + 1>& out) {
    const double a = knots[s], b = knots[s + 1];
    // Each output point needs its own run of the triangle from the untouched `q`. With p = 2,
    // knots 0 0 0 1 2 2 2 and s = 2, k = 0 gives q[0] and k = 2 gives the midpoint of q[1] and
    // q[2].
    for (std::size_t k = 0; k <= p; ++k) {
        // Only the first p + 1 points take part: copy those, not the whole array.
        std::array<Homogeneous, kMaxDegree + 1> work;
        std::copy_n(q.begin(), p + 1, work.begin());
        for (std::size_t r = 1; r <= p; ++r) {
            // The first p − k rounds use a and the last k rounds use b: for p = 3 and k = 1 the
            // rounds take a, a, b.
            const double x = r > p - k ? b : a;
            // Runs downwards so that work[g − 1] still holds the previous round's value when
            // work[g] is blended from it.
            for (std::size_t g = p; g >= r; --g) {
                const double lo = knots[s - p + g];
                // As r ≤ g ≤ p, the lower knot index is at most s and the upper one at least s +
                // 1. The divisor is therefore no smaller than b − a, and the span must not be
                // empty.
                const double alpha = (x - lo) / (knots[s + 1 + g - r] - lo);
                work[g] = blend(alpha, work[g], work[g - 1]);
            }
        }
        out[k] = work[p];
    }
}

}  // namespace

// The checks go from degrees and knots to net size, weight count, point values and weight values,
// and the first failure is returned. Later checks rely on earlier ones: the net size needs both
// counts, and the index arithmetic in the messages needs nv above zero.
std::expected<NurbsSurface, GeomError> NurbsSurface::make(std::array<std::size_t, 2> degree,
                                                          std::array<std::vector<double>, 2> knots,
                                                          std::vector<Vec3> control_points,
                                                          std::vector<double> weights) {
    std::array<std::size_t, 2> count{};
    for (std::size_t d = 0; d < 2; ++d) {
        const std::size_t p = degree[d];
        const std::size_t m = knots[d].size();
        if (p < 1 || p > kMaxDegree)
            return std::unexpected(refuse(std::string(label(d)) + ": degree " + std::to_string(p) +
                                          " is not in 1..=" + std::to_string(kMaxDegree)));
        // `p >= m` is tested first because m − p − 1 is unsigned and would wrap round to a huge
        // count. For degree 3, eight knots leave 4 control points, the fewest accepted; seven
        // leave 3 and are refused.
        if (p >= m || p >= m - p - 1)
            return std::unexpected(refuse(std::string(label(d)) + ": " + std::to_string(m) +
                                          " knots for degree " + std::to_string(p) +
                                          " leave fewer than " + std::to_string(p + 1) +
                                          " control points"));
        count[d] = m - p - 1;
        if (auto valid = basis::validate(p, knots[d], count[d]); !valid)
            return std::unexpected(refuse(std::string(label(d)) + ": " + valid.error()));
    }
    const std::size_t nu = count[0], nv = count[1];
    if (control_points.size() != nu * nv)
        return std::unexpected(refuse(std::to_string(control_points.size()) +
                                      " control points for a " + std::to_string(nu) + " \u00d7 " +
                                      std::to_string(nv) + " net"));
    if (weights.size() != control_points.size())
        return std::unexpected(refuse(std::to_string(weights.size()) + " weights for " +
                                      std::to_string(control_points.size()) + " control points"));
    for (std::size_t k = 0; k < control_points.size(); ++k)
        if (!control_points[k].is_finite())
            return std::unexpected(refuse("control point (" + std::to_string(k / nv) + ", " +
                                          std::to_string(k % nv) + ") is not finite"));
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const double w = weights[k];
        // Written as a negated range so that NaN is refused along with zero, negative and infinite
        // weights.
        if (!(w > 0.0 && w < INFINITY))
            return std::unexpected(refuse("weight (" + std::to_string(k / nv) + ", " +
                                          std::to_string(k % nv) + ") is " + platform::plain(w) +
                                          ": weights are finite and positive"));
    }

    // Both tolerances scale with the net's largest point norm and largest weight, so the match
    // test gives way with the size of the model. For a net entirely at the origin the tolerance is
    // 0 and equal points still match.
    double scale_points = 0.0, scale_weights = 0.0;
    for (const Vec3& p : control_points) scale_points = std::fmax(scale_points, p.norm());
    for (double w : weights) scale_weights = std::fmax(scale_weights, w);
    const double point_tol = math::kRelativeZero * std::fabs(scale_points);
    const double weight_tol = math::kRelativeZero * std::fabs(scale_weights);
    auto match = [&](std::size_t a, std::size_t b) {
        return (control_points[a] - control_points[b]).norm() <= point_tol &&
               std::fabs(weights[a] - weights[b]) <= weight_tol;
    };
    auto at = [nv](std::size_t i, std::size_t j) { return i * nv + j; };

    Net s;
    for (std::size_t d = 0; d < 2; ++d) {
        const std::size_t p = degree[d], n = count[d], across = count[1 - d];
        // Row (d = 0) or column (d = 1) a matches row or column b point for point.
        auto same = [&](std::size_t a, std::size_t b) {
            // One differing pair is enough to reject the whole row or column, weights included, as
            // equal positions with other weights would trace the edge differently.
            for (std::size_t c = 0; c < across; ++c)
                if (!(d == 0 ? match(at(a, c), at(b, c)) : match(at(c, a), at(c, b)))) return false;
            return true;
        };
        // With degree 2 and 6 rows, rows 0 and 1 must match rows 4 and 5. Closedness is tried only
        // if this fails, so a direction has a period or the closed flag but not both. It also
        // needs clamped knots, as only then do the end rows lie on the surface's edges.
        const PeriodCheck check = detect_period(p, knots[d], n, same);
        if (check.periodic)
            s.period[d] = check.period;
        else
            s.closed[d] = clamped(p, n, knots[d]) && same(0, n - 1);
    }
    // The moves come after the loop because `match` and `same` read the caller's vectors by
    // reference.
    s.degree = degree;
    s.knots = std::move(knots);
    s.control_points = std::move(control_points);
    s.weights = std::move(weights);
    s.count = count;
    return NurbsSurface(std::move(s));
}

// A periodic direction folds t into [lo, hi), so hi itself becomes lo. A closed one leaves t alone
// inside [lo, hi], keeping hi, and folds it only outside. An open direction returns t as it came,
// even beyond the domain.
double NurbsSurface::wrap(std::size_t direction, double t) const {
    const ParamRange range = knot_domain(net_->degree[direction], net_->count[direction], net_->knots[direction]);
    const double lo = range.lo, hi = range.hi;
    double period;
    if (net_->period[direction])
        period = *net_->period[direction];
    else if (net_->closed[direction] && !(lo <= t && t <= hi))
        period = hi - lo;
    else
        return t;
    const double f = std::fmod(t - lo, period);
    // `fmod` keeps the sign of its first argument, so a negative remainder is lifted by one
    // period. On [0, 4] with period 4, t = −1 gives 3 and t = 9 gives 1.
    const double r = f < 0.0 ? lo + std::fabs(period) + f : lo + f;
    // Rounding can land on hi: on [0, 4], t = −1e-20 gives 4 − 1e-20, which is stored as 4.
    // Returning lo keeps the result in the half-open range.
    return r >= hi ? lo : r;
}

ParamBox NurbsSurface::domain() const {
    return {knot_domain(net_->degree[0], net_->count[0], net_->knots[0]),
            knot_domain(net_->degree[1], net_->count[1], net_->knots[1])};
}

std::array<std::optional<double>, 2> NurbsSurface::closure() const {
    std::array<std::optional<double>, 2> out;
    for (std::size_t d = 0; d < 2; ++d) {
        if (net_->period[d]) {
            out[d] = net_->period[d];
        } else if (net_->closed[d]) {
            // Falls back to length 1 under the same condition in which `knot_domain` falls back to
            // [0, 1], so the two agree.
            const double lo = net_->knots[d][net_->degree[d]], hi = net_->knots[d][net_->count[d]];
            out[d] = lo <= hi ? hi - lo : 1.0;
        }
    }
    return out;
}

// Sums the (pu + 1)·(pv + 1) net points that act on the span, then applies the quotient rule to S
// = A / w. Suffixes on `a` name the derivative taken, and component 3 of each sum is the same
// derivative of w.
SurfaceEval NurbsSurface::eval(double u, double v) const {
    const Net& n = *net_;
    const std::size_t pu = n.degree[0], pv = n.degree[1];
    const double uw = wrap(0, u), vw = wrap(1, v);
    const std::size_t su = basis::find_span(pu, n.knots[0], n.count[0], uw);
    const std::size_t sv = basis::find_span(pv, n.knots[1], n.count[1], vw);
    const basis::Table bu = basis::derivatives(pu, n.knots[0], su, uw);
    const basis::Table bv = basis::derivatives(pv, n.knots[1], sv, vw);
    const std::size_t nv = n.count[1];

    Homogeneous a{}, a_u{}, a_v{}, a_uu{}, a_uv{}, a_vv{};
    // The u sums of one net column are collected first in t0, t1 and t2 (value, first and second
    // derivative) and then combined with the v basis, so each net point is weighted once for all
    // six results.
    for (std::size_t jb = 0; jb <= pv; ++jb) {
        const std::size_t j = sv - pv + jb;
        Homogeneous t0{}, t1{}, t2{};
        for (std::size_t ib = 0; ib <= pu; ++ib) {
            // Row times nv plus column: with su = 4, pu = 2, nv = 5, ib = 1 and j = 3 the index is
            // 3·5 + 3 = 18.
            const std::size_t k = (su - pu + ib) * nv + j;
            const Homogeneous h = weighted_pole(n.control_points[k], n.weights[k]);
            t0 = axpy(bu[0][ib], h, t0);
            t1 = axpy(bu[1][ib], h, t1);
            t2 = axpy(bu[2][ib], h, t2);
        }
        a = axpy(bv[0][jb], t0, a);
        a_u = axpy(bv[0][jb], t1, a_u);
        a_v = axpy(bv[1][jb], t0, a_v);
        a_uu = axpy(bv[0][jb], t2, a_uu);
        a_uv = axpy(bv[1][jb], t1, a_uv);
        a_vv = axpy(bv[2][jb], t0, a_vv);
    }
    const double w = a[3];
    SurfaceEval e;
    e.point = spatial(a) / w;
    // From A = w·S follows A_u = w_u·S + w·S_u, solved here for S_u. With A_u = 6, w_u = 1, S = 1
    // and w = 2 the component is 2.5.
    e.du = (spatial(a_u) - a_u[3] * e.point) / w;
    e.dv = (spatial(a_v) - a_v[3] * e.point) / w;
    // The second derivatives reuse `e.point`, `e.du` and `e.dv`, so those must be set before this
    // point.
    e.duu = (spatial(a_uu) - 2.0 * a_u[3] * e.du - a_uu[3] * e.point) / w;
    e.duv = (spatial(a_uv) - a_u[3] * e.dv - a_v[3] * e.du - a_uv[3] * e.point) / w;
    e.dvv = (spatial(a_vv) - 2.0 * a_v[3] * e.dv - a_vv[3] * e.point) / w;
    return e;
}

Vec3 NurbsSurface::point(double u, double v) const {
    const Net& n = *net_;
    const std::size_t pu = n.degree[0], pv = n.degree[1];
    const double uw = wrap(0, u), vw = wrap(1, v);
    const std::size_t su = basis::find_span(pu, n.knots[0], n.count[0], uw);
    const std::size_t sv = basis::find_span(pv, n.knots[1], n.count[1], vw);
    const basis::Row bu = basis::values(pu, n.knots[0], su, uw);
    const basis::Row bv = basis::values(pv, n.knots[1], sv, vw);
    const std::size_t nv = n.count[1];
    // The sums of `eval` that make its point, in the same order.
    Homogeneous a{};
    // Regrouping these sums or swapping the loops would round differently and break the exact
    // match with `eval`.
    for (std::size_t jb = 0; jb <= pv; ++jb) {
        const std::size_t j = sv - pv + jb;
        Homogeneous t0{};
        for (std::size_t ib = 0; ib <= pu; ++ib) {
            const std::size_t k = (su - pu + ib) * nv + j;
            t0 = axpy(bu[ib], weighted_pole(n.control_points[k], n.weights[k]), t0);
        }
        a = axpy(bv[jb], t0, a);
    }
    return spatial(a) / a[3];
}

SurfaceTangents NurbsSurface::tangents(double u, double v) const {
    const Net& n = *net_;
    const std::size_t pu = n.degree[0], pv = n.degree[1];
    const double uw = wrap(0, u), vw = wrap(1, v);
    const std::size_t su = basis::find_span(pu, n.knots[0], n.count[0], uw);
    const std::size_t sv = basis::find_span(pv, n.knots[1], n.count[1], vw);
    // Derivatives are asked for up to order 1, so only rows 0 and 1 of the tables are read below.
    const basis::Table bu = basis::derivatives(pu, n.knots[0], su, uw, 1);
    const basis::Table bv = basis::derivatives(pv, n.knots[1], sv, vw, 1);
    const std::size_t nv = n.count[1];
    // The sums of `eval` that make its point and first derivatives, in the same order.
    Homogeneous a{}, a_u{}, a_v{};
    for (std::size_t jb = 0; jb <= pv; ++jb) {
        const std::size_t j = sv - pv + jb;
        Homogeneous t0{}, t1{};
        for (std::size_t ib = 0; ib <= pu; ++ib) {
            const std::size_t k = (su - pu + ib) * nv + j;
            const Homogeneous h = weighted_pole(n.control_points[k], n.weights[k]);
            t0 = axpy(bu[0][ib], h, t0);
            t1 = axpy(bu[1][ib], h, t1);
        }
        a = axpy(bv[0][jb], t0, a);
        a_u = axpy(bv[0][jb], t1, a_u);
        a_v = axpy(bv[1][jb], t0, a_v);
    }
    const double w = a[3];
    SurfaceTangents e;
    e.point = spatial(a) / w;
    e.du = (spatial(a_u) - a_u[3] * e.point) / w;
    e.dv = (spatial(a_v) - a_v[3] * e.point) / w;
    return e;
}

// Cuts in two passes, first along u and then along v. This works because the blending is linear in
// homogeneous form, so the directions can be treated separately.
std::vector<Patch> NurbsSurface::patches() const {
    const std::size_t pu = net_->degree[0], pv = net_->degree[1], nv = net_->count[1];
    auto spans = [this](std::size_t d) {
        std::vector<std::size_t> out;
        // Spans between equal knots are left out, as they cover no parameters and `extract` would
        // divide by zero on them.
        for (std::size_t i = net_->degree[d]; i + 1 <= net_->count[d]; ++i)
            if (net_->knots[d][i] < net_->knots[d][i + 1]) out.push_back(i);
        return out;
    };
    const std::vector<std::size_t> spans_u = spans(0), spans_v = spans(1);
    std::vector<Patch> out;
    out.reserve(spans_u.size() * spans_v.size());
    std::array<Homogeneous, kMaxDegree + 1> column{}, bezier{};
    // Per u span, every column of the net cut to that span once; the patches of the span share them.
    std::vector<std::array<Homogeneous, kMaxDegree + 1>> columns(nv);
    for (std::size_t i : spans_u) {
        // Done once per u span for all nv columns. With degree 3 and 10 v spans over 13 columns
        // that is 13 cuts, against 40 if each patch cut its own four.
        for (std::size_t c = 0; c < nv; ++c) {
            for (std::size_t r = 0; r <= pu; ++r) {
                const std::size_t k = (i - pu + r) * nv + c;
                column[r] = weighted_pole(net_->control_points[k], net_->weights[k]);
            }
            extract(pu, net_->knots[0], i, column, columns[c]);
        }
        for (std::size_t j : spans_v) {
            Patch patch;
            patch.net.reserve((pu + 1) * (pv + 1));
            for (std::size_t a = 0; a <= pu; ++a) {
                // Takes Bezier row a from the pv + 1 columns that act on v span j; cutting this
                // row along v gives the final points, pushed in u-major order.
                for (std::size_t cb = 0; cb <= pv; ++cb) column[cb] = columns[j - pv + cb][a];
                extract(pv, net_->knots[1], j, column, bezier);
                for (std::size_t b = 0; b <= pv; ++b) patch.net.push_back(bezier[b]);
            }
            // A fresh patch covers its whole knot span, so range and span are equal and the depth
            // is 0.
            patch.u_range = patch.span_u = {net_->knots[0][i], net_->knots[0][i + 1]};
            patch.v_range = patch.span_v = {net_->knots[1][j], net_->knots[1][j + 1]};
            patch.degree = net_->degree;
            patch.depth = 0;
            out.push_back(std::move(patch));
        }
    }
    return out;
}

// Knots, weights, periods and closed flags are carried over, not tested again at the net's new
// distance from the origin. The copied net starts with an empty patch cache, so patches of the old
// position are not reused.
NurbsSurface NurbsSurface::transformed(const math::Isometry& motion) const {
    return with_points_mapped([&](Vec3 p) { return motion.apply(p); });
}

// Takes the same path as `transformed`, with no reordering of rows or columns.
NurbsSurface NurbsSurface::mirrored(const math::Reflection& mirror) const {
    return with_points_mapped([&](Vec3 p) { return mirror.apply(p); });
}

// Tests the first and last row in u and the first and last column in v. A sphere's net whose first
// and last columns sit on the poles gives two entries with param 1.
std::vector<CollapsedRow> NurbsSurface::collapsed_rows() const {
    double scale = 0.0;
    for (const Vec3& p : net_->control_points) scale = std::fmax(scale, p.norm());
    const double tol = math::kRelativeZero * scale;
    const ParamBox box = domain();
    const std::size_t nu = net_->count[0], nv = net_->count[1];
    auto point_at = [nv, this](std::size_t i, std::size_t j) { return net_->control_points[i * nv + j]; };
    // Whether every point of the row (d = 0: row i = index; d = 1: column j = index) lies within
    // tol of its first point.
    auto collapses = [&](std::size_t d, std::size_t index) {
        const std::size_t along = d == 0 ? nv : nu;
        const Vec3 first = d == 0 ? point_at(index, 0) : point_at(0, index);
        // Points are compared with the first one, not with their neighbours, so small steps cannot
        // add up to a long drift along the row.
        for (std::size_t m = 1; m < along; ++m) {
            const Vec3 p = d == 0 ? point_at(index, m) : point_at(m, index);
            if (!((p - first).norm() <= tol)) return false;
        }
        return true;
    };
    std::vector<CollapsedRow> out;
    for (std::size_t d = 0; d < 2; ++d) {
        const std::size_t p = net_->degree[d], n = net_->count[d];
        const std::vector<double>& k = net_->knots[d];
        const ParamRange range = d == 0 ? box.u : box.v;
        const ParamRange other = d == 0 ? box.v : box.u;
        // Halving before adding keeps the sum from overflowing for very large ends.
        const double mid = other.lo / 2.0 + other.hi / 2.0;
        auto record = [&](double value) {
            // The recorded point is evaluated on the surface in the middle of the edge, not copied
            // from the net.
            const Vec3 point = d == 0 ? this->point(value, mid) : this->point(mid, value);
            out.push_back({d, value, point});
        };
        // Each end is judged alone, unlike in `clamped`: an edge that collapses at a clamped start
        // counts even if the other end is not clamped. At an unclamped end the outer row is
        // generally not on the surface, so its collapse says nothing about the edge.
        bool start_clamped = true, end_clamped = true;
        for (std::size_t i = 0; i <= p; ++i) start_clamped = start_clamped && k[i] == k[p];
        for (std::size_t i = n; i < k.size(); ++i) end_clamped = end_clamped && k[i] == k[n];
        if (start_clamped && collapses(d, 0)) record(range.lo);
        if (end_clamped && collapses(d, n - 1)) record(range.hi);
    }
    return out;
}

}  // namespace norve::geom::nurbs
