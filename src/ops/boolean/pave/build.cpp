// ops/boolean/pave/build.cpp: the paving driver, its boxes and the pass over face pairs.
#include "ops/boolean/pave/build.h"

#include <cmath>
#include <memory>
#include <numeric>

#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "math/aabb_pairs.h"
#include "ops/boolean/pave/hits.h"
#include "ops/geometry_error.h"
#include "ops/pass.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

math::Aabb united_boxes(std::span<const FaceInfo> faces) {
    if (faces.empty()) return math::Aabb{};
    math::Aabb box = faces.front().bounds;
    for (const FaceInfo& f : faces.subspan(1)) box = box.united(f.bounds);
    return box;
}

// The section of one candidate pair, clipped to its operands' region, ticking `meter`.
std::expected<geom::SurfaceIntersection, OpError> intersect_pair(const Build& build, const pave::Candidate& c,
                                                                 math::Meter& meter) {
    const FaceInfo& fi = build.faces[c.a][c.i];
    const FaceInfo& fj = build.faces[c.b][c.j];
    const auto region = build.regions.find({c.a, c.b});
    if (region == build.regions.end()) throw InternalFault("every operand pair has a region");
    const math::Tolerance tolerance{platform::larger(fi.tolerance, fj.tolerance), build.precision.angular_tolerance};
    auto section = geom::intersect::intersect_surfaces(*fi.surface, *fj.surface, region->second, meter, tolerance);
    if (!section) return std::unexpected(geometry_error(std::move(section).error(), forward(fi.face), forward(fj.face)));
    return std::move(*section);
}

}  // namespace

math::Aabb region(std::span<const FaceInfo> i, std::span<const FaceInfo> j) {
    return region_of(united_boxes(i), united_boxes(j));
}

math::Aabb region_of(const math::Aabb& bi, const math::Aabb& bj) {
    const platform::Vec3 lo{std::fmax(bi.min.x, bj.min.x), std::fmax(bi.min.y, bj.min.y),
                            std::fmax(bi.min.z, bj.min.z)};
    const platform::Vec3 hi{std::fmin(bi.max.x, bj.max.x), std::fmin(bi.max.y, bj.max.y),
                            std::fmin(bi.max.z, bj.max.z)};
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) return bi.united(bj);
    const math::Aabb overlap{lo, hi};
    return overlap.inflated((hi - lo).norm());
}

std::vector<math::Aabb> operand_bounds(std::span<const std::vector<FaceInfo>> faces) {
    std::vector<math::Aabb> out;
    out.reserve(faces.size());
    for (const std::vector<FaceInfo>& f : faces) out.push_back(united_boxes(f));
    return out;
}

std::vector<Candidate> candidates(std::span<const std::vector<FaceInfo>> faces) {
    std::vector<std::vector<math::Aabb>> boxes(faces.size());
    for (std::size_t o = 0; o < faces.size(); ++o)
        for (const FaceInfo& f : faces[o]) boxes[o].push_back(f.bounds);
    std::vector<Candidate> out;
    for (const auto& [a, i, b, j] : math::intersecting_pairs_across_groups(boxes, boxes))
        if (a < b) out.push_back({a, i, b, j});
    return out;
}

SmallestRoots::SmallestRoots(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }

std::size_t SmallestRoots::root(std::size_t x) {
    while (parent_[x] != x) {
        parent_[x] = parent_[parent_[x]];
        x = parent_[x];
    }
    return x;
}

void SmallestRoots::join(std::size_t i, std::size_t j) {
    const std::size_t ri = root(i), rj = root(j);
    if (ri < rj) parent_[rj] = ri;
    if (rj < ri) parent_[ri] = rj;
}

std::vector<std::size_t> SmallestRoots::roots() {
    std::vector<std::size_t> out(parent_.size());
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = root(k);
    return out;
}

std::vector<std::size_t> components(std::size_t n, const std::function<bool(std::size_t, std::size_t)>& linked,
                                    const std::function<bool(std::size_t)>& row) {
    SmallestRoots groups(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (row && !row(i)) break;
        for (std::size_t j = i + 1; j < n; ++j)
            if (linked(i, j)) groups.join(i, j);
    }
    return groups.roots();
}

std::pair<const FaceInfo&, const FaceInfo&> Build::pair_infos(std::size_t pair) const {
    if (pair >= pairs.size() || pair >= pair_faces.size()) throw InternalFault("a face pair index is past the pairs");
    const auto [a, b] = pairs[pair].operands;
    const auto [i, j] = pair_faces[pair];
    if (a >= faces.size() || b >= faces.size() || i >= faces[a].size() || j >= faces[b].size())
        throw InternalFault("a face pair names faces of its operands");
    return {faces[a][i], faces[b][j]};
}

std::expected<void, OpError> Build::tick() {
    if (auto t = meter.tick(); !t) return std::unexpected(OpError(t.error()));
    return {};
}

Interferences Build::finish() && {
    Interferences out;
    out.bounds = operand_bounds(faces);
    out.operands = std::move(operands);
    out.pairs = std::move(pairs);
    out.hits = std::move(hits);
    out.section_crossings = std::move(section_crossings);
    out.triple_points = std::move(triple_points);
    out.vertices.reserve(vertices.size());
    for (const VertexBuild& v : vertices) out.vertices.push_back(v.finish(*model));
    out.section_curves = std::move(section_curves);
    out.section_edges = std::move(section_edges);
    out.contacts = std::move(contacts);
    out.edges_on_faces = std::move(edges_on_faces);
    out.crossings = std::move(crossings);
    out.images = std::move(images);
    out.common_blocks = std::move(common_blocks);
    out.paves = std::move(paves);
    return out;
}

