// ops/boolean/boolean.cpp
#include "ops/boolean/boolean.h"

#include <map>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "geom/region/chord_memo.h"
#include "math/isometry.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/result/driver.h"
#include "ops/construct/transform.h"
#include "ops/geometry_error.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::boolean {

namespace {

OpError refused(BooleanReason reason, std::vector<topo::Shape> entities) {
    return OpError::Degenerate{Reason(reason), std::move(entities)};
}

// A body handle's orientation does not matter to a boolean: each operand is paved forward, so a
// reversed handle gives the result of the forward one (refusals still name the handle as given).
std::vector<topo::Body> forward_operands(std::span<const topo::Body> bodies) {
    std::vector<topo::Body> out;
    out.reserve(bodies.size());
    for (const topo::Body& body : bodies) out.push_back({body.id, topo::Orientation::Forward});
    return out;
}

// The operands with every one that shares entities with an earlier operand replaced by a copy
// of it in the model, so that each is paved as separate shapes are; each copy's entities map to
// the entities they copy.
struct Separated {
    std::vector<topo::Body> operands;
    std::vector<topo::Body> copies;
    std::map<topo::EntityId, topo::EntityId> originals;
};

std::expected<Separated, OpError> separated(topo::Model& model, std::span<const topo::Body> operands,
                                            const pave::Sharing& shares, math::Meter& meter) {
    Separated out{{operands.begin(), operands.end()}, {}, {}};
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (!shares[i]) continue;
        const Made copy = NORVE_TRY(transform(model, operands[i], math::Isometry::identity(), meter));
        for (const auto& [origin, outputs] : copy.provenance.modified())
            if (const topo::Shape* source = origin.entity())
                for (const topo::Shape& made : outputs) out.originals.emplace(made.id, source->id);
        out.copies.push_back(copy.body);
        out.operands[i] = copy.body;
    }
    return out;
}

// `record` with every copy's entity named as the entity it copies. An entity that one operand
// kept is not deleted because the copy of it another operand held was.
topo::Provenance as_originals(const topo::Provenance& record,
                              const std::map<topo::EntityId, topo::EntityId>& originals) {
    const auto renamed = [&](const topo::Shape& shape) {
        const auto found = originals.find(shape.id);
        return found == originals.end() ? shape : topo::Shape(found->second, shape.orientation);
    };
    const auto origin = [&](const topo::Origin& o) {
        const topo::Shape* entity = o.entity();
        return entity ? topo::Origin(renamed(*entity)) : o;
    };
    // Through the record's own appends, a lookup per shape however long a list is.
    topo::Provenance out;
    for (const auto& [from, outputs] : record.generated())
        for (const topo::Shape& output : outputs) out.add_generated(origin(from), output);
    for (const auto& [from, outputs] : record.modified()) {
        const topo::Origin to = origin(from);
        const topo::Shape* entity = to.entity();
        if (entity == nullptr) throw InternalFault("a boolean's record modifies entities only");
        for (const topo::Shape& output : outputs) out.add_modified(*entity, output);
    }
    for (const topo::Shape& shape : record.deleted()) {
        const topo::Shape named = renamed(shape);
        if (!out.generated().contains(topo::Origin(named)) && !out.modified().contains(topo::Origin(named)))
            out.add_deleted(named);
    }
    return out;
}

// `many` for operands some of which share entities: the later of each sharing pair is paved as
// a copy made in the call's transaction, the record names the originals, and the copies are
// freed once the result stands (freeing cannot happen inside a transaction).
std::expected<Made, OpError> many_separated(topo::Model& model, std::span<const topo::Body> operands,
                                            const pave::Sharing& shares, Selection selection, math::Meter& meter) {
    if (model.in_transaction())
        throw InternalFault("a boolean of operands sharing entities runs outside any open transaction");
    std::vector<topo::Body> copies;
    const topo::Lengths mark = model.lengths();
    auto made = model.transaction([&](topo::Model& m) -> std::expected<Made, OpError> {
        Separated apart = NORVE_TRY(separated(m, operands, shares, meter));
        copies = apart.copies;
        PavedDomains domains;
        const Interferences paved = NORVE_TRY(pave::build(m, apart.operands, meter, &domains));
        Made out = NORVE_TRY(result::boolean(m, paved, selection, meter, &domains));
        out.provenance = as_originals(out.provenance, apart.originals);
        return out;
    });
    if (!made) return made;
    // The copies were made just now, so every id resolves; the result keeps what it reuses. An
    // allocation that fails while they are freed takes the result back too.
    model.free_after(mark, [&](topo::Model& m) {
        for (const topo::Body& copy : copies)
            if (!m.discard_unshared(copy)) throw InternalFault("a boolean's copies of shared operands resolve once made");
    });
    return made;
}

}  // namespace

