// io/body/compose.cpp
#include "io/body/compose.h"

#include <set>
#include <utility>

namespace norve::io::body {

namespace {

// Calls f.template operator()<K>() for the kinds in `IdKind` order, from `first` to `last`.
template <topo::IdKind First, topo::IdKind Last, class F>
void each_kind(F&& f) {
    // Both ends are included, hence the + 1: kinds numbered 2 to 5 would give K the values 0 to 3.
    // The enumerators between First and Last must be consecutive.
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (f.template operator()<static_cast<topo::IdKind>(static_cast<std::size_t>(First) + K)>(), ...);
    }(std::make_index_sequence<static_cast<std::size_t>(Last) - static_cast<std::size_t>(First) + 1>());
}

}  // namespace

topo::IdMap compose(const topo::IdMap& stream, const topo::IdMap& imported) {
    topo::IdMap out;
    each_kind<topo::IdKind::Vertex, topo::IdKind::Curve2>([&]<topo::IdKind K>() {
        const auto& second = imported.of<K>();
        auto& composed = out.of<K>();
        // Writer ids come in ascending order, so the end is the right hint for each insertion. For
        // example, 7 → 2 in stream and 2 → 40 in imported give 7 → 40.
        for (const auto& [writer, stream_id] : stream.of<K>())
            if (auto it = second.find(stream_id); it != second.end()) composed.emplace_hint(composed.end(), writer, it->second);
    });
    return out;
}

topo::Provenance Imported::translated(const topo::IdMap& extra) const {
    // Starts from a copy of extra and writes the entries of map over it, which is what lets map
    // win on a shared key.
    topo::IdMap through = extra;
    // Only the topology kinds: a record names entities, never geometry.
    each_kind<topo::IdKind::Vertex, topo::IdKind::Body>([&]<topo::IdKind K>() {
        for (const auto& [from, to] : map.of<K>()) through.of<K>().insert_or_assign(from, to);
    });
    return provenance.mapped(through);
}

std::vector<topo::Shape> Imported::foreign() const {
    // The set merges a shape named in more than one role and keeps the ascending order that the
    // result promises.
    std::set<topo::Shape> named = provenance.outputs();
    named.insert(provenance.deleted().begin(), provenance.deleted().end());
    for (const topo::Origin& origin : provenance.origins_recorded())
        if (const topo::Shape* shape = origin.entity()) named.insert(*shape);
    std::vector<topo::Shape> out;
    for (const topo::Shape& s : named)
        if (!map.map_entity(s.id)) out.push_back(s);
    return out;
}

}  // namespace norve::io::body
