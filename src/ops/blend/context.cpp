// ops/blend/context.cpp
#include "ops/blend/context.h"

#include <cmath>
#include <limits>

namespace norve::ops::blend {

// Supplies what the steps of one blend share: the name of its value, a context whose tolerances
// and sample count come from the model's precision, and the maximum of several tolerances.
std::string_view value_name(BlendKind kind) { return kind == BlendKind::Fillet ? "radius" : "distance"; }

BlendCtx BlendCtx::make(const topo::Model& model, const edit::BodyView& view, BlendKind kind, double value,
                        math::Meter& meter) {
    const math::Precision& precision = model.precision();
    return BlendCtx{kind,  value, view, model, meter, precision.default_tolerance, precision.angular_tolerance,
                    precision.check_samples};
}

double max_tolerance(std::initializer_list<double> tolerances) {
    // NaN is the neutral start, so the first number replaces it.
    double largest = std::numeric_limits<double>::quiet_NaN();
    // fmax takes the other operand when one is NaN.
    for (double t : tolerances) largest = std::fmax(largest, t);
    return largest;
}

}  // namespace norve::ops::blend