std::expected<Build, OpError> gather(const topo::Model& model, std::span<const topo::Body> operands,
                                    const math::Meter& meter) {
    std::vector<std::vector<FaceInfo>> faces;
    std::vector<std::vector<EdgeInfo>> edges;
    auto curves = std::make_shared<KeptCurves>();
    faces.reserve(operands.size());
    edges.reserve(operands.size());
    for (const topo::Body& body : operands) faces.push_back(NORVE_TRY(FaceInfo::of_body(model, body)));
    for (const topo::Body& body : operands) edges.push_back(NORVE_TRY(EdgeInfo::of_body(model, body, *curves)));
    // Each operand's faces boxed once, not once per operand pair.
    const std::vector<math::Aabb> boxes = operand_bounds(faces);
    std::map<OperandPair, math::Aabb> regions;
    for (std::size_t i = 0; i < operands.size(); ++i)
        for (std::size_t j = i + 1; j < operands.size(); ++j)
            regions.emplace_hint(regions.end(), OperandPair{i, j}, region_of(boxes[i], boxes[j]));
    std::map<topo::EdgeId, std::size_t> edge_operands;
    std::map<topo::FaceId, std::size_t> face_operands;
    std::vector<std::map<topo::EdgeId, std::size_t>> edge_positions(operands.size());
    for (std::size_t o = 0; o < operands.size(); ++o)
        for (std::size_t k = 0; k < edges[o].size(); ++k) {
            edge_operands[edges[o][k].edge] = o;
            edge_positions[o].emplace(edges[o][k].edge, k);
        }
    for (std::size_t o = 0; o < operands.size(); ++o)
        for (const FaceInfo& f : faces[o]) face_operands[f.face] = o;
    std::vector<std::map<topo::EdgeId, std::vector<std::size_t>>> edge_faces(operands.size());
    for (std::size_t o = 0; o < operands.size(); ++o)
        for (std::size_t k = 0; k < faces[o].size(); ++k)
            for (const topo::EdgeId id : faces[o][k].domain.edges()) {
                std::vector<std::size_t>& listed = edge_faces[o][id];
                if (listed.empty() || listed.back() != k) listed.push_back(k);
            }
    return Build{.operands = {operands.begin(), operands.end()},
                 .faces = std::move(faces),
                 .edges = std::move(edges),
                 .curves = std::move(curves),
                 .pairs = {},
                 .pair_faces = {},
                 .hits = {},
                 .hit_radii = {},
                 .crossings = {},
                 .crossing_radii = {},
                 .section_crossings = {},
                 .section_crossing_radii = {},
                 .triple_points = {},
                 .triple_point_radii = {},
                 .vertices = {},
                 .section_curves = {},
                 .section_edges = {},
                 .section_edges_between = {},
                 .contacts = {},
                 .edges_on_faces = {},
                 .section_blocks = {},
                 .images = {},
                 .common_blocks = {},
                 .model = &model,
                 .meter = meter,
                 .precision = model.precision(),
                 .edge_operands = std::move(edge_operands),
                 .edge_positions = std::move(edge_positions),
                 .face_operands = std::move(face_operands),
                 .edge_faces = std::move(edge_faces),
                 .regions = std::move(regions),
                 .overlapping_edges = {},
                 .paves = {},
                 .pair_of = {}};
}

std::expected<void, OpError> Build::intersect_pairs() {
    const std::vector<pave::Candidate> listed = candidates(faces);
    auto work = [this](const pave::Candidate& c, math::Meter& fresh) { return intersect_pair(*this, c, fresh); };
    std::vector<geom::SurfaceIntersection> sections = NORVE_TRY(pass(meter, std::span<const pave::Candidate>(listed), work));
    pairs.reserve(pairs.size() + listed.size());
    pair_faces.reserve(pair_faces.size() + listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const pave::Candidate& c = listed[k];
        const topo::FaceId fi = faces[c.a][c.i].face, fj = faces[c.b][c.j].face;
        pair_of.emplace(std::pair{fi, fj}, pairs.size());
        pairs.push_back({std::move(sections[k]), {fi, fj}, {c.a, c.b}});
        pair_faces.push_back({c.i, c.j});
    }
    return {};
}

std::expected<Interferences, OpError> build(const topo::Model& model, std::span<const topo::Body> operands,
                                            math::Meter& meter, PavedDomains* keep) {
    Build b = NORVE_TRY(gather(model, operands, meter));
    if (operands.size() < 2) {
        Interferences out;
        out.operands = std::move(b.operands);
        out.bounds = operand_bounds(b.faces);
        return out;
    }
    NORVE_TRY(b.intersect_pairs());
    NORVE_TRY(b.find_hits());
    NORVE_TRY(b.find_crossings());
    NORVE_TRY(b.find_section_crossings());
    NORVE_TRY(b.find_triple_points());
    NORVE_TRY(b.merge());
    b.pave_edges();
    NORVE_TRY(b.sections());
    b.pave_coincident_edges();
    NORVE_TRY(b.pave_singular_edges());
    b.find_contacts();
    NORVE_TRY(b.coincident());
    meter = b.meter;
    Interferences out = std::move(b).finish();
    if (keep != nullptr)
        for (std::vector<FaceInfo>& faces : b.faces)
            for (FaceInfo& face : faces) keep->insert_or_assign(face.face, std::move(face.domain));
    return out;
}

}  // namespace norve::ops::boolean::pave
