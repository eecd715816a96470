// ops/query/interference.cpp
#include "ops/query/interference.h"

#include <algorithm>
#include <map>
#include <utility>

#include "check/classify/domain/face_domain.h"
#include "ops/boolean/boolean.h"
#include "ops/measure/mass_properties.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::query::interference {

namespace {

// Whether a common without material still shares a curve: a section edge, a tangent contact, a
// shared edge block, or an edge block of positive length lying on the other's face. Otherwise
// the two share isolated points only.
bool shares_a_curve(const boolean::Interferences& paving) {
    if (!paving.section_edges.empty() || !paving.contacts.empty() || !paving.common_blocks.empty()) return true;
    return std::any_of(paving.images.begin(), paving.images.end(),
                       [](const boolean::EdgeImage& image) { return image.t1 > image.t0; });
}

// The contact a degenerate common stands for, or none when its reason is neither "no thickness"
// nor "no material".
std::optional<ContactDimension> contact_of(const OpError& refused, const boolean::Interferences& paving) {
    const auto* degenerate = refused.get_if<OpError::Degenerate>();
    if (!degenerate) return std::nullopt;
    if (const auto* input = degenerate->reason.get_if<InputReason>();
        input && std::holds_alternative<InputReason::NoThickness>(input->value))
        return ContactDimension::Face;
    if (const auto* boolean = degenerate->reason.get_if<BooleanReason>(); boolean && *boolean == BooleanReason::NoMaterial)
        return shares_a_curve(paving) ? ContactDimension::Curve : ContactDimension::Point;
    return std::nullopt;
}

// The common of two solids within tolerance of each other, told in a scratch copy that the call
// drops: overlapping with the common's volume, or touching at `at`.
std::expected<Interference, OpError> probed(const topo::Model& model, topo::Body a, topo::Body b,
                                            const math::Meter& limits, platform::Vec3 at) {
    topo::Model scratch = model.clone();
    math::Meter probe_meter = limits.child();
    boolean::Probe probe = NORVE_TRY(boolean::common_probe(scratch, a, b, probe_meter));
    if (const auto* piece = std::get_if<boolean::ProbeBody>(&probe.outcome)) {
        math::Meter mass_meter = limits.child();
        const measure::MassProperties mass = NORVE_TRY(measure::mass_properties(scratch, piece->body, mass_meter));
        return Overlapping{mass.volume, piece->a_in_b, piece->b_in_a};
    }
    OpError& refused = std::get<OpError>(probe.outcome);
    if (const std::optional<ContactDimension> contact = contact_of(refused, probe.interferences))
        return Touching{*contact, at};
    return std::unexpected(std::move(refused));
}

}  // namespace

ScreenedPairs::ScreenedPairs(std::span<const std::optional<math::Aabb>> boxes) : boxes_(boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i]) {
            unboxed_.push_back(i);
        } else if (boxes[i]->intersects(*boxes[i])) {
            by_x_.push_back(i);
        }
    }
    std::ranges::sort(by_x_, [&](std::size_t x, std::size_t y) {
        return std::pair(boxes[x]->min.x, x) < std::pair(boxes[y]->min.x, y);
    });
    // A tree of the largest max.x over each run of the sorted boxes: leaves from `leaves_` on.
    leaves_ = 1;
    while (leaves_ < by_x_.size()) leaves_ *= 2;
    reach_.assign(2 * leaves_, -platform::kInf);
    for (std::size_t k = 0; k < by_x_.size(); ++k) reach_[leaves_ + k] = boxes[by_x_[k]]->max.x;
    for (std::size_t node = leaves_ - 1; node >= 1; --node)
        reach_[node] = std::max(reach_[2 * node], reach_[2 * node + 1]);
}

void ScreenedPairs::partners(std::size_t i, std::vector<std::size_t>& out) const {
    out.clear();
    const std::optional<math::Aabb>& own = boxes_[i];
    if (!own) {
        for (std::size_t j = i + 1; j < boxes_.size(); ++j) out.push_back(j);
        return;
    }
    for (auto j = std::ranges::upper_bound(unboxed_, i); j != unboxed_.end(); ++j) out.push_back(*j);
    if (!own->intersects(*own)) return;
    // The sorted boxes starting at or before this one's end, of those the ones ending at or after
    // its start: the boxes its x range meets.
    const auto end = std::ranges::upper_bound(by_x_, own->max.x, {}, [&](std::size_t k) { return boxes_[k]->min.x; });
    const std::size_t count = static_cast<std::size_t>(end - by_x_.begin());
    const std::size_t before = out.size();
    collect(1, 0, leaves_, count, *own, i, out);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
}

