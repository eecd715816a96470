// ops/boolean/pave/build.cpp: the paving driver.
#include "ops/boolean/pave/build.h"

#include <algorithm>
#include <utility>

#include "ops/boolean/near_coincident.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/pave/vertices.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The result vertices as the result stage reads them, the poll asked (uncharged) every few
// thousand: thousands of operands make hundreds of thousands.
std::expected<std::vector<SectionVertex>, OpError> finished(const topo::Model& model,
                                                            std::span<const VertexBuild> vertices,
                                                            math::Meter& meter) {
    std::vector<SectionVertex> out;
    out.reserve(vertices.size());
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        if (k % 4096 == 0) NORVE_TRY(meter.poll());
        out.push_back(vertices[k].finish(model));
    }
    return out;
}

}  // namespace

namespace {

std::expected<Interferences, OpError> after_pairs(const topo::Model& model, Paired paired, math::Meter& counted,
                                                  PavedDomains* keep);

std::expected<Interferences, OpError> paved(const topo::Model& model, std::span<const topo::Body> operands,
                                            Operands gathered, math::Meter& meter, PavedDomains* keep) {
    // A copy of the caller's meter, stored back only when paving succeeds.
    math::Meter counted = meter;
    if (operands.size() < 2) {
        Interferences out;
        out.bounds = operand_bounds(gathered.faces);
        out.operands = std::move(gathered.bodies);
        return out;
    }
    // Each step after the first asks the poll (uncharged) as it starts: the ones between the
    // metered passes run over every meeting, pave and section of the operands.
    Paired paired = NORVE_TRY(intersect_pairs(std::move(gathered), counted));
    // Faces crossing too nearly tangent to be decided have the internal faults of the steps below
    // refused as theirs.
    const auto near = nearly_coincident(model, paired.pairs);
    auto out = after_pairs(model, std::move(paired), counted, keep);
    if (!out) return std::unexpected(refused_near(model, near, std::move(out).error()));
    meter = counted;
    return out;
}

// The steps after the pairs' pass, charged to `counted`.
std::expected<Interferences, OpError> after_pairs(const topo::Model& model, Paired paired, math::Meter& counted,
                                                  PavedDomains* keep) {
    NORVE_TRY(counted.poll());
    Meetings meetings = NORVE_TRY(find_meetings(paired, counted));
    NORVE_TRY(counted.poll());
    std::vector<VertexBuild> vertices;
    NORVE_TRY(merge(paired, meetings, vertices, counted));
    NORVE_TRY(counted.poll());
    Paves paves = pave_edges(paired, meetings, vertices);
    NORVE_TRY(counted.poll());
    Sections sections = NORVE_TRY(cut_sections(paired, meetings, paves, vertices, counted));
    NORVE_TRY(counted.poll());
    pave_coincident_edges(paired, meetings, sections, vertices, paves);
    NORVE_TRY(counted.poll());
    NORVE_TRY(pave_singular_edges(paired, sections, vertices, paves));
    NORVE_TRY(counted.poll());
    std::vector<Contact> contacts = find_contacts(paired, meetings);
    NORVE_TRY(counted.poll());
    Laid laid = NORVE_TRY(coincident(paired, meetings, sections, paves, vertices, counted));
    NORVE_TRY(counted.poll());
    std::vector<SectionVertex> result_vertices = NORVE_TRY(finished(model, vertices, counted));

    Interferences out{.operands = std::move(paired.bodies),
                      .bounds = operand_bounds(paired.faces),
                      .pairs = std::move(paired.pairs),
                      .hits = std::move(meetings.hits),
                      .section_crossings = std::move(meetings.section_crossings),
                      .triple_points = std::move(meetings.triple_points),
                      .vertices = std::move(result_vertices),
                      .section_curves = std::move(sections.curves),
                      .section_edges = std::move(sections.edges),
                      .contacts = std::move(contacts),
                      .edges_on_faces = std::move(meetings.edges_on_faces),
                      .crossings = std::move(meetings.crossings),
                      .images = std::move(laid.images),
                      .common_blocks = std::move(laid.common_blocks),
                      .paves = std::move(paves),
                      .crossed_near_touch = meetings.crossed_near_touch};
    if (keep != nullptr)
        for (std::vector<FaceInfo>& faces : paired.faces) {
            NORVE_TRY(counted.poll());
            for (FaceInfo& face : faces) keep->insert_or_assign(face.face, std::move(face.domain));
        }
    return out;
}

}  // namespace

std::expected<Interferences, OpError> build(const topo::Model& model, std::span<const topo::Body> operands,
                                            math::Meter& meter, PavedDomains* keep) {
    // A copy of the caller's meter polls the gathering, as one counts the paving: a failed
    // paving leaves the caller's meter as it was.
    math::Meter polled = meter;
    return paved(model, operands, NORVE_TRY(gather(model, operands, polled)), meter, keep);
}

std::expected<std::variant<Interferences, Sharing>, OpError> build_unshared(const topo::Model& model,
                                                                            std::span<const topo::Body> operands,
                                                                            math::Meter& meter,
                                                                            PavedDomains* keep) {
    math::Meter polled = meter;  // as `build`'s
    Operands gathered = NORVE_TRY(gather(model, operands, polled));
    if (std::any_of(gathered.sharing.begin(), gathered.sharing.end(), [](std::uint8_t s) { return s != 0; }))
        return std::move(gathered.sharing);
    return NORVE_TRY(paved(model, operands, std::move(gathered), meter, keep));
}

}  // namespace norve::ops::boolean::pave
