// ops/measure/mass_properties.cpp
#include "ops/measure/mass_properties.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "check/check.h"
#include "check/classify/flux.h"
#include "geom/region/integral/face_integral.h"
#include "geom/surface.h"
#include "ops/degenerate.h"
#include "ops/measure/face_moments.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::measure {
namespace {

using platform::Vec3;

// A face the measurement cannot integrate refuses the body with the fast checker's report. When
// the fast rows find nothing, the report says which shell's volume could not be integrated, so a
// refusal never comes with an empty report.
OpError fails_checker(const topo::Model& model, topo::Body body, topo::FaceId face) {
    check::Report report = check::check(model, body, check::Level::Fast);
    if (report.violations.empty()) {
        std::vector<check::Unchecked> entries = report.unchecked;
        if (auto record = model.body(body.id))
            for (const topo::Shell& use : (*record)->shells) {
                auto shell = model.shell(use.id);
                if (!shell) continue;
                const auto& faces = (*shell)->faces;
                if (std::any_of(faces.begin(), faces.end(), [&](const topo::Face& f) { return f.id == face; })) {
                    entries.push_back(check::Unchecked::Volume{body.id, use.id});
                    break;
                }
            }
        report = std::move(report).with_unchecked(std::move(entries));
    }
    return OpError::InvalidInput{body, check::share(std::move(report))};
}

// The face's surface and bounded loops, or the refusal of the body when a loop gives none.
std::expected<check::FluxDomain, OpError> domain_of(const topo::Model& model, topo::Body body, topo::FaceId face) {
    auto domain = check::flux_domain(model, face);
    if (domain) return std::move(*domain);
    if (const auto* missing = std::get_if<topo::NotFound>(&domain.error().variant())) return std::unexpected(*missing);
    return std::unexpected(fails_checker(model, body, face));
}

std::expected<FaceList, OpError> face_list(const topo::Model& model, const topo::record::Body& body,
                                           topo::Orientation orientation) {
    FaceList faces;
    for (const topo::Shell& shell_use : body.shells) {
        const topo::record::Shell* shell = NORVE_TRY(model.shell(shell_use.id));
        const topo::Orientation s = topo::compose(shell_use.orientation, orientation);
        for (const topo::Face& face_use : shell->faces)
            faces.push_back({face_use.id, topo::compose(face_use.orientation, s) == topo::Orientation::Forward ? 1.0 : -1.0});
    }
    return faces;
}

// The centre of the box of the body's vertex points, or the origin without vertices.
std::expected<Vec3, OpError> vertex_box_centre(const topo::Model& model, topo::Body body) {
    const std::vector<topo::Vertex> vertices = NORVE_TRY(topo::vertices(model, body));
    if (vertices.empty()) return Vec3{0, 0, 0};
    Vec3 lo{platform::kInf, platform::kInf, platform::kInf}, hi = -lo;
    for (const topo::Vertex& v : vertices) {
        const Vec3 p = NORVE_TRY(model.vertex(v.id))->point;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Vec3{(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5};
}

// The domains of the face list's entries, each built when a pass first reaches its entry and
// reused by the passes after it.
using Domains = std::vector<check::FluxDomain>;

// Up to this many integrals of a table share one evaluation of the surface per node.
constexpr std::size_t kLanes = 8;

// The face's fluxes of `table` (at most N integrands) about `reference`, in one pass of N lanes;
// each lane takes the arithmetic of its own pass.
template <std::size_t N>
std::array<double, N> face_fluxes(const check::FluxDomain& domain, Vec3 reference, std::span<const Integrand> table) {
    const geom::Surface& surface = *domain.surface;
    return geom::region::face_integral(surface, domain.loops, [&](double u, double v) {
        const geom::SurfaceTangents e = surface.tangents(u, v);
        const Vec3 p = e.point - reference;
        const Vec3 n = e.du.cross(e.dv);
        std::array<double, N> out{};
        for (std::size_t k = 0; k < table.size(); ++k) out[k] = table[k](p, n);
        return out;
    });
}

// Adds the entry's sign times the face's flux of each integrand of any table to `sums`, eight
// integrands to a pass over the nodes.
void add_face(const check::FluxDomain& domain, Vec3 reference, std::span<const Integrand> table, double sign,
              std::span<double> sums) {
    for (std::size_t k = 0; k < table.size(); k += kLanes) {
        const std::size_t count = std::min(table.size() - k, kLanes);
        const auto lanes = [&]<std::size_t N>(std::array<double, N> fluxes) {
            for (std::size_t i = 0; i < count; ++i) sums[k + i] += fluxes[i] * sign;
        };
        const std::span<const Integrand> chunk = table.subspan(k, count);
        if (count <= 4)
            lanes(face_fluxes<4>(domain, reference, chunk));
        else
            lanes(face_fluxes<kLanes>(domain, reference, chunk));
    }
}

// One pass over the face list: per entry, a tick, then `add(domain, entry)` with the entry's face
// domain, built when a pass first reaches the entry and reused by the passes after it. The first
// failure ends the pass.
template <class Add>
std::expected<void, OpError> signed_pass(const topo::Model& model, topo::Body body, const FaceList& faces,
                                         math::Meter& meter, Domains& domains, Add&& add) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        NORVE_TRY(meter.tick());
        if (i == domains.size()) domains.push_back(NORVE_TRY(domain_of(model, body, faces[i].face)));
        add(domains[i], faces[i]);
    }
    return {};
}

// The area pass: per entry, a tick, then the face's area from `area_of(i)`; a face whose area is
// not a finite number refuses the body. The areas are added in list order.
template <class AreaOf>
std::expected<double, OpError> area_pass(const topo::Model& model, topo::Body body, const FaceList& faces,
                                         math::Meter& meter, AreaOf&& area_of) {
    double total = 0.0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        NORVE_TRY(meter.tick());
        const double area = NORVE_TRY(area_of(i));
        if (!std::isfinite(area)) return std::unexpected(fails_checker(model, body, faces[i].face));
        total += area;
    }
    return total;
}

}  // namespace

