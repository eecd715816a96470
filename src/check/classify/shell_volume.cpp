// check/classify/shell_volume.cpp: the signed volume a shell encloses, by the divergence theorem
// over its faces.
#include <algorithm>
#include <cmath>

#include "check/checker.h"
#include "check/classify/flux.h"

namespace norve::check {
namespace {

using platform::Vec3;

// The running box of a point set; NaN coordinates never widen it.
struct PointBox {
    Vec3 lo{INFINITY, INFINITY, INFINITY};
    Vec3 hi{-INFINITY, -INFINITY, -INFINITY};
    bool any = false;

    void add(Vec3 p) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        any = true;
    }
    // The midpoint on each axis; the origin for no points.
    Vec3 centre() const {
        if (!any) return {0, 0, 0};
        return {0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y, 0.5 * lo.z + 0.5 * hi.z};
    }
};

}  // namespace

std::optional<double> Checker::shell_volume(topo::ShellId id, bool reversed) const {
    auto shell = model->shell(id);
    if (!shell) return std::nullopt;
    const std::vector<topo::Face>& uses_of = (*shell)->faces;

    // The reference point: any point gives the same volume for a closed shell; the centre of the
    // vertices keeps the integrand's values, and so the rounding, small.
    PointBox box;
    for (const topo::Face& use : uses_of) {
        auto face = model->face(use.id);
        if (!face) return std::nullopt;
        for (const topo::record::Loop& loop : (*face)->loops)
            for (const topo::record::Coedge& c : loop.coedges) {
                auto edge = model->edge(c.edge);
                if (!edge) return std::nullopt;
                for (const topo::VertexId v : {(*edge)->start, (*edge)->end}) {
                    auto vertex = model->vertex(v);
                    if (!vertex) return std::nullopt;
                    box.add((*vertex)->point);
                }
            }
    }

    const VolumeIntegrand integrand{box.centre()};
    const topo::Orientation sense = reversed ? topo::Orientation::Reversed : topo::Orientation::Forward;
    double volume = 0.0;
    for (const topo::Face& use : uses_of) {
        auto flux = face_flux(*model, use.id, integrand);
        if (!flux) return std::nullopt;
        volume += use.orientation == sense ? *flux : -*flux;
    }
    return volume;
}

std::expected<std::vector<ShellVolume>, topo::ShellId> Checker::shell_volumes(
    std::span<const topo::Shell> shells) const {
    std::vector<ShellVolume> out;
    out.reserve(shells.size());
    for (const topo::Shell& s : shells) {
        const bool reversed = s.orientation != body.orientation;
        const std::optional<double> volume = shell_volume(s.id, reversed);
        if (!volume) return std::unexpected(s.id);
        out.push_back({{s.id, topo::compose(s.orientation, body.orientation)}, *volume});
    }
    return out;
}

}  // namespace norve::check
