// geom/nurbs/critical.h
#pragma once
#include <expected>
#include <variant>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "geom/error.h"
#include "geom/nurbs/surface.h"
#include "math/control.h"
#include "math/tolerance.h"
#include "platform/vec.h"

namespace norve::geom::nurbs {

// A field's value, gradient and Hessian at a surface point (f_uv = f_vu stored twice).
struct Jet {
    double f, fu, fv, fuu, fuv, fvu, fvv;
};

// The scalar field whose stationary points on a surface are sought.
struct Field {
    // The height (S - P) . n above the plane through `origin` with unit normal `direction`.
    struct Height {
        platform::Vec3 origin, direction;
    };
    // Half the squared distance |S - P|^2 / 2 to `point`.
    struct Distance {
        platform::Vec3 point;
    };
    std::variant<Height, Distance> value;

    Jet jet(const SurfaceEval& s) const;
    // What two critical points compare: the distance |S - P|, or the absolute height.
    double level(platform::Vec3 s) const;
};

// The isolated critical points, ascending in u then v, and one point per continuum (a region along
// which the field is stationary and constant), ascending in the field's value.
struct Critical {
    std::vector<platform::Vec2> isolated;
    std::vector<platform::Vec2> continua;
};

// Two polynomials on a patch's unit square whose common zeros are the field's critical points
// there, with their zero tolerances.
struct PatchSystem {
    Poly2 gu, gv;
    double tol_u, tol_v;
};

PatchSystem patch_system(const Patch& patch, const Field& field);

// One result of a patch: a parameter point and whether it stands for a continuum.
struct PatchCritical {
    double u, v;
    bool continuum;
    friend bool operator==(const PatchCritical&, const PatchCritical&) = default;
};

// The critical points found on one patch, polished on the true surface.
std::expected<std::vector<PatchCritical>, GeomError> patch_critical(const NurbsSurface& surface, const Patch& patch,
                                                                    const Field& field, math::Meter& meter,
                                                                    const math::Tolerance& tolerance);

// Every critical point of the field on the surface, merged across patches. Only the linear
// tolerance is used; the meter is ticked by the common-zero solver, and a stop is returned as
// `GeomError::Interrupted` with nothing partial.
std::expected<Critical, GeomError> critical_points(const NurbsSurface& surface, const Field& field,
                                                   math::Meter& meter, const math::Tolerance& tolerance);

}  // namespace norve::geom::nurbs
