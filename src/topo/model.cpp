#include "topo/model.h"

namespace norve::topo {

template class BasicModel<StoredGeometry>;

namespace {

// The most samples per edge range a model's checks may take. The checker has no budget, so its
// cost is bounded here: a check makes a fixed number of evaluations per sample and coedge, and
// compares every pair of samples of a degenerate edge, about 5·10^7 distances at this bound.
constexpr std::uint64_t kMaxCheckSamples = 10'000;

}  // namespace

bool is_consistent(const math::Precision& p) {
    const double tolerances[] = {p.default_tolerance, p.min_tolerance, p.max_tolerance, p.angular_tolerance,
                                 p.parametric_tolerance};
    for (double t : tolerances)
        if (!std::isfinite(t) || !(t > 0.0)) return false;
    return p.min_tolerance <= p.default_tolerance && p.default_tolerance <= p.max_tolerance && p.check_samples >= 1 &&
           p.check_samples <= kMaxCheckSamples;
}

}  // namespace norve::topo
