// ops/query/interference.cpp
#include "ops/query/interference.h"

#include <algorithm>
#include <utility>

#include "check/classify/face_domain.h"
#include "ops/boolean/boolean.h"
#include "ops/measure/mass_properties.h"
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

std::vector<std::array<std::size_t, 2>> screened_pairs(std::span<const std::optional<math::Aabb>> boxes) {
    std::vector<std::array<std::size_t, 2>> out;
    std::vector<std::size_t> boxed;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i]) {
            for (std::size_t j = 0; j < boxes.size(); ++j)
                if (j != i && (boxes[j] || j > i)) out.push_back({std::min(i, j), std::max(i, j)});
        } else if (boxes[i]->intersects(*boxes[i])) {
            boxed.push_back(i);
        }
    }
    std::ranges::sort(boxed, [&](std::size_t x, std::size_t y) {
        return std::pair(boxes[x]->min.x, x) < std::pair(boxes[y]->min.x, y);
    });
    for (std::size_t k = 0; k < boxed.size(); ++k) {
        const math::Aabb& box = *boxes[boxed[k]];
        for (std::size_t l = k + 1; l < boxed.size() && boxes[boxed[l]]->min.x <= box.max.x; ++l)
            if (box.intersects(*boxes[boxed[l]]))
                out.push_back({std::min(boxed[k], boxed[l]), std::max(boxed[k], boxed[l])});
    }
    std::ranges::sort(out);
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
    for (const topo::Body body : bodies) {
        const std::optional<math::Aabb> box = NORVE_TRY(body_bounds(model, body));
        boxes.push_back(box ? std::optional(box->inflated(tol)) : std::nullopt);
    }

    // Every pair's interference gets the limits of the call, not what the screening has spent.
    const math::Meter limits = meter.child();
    std::vector<Clash> out;
    for (const auto& [i, j] : screened_pairs(boxes)) {
        NORVE_TRY(meter.tick());
        Interference found = NORVE_TRY(interference(model, bodies[i], bodies[j], limits));
        if (!std::holds_alternative<Apart>(found)) out.push_back({{i, j}, std::move(found)});
    }
    return out;
}

}  // namespace norve::ops::query::interference