void ScreenedPairs::collect(std::size_t node, std::size_t lo, std::size_t hi, std::size_t count,
                            const math::Aabb& own, std::size_t i, std::vector<std::size_t>& out) const {
    if (lo >= count || !(reach_[node] >= own.min.x)) return;
    if (hi - lo == 1) {
        const std::size_t j = by_x_[lo];
        if (j > i && own.intersects(*boxes_[j])) out.push_back(j);
        return;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    collect(2 * node, lo, mid, count, own, i, out);
    collect(2 * node + 1, mid, hi, count, own, i, out);
}

std::vector<std::array<std::size_t, 2>> screened_pairs(std::span<const std::optional<math::Aabb>> boxes) {
    std::vector<std::array<std::size_t, 2>> out;
    const ScreenedPairs screen(boxes);
    std::vector<std::size_t> partners;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        screen.partners(i, partners);
        for (const std::size_t j : partners) out.push_back({i, j});
    }
    return out;
}

std::expected<std::optional<math::Aabb>, OpError> body_bounds(const topo::Model& model, topo::Body body) {
    const topo::Closure closure = NORVE_TRY(topo::closure(model, body));
    const double tolerance = model.precision().parametric_tolerance;
    std::optional<math::Aabb> out;
    for (const topo::FaceId face : closure.faces) {
        const auto outline = check::FaceOutline::of(model, face, tolerance);
        if (!outline || !outline->bounds()) return std::nullopt;
        out = out ? out->united(*outline->bounds()) : *outline->bounds();
    }
    return out;
}

std::expected<Interference, OpError> interference(const topo::Model& model, topo::Body a, topo::Body b,
                                                  const math::Meter& limits) {
    if (a.id == b.id) {
        // The orientations are not compared: the body is measured forward whichever handle is reversed.
        math::Meter meter = limits.child();
        const topo::Body forward{a.id, topo::Orientation::Forward};
        const measure::MassProperties mass = NORVE_TRY(measure::mass_properties(model, forward, meter));
        return Overlapping{mass.volume, true, true};
    }
    math::Meter distance_meter = limits.child();
    const distance::Distance d =
        NORVE_TRY(distance::distance(model, topo::Shape(a), topo::Shape(b), distance_meter));
    // A distance that is not a number is not above the tolerance: the common decides.
    if (d.distance > model.precision().default_tolerance) return Apart{d};
    return probed(model, a, b, limits, d.a.point);
}

std::expected<std::vector<Clash>, OpError> interference_many(const topo::Model& model,
                                                             std::span<const topo::Body> bodies, math::Meter& meter) {
    const double tol = model.precision().default_tolerance;
    std::vector<std::optional<math::Aabb>> boxes;
    boxes.reserve(bodies.size());
    // A body listed again is boxed once.
    std::map<topo::BodyId, std::optional<math::Aabb>> boxed;
    for (const topo::Body body : bodies) {
        auto found = boxed.find(body.id);
        if (found == boxed.end()) {
            const std::optional<math::Aabb> box = NORVE_TRY(body_bounds(model, body));
            found = boxed.emplace(body.id, box ? std::optional(box->inflated(tol)) : std::nullopt).first;
        }
        boxes.push_back(found->second);
    }

    // Every pair's interference gets the limits of the call, not what the screening has spent.
    // The pairs are screened one body at a time, never listed in full: a list of n bodies can
    // hold n(n - 1)/2 of them, each one a tick.
    const math::Meter limits = meter.child();
    const ScreenedPairs screen(boxes);
    std::vector<std::size_t> partners;
    std::vector<Clash> out;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        screen.partners(i, partners);
        for (const std::size_t j : partners) {
            NORVE_TRY(meter.tick());
            Interference found = NORVE_TRY(interference(model, bodies[i], bodies[j], limits));
            if (!std::holds_alternative<Apart>(found)) out.push_back({{i, j}, std::move(found)});
        }
    }
    return out;
}

}  // namespace norve::ops::query::interference
