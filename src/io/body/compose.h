// io/body/compose.h
#pragma once
#include <cstdint>
#include <vector>

#include "topo/handle.h"
#include "topo/idmap.h"
#include "topo/provenance/provenance.h"

namespace norve::io::body {

// The writer's ids to this model's: each entry (writer id → stream id) of `stream` whose stream
// id `imported` maps, kind by kind in key order; the others are dropped.
topo::IdMap compose(const topo::IdMap& stream, const topo::IdMap& imported);

// What a body import returns: the body now in this model, and the way from the writer's record
// to this model's handles.
struct Imported {
    // The writer's ids of the body's entities and geometry to their copies in this model.
    topo::IdMap map;
    // The record as the writer gave it, in the writer's ids.
    topo::Provenance provenance;
    // The stream's version, as the data stated it.
    std::uint32_t version = 0;
    // The imported body in this model.
    topo::Body body;

    // The record with every entity `map` holds replaced by its copy; `extra` maps further ids
    // (an entry of `map` wins over one of `extra` with the same key), and any other id stays.
    topo::Provenance translated(const topo::IdMap& extra) const;
    // The shapes the record names (outputs, deleted shapes, entity origins) whose entities are not
    // the body's, in ascending order: they have no copy in this model.
    std::vector<topo::Shape> foreign() const;
};

}  // namespace norve::io::body
