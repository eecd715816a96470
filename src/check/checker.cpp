// check/checker.cpp
#include "check/checker.h"

#include <algorithm>
#include <utility>

#include "check/check.h"
#include "topo/build/euler.h"

namespace norve::check {

// Indexes one body and runs the row passes over it to produce a report. `make` takes the closure
// first, then fills the edge uses and the edges at each vertex, which the passes read instead of
// rescanning the body. `check` then runs the passes, which append to shared lists, and finally
// filters, sorts and moves those lists into the report. The checker keeps a pointer to the model,
// so the model must outlive it.
std::expected<Checker, topo::NotFound> Checker::make(const topo::Model& model, topo::Body body) {
    auto closure = topo::closure(model, body);
    if (!closure) return std::unexpected(closure.error());
    Checker c;
    c.closure = std::move(*closure);
    c.model = &model;
    c.precision = model.precision();
    c.body = body;
    for (const topo::FaceId f : c.closure.faces) {
        auto face = model.face(f);
        if (!face) continue;
        coedges(**face, [&](std::size_t k, std::size_t i, const topo::record::Coedge& coedge) {
            const topo::CoedgeRef at{f, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(i)};
            c.uses[coedge.edge].push_back({at, coedge});
        });
    }
    for (const topo::EdgeId e : c.closure.edges) {
        auto edge = model.edge(e);
        if (!edge) continue;
        for (const topo::VertexId v : {(*edge)->start, (*edge)->end}) {
            // An edge that starts and ends at the same vertex finds itself at the back of the list
            // and is not added twice.
            std::vector<topo::EdgeId>& list = c.vertex_edges[v];
            if (list.empty() || list.back() != e) list.push_back(e);
        }
    }
    return c;
}

void Checker::discretise_faces() { domains = check::discretise_faces(*model, closure.faces); }

Report check(const topo::Model& model, topo::Body body, Level level) {
    auto made = Checker::make(model, body);
    if (!made) {
        Report lone;
        lone.violations.push_back(Violation::Unresolved{body.id, topo::AnyId(body.id)});
        return lone;
    }
    Checker& c = *made;

    c.unresolved_rows();
    c.index_rows();
    c.non_finite_rows();
    c.vertex_rows();
    c.edge_rows();
    for (const topo::FaceId f : c.closure.faces) {
        auto face = model.face(f);
        if (!face) continue;
        c.loop_rows(f, **face);
        c.face_rows(f, **face);
    }
    c.shell_rows();
    c.wire_rows();

    const bool full = level != Level::Fast;
    if (full) {
        // Fills `domains`, which the loop, face and nesting passes below read, so it has to run
        // before them.
        c.discretise_faces();
        c.e8_self_intersections();
        c.l5_loop_intersections();
        c.s5_face_intersections();
        c.nesting_rows();
    }

    Report report;
    report.euler = topo::EulerLine::of(model, c.closure);
    std::vector<Unchecked> undecided = std::move(c.unchecked);
    std::vector<Violation>& rows = c.violations;
    // Filters by row as well as by pass, because a pass that runs at the fast level may also
    // append rows that are not fast.
    if (!full) std::erase_if(rows, [](const Violation& v) { return !v.fast(); });
    // A stable sort leaves rows that compare equal in the order the passes appended them, which
    // keeps the report repeatable.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Violation& a, const Violation& b) { return Report::order(a, b) < 0; });
    report.violations = std::move(rows);
    return std::move(report).with_unchecked(std::move(undecided));
}

}  // namespace norve::check
