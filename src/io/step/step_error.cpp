// io/step/step_error.cpp
#include "io/step/step_error.h"

#include "platform/overload.h"

namespace norve::io::step {

// Turns the STEP writer's error values into sentences. Both message methods visit a variant with
// one overload per alternative, so a new alternative that no overload accepts stops the build. For
// an unsupported body or a lump error, the outer StepError puts the body's text and a colon before
// the inner reason's sentence; a tree error's sentence passes through unchanged.
std::string Unsupported::message() const {
    using std::to_string;
    return std::visit(
        platform::Overload{
            [](const Kind& e) { return "a " + std::string(topo::record::text(e.kind)) + " body has no STEP form yet"; },
            [](const DegenerateLoop& e) {
                return "loop " + to_string(e.loop) + " of " + e.face.text() +
                       " has only degenerate edges, which STEP cannot hold";
            },
            [](const EdgeUses& e) {
                return e.edge.text() + " has " + to_string(e.uses) + " uses; a SURFACE_CURVE holds at most two";
            },
        },
        value_);
}

// Every overload must return the same type for std::visit, which is why the fixed NoBodies text is
// wrapped in std::string.
std::string StepError::message() const {
    return std::visit(
        platform::Overload{
            [](const topo::NotFound& e) { return e.message(); },
            [](const Unsupported& e) { return topo::text(e.body) + ": " + e.reason.message(); },
            [](const Lump& e) { return topo::text(e.body) + ": " + e.error.message(); },
            [](const NonFinite& e) { return e.id.text() + ": a non-finite number cannot be written"; },
            [](const NoBodies&) { return std::string("no bodies to write"); },
            [](const Tree& e) { return e.error.message(); },
            [](const Interrupted& e) { return e.record.message(); },
        },
        value_);
}

}  // namespace norve::io::step
