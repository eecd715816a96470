// geom/trace/torus/patched_section.h
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "geom/algebra/common_zeros.h"
#include "geom/implicit.h"
#include "platform/vec.h"

namespace norve::geom::trace::torus {

// The width of a quarter of the torus's parameter square and tan(π/8), the half-angle tangent
// of the rational quarter circle the patches are made of.
inline constexpr double kQuarter = 1.5707963267948966;
inline constexpr double kTanEighth = 0.41421356237309515;
// π/4, π/8 and √2/2, which the tracer's cells, march and patches share.
inline constexpr double kEighthTurn = 0.7853981633974483;
inline constexpr double kSixteenthTurn = 0.39269908169872414;
inline constexpr double kHalfRoot2 = 0.7071067811865476;
// 2π·2^-48: how far a place may lie behind u and still count as reached, and the smallest reach of
// a turning cell.
inline constexpr double kSlack = 2.2322358387255243e-14;

// The degree of the other surface's implicit polynomial: plane 1, quadrics 2, torus 4.
unsigned implicit_degree(SurfaceKind kind);

// The angle of local parameter s in quarter k, and the local parameter of angle θ there (exact
// for the rational quarter circle: s = 0, ½, 1 give k·q, k·q + π/4, (k + 1)·q).
double global_angle(std::size_t quarter, double s);
double local_parameter(long long quarter, double angle);

// The smallest and largest coefficient of a polynomial, NaN entries skipped (lo > hi when all are).
struct CoefficientRange {
    double lo, hi;
};
CoefficientRange coefficient_range(const Poly2& p);

// One quarter piece of an angle range: its quarter (0 .. 3), its local range and whether it lies
// in an odd turn (u beyond one full period).
struct QuarterPiece {
    std::size_t quarter = 0;
    double s0 = 0.0, s1 = 0.0;
    bool odd_turn = false;
    friend bool operator==(const QuarterPiece&, const QuarterPiece&) = default;
};

// The pieces of [lo, hi], at most five; none when lo is not a finite angle.
std::vector<QuarterPiece> quarters(double lo, double hi);

// The other surface's implicit numerator over the torus patch of one u quarter and one v quarter.
struct Patch {
    Poly2 numerator;  // the function is numerator / weight^d
    Poly2 weight;     // w(s)·w(t), degree (2, 2)
    std::size_t u_quarter = 0, v_quarter = 0;
};

// What `sign_over` tests: the numerator, its u or v derivative, or the second v operator
// L(L(N)) with L(P) = W·P_v − d·W_v·P.
enum class SignProbe { Value, Du, Dv, Dvv };

// The other surface's implicit function composed with the torus and cut into sixteen Bernstein
// patches (u quarter major), with the bounds that make its sign tests exact.
struct PatchedSection {
    Implicit implicit;
    std::vector<Patch> patches;
    double noise = 0.0;  // a value below this counts as zero
    double level = 0.0;  // noise + slack
    double slack = 0.0;  // how much the function changes over one linear tolerance
    bool flipped = false;
    // The table the second v operator's products need (order 4d + 4).
    Binomials products;

    // The patches of a torus of radii R, r whose origin and axes are given in the other
    // surface's frame; the bounds are left at 0 (see `bounded`).
    static PatchedSection make(const Implicit& implicit, double major, double minor, platform::Vec3 o,
                               platform::Vec3 x, platform::Vec3 y, platform::Vec3 z);
    // Sets noise, slack and level from the value and gradient bounds of the torus whose origin
    // lies at distance |o| from the other surface's origin, for the linear tolerance t.
    void bounded(double origin_distance, double major, double minor, double t);

    unsigned degree() const { return implicit_degree(implicit.kind()); }
    // The sign of the probe over the box: true positive, false negative, none when mixed or not
    // decided. A box of zero width tests a segment.
    std::optional<bool> sign_over(SignProbe probe, double u_lo, double u_hi, double v_lo, double v_hi) const;
    // The common zeros found on patch `index` in global angles.
    std::vector<Zero2> census(std::size_t index, std::span<const Zero2> zeros) const;
    // Local roots on a patch of u quarter i as global u in [0, 2π), the first list first.
    static std::vector<double> tube_circle_candidates(std::size_t u_quarter, std::span<const double> first,
                                                      std::span<const double> second);
};

}  // namespace norve::geom::trace::torus
