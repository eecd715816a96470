/*
 * Runs the region integral over a face's loops with the area or volume element and turns a NaN or
 * infinite total into no value, since the integral passes those through.
 */
#include "geom/region/integral/face_integral.h"

#include <cmath>

namespace norve::geom::region {
namespace {

std::optional<double> finite(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> face_area(const Surface& surface, FaceLoops loops) {
    return finite(face_integral(surface, loops, AreaElement{&surface}));
}

std::optional<double> face_volume(const Surface& surface, FaceLoops loops, platform::Vec3 reference) {
    return finite(face_integral(surface, loops, VolumeElement{&surface, reference}));
}

}  // namespace norve::geom::region
