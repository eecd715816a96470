// mesh/edge_counts.cpp
#include "mesh/edge_counts.h"

#include <algorithm>
#include <cmath>

#include "check/classify/domain/face_domain.h"
#include "geom/curve2.h"
#include "mesh/lattice.h"
#include "mesh/skip_nan.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::mesh {

using platform::kInf;
using platform::Vec2;
using topo::EdgeId;
using topo::FaceId;

namespace {

constexpr double kCap = static_cast<double>(kMaxEdgeSegments);

// The steps of a face over its domain's box (the whole plane when the domain has none).
std::expected<FaceSteps, MeshError> face_steps(const topo::Model& model, FaceId face, const geom::Surface& surface,
                                               double chord) {
    const std::optional<geom::ParamBox> uv_box = NORVE_TRY(check::FaceDomain::uv_box_of(model, face, chord));
    const geom::ParamBox box = uv_box.value_or(geom::ParamBox{{-kInf, kInf}, {-kInf, kInf}});
    return FaceSteps{box, surface.chord_steps(box, chord)};
}

// What one parameter direction asks of an edge: the direction's parameter travel over its step;
// 0 when the curve does not move that way, +∞ when the quotient is not finite (no count meets it).
double ratio_along(double travel, double step) {
    if (!(travel > 0.0)) return 0.0;
    const double q = travel / step;
    return std::isfinite(q) ? q : kInf;
}

// The steps a coedge's pcurve asks along its own stretch of the surface: over the box of 65
// samples; none when the box holds no point, and the face's steps stand in.
std::optional<geom::ChordSteps> coedge_steps(const geom::Curve2& pcurve, const geom::Surface& surface, double t0,
                                             double t1, double chord) {
    geom::ParamBox box{{kInf, -kInf}, {kInf, -kInf}};
    for (int k = 0; k <= 64; ++k) {
        const double f = static_cast<double>(k) / 64.0;
        const Vec2 p = pcurve.point((1.0 - f) * t0 + f * t1);
        // These pass over NaN, as fmin/fmax do.
        box.u.lo = skip_nan_min(box.u.lo, p.x);
        box.u.hi = skip_nan_max(box.u.hi, p.x);
        box.v.lo = skip_nan_min(box.v.lo, p.y);
        box.v.hi = skip_nan_max(box.v.hi, p.y);
    }
    if (box.u.lo <= box.u.hi && box.v.lo <= box.v.hi) return surface.chord_steps_along(box, chord);
    return std::nullopt;
}

// One face of the body at one chord: its record and surface, and its own steps computed at most
// once, when first needed.
class FaceAt {
public:
    static std::expected<FaceAt, MeshError> make(const topo::Model& model, FaceId id, double chord) {
        const topo::record::Face* face = NORVE_TRY(model.face(id));
        return FaceAt(model, id, *face, *NORVE_TRY(model.surface(face->surface)), chord);
    }

    const topo::record::Face& record() const { return face_; }

    std::expected<FaceSteps, MeshError> own_steps() {
        if (!steps_) steps_ = NORVE_TRY(face_steps(model_, id_, surface_, chord_));
        return *steps_;
    }

    // The larger of what the coedge's two directions ask of its edge.
    std::expected<double, MeshError> ratio_of(const topo::record::Coedge& coedge) {
        const topo::record::Edge* edge = NORVE_TRY(model_.edge(coedge.edge));
        const double t0 = edge->geometry.range().lo(), t1 = edge->geometry.range().hi();
        const auto pcurve = NORVE_TRY(model_.curve2(coedge.pcurve));
        const Vec2 speed = pcurve->speed_bounds(t0, t1);
        std::optional<geom::ChordSteps> along;
        if (!edge->geometry.is_degenerate()) along = coedge_steps(*pcurve, surface_, t0, t1, chord_);
        if (!along) along = NORVE_TRY(own_steps()).steps;
        const double dt = t1 - t0;
        return std::max(ratio_along(speed.x * dt, along->du), ratio_along(speed.y * dt, along->dv));
    }

private:
    FaceAt(const topo::Model& model, FaceId id, const topo::record::Face& face, geom::Surface surface, double chord)
        : model_(model), id_(id), face_(face), surface_(std::move(surface)), chord_(chord) {}

