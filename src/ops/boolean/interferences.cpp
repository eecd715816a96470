// ops/boolean/interferences.cpp
#include "ops/boolean/interferences.h"

namespace norve::ops::boolean {

// Filtering does not renumber: for curves of kinds A, B, A, asking for A returns positions 0 and
// 2. Those positions stay valid as the `curve` and `index` values other records hold.
std::vector<std::pair<std::size_t, geom::MeetCurve>> meet_curves(const geom::SurfaceIntersection& intersection,
                                                                 geom::MeetKind kind) {
    std::vector<std::pair<std::size_t, geom::MeetCurve>> out;
    const auto* section = intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section) return out;
    for (std::size_t k = 0; k < section->curves.size(); ++k)
        if (section->curves[k].kind == kind) out.emplace_back(k, section->curves[k]);
    return out;
}

}  // namespace norve::ops::boolean
