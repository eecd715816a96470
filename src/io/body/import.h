// io/body/import.h
#pragma once
#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <span>

#include "io/body/body_error.h"
#include "io/body/compat.h"
#include "io/body/compose.h"
#include "math/control.h"
#include "topo/idmap.h"
#include "topo/model.h"
#include "topo/walk.h"

// The second half of reading a body stream: the decoded body is copied into the reading model
// and proved to be what the stream claims, all in one transaction. In order: a tick, the copy,
// the body's closure in the stream's model, `check_map`, `check_tolerances` (one tick per
// vertex, edge and face), a tick, the full check, then `compose`. The first failure rolls the
// reading model back to exactly what it was, free slots included.
namespace norve::io::body {

std::expected<Imported, BodyError> import(topo::Model& model, BodyIn in, std::uint32_t version, math::Meter& meter);

// Whether the map's values, sorted, are `ids` element for element (the same count included).
template <topo::IdKind K>
bool onto(const std::map<topo::Id<K>, topo::Id<K>>& map, std::span<const topo::Id<K>> ids) {
    if (map.size() != ids.size()) return false;
    std::vector<topo::Id<K>> values;
    values.reserve(map.size());
    for (const auto& entry : map) values.push_back(entry.second);
    std::sort(values.begin(), values.end());
    return std::equal(values.begin(), values.end(), ids.begin());
}

// That the stream map is one to one onto the body: per kind, its values are the closure's ids,
// and the body kind holds exactly the stream's body. Else `Decode` "the id map is not one to one
// onto the body".
std::expected<void, BodyError> check_map(const topo::IdMap& stream_map, const topo::Closure& closure,
                                         topo::BodyId body);

// That every vertex, edge and face tolerance of the body (read in the stream's model) lies in the
// reading model's [min_tolerance, max_tolerance]; `Tolerance` names the writer's id, found through
// `inverse` (the stream-model id when it has none).
std::expected<void, BodyError> check_tolerances(const topo::Model& reading, const topo::Model& stream,
                                                const topo::Closure& closure, const topo::IdMap& inverse,
                                                math::Meter& meter);

}  // namespace norve::io::body
