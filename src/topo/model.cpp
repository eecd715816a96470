#include "topo/model.h"

namespace norve::topo {

template class BasicModel<StoredGeometry>;

bool is_consistent(const math::Precision& p) {
    const double tolerances[] = {p.default_tolerance, p.min_tolerance, p.max_tolerance, p.angular_tolerance,
                                 p.parametric_tolerance};
    for (double t : tolerances)
        if (!std::isfinite(t) || !(t > 0.0)) return false;
    return p.min_tolerance <= p.default_tolerance && p.default_tolerance <= p.max_tolerance && p.check_samples >= 1;
}

}  // namespace norve::topo
