// io/step/read/geometry/solid_body.cpp: the last phases of a solid's build: the pending splits,
// the tolerances and the body's description, the body, its check and its provenance.
#include <algorithm>
#include <cmath>

#include "check/check.h"
#include "check/classify/body_faces.h"
#include "io/step/read/geometry/solid_build.h"
#include "io/step/read/geometry/topology/gaps.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "math/interval.h"
#include "platform/try.h"
#include "topo/build/builder.h"
#include "topo/provenance/role.h"

namespace norve::io::step::reader::geometry {

using topo::Orientation;

namespace {

Orientation orientation_of(bool reversed) { return reversed ? Orientation::Reversed : Orientation::Forward; }

}  // namespace

std::expected<void, Refusal> SolidBuild::pending_splits() {
    if (splits_.empty()) return {};
    // Each loop is handed only the splits of the edges it uses; a loop split already holds no use
    // with t strictly inside, and is left as it is.
    std::vector<std::size_t> touching;
    for (std::vector<FaceRead>& shell : faces_read_) {
        for (FaceRead& face : shell) {
            for (std::vector<topology::Use>& loop : face.loops) {
                touching.clear();
                for (const topology::Use& use : loop)
                    if (const topology::UseEdge::Read* r = use.edge.get_read();
                        r != nullptr && r->index < split_of_.size() && split_of_[r->index] != kUnsplit)
                        touching.push_back(split_of_[r->index]);
                std::sort(touching.begin(), touching.end());
                touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
                for (const std::size_t s : touching) splits_[s].apply(loop);
            }
        }
    }
    for (const topology::Split& split : splits_) {
        topology::Edge& edge = edges_[split.edge];
        // A band split lies strictly inside its edge's range, which nothing moves before this
        // point: the interval is formed as a guard.
        const auto range = math::Interval::make(edge.range.lo, split.t);
        if (!range) return std::unexpected(Refusal::Degenerate{edge_entities_[split.edge], range.error().message()});
        edge.range.hi = split.t;
        edge.end = split.vertex;
    }
    return {};
}

std::expected<topo::Assembly, Refusal> SolidBuild::assembly() {
    const double tolerance = precision_.default_tolerance;
    const std::size_t m = edges_.size();
    topology::Gaps gaps(points_.size());
    topo::Assembly assembly;
    assembly.shells.reserve(faces_read_.size());
    for (std::vector<FaceRead>& shell : faces_read_) {
        std::vector<topo::FaceSpec>& specs = assembly.shells.emplace_back();
        specs.reserve(shell.size());
        for (FaceRead& face : shell) {
            const geom::Surface& surface = *face.surface;
            topology::place_loops(face.loops, surface.period(), surface.domain());
            for (std::vector<topology::Use>& loop : face.loops)
                for (topology::Use& use : loop)
                    topology::hold_in_domain(use.pcurve, surface, precision_, use.range.lo, use.range.hi);
            for (const std::vector<topology::Use>& loop : face.loops)
                gaps.measure_uses(surface, loop, points_, edges_, rebuilt_, model_, precision_);

            topo::FaceSpec::New spec{{}, face.surface_id, tolerance, orientation_of(face.reverse)};
            spec.loops.reserve(face.loops.size());
            for (const std::vector<topology::Use>& loop : face.loops) {
                std::vector<topo::UseSpec>& uses = spec.loops.emplace_back();
                uses.reserve(loop.size());
                for (const topology::Use& use : loop)
                    uses.push_back(topo::UseSpec{topo::EdgeKey::Spec{use.edge.number(m)},
                                                 model_.add_curve2(use.pcurve), orientation_of(use.reversed)});
            }
            specs.emplace_back(std::move(spec));
        }
    }

    gaps.measure_edges(points_, edges_, rebuilt_, model_);
    // Far out the rounding allowance each gap carries passes the maximum tolerance by itself (a unit
    // box 1e13 out, where doubles are still 0.002 apart): a gap is past the cap only when it stays
    // past it beyond the rounding at its own points, and a tolerance the allowance lifts past the
    // maximum stays at the maximum. The full check of the built body judges whether it holds there.
    auto tolerances = gaps.tolerances(edges_, rebuilt_, tolerance, cap_);
    if (!tolerances) {
        const topology::GapPast& past = tolerances.error();
        const std::uint64_t entity = past.edge ? edge_entity(past.index) : vertex_entities_[past.index];
        return std::unexpected(Refusal::Gap{entity, past.gap, cap_});
    }
    for (std::vector<double>* list : {&tolerances->vertices, &tolerances->edges})
        for (double& t : *list) t = std::fmin(t, precision_.max_tolerance);

    assembly.vertices.reserve(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i)
        assembly.vertices.emplace_back(topo::VertexSpec::New{points_[i], tolerances->vertices[i]});
    assembly.edges.reserve(m + rebuilt_.size());
    const auto edge_spec = [&](std::size_t k, std::optional<topo::CurveId> curve, geom::ParamRange range,
                               std::size_t start, std::size_t end) -> std::expected<void, Refusal> {
        // Every range here is formed valid already (read, split strictly inside, or rebuilt of
        // positive length); the edge's geometry holds it as an `Interval`, which is made only
        // through this check, so a fault upstream is still a refusal, not a broken body.
        const auto interval = math::Interval::make(range.lo, range.hi);
        if (!interval) return std::unexpected(Refusal::Degenerate{edge_entity(k), interval.error().message()});
        topo::record::EdgeGeometry geometry = curve ? topo::record::EdgeGeometry(topo::record::EdgeGeometry::Curve{*curve, *interval})
                                                    : topo::record::EdgeGeometry(topo::record::EdgeGeometry::Degenerate{*interval});
        assembly.edges.emplace_back(topo::EdgeSpec::New{geometry, topo::VertexKey::Spec{start},
                                                        topo::VertexKey::Spec{end}, tolerances->edges[k]});
        return {};
    };
    for (std::size_t i = 0; i < m; ++i)
        NORVE_TRY(edge_spec(i, edges_[i].curve_id, edges_[i].range, edges_[i].start, edges_[i].end));
    for (std::size_t j = 0; j < rebuilt_.size(); ++j)
        NORVE_TRY(edge_spec(m + j, rebuilt_[j].curve, rebuilt_[j].range, rebuilt_[j].start, rebuilt_[j].end));
    return assembly;
}

std::expected<std::pair<topo::Built, topo::AssemblySlots>, Refusal> SolidBuild::built(topo::Assembly assembly) {
    auto assembled = topo::Builder::assemble(model_, std::move(assembly), precision_.default_tolerance);
    if (!assembled) return std::unexpected(Refusal::Topology{solid_, assembled.error().message()});
    auto& [builder, slots] = *assembled;
    auto built = std::move(builder).finish(model_, topo::record::BodyKind::Solid);
    if (!built) return std::unexpected(Refusal::Topology{solid_, built.error().message()});
    return std::pair{std::move(*built), std::move(slots)};
}

bool SolidBuild::turn_voids(const topo::Built& built) {
    // A void's faces point into the void, away from the material, so the volume a void shell
    // encloses is negative. Exporters write the void's CLOSED_SHELL with its faces already turned
    // into the void and still orient it with .F. (CATIA V4, CADDS5), which would turn it back: the
    // orientation of a void is taken from the volume it encloses, not from the flag.
    if (built.shells.size() < 2) return false;
    const auto faces = check::BodyFaces::make(model_, built.body);
    if (!faces) return false;
    bool turned = false;
    for (std::size_t s = 1; s < built.shells.size() && s < faces_read_.size(); ++s) {
        const std::optional<double> volume = faces->shell_volume(built.shells[s], false);
        if (!volume || !(*volume > 0.0)) continue;
        for (FaceRead& face : faces_read_[s]) {
            face.reverse = !face.reverse;
            for (std::vector<topology::Use>& loop : face.loops) {
                std::reverse(loop.begin(), loop.end());
                for (topology::Use& use : loop) {
                    use.reversed = !use.reversed;
                    std::swap(use.start, use.end);
                }
            }
        }
        turned = true;
    }
    return turned;
}

std::expected<topology::Solid, Refusal> SolidBuild::body(std::pair<topo::Built, topo::AssemblySlots> made,
                                                        check::Level level) {
    const auto& [built, slots] = made;
    if (level == check::Level::Fast) {
        check::Report report = check::check(model_, built.body, check::Level::Fast);
        if (!report.violations.empty()) return std::unexpected(Refusal::Invalid{solid_, std::move(report)});
    } else {
        // The full level runs every row of the fast one too, so it runs alone. Its steps count on
        // a copy of the read's meter, kept unless the body fails a fast row: such a body is
        // refused with the fast report, as when the fast check ran first and charged nothing, so
        // that a budget counts the same steps and a stop in the check of a body the fast level
        // refuses is no stop. Only then, or when the copy was stopped, is the fast check run.
        math::Meter trial = meter_;
        auto full = check::check(model_, built.body, check::Level::Full, trial);
        const auto fast = [](const check::Violation& v) { return v.fast(); };
        if (!full || std::any_of(full->violations.begin(), full->violations.end(), fast)) {
            check::Report report = check::check(model_, built.body, check::Level::Fast);
            if (!report.violations.empty()) return std::unexpected(Refusal::Invalid{solid_, std::move(report)});
        }
        meter_ = trial;
        if (!full) return std::unexpected(topology::stopped_in(solid_));
        if (!full->violations.empty()) return std::unexpected(Refusal::Invalid{solid_, std::move(*full)});
    }

    // Every entity of the body named by the file entity it came from; a builder entry the body
    // holds no entity for is skipped.
    const auto role = [this](std::uint64_t entity) { return topo::Role::file(topo::FileEntity{entity, instance_}); };
    topology::Solid solid{{}, built.body};
    for (std::size_t i = 0; i < slots.vertices.size(); ++i)
        if (const auto v = built.vertices.find(slots.vertices[i]); v != built.vertices.end())
            solid.provenance.add_generated(role(vertex_entities_[i]), topo::Vertex{v->second});
    for (std::size_t k = 0; k < slots.edges.size(); ++k)
        if (const auto e = built.edges.find(slots.edges[k]); e != built.edges.end())
            solid.provenance.add_generated(role(edge_entity(k)), topo::Edge{e->second});
    for (std::size_t s = 0; s < slots.faces.size(); ++s)
        for (std::size_t f = 0; f < slots.faces[s].size(); ++f)
            if (const auto face = built.faces.find(slots.faces[s][f]); face != built.faces.end())
                solid.provenance.add_generated(role(faces_read_[s][f].entity), topo::Face{face->second});
    for (std::size_t s = 0; s < built.shells.size() && s < file_.shells.size(); ++s)
        solid.provenance.add_generated(role(file_.shells[s].entity), topo::Shell{built.shells[s]});
    solid.provenance.add_generated(role(solid_), built.body);
    return solid;
}

}  // namespace norve::io::step::reader::geometry
