// tests/support/ops/selection_fixture.h: the records of a paving's selection as the result driver
// prepares them for the face split and piece selection.
#pragma once
#include <expected>
#include <span>
#include <stdexcept>

#include "ops/boolean/pave/build.h"
#include "ops/boolean/result/contacts/contacts.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/realise.h"
#include "support/ops/expect_ok.h"
#include "support/ops/result_build.h"

namespace norve::ops::testing {

// The paving of `bodies` and one selection's records of it, brought up to the face split by the
// driver's own steps: the operand lists and the paving's geometry added to the model (the laid
// curves of edge images and common blocks among it), the realised references (the result
// vertices, the sub-edges, the aliases of common blocks, the raised tolerances) and the contact
// check. Only for operands that cut no edge and no face, so that every face is split whole: a
// paving with paves or section edges is refused.
struct Prepared {
    boolean::Interferences paving;
    ResultBuild build;

    // `domains`, when given, receives the paving's face domains and is handed to the setup.
    Prepared(topo::Model& model, std::span<const topo::Body> bodies, boolean::Selection selection,
             boolean::PavedDomains* domains = nullptr)
        : paving(paved(model, bodies, domains)), build(model, paving, selection) {
        build.operands = ok(boolean::result::operands(model, paving));
        build.setup.added = boolean::result::add_curves(model, paving);
        build.setup.paved = domains;
        build.realised = ok(boolean::result::realise(build.setup));
        if (auto r = boolean::result::contacts(build.setup); !r) throw std::runtime_error(r.error().message());
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

private:
    static boolean::Interferences paved(topo::Model& model, std::span<const topo::Body> bodies,
                                        boolean::PavedDomains* domains) {
        math::Meter meter;
        boolean::Interferences out = ok(boolean::pave::build(model, bodies, meter, domains));
        if (!out.paves.empty() || !out.section_edges.empty())
            throw std::runtime_error("the operands meet: the fixture takes only operands that do not");
        return out;
    }
};

}  // namespace norve::ops::testing
