// check/classify/domain/domain_sides.cpp: where parameter points lie in a face's domain, through
// its side index built on first use, or through its polygons' own boxes and indexes before that.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "check/classify/domain/face_domain.h"
#include "check/classify/domain/param_widths.h"

namespace norve::check {

using geom::region::Polygon2;
using platform::Vec2;

const geom::region::SideIndex& FaceDomain::index() const {
    // A moved-from domain has no index of its own: it reads as the empty domain it now is.
    if (!index_) {
        static const geom::region::SideIndex empty = geom::region::SideIndex::make({});
        return empty;
    }
    LazyIndex& lazy = *index_;
    if (lazy.built.load(std::memory_order_acquire)) return lazy.index;
    // The lock orders the build before every later read of `built`, in every thread.
    const std::lock_guard<std::mutex> lock(lazy.building);
    if (!lazy.built.load(std::memory_order_relaxed)) {
        lazy.index = geom::region::SideIndex::make(outline_.polygons());
        lazy.built.store(true, std::memory_order_release);
    }
    return lazy.index;
}

std::expected<void, math::Interrupted> FaceDomain::index(math::Meter& meter) const {
    if (!index_ || indexed()) return {};
    LazyIndex& lazy = *index_;
    const std::lock_guard<std::mutex> lock(lazy.building);
    if (lazy.built.load(std::memory_order_relaxed)) return {};
    if (auto chorded = outline_.polygons(meter); !chorded) return std::unexpected(chorded.error());
    auto made = geom::region::SideIndex::make(outline_.polygons(), meter);
    if (!made) return std::unexpected(made.error());
    lazy.index = std::move(*made);
    lazy.built.store(true, std::memory_order_release);
    return {};
}

bool FaceDomain::indexed() const { return index_ && index_->built.load(std::memory_order_acquire); }

ShiftedSide FaceDomain::side(Vec2 uv) const {
    const double band = bands(surface(), uv, tolerance()).smaller();
    const geom::region::SideIndex& sides = index();
    std::optional<Vec2> on;
    for (const Vec2 shift : outline_.shifts()) {
        const geom::region::RegionSide r = sides.side(uv + shift, band);
        if (r == geom::region::RegionSide::Inside) return {DomainSide::Inside, shift};
        if (r == geom::region::RegionSide::Boundary && !on) on = shift;
    }
    if (on) return {DomainSide::On, *on};
    return {DomainSide::Outside, {0.0, 0.0}};
}

std::vector<FaceDomain::LazyIndex::Part>& FaceDomain::parts() const {
    LazyIndex& lazy = *index_;
    std::call_once(lazy.parts_once, [&] {
        // The outline took each polygon's box as it found its own: a box with a coordinate that
        // is not finite is not kept.
        const std::vector<geom::region::PointsBox>& boxes = outline_.polygon_boxes();
        lazy.parts = std::vector<LazyIndex::Part>(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].finite) lazy.parts[i].box = geom::ParamBox{{boxes[i].lo.x, boxes[i].hi.x}, {boxes[i].lo.y, boxes[i].hi.y}};
    });
    return lazy.parts;
}

ShiftedSide FaceDomain::side_by_polygons(Vec2 uv) const {
    if (!index_ || indexed() || !std::isfinite(uv.x) || !std::isfinite(uv.y)) return side(uv);
    const double band = bands(surface(), uv, tolerance()).smaller();
    if (!(std::isfinite(band) && band >= 0.0)) return side(uv);
    std::vector<LazyIndex::Part>& parts = this->parts();
    if (std::any_of(parts.begin(), parts.end(), [](const LazyIndex::Part& part) { return !part.box; })) return side(uv);
    const std::vector<Polygon2>& polygons = outline_.polygons();
    // A polygon of more sides than this is placed by an index of its own.
    constexpr std::size_t kWalked = 32;
    std::optional<Vec2> on;
    for (const Vec2 shift : outline_.shifts()) {
        const Vec2 p = uv + shift;
        bool near = false;
        std::int64_t winding = 0;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            LazyIndex::Part& part = parts[i];
            const geom::ParamBox& box = *part.box;
            // Beyond the band by far more than a distance's rounding, every side is farther than
            // the band, and outside the box the polygon winds 0 times.
            const double scale = 1.0 + std::fmax(std::fmax(std::fabs(p.x), std::fabs(p.y)),
                                                 std::fmax(std::fmax(std::fabs(box.u.lo), std::fabs(box.u.hi)),
                                                           std::fmax(std::fabs(box.v.lo), std::fabs(box.v.hi))));
            const double grow = band * (1.0 + 0x1p-20) + 0x1p-30 * scale;
            if (!(box.u.lo - grow <= p.x && p.x <= box.u.hi + grow && box.v.lo - grow <= p.y && p.y <= box.v.hi + grow))
                continue;
            if (polygons[i].points().size() <= kWalked) {
                for (const geom::region::Segment2 side : polygons[i].segments()) {
                    if (band >= geom::region::side_distance(p, side)) near = true;
                    winding += geom::region::winding_crossing(side, p);
                }
                continue;
            }
            std::call_once(part.once, [&] { part.index = geom::region::SideIndex::make({&polygons[i], 1}); });
            near = near || part.index.near_side(p, band);
            winding += part.index.winding_number(p);
        }
        if (near) {
            if (!on) on = shift;
        } else if (winding != 0) {
            return {DomainSide::Inside, shift};
        }
    }
    if (on) return {DomainSide::On, *on};
    return {DomainSide::Outside, {0.0, 0.0}};
}

bool FaceDomain::winds_around(Vec2 uv) const {
    // The index's band totals equal the sums of the polygons' winding numbers.
    const geom::region::SideIndex& sides = index();
    for (const Vec2 shift : outline_.shifts())
        if (sides.winding_number(uv + shift) != 0) return true;
    return false;
}

}  // namespace norve::check
