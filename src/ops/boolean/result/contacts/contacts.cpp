// ops/boolean/result/contacts/contacts.cpp
#include "ops/boolean/result/contacts/contacts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "check/classify/classifier.h"
#include "ops/boolean/result/contacts/normals.h"
#include "ops/boolean/result/faults/faults.h"
#include "ops/boolean/result/keep.h"

namespace norve::ops::boolean::result {
namespace {

// The classifiers of the operands other than a contact's two, built when first needed and then
// kept for the call's later contacts.
class ContactClassifiers {
public:
    // Makes one empty slot per operand, so a slot's index is the operand's index. Only a reference
    // to `setup` is kept, so the setup must outlive this object.
    explicit ContactClassifiers(const SelectionSetup& setup) : setup_(setup), made_(setup.operands.bodies.size()) {}

    // The pointer returned leads into `made_`, which is never resized, so it holds for as long as
    // this object does. `named` plays no part in the lookup: it is only the face a failure is
    // reported against.
    std::expected<const check::Classifier*, OpError> of(std::size_t operand, topo::FaceId named) {
        std::optional<check::Classifier>& slot = made_.at(operand);
        if (!slot) {
            const topo::Body body = setup_.operands.bodies[operand];
            auto made = check::Classifier::of_body(setup_.model, body);
            if (!made) return std::unexpected(classify_fault(setup_.model, body, named, made.error()));
            slot = std::move(*made);
        }
        return &*slot;
    }

private:
    const SelectionSetup& setup_;
    std::vector<std::optional<check::Classifier>> made_;
};

// An operand index past the lists ends in the same error as a face that its operand does not list.
std::expected<topo::Face, OpError> handle_in(const SelectionSetup& setup, std::size_t operand, topo::FaceId face) {
    const std::vector<std::vector<topo::Face>>& faces = setup.operands.faces;
    if (operand < faces.size())
        for (const topo::Face& f : faces[operand])
            if (f.id == face) return f;
    return std::unexpected(OpError::not_found("a contact's face among its operand"));
}

// The curve is borrowed from `pair`, and is given only when the pair met in curves, the index is
// in range and that curve is a tangent one.
std::expected<const geom::MeetCurve*, OpError> touching_curve(const FacePair& pair, std::size_t index) {
    const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section || index >= section->curves.size() || section->curves[index].kind != geom::MeetKind::Tangent)
        return std::unexpected(OpError::not_found("a contact's curve touches"));
    return &section->curves[index];
}

// Asks for the point as a box of zero size, both of its corners being `p`.
bool holds(const math::Aabb& box, platform::Vec3 p) { return box.intersects({p, p}); }

// One contact: passes, or the error that refuses the boolean.
std::expected<void, OpError> contact(const SelectionSetup& setup, const Contact& c, ContactClassifiers& classifiers) {
    const Interferences& paving = setup.paving;
    if (c.pair >= paving.pairs.size()) return std::unexpected(OpError::not_found("a contact's face pair"));
    const FacePair& pair = paving.pairs[c.pair];
    const std::array<std::size_t, 2> operands = pair.operands;
    const topo::Face a = NORVE_TRY(handle_in(setup, operands[0], pair.faces[0]));
    const topo::Face b = NORVE_TRY(handle_in(setup, operands[1], pair.faces[1]));
    const geom::MeetCurve* meet = NORVE_TRY(touching_curve(pair, c.curve));
    const auto [lo, hi] = c.range;
    // Each end is halved before the sum, so two large parameters of one sign cannot overflow on
    // the way to their midpoint: a range of 2 to 6 gives 1 + 3 = 4.
    const platform::Vec3 d = meet->curve.eval(0.5 * hi + 0.5 * lo).d1;

    // The same question with the roles swapped: `side_a` is where `a` runs relative to `b`,
    // `side_b` where `b` runs relative to `a`. Both are needed, as the selection is asked about
    // each face separately.
    const std::optional<bool> side_a = NORVE_TRY(tangent_side(setup.model, setup.precision, a.id, c.point, b, d));
    const std::optional<bool> side_b = NORVE_TRY(tangent_side(setup.model, setup.precision, b.id, c.point, a, d));
    const auto no_closed_form = [&] { return std::unexpected(unsupported(setup.model, a.id, b)); };
    if (!side_a || !side_b) return no_closed_form();

    const std::size_t n_operands = setup.operands.bodies.size();
    std::vector<std::size_t> others;
    for (std::size_t j = 0; j < n_operands; ++j)
        if (j != operands[0] && j != operands[1]) others.push_back(j);
    // Built before sampling because the box test below may skip an operand at every sample, and a
    // body that cannot be classified would then go unreported.
    for (std::size_t j : others) NORVE_TRY(classifiers.of(j, a.id));
    const std::size_t n = others.empty() ? 1 : std::max<std::size_t>(2, setup.precision.check_samples);

    bool conclusive = false;
    for (std::size_t k = 0; k < n; ++k) {
        // Samples sit in the middle of n equal parts, so none falls on an end of the range: two
        // samples over 0 to 8 lie at 2 and 6.
        const double s = (static_cast<double>(k) + 0.5) / static_cast<double>(n);
        const platform::Vec3 sample = meet->curve.point(s * hi + (1.0 - s) * lo);
        // Fresh for each sample; the entries of the contact's own two operands stay 0, since their
        // sides are passed separately.
        std::vector<std::uint8_t> inside(n_operands, 0);
        bool on_boundary = false;
        for (std::size_t j : others) {
            // A point outside an operand's box counts as outside the operand without being
            // classified. An operand with no box entry is classified.
            if (j < paving.bounds.size() && !holds(paving.bounds[j], sample)) continue;
            const check::Classifier* classifier = NORVE_TRY(classifiers.of(j, a.id));
            const auto where = classifier->classify(sample);
            if (!where)
                return std::unexpected(classify_fault(setup.model, setup.operands.bodies[j], a.id, where.error()));
            if (where->kind == check::Location::Kind::Boundary) {
                // On a third operand's boundary the sample is neither in nor out, so it decides
                // nothing and the flags left unfilled by the break are not read.
                on_boundary = true;
                break;
            }
            if (where->kind == check::Location::Kind::Inside) inside[j] = 1;
        }
        if (on_boundary) continue;
        conclusive = true;
        // One conclusive sample where both faces are kept is enough to refuse; if only one is
        // kept, the next sample is tried.
        if (keeps_beside(setup.selection, inside, operands[0], operands[1], *side_a) &&
            keeps_beside(setup.selection, inside, operands[1], operands[0], *side_b))
            return std::unexpected(OpError::Degenerate{BooleanReason::TouchAlongCurve, {a, b}});
    }
    if (!conclusive) return no_closed_form();
    return {};
}

}  // namespace

// Stops at the first contact that fails, in the paving's order.
std::expected<void, OpError> contacts(const SelectionSetup& setup) {
    ContactClassifiers classifiers(setup);
    for (const Contact& c : setup.paving.contacts) NORVE_TRY(contact(setup, c, classifiers));
    return {};
}

}  // namespace norve::ops::boolean::result
