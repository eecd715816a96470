// check/classify/domain/face_outline.cpp
#include "check/classify/domain/face_outline.h"

#include <array>
#include <utility>

#include "check/classify/domain/loop_polygons.h"
#include "platform/fault.h"

namespace norve::check {

namespace {

using geom::region::Polygon2;
using platform::Vec2;

// The probe shifts: (0, 0); (0, ±pv); then (+pu, 0), (+pu, ±pv), (−pu, 0), (−pu, ±pv).
struct Shifts {
    // Only the first `count` entries are probes; the rest stay unset. Nine is the most that can be
    // added: three multiples (0, +1, −1) in each of two directions.
    std::array<Vec2, 9> shift{};
    std::size_t count = 0;
};

Shifts shifts_of(const geom::Surface& surface) {
    const geom::SurfacePeriod period = surface.period();
    // A direction without a period reads as 0 and adds no shift, so a plain surface gets one
    // probe, a surface periodic in one direction three, and one periodic in both nine.
    const double pu = period.u.value_or(0.0), pv = period.v.value_or(0.0);
    Shifts s;
    const auto add = [&s](double du, double dv) { s.shift[s.count++] = {du, dv}; };
    add(0.0, 0.0);
    if (pv != 0.0) {
        add(0.0, pv);
        add(0.0, -pv);
    }
    if (pu != 0.0) {
        // With pu = 6 and no pv this gives (0, 0), (6, 0), (−6, 0). The order matters to callers
        // that stop at the first probe inside: the unshifted point is preferred.
        for (const double du : {pu, -pu}) {
            add(du, 0.0);
            if (pv != 0.0) {
                add(du, pv);
                add(du, -pv);
            }
        }
    }
    return s;
}

}  // namespace

std::expected<FaceOutline, topo::NotFound> FaceOutline::of(const topo::Model& model, topo::FaceId face_id,
                                                           double tolerance) {
    auto outline = outlined(model, face_id, tolerance, nullptr, true);
    // With no meter nothing can interrupt the chording, so the error must hold NotFound;
    // `std::get` would throw on the other alternative.
    if (!outline) return std::unexpected(std::get<topo::NotFound>(outline.error()));
    return std::move(*outline);
}

std::expected<FaceOutline, OutlineError> FaceOutline::of(const topo::Model& model, topo::FaceId face_id,
                                                         double tolerance, math::Meter& meter) {
    return outlined(model, face_id, tolerance, &meter, true);
}

std::expected<std::optional<geom::ParamBox>, topo::NotFound> FaceOutline::uv_box_of(const topo::Model& model,
                                                                                   topo::FaceId face_id,
                                                                                   double tolerance) {
    // With `whole` false the outline comes back without surface, space box or shifts, so only its
    // parameter box may be read.
    auto outline = outlined(model, face_id, tolerance, nullptr, false);
    if (!outline) return std::unexpected(std::get<topo::NotFound>(outline.error()));
    return outline->uv_box_;
}

std::expected<FaceOutline, OutlineError> FaceOutline::outlined(const topo::Model& model, topo::FaceId face_id,
                                                               double tolerance, math::Meter* meter, bool whole) {
    auto face_found = model.face(face_id);
    if (!face_found) return std::unexpected(face_found.error());
    const topo::record::Face& face = **face_found;
    auto surface = model.surface(face.surface);
    if (!surface) return std::unexpected(surface.error());

    FaceOutline outline;
    outline.face_ = face_id;
    outline.tolerance_ = tolerance;
    // A null meter means the chording runs without a poll. Nothing is shared yet, so a stop here
    // just drops the half-filled outline.
    auto polygons = loop_polygons(model, face, **surface, tolerance, meter);
    if (!polygons) return std::unexpected(polygons.error());
    outline.polygons_ = std::move(*polygons);
    outline.polygon_boxes_ = boxes_of_polygons(outline.polygons_);
    outline.uv_box_ = widened_box(outline.polygons_, outline.polygon_boxes_);
    // Edges are looked up even when only the parameter box is wanted, so an edge lookup that fails
    // is reported there too.
    auto edges = face_edges(model, face, whole);
    if (!edges) return std::unexpected(edges.error());
    outline.edges_ = std::move(edges->edges);
    // The parameter box alone needs no copy of the surface.
    if (!whole) return outline;
    outline.surface_ = **surface;

    // The space box: the surface's over the parameter box, with the edges' when every edge has one.
    if (outline.uv_box_) {
        std::optional<math::Aabb> b = (*surface)->bounds(*outline.uv_box_);
        // `bounds_` stays empty if the surface has no box or some edge lacks one: a box from only
        // part of the edges could fail to hold the face.
        if (b && edges->fully_bounded) {
            if (edges->box) b = b->united(*edges->box);
            // Inflating after the union grows the edges' box by the face tolerance as well.
            outline.bounds_ = b->inflated(face.tolerance);
        }
    }
    // The shifts are worked out once and stored because each side query walks them. `rebound` does
    // not refresh them, so the rebound surface must keep the same periods.
    const Shifts shifts = shifts_of(**surface);
    outline.shifts_ = shifts.shift;
    outline.shift_count_ = shifts.count;
    return outline;
}

std::expected<FaceOutline, topo::NotFound> FaceOutline::rebound(const topo::Model& model) && {
    auto face = model.face(face_);
    // Both lookups come before the first write, so a failure leaves this outline as it was.
    if (!face) return std::unexpected(face.error());
    auto surface = model.surface((*face)->surface);
    if (!surface) return std::unexpected(surface.error());
    surface_ = **std::move(surface);
    // Without this, polygons let go earlier would be chorded again from the former model, which
    // may no longer exist.
    if (released_) released_->model = &model;
    return std::move(*this);
}

const std::vector<Polygon2>& FaceOutline::polygons() const {
    // Once released, `polygons_` is empty for good and the shared `Released` record holds the
    // polygons instead.
    if (!released_) return polygons_;
    Released& released = *released_;
    // The acquire load pairs with the release store below: a thread that reads true also sees the
    // finished vector, and needs no lock.
    if (released.chorded.load(std::memory_order_acquire)) return released.polygons;
    // The lock orders the chording before every later read of `chorded`, in every thread.
    const std::lock_guard<std::mutex> lock(released.chording);
    // Two threads can both read false above; the one that gets the lock second finds the work done
    // and skips it.
    if (!released.chorded.load(std::memory_order_relaxed)) {
        auto face = released.model->face(face_);
        if (!face) throw InternalFault("a face whose outline let its polygons go stays in its model");
        // The stored surface and tolerance are used again, so the chording has the same settings
        // as the first time. A throw leaves `chorded` false and frees the lock.
        auto polygons = loop_polygons(*released.model, **face, surface_, tolerance_);
        if (!polygons) throw InternalFault("a face whose outline let its polygons go chords again");
        released.polygons = std::move(*polygons);
        released.chorded.store(true, std::memory_order_release);
    }
    return released.polygons;
}

std::expected<void, math::Interrupted> FaceOutline::polygons(math::Meter& meter) const {
    // Success means only that `polygons()` can now answer without chording, which is also true of
    // an outline that never let its polygons go.
    if (!released_ || released_->chorded.load(std::memory_order_acquire)) return {};
    Released& released = *released_;
    const std::lock_guard<std::mutex> lock(released.chording);
    if (released.chorded.load(std::memory_order_relaxed)) return {};
    auto face = released.model->face(face_);
    if (!face) throw InternalFault("a face whose outline let its polygons go stays in its model");
    auto polygons = loop_polygons(*released.model, **face, surface_, tolerance_, &meter);
    if (!polygons) {
        // A stop is the one failure handed to the caller. `chorded` stays false, so the next call
        // chords from the start.
        if (const auto* stop = std::get_if<math::Interrupted>(&polygons.error())) return std::unexpected(*stop);
        throw InternalFault("a face whose outline let its polygons go chords again");
    }
    released.polygons = std::move(*polygons);
    released.chorded.store(true, std::memory_order_release);
    return {};
}

void FaceOutline::release_polygons(const topo::Model& model) {
    // A second release does nothing: it keeps the model recorded first and any polygons chorded
    // since.
    if (released_) return;
    released_ = std::make_shared<Released>();
    // Only the address is kept, so the model must outlive this outline's use of it, or be replaced
    // through `rebound`.
    released_->model = &model;
    // Swapping with a temporary frees the storage, where `clear` would keep the capacity.
    // References obtained earlier from `polygons()` dangle after this; the boxes and edges stay.
    std::vector<Polygon2>().swap(polygons_);
}

}  // namespace norve::check
