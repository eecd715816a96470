// check/classify/shell_volume.cpp: the signed volume a shell encloses, by the divergence theorem
// over its faces.
#include <algorithm>
#include <cmath>
#include <utility>

#include "check/classify/body_faces.h"
#include "check/classify/flux.h"
#include "check/classify/nurbs_tangents.h"
#include "geom/region/integral/surface_rows.h"

namespace norve::check {
namespace {

using platform::Vec3;

// The running box of a point set, axis by axis over the finite coordinates only: a NaN or an
// infinite coordinate never widens it, so its centre stays finite.
struct PointBox {
    Vec3 lo{INFINITY, INFINITY, INFINITY};
    Vec3 hi{-INFINITY, -INFINITY, -INFINITY};

    void add(Vec3 p) {
        widen(lo.x, hi.x, p.x);
        widen(lo.y, hi.y, p.y);
        widen(lo.z, hi.z, p.z);
    }
    // The midpoint on each axis; 0 on an axis without a finite coordinate (the origin for no
    // points), which serves as well, since a closed shell's volume does not depend on it.
    Vec3 centre() const { return {mid(lo.x, hi.x), mid(lo.y, hi.y), mid(lo.z, hi.z)}; }

private:
    static void widen(double& l, double& h, double c) {
        if (!std::isfinite(c)) return;
        l = std::min(l, c);
        h = std::max(h, c);
    }
    static double mid(double l, double h) { return l <= h ? 0.5 * l + 0.5 * h : 0.0; }
};

// While every coordinate of a row's ends, its v, the surface's extent over it and the reference
// point stay below this, neither the integrand nor its integral over the row comes near overflow.
constexpr double kSafe = 1e50;

// The volume integrand at (u, v) from the surface's rows, which give `Surface::tangents`' bits
// while computing what a row or a surface keeps once (a cylinder's cosines and sines of a row's
// nodes, a plane's normal). It vouches for the rows whose inner integral is certainly finite, so
// that the region integral passes over the nodes that add nothing, with the same bits.
template <class Rows>
struct RowsIntegrand {
    Rows rows;
    const VolumeIntegrand& integrand;
    double reference_size;

    double operator()(double u, double v) {
        const geom::region::Tangents t = rows.at(u, v);
        if constexpr (requires { rows.flat_normal(); })
            return integrand(t.point, rows.flat_normal().first);
        else
            return integrand(t.point, t.du.cross(t.dv));
    }
    bool finite_row(double lo, double hi, double v) const {
        const double reach = std::fabs(lo) + std::fabs(hi);
        return reach <= kSafe && std::fabs(v) <= kSafe && rows.extent(reach, v) + reference_size <= kSafe;
    }
};

// The face's flux of the volume integrand: `face_flux`'s value, a NURBS surface's tangents taken
// through `NurbsTangents` and every other kind's through its rows, which give the same values for
// less work.
std::expected<double, FluxError> volume_flux(const topo::Model& model, topo::FaceId face,
                                             const VolumeIntegrand& integrand) {
    auto domain = flux_domain(model, face);
    if (!domain) return std::unexpected(domain.error());
    const geom::Surface& surface = *domain->surface;
    const auto* nurbs = geom::get_if<geom::nurbs::NurbsSurface>(&surface);
    if (nurbs == nullptr) {
        const Vec3 c = integrand.reference;
        const double size = std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z);
        return geom::region::with_rows(surface, [&](auto rows) {
            RowsIntegrand<decltype(rows)> f{std::move(rows), integrand, size};
            return geom::region::face_integral(surface, domain->loops, f);
        });
    }
    NurbsTangents tangents(*nurbs);
    return geom::region::face_integral(surface, domain->loops, [&](double u, double v) {
        const geom::SurfaceTangents e = tangents(u, v);
        return integrand(e.point, e.du.cross(e.dv));
    });
}

}  // namespace

std::optional<double> BodyFaces::shell_volume(topo::ShellId id, bool reversed) const {
    auto shell = model_->shell(id);
    if (!shell) return std::nullopt;
    const auto& uses_of = (*shell)->faces;

    // The reference point: any point gives the same volume for a closed shell; the centre of the
    // vertices keeps the integrand's values, and so the rounding, small.
    PointBox box;
    for (const topo::Face& use : uses_of) {
        auto face = model_->face(use.id);
        if (!face) return std::nullopt;
        for (const topo::record::Loop& loop : (*face)->loops)
            for (const topo::record::Coedge& c : loop.coedges) {
                auto edge = model_->edge(c.edge);
                if (!edge) return std::nullopt;
                for (const topo::VertexId v : {(*edge)->start, (*edge)->end}) {
                    auto vertex = model_->vertex(v);
                    if (!vertex) return std::nullopt;
                    box.add((*vertex)->point);
                }
            }
    }

    const VolumeIntegrand integrand{box.centre()};
    const topo::Orientation sense = reversed ? topo::Orientation::Reversed : topo::Orientation::Forward;
    double volume = 0.0;
    for (const topo::Face& use : uses_of) {
        auto flux = volume_flux(*model_, use.id, integrand);
        if (!flux) return std::nullopt;
        volume += use.orientation == sense ? *flux : -*flux;
    }
    return volume;
}

std::expected<std::vector<ShellVolume>, topo::ShellId> BodyFaces::shell_volumes(
    std::span<const topo::Shell> shells) const {
    math::Meter unpolled;
    return *shell_volumes(shells, unpolled);
}

std::expected<std::expected<std::vector<ShellVolume>, topo::ShellId>, math::Interrupted> BodyFaces::shell_volumes(
    std::span<const topo::Shell> shells, math::Meter& meter) const {
    using Found = std::expected<std::vector<ShellVolume>, topo::ShellId>;
    std::vector<ShellVolume> out;
    out.reserve(shells.size());
    for (const topo::Shell& s : shells) {
        if (auto asked = meter.poll(); !asked) return std::unexpected(asked.error());
        const bool reversed = s.orientation != body_.orientation;
        const std::optional<double> volume = shell_volume(s.id, reversed);
        if (!volume) return Found(std::unexpected(s.id));
        out.push_back({{s.id, topo::compose(s.orientation, body_.orientation)}, *volume});
    }
    return Found(std::move(out));
}

}  // namespace norve::check