const std::array<Integrand, 4> FIRST = {moments::volume, moments::x, moments::y, moments::z};
const std::array<Integrand, 6> SECOND = {moments::xx, moments::yy, moments::zz,
                                         moments::xy, moments::yz, moments::zx};

Matrix3 MassProperties::inertia_about(Vec3 point) const {
    const Vec3 d = point - centroid;
    const double t = d.dot(d);
    Matrix3 out = inertia;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] += volume * ((i == j ? t : 0.0) - d[i] * d[j]);
    return out;
}

std::expected<std::vector<double>, OpError> integrate_faces(const topo::Model& model, topo::Body body,
                                                            const FaceList& faces, Vec3 reference,
                                                            std::span<const Integrand> table, math::Meter& meter) {
    Domains domains;
    std::vector<double> sums(table.size(), 0.0);
    NORVE_TRY(signed_pass(model, body, faces, meter, domains, [&](const check::FluxDomain& domain, FaceEntry entry) {
        add_face(domain, reference, table, entry.sign, sums);
    }));
    return sums;
}

std::expected<double, OpError> face_area(const topo::Model& model, topo::Body body, const FaceList& faces,
                                         math::Meter& meter) {
    return area_pass(model, body, faces, meter, [&](std::size_t i) -> std::expected<double, OpError> {
        return moments::area(NORVE_TRY(domain_of(model, body, faces[i].face)));
    });
}

std::expected<MassProperties, OpError> mass_properties(const topo::Model& model, topo::Body body, math::Meter& meter) {
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    if (record->kind != topo::record::BodyKind::Solid)
        return std::unexpected(degenerate(body, InputReason{InputReason::NotSolid{}}));
    const FaceList faces = NORVE_TRY(face_list(model, *record, body.orientation));
    const Vec3 c = NORVE_TRY(vertex_box_centre(model, body));

    // The first pass builds each face's domain; the second reuses them and integrates the areas
    // with the second moments, so the area pass only ticks, checks and adds.
    Domains domains;
    std::array<double, 4> first{};
    NORVE_TRY(signed_pass(model, body, faces, meter, domains, [&](const check::FluxDomain& domain, FaceEntry entry) {
        const std::array<double, 4> fluxes = moments::first(domain, c);
        for (std::size_t k = 0; k < first.size(); ++k) first[k] += fluxes[k] * entry.sign;
    }));
    const double volume = first[0];
    if (!(std::isfinite(volume) && volume > 0))
        return std::unexpected(
            degenerate(body, InputReason{InputReason::NotPositive{"the enclosed volume", volume}}));
    const Vec3 g = c + Vec3{first[1] / volume, first[2] / volume, first[3] / volume};
    if (!g.is_finite()) return std::unexpected(degenerate(body, InputReason{InputReason::NotFinite{"the centroid"}}));

    std::array<double, 6> s{};
    std::vector<double> areas;
    areas.reserve(faces.size());
    NORVE_TRY(signed_pass(model, body, faces, meter, domains, [&](const check::FluxDomain& domain, FaceEntry entry) {
        const std::array<double, 7> fluxes = moments::second_and_area(domain, g);
        for (std::size_t k = 0; k < s.size(); ++k) s[k] += fluxes[k] * entry.sign;
        areas.push_back(fluxes[6]);
    }));
    const double area = NORVE_TRY(area_pass(model, body, faces, meter, [&](std::size_t i) {
        return std::expected<double, OpError>(areas[i]);
    }));
    const double sxx = s[0], syy = s[1], szz = s[2], sxy = s[3], syz = s[4], szx = s[5];
    const Matrix3 inertia{{{syy + szz, -sxy, -szx}, {-sxy, szz + sxx, -syz}, {-szx, -syz, sxx + syy}}};
    // Second moments overflow long before the first ones do (cubes of coordinates past about
    // 1e102): such a tensor is refused, never returned.
    for (const auto& row : inertia)
        for (const double entry : row)
            if (!std::isfinite(entry))
                return std::unexpected(degenerate(body, InputReason{InputReason::NotFinite{"the inertia"}}));
    return MassProperties{volume, area, g, inertia};
}

}  // namespace norve::ops::measure
