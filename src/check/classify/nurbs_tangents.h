// check/classify/nurbs_tangents.h
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/nurbs/spline.h"
#include "geom/nurbs/surface.h"

namespace norve::check {

// A NURBS surface's point and first derivatives at the nodes of a quadrature over its domain,
// each exactly as `NurbsSurface::tangents` gives it. The inner integrals of a face's flux run
// along u at one v, and their panels between the same knots recur from one outer node to the
// next: the basis of the last v is kept, those of recent u values in a fixed table by the
// parameter's bits, and the weighted poles once, so a node often costs the sums of the net alone.
class NurbsTangents {
public:
    explicit NurbsTangents(const geom::nurbs::NurbsSurface& surface);

    geom::nurbs::SurfaceTangents operator()(double u, double v);

private:
    // The u slots, a power of two: a slot holds the last u whose bits hash to it.
    static constexpr std::size_t kSlots = 256;

    // The span of one coordinate at t, its p + 1 basis values then p + 1 slopes written at `into`.
    std::size_t basis(std::size_t direction, double t, double* into) const;

    const geom::nurbs::NurbsSurface& surface_;
    std::size_t pu_, pv_;
    std::vector<geom::nurbs::Homogeneous> poles_;
    // Slot k: the bits of its u (none yet), its span, its 2(pu + 1) numbers.
    std::vector<std::uint64_t> u_bits_;
    std::vector<bool> u_used_;
    std::vector<std::size_t> u_span_;
    std::vector<double> u_basis_;
    std::uint64_t v_bits_ = 0;
    bool v_known_ = false;
    std::size_t v_span_ = 0;
    std::vector<double> v_basis_;
};

}  // namespace norve::check