std::expected<void, OpError> check_operands(const topo::Model& model, std::span<const topo::Body> bodies) {
    // The first operand that repeats an earlier one, found in one pass rather than by pairs.
    std::set<topo::BodyId> seen;
    for (const topo::Body& body : bodies)
        if (!seen.insert(body.id).second)
            return std::unexpected(refused(BooleanReason::RepeatedOperand, {topo::Shape(body)}));
    std::vector<const topo::record::Body*> records;
    records.reserve(bodies.size());
    for (const topo::Body& body : bodies) records.push_back(NORVE_TRY(model.body(body.id)));
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (records[i]->kind != topo::record::BodyKind::Solid)
            return std::unexpected(
                OpError(OpError::Degenerate{InputReason{InputReason::NotSolid{}}, {topo::Shape(bodies[i])}}));
    return {};
}

namespace {

std::vector<topo::Shape> shapes_of(std::span<const topo::Body> bodies) {
    std::vector<topo::Shape> out;
    out.reserve(bodies.size());
    for (const topo::Body& body : bodies) out.push_back(topo::Shape(body));
    return out;
}

std::expected<Made, OpError> many_unmapped(topo::Model& model, std::span<const topo::Body> bodies,
                                           Selection selection, math::Meter& meter);

}  // namespace

std::expected<Made, OpError> many(topo::Model& model, std::span<const topo::Body> bodies, Selection selection,
                                  math::Meter& meter) {
    auto made = many_unmapped(model, bodies, selection, meter);
    if (!made) return std::unexpected(far_geometry(std::move(made).error(), model, shapes_of(bodies)));
    return made;
}

namespace {

std::expected<Made, OpError> many_unmapped(topo::Model& model, std::span<const topo::Body> bodies,
                                           Selection selection, math::Meter& meter) {
    NORVE_TRY(check_operands(model, bodies));
    const geom::region::ChordMemo::Scope chord_memo;  // equal circles chorded once for the whole call
    const std::vector<topo::Body> operands = forward_operands(bodies);
    PavedDomains domains;  // the faces chorded while paving, for the classifiers after it
    const auto paved = NORVE_TRY(pave::build_unshared(model, operands, meter, &domains));
    if (const auto* shares = std::get_if<pave::Sharing>(&paved))
        return many_separated(model, operands, *shares, selection, meter);
    return result::boolean(model, std::get<Interferences>(paved), selection, meter, &domains);
}

}  // namespace

std::expected<Made, OpError> fuse(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter) {
    const topo::Body bodies[] = {a, b};
    return many(model, bodies, Selection::Fuse, meter);
}

std::expected<Made, OpError> cut(topo::Model& model, topo::Body target, topo::Body tool, math::Meter& meter) {
    const topo::Body bodies[] = {target, tool};
    return many(model, bodies, Selection::Cut, meter);
}

std::expected<Made, OpError> common(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter) {
    const topo::Body bodies[] = {a, b};
    return many(model, bodies, Selection::Common, meter);
}

std::expected<Made, OpError> fuse_many(topo::Model& model, std::span<const topo::Body> bodies, math::Meter& meter) {
    if (bodies.size() < 2) {
        std::vector<topo::Shape> named;
        if (!bodies.empty()) named.push_back(topo::Shape(bodies.front()));
        return std::unexpected(refused(BooleanReason::TooFewOperands, std::move(named)));
    }
    return many(model, bodies, Selection::Fuse, meter);
}

std::expected<Made, OpError> cut_many(topo::Model& model, topo::Body target, std::span<const topo::Body> tools,
                                      math::Meter& meter) {
    if (tools.empty()) return std::unexpected(refused(BooleanReason::TooFewOperands, {topo::Shape(target)}));
    std::vector<topo::Body> bodies;
    bodies.reserve(tools.size() + 1);
    bodies.push_back(target);
    bodies.insert(bodies.end(), tools.begin(), tools.end());
    return many(model, bodies, Selection::Cut, meter);
}

std::expected<Probe, OpError> common_probe(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter) {
    const topo::Body bodies[] = {a, b};
    NORVE_TRY(check_operands(model, bodies));
    const geom::region::ChordMemo::Scope chord_memo;  // equal circles chorded once for the whole call
    const std::vector<topo::Body> operands = forward_operands(bodies);
    auto paved = NORVE_TRY(pave::build_unshared(model, operands, meter));
    // Operands sharing entities are paved apart, the later as a copy that stays in `model` with
    // the common's body.
    if (const auto* shares = std::get_if<pave::Sharing>(&paved)) {
        const Separated apart = NORVE_TRY(separated(model, operands, *shares, meter));
        paved = NORVE_TRY(pave::build(model, apart.operands, meter));
    }
    Probe out{std::get<Interferences>(std::move(paved)), ProbeBody{}};
    const Selection common[] = {Selection::Common};
    auto made = result::boolean_each_witnessed(model, out.interferences, common, meter);
    if (!made) {
        if (!made.error().get_if<OpError::Degenerate>()) return std::unexpected(std::move(made.error()));
        out.outcome = std::move(made.error());
        return out;
    }
    if (made->empty()) return std::unexpected(OpError::not_found("one result for one selection"));
    const result::Witnessed& last = made->back();
    if (last.outside.size() != 2) throw InternalFault("a common of two bodies has two witness flags");
    out.outcome = ProbeBody{last.body, !last.outside[0], !last.outside[1]};
    return out;
}

}  // namespace norve::ops::boolean
