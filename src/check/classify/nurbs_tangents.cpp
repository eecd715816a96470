// check/classify/nurbs_tangents.cpp
#include "check/classify/nurbs_tangents.h"

#include "geom/nurbs/basis.h"

namespace norve::check {

using geom::nurbs::Homogeneous;
using platform::Vec3;

namespace {

// The operations of the surface's own evaluation, in the same order, so that every bit agrees.
Homogeneous axpy(double a, const Homogeneous& h, const Homogeneous& acc) {
    return {acc[0] + a * h[0], acc[1] + a * h[1], acc[2] + a * h[2], acc[3] + a * h[3]};
}

// Drops the weight without dividing by it; the caller does the division.
Vec3 spatial(const Homogeneous& h) { return {h[0], h[1], h[2]}; }

}  // namespace

// The surface is held by reference and must outlive this object, while the poles are copied here
// once. The basis tables are sized from pu_ and pv_, which the class therefore declares ahead of
// them.
NurbsTangents::NurbsTangents(const geom::nurbs::NurbsSurface& surface)
    : surface_(surface),
      pu_(surface.degree(0)),
      pv_(surface.degree(1)),
      u_bits_(kSlots, 0),
      u_used_(kSlots, false),
      u_span_(kSlots, 0),
      u_basis_(kSlots * 2 * (pu_ + 1)),
      v_basis_(2 * (pv_ + 1)) {
    const std::vector<Vec3>& points = surface.control_points();
    const std::vector<double>& weights = surface.weights();
    poles_.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Vec3 p = points[k];
        const double w = weights[k];
        // A point (2, 0, 0) of weight 0.5 is stored as (1, 0, 0, 0.5), so sums over poles stay
        // linear and one division at the end restores the point.
        poles_.push_back({w * p.x, w * p.y, w * p.z, w});
    }
}

std::size_t NurbsTangents::basis(std::size_t direction, double t, double* into) const {
    const std::size_t p = surface_.degree(direction);
    const std::vector<double>& knots = surface_.knots(direction);
    const double x = surface_.wrap(direction, t);
    const std::size_t span = geom::nurbs::basis::find_span(p, knots, surface_.count(direction), x);
    const geom::nurbs::basis::Table table = geom::nurbs::basis::derivatives(p, knots, span, x, 1);
    // For degree 2 the values fill into[0..2] and the slopes into[3..5], the layout that
    // operator() reads back through bu1 and bv1.
    for (std::size_t j = 0; j <= p; ++j) {
        into[j] = table[0][j];
        into[p + 1 + j] = table[1][j];
    }
    return span;
}

// Each call may rewrite the cached bases, so one instance must not be called from two threads at
// once.
geom::nurbs::SurfaceTangents NurbsTangents::operator()(double u, double v) {
    const std::uint64_t v_bits = std::bit_cast<std::uint64_t>(v);
    // v_bits_ starts as the bits of 0.0, so without v_known_ a first call at v = 0.0 would use the
    // unfilled basis.
    if (!v_known_ || v_bits != v_bits_) {
        v_span_ = basis(1, v, v_basis_.data());
        v_bits_ = v_bits;
        v_known_ = true;
    }
    const std::uint64_t u_bits = std::bit_cast<std::uint64_t>(u);
    // The shift leaves the top 8 bits of the product, 0 to 255, which matches kSlots = 256; a
    // larger table would need a smaller shift to be filled.
    const std::size_t slot = static_cast<std::size_t>((u_bits * 0x9E3779B97F4A7C15ull) >> 56) & (kSlots - 1);
    double* const bu0 = u_basis_.data() + slot * 2 * (pu_ + 1);
    // Two parameters that share a slot overwrite each other, which costs a recomputation but never
    // a wrong basis, since the full bits are compared.
    if (!u_used_[slot] || u_bits_[slot] != u_bits) {
        u_span_[slot] = basis(0, u, bu0);
        u_bits_[slot] = u_bits;
        u_used_[slot] = true;
    }
    const std::size_t pu = pu_, pv = pv_, nv = surface_.count(1);
    const std::size_t su = u_span_[slot], sv = v_span_;
    const double* bu1 = bu0 + pu + 1;
    const double* bv0 = v_basis_.data();
    const double* bv1 = bv0 + pv + 1;

    Homogeneous a{}, a_u{}, a_v{};
    for (std::size_t jb = 0; jb <= pv; ++jb) {
        const std::size_t j = sv - pv + jb;
        Homogeneous t0{}, t1{};
        for (std::size_t ib = 0; ib <= pu; ++ib) {
            // Only the poles from span - degree to span carry weight here, and v runs fastest in
            // the net: with pu = 2, su = 4, nv = 5 and j = 3, the first pole is 2 * 5 + 3 = 13.
            const Homogeneous& h = poles_[(su - pu + ib) * nv + j];
            t0 = axpy(bu0[ib], h, t0);
            t1 = axpy(bu1[ib], h, t1);
        }
        a = axpy(bv0[jb], t0, a);
        a_u = axpy(bv0[jb], t1, a_u);
        a_v = axpy(bv1[jb], t0, a_v);
    }
    const double w = a[3];
    geom::nurbs::SurfaceTangents e;
    e.point = spatial(a) / w;
    // The quotient rule for A / w: its derivative is (A' - w' * point) / w, so the point has to be
    // computed first.
    e.du = (spatial(a_u) - a_u[3] * e.point) / w;
    e.dv = (spatial(a_v) - a_v[3] * e.point) / w;
    return e;
}

}  // namespace norve::check
