/*
 * Reduces curve against plane to a search for curve parameters. The line case and the piecewise
 * case both yield parameters t, and one lambda turns each into a full pair by dropping the curve
 * point onto the plane.
 */
#include "geom/extrema/curve_surface/plane.h"

#include <cmath>

#include "geom/extrema/piece.h"
#include "geom/extrema/target.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

std::expected<CurveSurfaceExtrema, GeomError> against_plane(const Curve& curve, const Surface& surface,
                                                            math::Meter& meter, const math::Tolerance& tolerance) {
    const math::Frame& frame = std::get<Plane>(surface).frame;
    const auto pair_at = [&](double t) {
        const Vec3 local = frame.to_local(curve.point(t));
        // Leaving out local.z is what makes this the orthogonal foot.
        return curve_surface_pair(curve, surface, t, {local.x, local.y});
    };
    CurveSurfaceExtrema found;
    if (const auto* line = std::get_if<Line>(&curve)) {
        const Vec3 d = line->direction / line->direction.norm();
        // The arcsine of |z · d| is the angle between line and plane: with an angular tolerance of
        // 0.001, a unit direction rising 0.0005 is parallel and one rising 0.01 is not.
        if (std::asin(std::abs(frame.z().dot(d))) <= tolerance.angular) found.continua.push_back(pair_at(0.0));
        return found;
    }
    const std::vector<Piece> cut = NORVE_TRY(pieces(curve, std::nullopt));
    const Target target{Target::Plane{frame.origin(), frame.z()}};
    Collector collected;
    for (const Piece& piece : cut) {
        NORVE_TRY(meter.tick());
        piece.against(target, collected, tolerance.linear);
    }
    for (const auto& [t, unused] : collected.isolated) found.isolated.push_back(pair_at(t));
    for (const auto& [t, unused] : collected.continua) found.continua.push_back(pair_at(t));
    return found;
}

}  // namespace norve::geom::extrema
