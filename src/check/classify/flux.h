// check/classify/flux.h
#pragma once
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "geom/region/integral/face_integral.h"
#include "geom/region/piece.h"
#include "geom/surface.h"
#include "platform/variant_wrapper.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/held.h"
#include "topo/id.h"
#include "topo/kept.h"
#include "topo/model.h"

namespace norve::check {

// Why a face could not be integrated over. Variant order: NotFound, NotIntegrable.
class FluxError : public platform::VariantWrapper<FluxError> {
public:
    // A loop of the face gives no bounded pieces: none at all, or a range that is empty or not
    // finite.
    struct NotIntegrable {
        topo::FaceId face;
        friend bool operator==(const NotIntegrable&, const NotIntegrable&) = default;
    };
    using Variant = std::variant<topo::NotFound, NotIntegrable>;

    FluxError(topo::NotFound e) : value_(e) {}       // NOLINT: a lookup failure rises unchanged
    FluxError(NotIntegrable e) : value_(e) {}        // NOLINT

    const Variant& variant() const { return value_; }
    friend bool operator==(const FluxError&, const FluxError&) = default;
    // The `NotFound` text, or "f3 cannot be integrated over: a loop gives no bounded pieces".
    std::string message() const;

private:
    Variant value_;
};

// A face's surface and its loops as bounded region pieces, ready to integrate over. The pieces
// borrow the pcurves the domain keeps; the surface is a copy.
struct FluxDomain {
    topo::Held<geom::Surface> surface;
    std::vector<std::vector<geom::region::Piece>> loops;
    topo::Kept<geom::Curve2, topo::Curve2Id> pcurves;
};

// The face's surface and bounded loops: the face's or surface's `NotFound`, then loop by loop
// the first `NotFound` of a loop's pieces or `NotIntegrable` for the first loop without bounded
// pieces; no later loop is looked at.
std::expected<FluxDomain, FluxError> flux_domain(const topo::Model& model, topo::FaceId face);

// The integral over a face's domain of `integrand(P, N)`, P the surface point and N = S_u × S_v
// its unnormalised normal, in the orientation of the surface's parametrisation: the face's own
// orientation is the caller's to apply. A face without loops gives 0. The value is what the
// quadrature gives: a NaN or infinity met on the way comes out, so a caller that reports a
// measure checks it.
template <class F>
std::expected<double, FluxError> face_flux(const topo::Model& model, topo::FaceId face, F&& integrand) {
    auto domain = flux_domain(model, face);
    if (!domain) return std::unexpected(domain.error());
    const geom::Surface& surface = *domain->surface;
    return geom::region::face_integral(surface, domain->loops, [&](double u, double v) {
        const geom::SurfaceTangents e = surface.tangents(u, v);
        return integrand(e.point, e.du.cross(e.dv));
    });
}

// The checker's volume integrand ((P − c)·N)/3: summed over a closed shell's faces, each with its
// use's sign, it gives the volume the shell encloses, whatever the reference point c.
struct VolumeIntegrand {
    platform::Vec3 reference;
    double operator()(platform::Vec3 point, platform::Vec3 normal) const {
        return (point - reference).dot(normal) / 3;
    }
};

}  // namespace norve::check
