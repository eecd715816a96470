// geom/region/integral/face_integral.h
#pragma once
#include <optional>
#include <span>
#include <vector>

#include "geom/region/integral/grid.h"
#include "geom/region/piece.h"
#include "geom/region/integral/region_integral.h"
#include "geom/surface.h"
#include "platform/vec.h"

namespace norve::geom::region {

// A face's domain as the region integral sees it: one list of pieces per loop, each loop with
// its own reference abscissa.
using FaceLoops = std::span<const std::vector<Piece>>;

// ∬ f over a face's domain in the orientation of the surface's parametrisation: the region
// integrals of its loops over the surface's grid (built once), added in loop order; several at
// once, lane by lane, for an `f` that returns an array. The face's own orientation is the
// caller's to apply.
template <class F>
integral::Value<F> face_integral(const Surface& surface, FaceLoops loops, F&& f) {
    const Grid grid = surface_grid(surface);
    integral::Value<F> total{};
    for (const std::vector<Piece>& loop : loops) integral::add(total, region_integral(loop, grid, f));
    return total;
}

// The area element |S_u × S_v|.
struct AreaElement {
    const Surface* surface;
    double operator()(double u, double v) const {
        const SurfaceEval e = surface->eval(u, v);
        return e.du.cross(e.dv).norm();
    }
};

// The volume flux element ((S − c)·(S_u × S_v))/3: summed over a closed shell's faces, each with
// its orientation's sign, it gives the enclosed volume, whatever the reference point c.
struct VolumeElement {
    const Surface* surface;
    platform::Vec3 reference;
    double operator()(double u, double v) const {
        const SurfaceEval e = surface->eval(u, v);
        return (e.point - reference).dot(e.du.cross(e.dv)) / 3;
    }
};

// The face's area, or none when the integral is not a finite number (a NaN or infinity met on
// the way is never reported as an area).
std::optional<double> face_area(const Surface& surface, FaceLoops loops);

// The face's signed share of a shell's volume about `reference`, in the orientation of the
// surface's parametrisation; none when it is not finite.
std::optional<double> face_volume(const Surface& surface, FaceLoops loops, platform::Vec3 reference);

}  // namespace norve::geom::region
