// ops/boolean/boolean.cpp
#include "ops/boolean/boolean.h"

#include <vector>

#include "geom/region/chord_memo.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/result/driver.h"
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

}  // namespace

std::expected<void, OpError> check_operands(const topo::Model& model, std::span<const topo::Body> bodies) {
    for (std::size_t i = 1; i < bodies.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (bodies[k].id == bodies[i].id)
                return std::unexpected(refused(BooleanReason::RepeatedOperand, {topo::Shape(bodies[i])}));
    std::vector<const topo::record::Body*> records;
    records.reserve(bodies.size());
    for (const topo::Body& body : bodies) records.push_back(NORVE_TRY(model.body(body.id)));
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (records[i]->kind != topo::record::BodyKind::Solid)
            return std::unexpected(
                OpError(OpError::Degenerate{InputReason{InputReason::NotSolid{}}, {topo::Shape(bodies[i])}}));
    return {};
}

std::expected<Made, OpError> many(topo::Model& model, std::span<const topo::Body> bodies, Selection selection,
                                  math::Meter& meter) {
    NORVE_TRY(check_operands(model, bodies));
    const geom::region::ChordMemo::Scope chord_memo;  // equal circles chorded once for the whole call
    PavedDomains domains;  // the faces chorded while paving, for the classifiers after it
    const Interferences paved = NORVE_TRY(pave::build(model, forward_operands(bodies), meter, &domains));
    return result::boolean(model, paved, selection, meter, &domains);
}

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
    Probe out{NORVE_TRY(pave::build(model, forward_operands(bodies), meter)), ProbeBody{}};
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
