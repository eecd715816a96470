// ops/boolean/near_coincident.cpp
#include "ops/boolean/near_coincident.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "geom/surface.h"

namespace norve::ops::boolean {
namespace {

// The surface kind of a face; a point where it does not resolve.
geom::GeomKind kind_of(const topo::Model& model, topo::FaceId id) {
    if (const auto face = model.face(id))
        if (const auto surface = model.surface((*face)->surface)) return (*surface)->geom_kind();
    return geom::GeomKind::point();
}

// The parameter a curve is measured at: its domain's middle, its finite end, or 0.
double measured_at(const geom::Curve& curve) {
    const geom::ParamRange d = curve.domain();
    if (std::isfinite(d.lo) && std::isfinite(d.hi)) return 0.5 * d.lo + 0.5 * d.hi;
    if (std::isfinite(d.lo)) return d.lo;
    if (std::isfinite(d.hi)) return d.hi;
    return 0.0;
}

// Where a tangent curve is measured along its length: a bounded one at its quarters, since two
// surfaces tangent along a circle and moved a little across it turn apart most a quarter turn
// from where they stand farthest apart, and never nowhere on all four; an unbounded one (a line,
// along which two ruled surfaces turn apart alike) where `measured_at` says.
std::vector<double> measured_along(const geom::Curve& curve) {
    const geom::ParamRange d = curve.domain();
    if (!std::isfinite(d.lo) || !std::isfinite(d.hi)) return {measured_at(curve)};
    const double step = 0.25 * d.hi - 0.25 * d.lo;
    return {d.lo, d.lo + step, d.lo + 2 * step, d.lo + 3 * step};
}

}  // namespace

std::optional<std::array<topo::FaceId, 2>> nearly_coincident(const topo::Model& model,
                                                              std::span<const FacePair> pairs) {
    math::Meter unpolled;
    return *nearly_coincident(model, pairs, unpolled);
}

std::expected<std::optional<std::array<topo::FaceId, 2>>, math::Interrupted> nearly_coincident(
    const topo::Model& model, std::span<const FacePair> pairs, math::Meter& meter) {
    using Found = std::optional<std::array<topo::FaceId, 2>>;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k % 4096 == 0)
            if (auto asked = meter.poll(); !asked) return std::unexpected(asked.error());
        const FacePair& pair = pairs[k];
        const auto fa = model.face(pair.faces[0]);
        const auto fb = model.face(pair.faces[1]);
        if (!fa || !fb) continue;
        const auto sa = model.surface((*fa)->surface);
        const auto sb = model.surface((*fb)->surface);
        if (!sa || !sb) continue;
        // The sine of the angle between the two surfaces' normals at p; none where either has none.
        const auto apart = [&](platform::Vec3 p) -> std::optional<double> {
            const auto pa = (*sa)->project(p);
            const auto pb = (*sb)->project(p);
            if (!pa || !pb) return std::nullopt;
            const auto na = (*sa)->normal(pa->uv.x, pa->uv.y);
            const auto nb = (*sb)->normal(pb->uv.x, pb->uv.y);
            if (!na || !nb) return std::nullopt;
            return na->cross(*nb).norm();
        };
        // Surfaces taken as one that turn apart by more than the angular tolerance: they cross
        // somewhere, as nearly tangent as they are turned.
        if (pair.intersection.get_if<geom::SurfaceIntersection::Coincident>() &&
            (*sa)->kind() != geom::SurfaceKind::Nurbs && (*sb)->kind() != geom::SurfaceKind::Nurbs) {
            const auto sine = apart((*sa)->point(0.0, 0.0));
            if (sine && *sine > model.precision().angular_tolerance && *sine < kNearlyTangentCrossing)
                return Found(pair.faces);
            continue;
        }
        const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
        if (!section) continue;
        for (const geom::MeetCurve& c : section->curves) {
            if (c.kind == geom::MeetKind::Crossing) {
                const auto sine = apart(c.curve.point(measured_at(c.curve)));
                if (sine && *sine < kNearlyTangentCrossing) return Found(pair.faces);
                continue;
            }
            // Surfaces taken as tangent along a curve that turn apart along it by more than the
            // angular tolerance: they cross beside it, as nearly tangent as they are turned.
            for (const double t : measured_along(c.curve)) {
                const auto sine = apart(c.curve.point(t));
                if (sine && *sine > model.precision().angular_tolerance) return Found(pair.faces);
            }
        }
    }
    return Found(std::nullopt);
}

std::optional<std::array<topo::FaceId, 2>> grazing_section_end(const topo::Model& model,
                                                                const Interferences& paving) {
    const double angular = model.precision().angular_tolerance;
    for (const SectionEdge& edge : paving.section_edges) {
        if (edge.curve >= paving.section_curves.size()) continue;
        const std::size_t pair = paving.section_curves[edge.curve].pair;
        if (pair >= paving.pairs.size()) continue;
        const std::array<topo::FaceId, 2>& faces = paving.pairs[pair].faces;
        const auto fa = model.face(faces[0]);
        const auto fb = model.face(faces[1]);
        if (!fa || !fb) continue;
        const auto sa = model.surface((*fa)->surface);
        const auto sb = model.surface((*fb)->surface);
        if (!sa || !sb) continue;
        // Two planes cross at one angle all along their section, which `nearly_coincident` measures.
        if ((*sa)->kind() == geom::SurfaceKind::Plane && (*sb)->kind() == geom::SurfaceKind::Plane) continue;
        // The pcurves' ends are pinned onto the end vertices, so their normals are read there
        // without a projection.
        for (const double t : edge.range) {
            const platform::Vec2 a = edge.pcurves[0].point(t), b = edge.pcurves[1].point(t);
            const auto na = (*sa)->normal(a.x, a.y);
            const auto nb = (*sb)->normal(b.x, b.y);
            if (!na || !nb) continue;
            const double sine = na->cross(*nb).norm();
            if (sine > angular && sine < kNearlyTangentCrossing) return faces;
        }
    }
    return std::nullopt;
}

OpError too_nearly_coincident(const topo::Model& model, const std::array<topo::FaceId, 2>& faces) {
    return OpError::Unsupported{topo::Face{faces[0], topo::Orientation::Forward}, kind_of(model, faces[0]),
                                topo::Face{faces[1], topo::Orientation::Forward}, kind_of(model, faces[1])};
}

OpError refused_near(const topo::Model& model, const std::optional<std::array<topo::FaceId, 2>>& near,
                     OpError error) {
    if (near && std::holds_alternative<OpError::Internal>(error.variant())) return too_nearly_coincident(model, *near);
    return error;
}

}  // namespace norve::ops::boolean
