// check/rows/shell_rows.cpp: rows S1 (a face once per shell), S2 (edge use counts and
// orientations), S3 (edge-connected shells), S4 (open solids) and B3 (wire bodies).
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "check/coedges.h"
#include "check/rows/rows.h"

namespace norve::check {
namespace {

namespace record = topo::record;

// The root of node i, halving the path on the way.
std::size_t find(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

void shell_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    auto b = model.body(index.body().id);
    // S2 and S4 need the body's kind: a wire body and a body that does not resolve skip them.
    const bool judge_uses = b && (*b)->kind != record::BodyKind::Wire;
    const record::BodyKind kind = b ? (*b)->kind : record::BodyKind::Wire;
    for (const topo::ShellId s : index.closure().shells) {
        auto shell = model.shell(s);
        if (!shell) continue;
        const auto& uses_of = (*shell)->faces;

        // S1.
        std::set<topo::FaceId> seen, repeated;
        for (const topo::Face& f : uses_of)
            if (!seen.insert(f.id).second) repeated.insert(f.id);
        for (const topo::FaceId f : repeated) out.violations.push_back(Violation::FaceUsedTwice{s, f});

        // S2 and S4: the orientations of every use of each edge, the face use's sense composed in.
        if (judge_uses) {
            std::map<topo::EdgeId, std::vector<topo::Orientation>> senses;
            for (const topo::Face& use : uses_of) {
                auto face = model.face(use.id);
                if (!face) continue;
                coedges(**face, [&](std::size_t, std::size_t, const record::Coedge& c) {
                    senses[c.edge].push_back(topo::compose(c.orientation, use.orientation));
                });
            }
            for (const auto& [e, list] : senses) {
                auto edge = model.edge(e);
                if (edge && (*edge)->geometry.is_degenerate()) continue;
                const std::size_t n = list.size();
                std::size_t f = 0;
                for (const topo::Orientation o : list) f += o == topo::Orientation::Forward;
                const std::size_t r = n - f;
                const bool solid = kind == record::BodyKind::Solid;
                if ((solid && n != 2) || (kind == record::BodyKind::Sheet && n != 1 && n != 2))
                    out.violations.push_back(Violation::EdgeUses{s, e, {EdgeUseFault::Count{n}}});
                if ((f > r ? f - r : r - f) > n % 2)
                    out.violations.push_back(Violation::EdgeUses{s, e, {EdgeUseFault::Orientation{}}});
                if (solid && n == 1) out.violations.push_back(Violation::ShellOpen{s, e});
            }
        }

        // S3: face uses joined through the edges they share; edges are not resolved here.
        if (uses_of.size() < 2) continue;
        std::vector<std::size_t> parent(uses_of.size());
        std::iota(parent.begin(), parent.end(), std::size_t{0});
        std::map<topo::EdgeId, std::size_t> first_seen;
        for (std::size_t i = 0; i < uses_of.size(); ++i) {
            auto face = model.face(uses_of[i].id);
            if (!face) continue;
            coedges(**face, [&](std::size_t, std::size_t, const record::Coedge& c) {
                auto [at, fresh] = first_seen.try_emplace(c.edge, i);
                if (!fresh) {
                    const std::size_t ri = find(parent, i), rj = find(parent, at->second);
                    parent[ri] = rj;
                }
            });
        }
        std::size_t components = 0;
        for (std::size_t i = 0; i < parent.size(); ++i) components += find(parent, i) == i;
        if (components >= 2) out.violations.push_back(Violation::ShellDisconnected{s, components});
    }
}

void wire_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    const topo::Body body = index.body();
    auto b = model.body(body.id);
    if (!b || (*b)->kind != record::BodyKind::Wire) return;
    for (const topo::Shell& s : (*b)->shells)
        out.violations.push_back(Violation::WireMalformed{body.id, {WireFault::HasShell{s.id}}});
    std::map<topo::VertexId, std::size_t> ends;
    for (const topo::Edge& e : (*b)->free_edges) {
        auto edge = model.edge(e.id);
        if (!edge) continue;
        ++ends[(*edge)->start];
        ++ends[(*edge)->end];
    }
    for (const auto& [v, n] : ends)
        if (n > 2) out.violations.push_back(Violation::WireMalformed{body.id, {WireFault::VertexOverused{v, n}}});
}

}  // namespace norve::check
