// ops/construct/copy_body.cpp
#include "ops/construct/copy_body.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "math/precision.h"
#include "ops/construct/thickness.h"
#include "ops/geometry_error.h"
#include "platform/fault.h"
#include "platform/flat_map.h"
#include "topo/build/body_copy.h"
#include "topo/walk.h"

namespace norve::ops {

using topo::record::BodyKind;

std::expected<BodyKind, OpError> before_copy(const topo::Model& model, topo::Body body, math::Meter& meter) {
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    const BodyKind kind = record->kind;
    // The builder finishes only solids and sheets; a wire or general body is the caller's input,
    // not a kernel fault.
    if (kind != BodyKind::Solid && kind != BodyKind::Sheet)
        return std::unexpected(OpError(OpError::Degenerate{InputReason{InputReason::NotSolid{}}, {topo::Shape(body)}}));
    const std::vector<topo::Face> faces = NORVE_TRY(topo::faces(model, body));
    for (std::size_t i = 0; i < faces.size(); ++i) NORVE_TRY(meter.tick());
    return kind;
}

namespace {

template <class K, class V>
const V& entry(const platform::FlatMap<K, V>& map, const K& key) {
    auto it = map.find(key);
    if (it == map.end()) throw InternalFault("a copied entity has no made entity");
    return it->second;
}

template <class T>
const T& at(const std::vector<T>& list, std::uint64_t i) {
    if (i >= list.size()) throw InternalFault("a copied entity's index is past its list");
    return list[i];
}

bool frame_finite(const math::Frame& f) {
    return f.origin().is_finite() && f.x().is_finite() && f.y().is_finite() && f.z().is_finite();
}

// Whether the placement a move or mirror changes (origins, axes, control points) is finite.
template <class Geometry>
bool finite_placement(const Geometry& geometry) {
    return std::visit(
        [](const auto& alternative) {
            const auto& g = platform::unbox(alternative);
            if constexpr (requires { g.frame; }) return frame_finite(g.frame);
            else if constexpr (requires { g.direction; }) return g.origin.is_finite() && g.direction.is_finite();
            else return std::ranges::all_of(g.control_points(), [](platform::Vec3 p) { return p.is_finite(); });
        },
        static_cast<const typename Geometry::variant&>(geometry));
}

// Passes everything to `inner` and notes whether any mapped point, curve or surface left the
// finite doubles: a finite motion or mirror plane can still carry far geometry past them.
template <class Remap>
class Guarded {
public:
    explicit Guarded(Remap& inner) : inner_(inner) {}

    geom::Curve curve(const geom::Curve& c) {
        geom::Curve out = inner_.curve(c);
        finite_ = finite_ && finite_placement(out);
        return out;
    }
    platform::Vec3 point(platform::Vec3 p) {
        const platform::Vec3 out = inner_.point(p);
        finite_ = finite_ && out.is_finite();
        return out;
    }
    topo::SurfaceId surface(topo::Model& model, topo::SurfaceId source) {
        const topo::SurfaceId out = inner_.surface(model, source);
        const auto made = model.surface(out);
        finite_ = finite_ && made && finite_placement(**made);
        return out;
    }
    topo::Curve2Id pcurve(topo::Model& model, topo::Curve2Id pcurve, topo::SurfaceId source) {
        return inner_.pcurve(model, pcurve, source);
    }
    bool reverses_loops(topo::SurfaceId source) const { return inner_.reverses_loops(source); }
    bool flips_face(topo::SurfaceId source) const { return inner_.flips_face(source); }

