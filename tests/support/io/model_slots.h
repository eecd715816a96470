// tests/support/io/model_slots.h: a model's arenas as slot lists, to be bent (dangling ids, numbers
// JSON cannot carry) and pushed into a new model.
#pragma once
#include <utility>
#include <vector>

#include "topo/model.h"
#include "topo/serial/model_serial.h"

namespace norve::testing {

// One list per arena, with a record's place in its list serving as the index that ids in other
// records name. An id [2, 0] means the third entry at generation 0, so erasing or reordering
// entries makes ids point at other records.
struct Slots {
    math::Precision precision;
    std::vector<topo::SlotRepr<topo::record::Vertex>> vertices;
    std::vector<topo::SlotRepr<topo::record::Edge>> edges;
    std::vector<topo::SlotRepr<topo::record::Face>> faces;
    std::vector<topo::SlotRepr<topo::record::Shell>> shells;
    std::vector<topo::SlotRepr<topo::record::Body>> bodies;
    std::vector<topo::SlotRepr<geom::Curve>> curves;
    std::vector<topo::SlotRepr<geom::Surface>> surfaces;
    std::vector<topo::SlotRepr<geom::Curve2>> curve2s;
};

inline Slots slots(const topo::Model& m) {
    using topo::IdKind;
    // The initialisers pair with the fields of Slots by position, so both must keep the same
    // order.
    return {m.precision(),
            topo::slots_of(m.arena<IdKind::Vertex>()),
            topo::slots_of(m.arena<IdKind::Edge>()),
            topo::slots_of(m.arena<IdKind::Face>()),
            topo::slots_of(m.arena<IdKind::Shell>()),
            topo::slots_of(m.arena<IdKind::Body>()),
            topo::slots_of(m.arena<IdKind::Curve>()),
            topo::slots_of(m.arena<IdKind::Surface>()),
            topo::slots_of(m.arena<IdKind::Curve2>())};
}

// The model the slots describe, with its indices rebuilt as a loaded model's are.
inline topo::Model pushed(Slots s) {
    using topo::IdKind;
    // A precision that make refuses throws here, before any slot is pushed.
    topo::Model m = topo::Model::make(s.precision).value();
    // K cannot be deduced from the list, hence the explicit operator() calls below.
    const auto push = [&]<IdKind K>(auto& list) {
        for (auto& slot : list) m.push_slot<K>(slot.generation, std::move(slot.value));
    };
    push.template operator()<IdKind::Vertex>(s.vertices);
    push.template operator()<IdKind::Edge>(s.edges);
    push.template operator()<IdKind::Face>(s.faces);
    push.template operator()<IdKind::Shell>(s.shells);
    push.template operator()<IdKind::Body>(s.bodies);
    push.template operator()<IdKind::Curve>(s.curves);
    push.template operator()<IdKind::Surface>(s.surfaces);
    push.template operator()<IdKind::Curve2>(s.curve2s);
    // This comes after the last push because records name entities of arenas filled later, as
    // edges do curves.
    m.rebuild_indices();
    return m;
}

}  // namespace norve::testing