    const topo::Model& model_;
    FaceId id_;
    const topo::record::Face& face_;
    geom::Surface surface_;  // a copy: the model hands surfaces out by value
    double chord_;
    std::optional<FaceSteps> steps_;
};

// The largest ratio the curve and every face of the body ask of one edge at `chord`.
std::expected<double, MeshError> edge_ratio(const topo::Model& model, const topo::Walk& walk, EdgeId e,
                                            double chord, math::Meter& meter) {
    const topo::record::Edge* edge = NORVE_TRY(model.edge(e));
    double ratio = 0.0;
    if (const topo::CurveId* c = edge->geometry.curve()) {
        const auto curve = NORVE_TRY(model.curve(*c));
        const double own = curve->chord_count(edge->geometry.range().lo(), edge->geometry.range().hi(), chord).ratio;
        if (!std::isnan(own)) ratio = own;
    }
    for (const topo::Face& f : walk.faces) {
        NORVE_TRY(meter.tick());
        FaceAt face = NORVE_TRY(FaceAt::make(model, f.id, chord));
        for (const topo::record::Loop& loop : face.record().loops)
            for (const topo::record::Coedge& coedge : loop.coedges)
                if (coedge.edge == e) ratio = std::max(ratio, NORVE_TRY(face.ratio_of(coedge)));
    }
    return ratio;
}

// The finest chord at which the edge's ratio stays within the cap. Every chord step grows as the
// root of the chord, so the ratio shrinks as its root; the estimate is checked against the edge's
// own count and raised until it passes, since the faces' domains are themselves sampled at the
// chord. +∞ when no chord does.
std::expected<double, MeshError> finest_chord(const topo::Model& model, const topo::Walk& walk, EdgeId e,
                                              double chord, double ratio, math::Meter& meter) {
    double finest = chord * (ratio / kCap) * (ratio / kCap);
    for (int attempt = 0; attempt < 64 && std::isfinite(finest); ++attempt) {
        const double at = NORVE_TRY(edge_ratio(model, walk, e, finest, meter));
        if (at <= kCap) return finest;
        finest *= std::max((at / kCap) * (at / kCap), 1.0 + 0x1p-40);
    }
    return kInf;
}

}  // namespace

std::expected<EdgeCounts, MeshError> edge_counts(const topo::Model& model, const topo::Walk& walk,
                                                 const std::vector<bool>& is_selected,
                                                 const std::set<EdgeId>& used, double chord, math::Meter& meter) {
    EdgeCounts out;
    out.selected_steps.reserve(walk.faces.size());
    for (std::size_t f = 0; f < walk.faces.size(); ++f) {
        NORVE_TRY(meter.tick());
        FaceAt face = NORVE_TRY(FaceAt::make(model, walk.faces[f].id, chord));
        if (is_selected[f]) out.selected_steps.push_back(NORVE_TRY(face.own_steps()));
        for (const topo::record::Loop& loop : face.record().loops)
            for (const topo::record::Coedge& coedge : loop.coedges) {
                if (!used.contains(coedge.edge)) continue;
                const double ratio = NORVE_TRY(face.ratio_of(coedge));
                double& entry = out.asked[coedge.edge];
                entry = std::max(entry, ratio);
            }
    }
    return out;
}

std::expected<std::uint64_t, MeshError> edge_segment_count(const topo::Model& model, const topo::Walk& walk,
                                                           EdgeId edge, double chord, const geom::ChordCount& curve,
                                                           std::optional<double> asked, math::Meter& meter) {
    const double ratio = std::max(std::isnan(curve.ratio) ? 0.0 : curve.ratio, asked.value_or(0.0));
    if (ratio > kCap) {
        const double finest = NORVE_TRY(finest_chord(model, walk, edge, chord, ratio, meter));
        return std::unexpected(MeshError::ChordTooFine{edge, chord, finest});
    }
    std::optional<std::uint64_t> count;
    if (asked) count = saturating_count(std::ceil(*asked));
    return edge_segments(curve.segments, count);
}

std::uint64_t edge_segments(std::uint64_t curve_count, std::optional<std::uint64_t> asked) {
    return std::clamp<std::uint64_t>(std::max(curve_count, asked.value_or(0)), 1, kMaxEdgeSegments);
}

}  // namespace norve::mesh
