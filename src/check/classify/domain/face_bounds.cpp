// check/classify/domain/face_bounds.cpp: the boxes that hold a face, found from its loops' curves
// before it is chorded.
#include <cmath>
#include <optional>
#include <span>

#include "check/classify/domain/face_outline.h"
#include "check/classify/domain/param_widths.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/region/piece.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::check {

namespace {

using geom::region::Piece;
using platform::Vec2;
using platform::Vec3;

using platform::kInf;

// A box in (u, v) holding a pcurve over t0..t1 (not the tightest): a line's ends, a circle's or
// an ellipse's whole disc, a NURBS curve's control points (when every weight is positive); none
// for anything else.
std::optional<geom::ParamBox> enclosing_uv(const geom::Curve2& curve, double t0, double t1) {
    const auto box_of = [](std::span<const Vec2> points) {
        geom::ParamBox box{{kInf, -kInf}, {kInf, -kInf}};
        for (const Vec2 p : points) {
            box.u = {std::fmin(box.u.lo, p.x), std::fmax(box.u.hi, p.x)};
            box.v = {std::fmin(box.v.lo, p.y), std::fmax(box.v.hi, p.y)};
        }
        return box;
    };
    const auto disc = [](Vec2 centre, double radius) {
        return geom::ParamBox{{centre.x - radius, centre.x + radius}, {centre.y - radius, centre.y + radius}};
    };
    if (const auto* line = curve.get_if<geom::Line2>()) {
        const Vec2 ends[2] = {line->origin + t0 * line->direction, line->origin + t1 * line->direction};
        return box_of(ends);
    }
    if (const auto* circle = curve.get_if<geom::Circle2>()) return disc(circle->frame.origin(), std::fabs(circle->radius));
    if (const auto* ellipse = curve.get_if<geom::Ellipse2>())
        return disc(ellipse->frame.origin(), std::fmax(std::fabs(ellipse->major_radius), std::fabs(ellipse->minor_radius)));
    if (const auto* nurbs = curve.get_if<geom::nurbs::NurbsCurve2>()) {
        for (const double w : nurbs->weights())
            if (!(w > 0.0) || !std::isfinite(w)) return std::nullopt;
        return box_of(nurbs->control_points());
    }
    return std::nullopt;
}

// The box of the surface over `box`: `Surface::bounds`, except that a cylinder run over a whole
// turn or more is bounded without trigonometry by its axis segment grown by the radius across
// each coordinate (|r·cos u·x_k + r·sin u·y_k| ≤ |r|·hypot(x_k, y_k)), which is the same box up
// to rounding, far below the margin the caller adds.
std::optional<math::Aabb> enclosing_surface_box(const geom::Surface& surface, const geom::ParamBox& box) {
    if (const auto* cylinder = geom::get_if<geom::Cylinder>(&surface);
        cylinder && box.u.hi - box.u.lo >= math::kTwoPi && std::isfinite(box.v.lo) && std::isfinite(box.v.hi)) {
        const math::Frame& f = cylinder->frame;
        const double r = std::fabs(cylinder->radius);
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const double across = r * std::hypot(f.x()[k], f.y()[k]);
            const double a = box.v.lo * f.z()[k], b = box.v.hi * f.z()[k];
            lo[k] = f.origin()[k] + std::fmin(a, b) - across;
            hi[k] = f.origin()[k] + std::fmax(a, b) + across;
        }
        const math::Aabb out{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
        if (out.min.is_finite() && out.max.is_finite()) return out;
    }
    return surface.bounds(box);
}

// The box of an edge's curve over its range: a circle's or an ellipse's whole, which holds any
// arc's and costs no trigonometry, else the curve's over the range.
std::optional<math::Aabb> enclosing_edge_box(const topo::Model& model, const topo::record::Edge& edge, bool& failed) {
    const topo::CurveId* curve_id = edge.geometry.curve();
    if (curve_id == nullptr) return std::nullopt;
    auto curve = model.curve(*curve_id);
    if (!curve) {
        failed = true;
        return std::nullopt;
    }
    std::optional<math::Aabb> box;
    const auto around = [](Vec3 centre, double r) { return math::Aabb{centre - Vec3{r, r, r}, centre + Vec3{r, r, r}}; };
    if (const auto* circle = geom::get_if<geom::Circle>(&**curve)) {
        box = around(circle->frame.origin(), std::fabs(circle->radius));
    } else if (const auto* ellipse = geom::get_if<geom::Ellipse>(&**curve)) {
        box = around(ellipse->frame.origin(), std::fmax(std::fabs(ellipse->major_radius), std::fabs(ellipse->minor_radius)));
    } else {
        box = (*curve)->bounds(edge.geometry.range().lo(), edge.geometry.range().hi());
    }
    if (!box) failed = true;
    return box;
}

}  // namespace