    bool finite() const { return finite_; }

private:
    Remap& inner_;
    bool finite_ = true;
};

// The linear part of each remap: how it carries a difference of two points.
platform::Vec3 carried(const topo::Move& move, platform::Vec3 v) { return move.motion().apply_vec(v); }
platform::Vec3 carried(const topo::Reflect& mirror, platform::Vec3 v) {
    const platform::Vec3 n = mirror.mirror().normal();
    return v - 2.0 * v.dot(n) * n;
}

// A share of an edge's length beyond which the rounding of its ends bends the copy out of shape: a
// tenth, as a plate 0.1 thick moved 1e15 along its normal rounds to 0.125 (a quarter more volume),
// while a unit box turned and moved 1e15 bends its edges by 0.072 of their length: not out of
// shape, but more than the model's maximum tolerance can cover.
constexpr double kBentShare = 0.1;

// How far the rounding of the copy's coordinates far out moves the ends of an input edge against
// each other, at most over its edges (0 where that stays within the tolerance everywhere): none
// where it passes the tolerance and a tenth of an edge's length, for then the copy is bent out of
// shape (a 0.001 plate turned and moved 1e13 loses a tenth of its volume) though its faces still
// meet within the rounding the checker allows for. Differences of nearby points far out are
// exact, and the remap carries the input's differences without that rounding.
template <class Remap>
std::expected<std::optional<double>, OpError> rounding_bend(const topo::Model& model, const Remap& remap,
                                                            const topo::BodyIndex& index, const topo::Built& built,
                                                            const topo::AssemblySlots& slots, double tolerance) {
    if (math::kRelativeZero * farthest_coordinate(model, built.body) <= tolerance) return 0.0;
    const auto copied_point = [&](topo::VertexId source) -> std::expected<platform::Vec3, OpError> {
        const auto place = index.vertices.find(source);
        if (place == index.vertices.end()) throw InternalFault("an edge's vertex has no place in the copy");
        const topo::VertexId made = entry(built.vertices, at(slots.vertices, place->second));
        return NORVE_TRY(model.vertex(made))->point;
    };
    double largest = 0.0;
    for (const auto& placed : index.edges) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(placed.first));
        if (edge->start == edge->end) continue;
        const platform::Vec3 a = NORVE_TRY(model.vertex(edge->start))->point;
        const platform::Vec3 b = NORVE_TRY(model.vertex(edge->end))->point;
        const platform::Vec3 moved = NORVE_TRY(copied_point(edge->end)) - NORVE_TRY(copied_point(edge->start));
        const double bend = (moved - carried(remap, b - a)).norm();
        if (!(bend > tolerance)) continue;
        if (bend > kBentShare * (b - a).norm()) return std::nullopt;
        largest = std::fmax(largest, bend);
    }
    return largest;
}

// Raises every new entity's tolerance of the copy to at least `tolerance`.
void raise_tolerances(topo::Assembly& assembly, double tolerance) {
    for (topo::VertexSpec& v : assembly.vertices)
        if (auto* made = std::get_if<topo::VertexSpec::New>(&v.value))
            made->tolerance = std::fmax(made->tolerance, tolerance);
    for (topo::EdgeSpec& e : assembly.edges)
        if (auto* made = std::get_if<topo::EdgeSpec::New>(&e.value))
            made->tolerance = std::fmax(made->tolerance, tolerance);
    for (auto& shell : assembly.shells)
        for (topo::FaceSpec& f : shell)
            if (auto* made = std::get_if<topo::FaceSpec::New>(&f.value))
                made->tolerance = std::fmax(made->tolerance, tolerance);
}

