// ops/blend/contacts.cpp
#include "ops/blend/contacts.h"

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/pcurve.h"
#include "geom/surface.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

namespace {

// Makes the contact of one side: its pcurve on the neighbour face, tested to lie inside that face,
// then its pcurve on the blend surface. A contact that is too short or not inside gives
// `LeavesFace` naming the edge and the face; other failures pass through unchanged.
std::expected<Contact, OpError> contact(const topo::Model& model, const Stripe& stripe, std::size_t side,
                                        std::array<double, 2> range, std::uint64_t samples, math::Meter& meter,
                                        double angular_tolerance) {
    const topo::FaceId face = stripe.faces[side];
    const auto [lo, hi] = range;
    const auto leaves = [&] {
        return OpError::Degenerate{BlendReason::LeavesFace,
                                   {topo::Shape{stripe.edge, topo::Orientation::Forward},
                                    topo::Shape{face, topo::Orientation::Forward}}};
    };
    // Written as a negated comparison so that a reversed or NaN range is refused along with a
    // short one: at tolerance 0.01, [2, 2.005] fails.
    if (!(hi - lo > stripe.tolerance)) return std::unexpected(leaves());
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    const geom::Curve& line = stripe.contact_lines[side];
    const math::Tolerance tolerance{stripe.tolerance, angular_tolerance};
    geom::Curve2 on_face = NORVE_TRY(geom::pcurve_on(line, lo, hi, *surface, tolerance, meter));
    // On a cylinder the face's own boundary fixes which turn of u the contact belongs to: the
    // blended edge's pcurve on the face names it.
    if (geom::holds<geom::Cylinder>(*surface)) {
        // The reference u is read in the middle of the contact's range, halving each bound before
        // adding so that the sum cannot overflow.
        const topo::Held<geom::Curve2> own = NORVE_TRY(model.curve2(stripe.uses[side].pcurve));
        on_face = placed(std::move(on_face), surface->period().u, lo, own->point(lo / 2 + hi / 2).x);
    }
    // Tests the pcurve after any shift to the right turn, the same one the contact stores.
    const bool inside = NORVE_TRY(on_side_of_face(model, face, on_face, check::DomainSide::Inside, lo, hi, samples));
    if (!inside) return std::unexpected(leaves());
    const geom::Curve2 on_blend = NORVE_TRY(geom::pcurve_on(line, lo, hi, stripe.surface, tolerance, meter));
    // Side 0 is placed against 0 and side 1 against the stripe's span, which keeps the two
    // contacts on opposite borders of the blend.
    return Contact{line, std::move(on_face), stripe.place(on_blend, lo, side == 0 ? 0.0 : stripe.span), face,
                   range, stripe.tolerance};
}

}  // namespace

// `ends` is indexed by end and then side, while a contact needs both ends of one side, so the
// pairs are regrouped: {{1, 2}, {8, 9}} gives side 0 the range [1, 8] and side 1 [2, 9]. A failure
// on side 0 returns before side 1 is tried.
std::expected<std::array<Contact, 2>, OpError> contacts(const topo::Model& model, const Stripe& stripe,
                                                        const std::array<std::array<double, 2>, 2>& ends,
                                                        std::uint64_t samples, math::Meter& meter,
                                                        double angular_tolerance) {
    NORVE_TRY(meter.tick());
    Contact first = NORVE_TRY(contact(model, stripe, 0, {ends[0][0], ends[1][0]}, samples, meter, angular_tolerance));
    Contact second = NORVE_TRY(contact(model, stripe, 1, {ends[0][1], ends[1][1]}, samples, meter, angular_tolerance));
    return std::array<Contact, 2>{std::move(first), std::move(second)};
}

}  // namespace norve::ops::blend
