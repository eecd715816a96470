// io/body/import.cpp
#include "io/body/import.h"

#include <utility>

#include "check/check.h"

namespace norve::io::body {

namespace {

// Brings a decoded body into the reading model and accepts it only after its id map, tolerances
// and full validity check have passed. The checks build on each other: the closure taken in the
// stream's model is what the id map is compared with, and the inverted map then lets a tolerance
// error name the writer's id. The work runs in one transaction on the reading model, and the first
// error ends it.
BodyError not_one_to_one() { return BodyError::Decode{"the id map is not one to one onto the body"}; }

// The tolerance of one closure entity must lie in [min, max] (NaN never does).
template <topo::IdKind K, class Lookup>
std::expected<void, BodyError> tolerances_of(std::span<const topo::Id<K>> ids, Lookup&& lookup,
                                             const topo::IdMap& inverse, const math::Precision& reading,
                                             math::Meter& meter) {
    const double min = reading.min_tolerance, max = reading.max_tolerance;
    const auto& back = inverse.of<K>();
    for (const topo::Id<K> id : ids) {
        NORVE_TRY(meter.tick());
        const double tolerance = NORVE_TRY(lookup(id))->tolerance;
        // Stated as the condition to accept, so that NaN, which fails both comparisons, falls
        // through to the error. Testing for tolerance < min or tolerance > max instead would let
        // NaN pass.
        if (min <= tolerance && tolerance <= max) continue;
        const auto it = back.find(id);
        // After check_map has passed, each closure id has a writer's id, so the fallback matters
        // only to callers that skip that check.
        const topo::Id<K> writer = it == back.end() ? id : it->second;
        return std::unexpected(BodyError::Tolerance{topo::EntityId(writer), tolerance, min, max});
    }
    return {};
}

}  // namespace

std::expected<void, BodyError> check_map(const topo::IdMap& stream_map, const topo::Closure& closure,
                                         topo::BodyId body) {
    using std::span;
    // For closure vertices 1, 2, 3, a map with the values 2, 1, 3 passes, while 1, 1, 3 fails
    // although the count agrees. The size test on bodies must stay ahead of begin(), which may not
    // be dereferenced on an empty map.
    const bool one_to_one =
        onto(stream_map.vertices, span(closure.vertices)) && onto(stream_map.edges, span(closure.edges)) &&
        onto(stream_map.faces, span(closure.faces)) && onto(stream_map.shells, span(closure.shells)) &&
        stream_map.bodies.size() == 1 && stream_map.bodies.begin()->second == body &&
        onto(stream_map.curves, span(closure.curves)) && onto(stream_map.surfaces, span(closure.surfaces)) &&
        onto(stream_map.curve2s, span(closure.curve2s));
    if (!one_to_one) return std::unexpected(not_one_to_one());
    return {};
}

std::expected<void, BodyError> check_tolerances(const topo::Model& reading, const topo::Model& stream,
                                                const topo::Closure& closure, const topo::IdMap& inverse,
                                                math::Meter& meter) {
    // The limits come from the reading model, since that is where the body will live; the stream
    // model's own precision plays no part.
    const math::Precision& p = reading.precision();
    NORVE_TRY(tolerances_of<topo::IdKind::Vertex>(
        std::span(closure.vertices), [&](topo::VertexId id) { return stream.vertex(id); }, inverse, p, meter));
    NORVE_TRY(tolerances_of<topo::IdKind::Edge>(
        std::span(closure.edges), [&](topo::EdgeId id) { return stream.edge(id); }, inverse, p, meter));
    NORVE_TRY(tolerances_of<topo::IdKind::Face>(
        std::span(closure.faces), [&](topo::FaceId id) { return stream.face(id); }, inverse, p, meter));
    return {};
}

std::expected<Imported, BodyError> import(topo::Model& model, BodyIn in, std::uint32_t version, math::Meter& meter) {
    return model.transaction([&]() -> std::expected<Imported, BodyError> {
        NORVE_TRY(meter.tick());
        auto [body, imported] = NORVE_TRY(model.import(in.model, in.body));
        const topo::Closure closure = NORVE_TRY(topo::closure(in.model, in.body));
        NORVE_TRY(check_map(in.map, closure, in.body.id));
        // Inverting comes after check_map because two writer ids sharing one stream id could not
        // both survive as entries of the inverse.
        NORVE_TRY(check_tolerances(model, in.model, closure, in.map.inverse(), meter));
        // The full check grows with the square of the faces: it runs under the call's meter.
        check::Report report = NORVE_TRY(check::check(model, body, check::Level::Full, meter));
        if (!report.violations.empty()) return std::unexpected(BodyError::Rejected{check::share(std::move(report))});
        return Imported{compose(in.map, imported), std::move(in.provenance), version, body};
    });
}

}  // namespace norve::io::body