std::optional<math::Aabb> FaceOutline::enclosing_bounds(const topo::Model& model, topo::FaceId face_id,
                                                        double tolerance) {
    auto face_found = model.face(face_id);
    if (!face_found) return std::nullopt;
    const topo::record::Face& face = **face_found;
    auto surface = model.surface(face.surface);
    if (!surface) return std::nullopt;
    // The chord tolerance only matters to a curved pcurve: it is found when the first one comes.
    std::optional<double> c;
    std::optional<geom::ParamBox> uv;
    // The edges' boxes united, to be grown once by the largest edge tolerance: that holds each
    // box grown by its own (a tolerance below 0 or not a number only shrinks a box).
    std::optional<math::Aabb> edges;
    double edge_tolerance = 0.0;
    double sag = 0.0;
    for (const topo::record::Loop& loop : face.loops) {
        // The loops `usable` keeps, read in place: one that does not resolve leaves the bound to
        // the outline, one with no coedge or a range that is not finite and increasing is not
        // chorded. Every edge's box counts, chorded or not.
        bool chorded = !loop.coedges.empty();
        for (const topo::record::Coedge& coedge : loop.coedges) {
            auto edge = model.edge(coedge.edge);
            if (!edge || !model.contains(coedge.pcurve)) return std::nullopt;
            const math::Interval& range = (*edge)->geometry.range();
            if (!(std::isfinite(range.lo()) && std::isfinite(range.hi()) && range.lo() < range.hi())) chorded = false;
            bool failed = false;
            const std::optional<math::Aabb> box = enclosing_edge_box(model, **edge, failed);
            if (failed) return std::nullopt;
            if (!box) continue;
            edges = edges ? edges->united(*box) : *box;
            if ((*edge)->tolerance > edge_tolerance) edge_tolerance = (*edge)->tolerance;
        }
        if (!chorded) continue;
        for (const topo::record::Coedge& coedge : loop.coedges) {
            const math::Interval& range = (**model.edge(coedge.edge)).geometry.range();
            const topo::Held<geom::Curve2> pcurve = *model.curve2(coedge.pcurve);
            const Piece piece{&*pcurve, range.lo(), range.hi(), coedge.orientation == topo::Orientation::Reversed};
            const std::optional<geom::ParamBox> b = enclosing_uv(*piece.curve, piece.t0, piece.t1);
            if (!b) return std::nullopt;
            uv = uv ? geom::ParamBox{{std::fmin(uv->u.lo, b->u.lo), std::fmax(uv->u.hi, b->u.hi)},
                                     {std::fmin(uv->v.lo, b->v.lo), std::fmax(uv->v.hi, b->v.hi)}}
                    : *b;
            // A line's chord is exact: its sag is 0 whatever the tolerance.
            if (pcurve->get_if<geom::Line2>()) continue;
            if (!c) c = chord(model, face, **surface, tolerance);
            const double s = piece.chords(*c).sag;
            if (s > sag) sag = s;
        }
    }
    // No usable loop: the outline has no box either, which a caller learns by building it.
    if (!uv) return std::nullopt;
    // The polygons' points are the curves' samples, within rounding of the curves: a margin far
    // above rounding and far below any face keeps the box around them.
    const auto margin = [](double lo, double hi) { return 0x1p-30 * (1.0 + std::fmax(std::fabs(lo), std::fabs(hi))); };
    const double wu = sag + margin(uv->u.lo, uv->u.hi), wv = sag + margin(uv->v.lo, uv->v.hi);
    const geom::ParamBox widened{{uv->u.lo - wu, uv->u.hi + wu}, {uv->v.lo - wv, uv->v.hi + wv}};
    if (!(widened.u.lo <= widened.u.hi && widened.v.lo <= widened.v.hi)) return std::nullopt;
    std::optional<math::Aabb> b = enclosing_surface_box(**surface, widened);
    if (!b) return std::nullopt;
    if (edges) b = b->united(edges->inflated(edge_tolerance));
    const math::Aabb grown = b->inflated(face.tolerance);
    const double scale = std::fmax(std::fmax(grown.max.norm(), grown.min.norm()), 1.0);
    return grown.inflated(0x1p-30 * scale);
}

}  // namespace norve::check
