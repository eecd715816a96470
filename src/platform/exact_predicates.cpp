#include "platform/exact_predicates.h"

#include "platform/expansion.h"

#include <array>
#include <cmath>
#include <span>

namespace norve::platform {

namespace {

// After scaling, every coordinate lies below 2^top: degree-two products of coordinates and their
// differences stay below 2^1003, degree-four ones below 2^1006, so nothing overflows.
constexpr int kOrientTop = 500;
constexpr int kIncircleTop = 250;

// Scales all points by one power of two so that the largest coordinate magnitude lies in
// [2^(top-1), 2^top). Scaling up is exact; scaling down is exact unless a coordinate drops into
// the subnormals. Returns false when every coordinate is zero.
template <std::size_t N>
bool normalise(std::array<Vec2, N>& points, int top) {
    double largest = 0.0;
    for (const Vec2& p : points) largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fabs(p.y)));
    if (largest == 0.0) return false;
    const int shift = top - 1 - std::ilogb(largest);
    for (Vec2& p : points) p = {std::ldexp(p.x, shift), std::ldexp(p.y, shift)};
    return true;
}

// a·b − c·d exactly, as at most four components.
std::size_t product_difference(double a, double b, double c, double d, double* h) {
    const TwoTerm l = two_product(a, b);
    const TwoTerm r = two_product(c, d);
    const double left[2] = {l.lo, l.hi};
    const double right[2] = {-r.lo, -r.hi};
    return expansion_sum(left, right, h);
}

// The orientation determinant of three points from their coordinates (no differences):
// (a × b) + (c × a) + (b × c), at most twelve components.
std::size_t orientation(Vec2 a, Vec2 b, Vec2 c, double* h) {
    double ab[4], ca[4], bc[4], abca[8];
    const std::size_t n_ab = product_difference(a.x, b.y, b.x, a.y, ab);
    const std::size_t n_ca = product_difference(c.x, a.y, a.x, c.y, ca);
    const std::size_t n_bc = product_difference(b.x, c.y, c.x, b.y, bc);
    const std::size_t n_abca = expansion_sum({ab, n_ab}, {ca, n_ca}, abca);
    return expansion_sum({abca, n_abca}, {bc, n_bc}, h);
}

// (x² + y²)·e computed as x·(x·e) + y·(y·e); h holds 8·e.size() components.
template <std::size_t Capacity>
std::size_t lifted(double x, double y, std::span<const double> e, double* h) {
    std::array<double, 2 * Capacity> xe, ye;
    std::array<double, 4 * Capacity> xxe, yye;
    const std::size_t n_xe = expansion_scale(e, x, xe.data());
    const std::size_t n_xxe = expansion_scale({xe.data(), n_xe}, x, xxe.data());
    const std::size_t n_ye = expansion_scale(e, y, ye.data());
    const std::size_t n_yye = expansion_scale({ye.data(), n_ye}, y, yye.data());
    return expansion_sum({xxe.data(), n_xxe}, {yye.data(), n_yye}, h);
}

bool exact(TwoTerm t) { return t.lo == 0.0; }

}  // namespace

int exact_orient2d(Vec2 a, Vec2 b, Vec2 c) {
    std::array<Vec2, 3> p{a, b, c};
    if (!normalise(p, kOrientTop)) return 0;
    const auto [pa, pb, pc] = p;
    const TwoTerm acx = two_diff(pa.x, pc.x), acy = two_diff(pa.y, pc.y);
    const TwoTerm bcx = two_diff(pb.x, pc.x), bcy = two_diff(pb.y, pc.y);
    if (exact(acx) && exact(acy) && exact(bcx) && exact(bcy)) {
        // The differences are exact (close points usually give exact ones): one 2×2 product suffices.
        double h[4];
        const std::size_t n = product_difference(acx.hi, bcy.hi, acy.hi, bcx.hi, h);
        return expansion_sign({h, n});
    }
    double h[12];
    const std::size_t n = orientation(pa, pb, pc, h);
    return expansion_sign({h, n});
}

int exact_incircle(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    std::array<Vec2, 4> p{a, b, c, d};
    if (!normalise(p, kIncircleTop)) return 0;
    const auto [pa, pb, pc, pd] = p;
    const TwoTerm adx = two_diff(pa.x, pd.x), ady = two_diff(pa.y, pd.y);
    const TwoTerm bdx = two_diff(pb.x, pd.x), bdy = two_diff(pb.y, pd.y);
    const TwoTerm cdx = two_diff(pc.x, pd.x), cdy = two_diff(pc.y, pd.y);
    if (exact(adx) && exact(ady) && exact(bdx) && exact(bdy) && exact(cdx) && exact(cdy)) {
        // Exact differences: alift·(b × c) + blift·(c × a) + clift·(a × b) relative to d.
        double bc[4], ca[4], ab[4];
        const std::size_t n_bc = product_difference(bdx.hi, cdy.hi, cdx.hi, bdy.hi, bc);
        const std::size_t n_ca = product_difference(cdx.hi, ady.hi, adx.hi, cdy.hi, ca);
        const std::size_t n_ab = product_difference(adx.hi, bdy.hi, bdx.hi, ady.hi, ab);
        double ta[32], tb[32], tc[32], tab[64], h[96];
        const std::size_t n_ta = lifted<4>(adx.hi, ady.hi, {bc, n_bc}, ta);
        const std::size_t n_tb = lifted<4>(bdx.hi, bdy.hi, {ca, n_ca}, tb);
        const std::size_t n_tc = lifted<4>(cdx.hi, cdy.hi, {ab, n_ab}, tc);
        const std::size_t n_tab = expansion_sum({ta, n_ta}, {tb, n_tb}, tab);
        const std::size_t n = expansion_sum({tab, n_tab}, {tc, n_tc}, h);
        return expansion_sign({h, n});
    }
    // From the coordinates themselves: expanding the 4×4 determinant with rows (x, y, x² + y², 1)
    // along its lift column gives |a|²·O(b,c,d) − |b|²·O(a,c,d) + |c|²·O(a,b,d) − |d|²·O(a,b,c),
    // where O is the orientation determinant.
    double o_bcd[12], o_acd[12], o_abd[12], o_abc[12];
    const std::size_t n_bcd = orientation(pb, pc, pd, o_bcd);
    const std::size_t n_acd = orientation(pa, pc, pd, o_acd);
    const std::size_t n_abd = orientation(pa, pb, pd, o_abd);
    const std::size_t n_abc = orientation(pa, pb, pc, o_abc);
    expansion_negate({o_acd, n_acd});
    expansion_negate({o_abc, n_abc});
    double ta[96], tb[96], tc[96], td[96], tab[192], tcd[192], h[384];
    const std::size_t n_ta = lifted<12>(pa.x, pa.y, {o_bcd, n_bcd}, ta);
    const std::size_t n_tb = lifted<12>(pb.x, pb.y, {o_acd, n_acd}, tb);
    const std::size_t n_tc = lifted<12>(pc.x, pc.y, {o_abd, n_abd}, tc);
    const std::size_t n_td = lifted<12>(pd.x, pd.y, {o_abc, n_abc}, td);
    const std::size_t n_tab = expansion_sum({ta, n_ta}, {tb, n_tb}, tab);
    const std::size_t n_tcd = expansion_sum({tc, n_tc}, {td, n_td}, tcd);
    const std::size_t n = expansion_sum({tab, n_tab}, {tcd, n_tcd}, h);
    return expansion_sign({h, n});
}

}  // namespace norve::platform