// One copy inside the call's transaction, its new entities' tolerances raised to at least `raised`
// (none when 0); none where only the rounding of its coordinates far out broke it there, or bent
// it by more than the tolerance it was built at, with that rounding or bend in `rounding`.
template <class Remap>
std::expected<std::optional<Made>, OpError> copied(topo::Model& model, topo::Body body, Remap& remap,
                                                   double tolerance, double raised, BodyKind kind, double& rounding,
                                                   math::Meter& meter) {
    Guarded<Remap> guarded(remap);
    auto [assembly, index] = NORVE_TRY(topo::Assembly::of_body(model, body, guarded));
    if (!guarded.finite())
        return std::unexpected(
            OpError(OpError::Degenerate{InputReason{InputReason::NotFinite{"the copy"}}, {topo::Shape(body)}}));
    if (raised > 0.0) raise_tolerances(assembly, raised);
    const double assembled = std::fmax(tolerance, raised);
    auto [builder, slots] = kind == BodyKind::Sheet
                                ? NORVE_TRY(topo::Builder::assemble_sheet(model, std::move(assembly), assembled))
                                : NORVE_TRY(topo::Builder::assemble(model, std::move(assembly), assembled));
    const topo::Built built = NORVE_TRY(std::move(builder).finish(model, kind));
    // A motion far out can round a solid flat; a sheet is flat by nature.
    if (kind == BodyKind::Solid && NORVE_TRY(rounded_flat(model, built.body, tolerance)))
        return std::unexpected(
            OpError(OpError::Degenerate{InputReason{InputReason::NoThickness{}}, {topo::Shape(body)}}));
    if (kind == BodyKind::Solid && !NORVE_TRY(rounding_held(model, built.body, body, tolerance, meter))) {
        rounding = math::kRelativeZero * farthest_coordinate(model, built.body);
        return std::nullopt;
    }
    // Held together at its tolerance, a thin solid can still be bent out of shape by the rounding;
    // one bent less than that is made again with tolerances that cover the bend, as its vertices
    // stand off their places by as much.
    if (kind == BodyKind::Solid) {
        const std::optional<double> bend = NORVE_TRY(rounding_bend(model, remap, index, built, slots, tolerance));
        if (!bend)
            return std::unexpected(
                OpError(OpError::Degenerate{InputReason{InputReason::NoThickness{}}, {topo::Shape(body)}}));
        if (*bend > assembled) {
            rounding = *bend;
            return std::nullopt;
        }
    }

    topo::Provenance provenance;
    for (const auto& [id, place] : index.vertices)
        provenance.add_modified(topo::Vertex{id}, topo::Vertex{entry(built.vertices, at(slots.vertices, place))});
    for (const auto& [id, place] : index.edges)
        provenance.add_modified(topo::Edge{id}, topo::Edge{entry(built.edges, at(slots.edges, place))});
    for (const auto& [id, place] : index.faces)
        provenance.add_modified(topo::Face{id},
                                topo::Face{entry(built.faces, at(at(slots.faces, place.first), place.second))});
    for (const auto& [id, shell] : index.shells)
        provenance.add_modified(topo::Shell{id}, topo::Shell{at(built.shells, shell)});
    provenance.add_modified(topo::Body{body.id}, built.body);
    return Made{built.body, std::move(provenance)};
}

}  // namespace

// A copy that the rounding far out broke or bent is made again, each try rolled back, at raised
// tolerances up to the model's maximum; one that not even that holds is refused as needing more.
template <class Remap>
std::expected<Made, OpError> copy_body(topo::Model& model, topo::Body body, Remap& remap, double tolerance,
                                       BodyKind kind, math::Meter& meter) {
    const double most = model.precision().max_tolerance;
    double rounding = 0.0;
    for (std::optional<double> raised = 0.0; raised; raised = raised_tolerance(*raised, rounding, most)) {
        bool broke = false;
        auto made = model.transaction([&]() -> std::expected<Made, OpError> {
            std::optional<Made> one =
                NORVE_TRY(copied(model, body, remap, tolerance, *raised, kind, rounding, meter));
            if (one) return std::move(*one);
            broke = true;  // the error only rolls this try back
            return std::unexpected(OpError(OpError::Tolerance{topo::Shape(body), rounding}));
        });
        if (made || !broke) return made;
    }
    return std::unexpected(OpError(OpError::Tolerance{topo::Shape(body), past_maximum(rounding, most)}));
}

template std::expected<Made, OpError> copy_body(topo::Model&, topo::Body, topo::Move&, double, BodyKind,
                                                math::Meter&);
template std::expected<Made, OpError> copy_body(topo::Model&, topo::Body, topo::Reflect&, double, BodyKind,
                                                math::Meter&);

}  // namespace norve::ops
