/*
 * Picks which surface of a pair is walked as a torus, builds a tracer for that order and runs it,
 * turning each way it can fail into a GeomError. With two tori the choice rests on their geometry,
 * so swapping the arguments walks the same torus unless the keys tie.
 */
#include "geom/trace/torus/trace_torus.h"

#include <array>
#include <compare>

#include "geom/trace/torus/tracer.h"
#include "platform/try.h"

namespace norve::geom::trace {

using platform::Vec3;

namespace {

// Radius sum, minor radius, origin, z axis, x axis.
std::array<double, 11> torus_key(const Torus& t) {
    const Vec3 o = t.frame.origin(), z = t.frame.z(), x = t.frame.x();
    return {t.major_radius + t.minor_radius, t.minor_radius, o.x, o.y, o.z, z.x, z.y, z.z, x.x, x.y, x.z};
}

}  // namespace

bool first_is_walked(const Torus& a, const Torus& b) {
    const auto ka = torus_key(a), kb = torus_key(b);
    for (std::size_t i = 0; i < ka.size(); ++i) {
        // A total order places NaN and puts -0.0 below +0.0, so the comparison never comes out
        // unordered. Tori with radii 3 and 1 against 2.5 and 1.5 tie at a sum of 4, and the second
        // is walked if its minor radius is smaller, so here the first is.
        const auto order = std::strong_order(ka[i], kb[i]);
        if (order != 0) return order < 0;
    }
    return true;
}

std::expected<SectionTrace, GeomError> trace_torus(const Surface& a, const Surface& b, math::Meter& meter,
                                                   const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    const Torus* ta = geom::get_if<Torus>(&a);
    const Torus* tb = geom::get_if<Torus>(&b);
    // Unsupported names the kinds in the caller's order, unlike DegenerateSection below, which
    // follows the walking order.
    if (!ta && !tb) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    const bool first = ta && (!tb || first_is_walked(*ta, *tb));
    const Surface& walked = first ? a : b;
    const Surface& other = first ? b : a;
    auto tracer = torus::Tracer::make(walked, other, tolerance);
    if (!tracer) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    auto traced = torus::Tracer::run(std::move(*tracer), meter);
    if (traced) return std::move(*traced);
    if (const auto* fault = std::get_if<SectionFault>(&traced.error()))
        return std::unexpected(GeomError::DegenerateSection{walked.geom_kind(), other.geom_kind(), *fault});
    return std::unexpected(std::get<math::Interrupted>(traced.error()));
}

}  // namespace norve::geom::trace
