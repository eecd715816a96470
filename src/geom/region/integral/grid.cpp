/*
 * Chooses by surface kind where a face integral splits its panels. The round kinds fill only the
 * inner breaks, while NURBS knots also cut the boundary pieces.
 */
#include "geom/region/integral/grid.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "platform/boxed.h"
#include "platform/overload.h"
#include "math/periodic.h"

namespace norve::geom::region {
namespace {

using math::kPi;

// k·π/divisor for k = 0 .. count − 1, repeating every 2π.
Breaks turns(int count, double divisor) {
    // One period is filled when count is twice the divisor: turns(4, 2) gives 0, π/2, π and 3π/2,
    // and 2π is left out because it repeats 0.
    Breaks b;
    b.period = 2 * kPi;
    b.values.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) b.values.push_back(k * kPi / divisor);
    return b;
}

// With both lines empty, `crossings` returns a piece's own breaks without sampling its curve.
Grid revolved(Breaks inner) { return Grid{std::move(inner), {}}; }

Grid nurbs_grid(const nurbs::NurbsSurface& s) {
    const std::array<std::optional<double>, 2> closure = s.closure();
    Grid grid;
    for (std::size_t d = 0; d < 2; ++d) {
        grid.lines[d] = Breaks::at(s.knots(d));
        // Set after `at`, which returns no period; a closure that is not finite and positive
        // leaves a plain list.
        if (const std::optional<double> p = closure[d]; p && std::isfinite(*p) && *p > 0) grid.lines[d].period = *p;
    }
    // Copied last so that it carries the u period too.
    grid.inner = grid.lines[0];
    return grid;
}

}  // namespace

Grid surface_grid(const Surface& surface) {
    return platform::visit_unboxed(platform::Overload{
                          [](const Plane&) { return Grid{}; },
                          [](const Cylinder&) { return revolved(turns(4, 2)); },
                          [](const EllipticCylinder&) { return revolved(turns(16, 8)); },
                          [](const Cone&) { return revolved(turns(4, 2)); },
                          [](const Sphere&) { return revolved(turns(4, 2)); },
                          [](const Torus&) { return revolved(turns(4, 2)); },
                          [](const nurbs::NurbsSurface& s) { return nurbs_grid(s); },
                      },
                      surface);
}

}  // namespace norve::geom::region
