// check/classify/lumps.cpp
#include "check/classify/lumps.h"

#include <utility>

#include "check/classify/body_faces.h"
#include "platform/try.h"

namespace norve::check {

// Groups a solid's shells into lumps in a chain where the first failure ends the work: gather the
// faces, require a solid, integrate each shell's volume, then nest the shells by those volumes.
// The outer `expected` carries an interruption from the meter, the inner one the lumps or the
// `LumpError`. The overload without a meter runs the same chain on a default one and returns the
// inner result.
std::expected<std::vector<Lump>, LumpError> lumps(const topo::Model& model, topo::Body body) {
    math::Meter unpolled;
    return *lumps(model, body, unpolled);
}

std::expected<std::expected<std::vector<Lump>, LumpError>, math::Interrupted> lumps(const topo::Model& model,
                                                                                   topo::Body body,
                                                                                   math::Meter& meter) {
    using Found = std::expected<std::vector<Lump>, LumpError>;
    auto asked = BodyFaces::make(model, body, meter);
    if (!asked) return std::unexpected(asked.error());
    // `made` and `faces` refer into `asked`, which has to outlive every step below.
    auto& made = *asked;
    if (!made) return Found(std::unexpected(LumpError(made.error())));
    BodyFaces& faces = *made;
    auto record = model.body(body.id);
    if (!record) return Found(std::unexpected(LumpError(record.error())));
    if ((*record)->kind != topo::record::BodyKind::Solid)
        return Found(std::unexpected(LumpError(LumpError::NotSolid{body.id, (*record)->kind})));
    NORVE_TRY(meter.poll());
    auto volumes = NORVE_TRY(faces.shell_volumes((*record)->shells, meter));
    if (!volumes) return Found(std::unexpected(LumpError(LumpError::Volume{body.id, volumes.error()})));
    // Only the contact test and the box search read the face domains, and a single shell needs none.
    if (volumes->size() > 1) NORVE_TRY(faces.discretise_faces_polled(meter));
    Nesting nesting = NORVE_TRY(faces.nesting(*volumes, meter));
    // A fault outranks unchecked items: with both present the answer is `NoNest`, and it carries
    // only the first fault. Lumps are returned only when both lists are empty.
    if (!nesting.faults.empty())
        return Found(std::unexpected(LumpError(LumpError::NoNest{body.id, std::move(nesting.faults.front())})));
    if (!nesting.unchecked.empty())
        return Found(std::unexpected(LumpError(LumpError::Undecided{body.id, std::move(nesting.unchecked)})));
    return Found(std::move(nesting.lumps));
}

}  // namespace norve::check
