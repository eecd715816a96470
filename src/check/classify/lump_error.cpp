// check/classify/lump_error.cpp
#include "check/classify/lump_error.h"

#include "platform/overload.h"

namespace norve::check {

// Words each reason a solid gives no lumps as one line led by the body's id, except a failed
// lookup, which keeps its own text.
std::string LumpError::message() const {
    return std::visit(
        platform::Overload{
            [](const topo::NotFound& e) { return e.message(); },
            [](const NotSolid& e) {
                return e.body.text() + " is a " + std::string(topo::record::text(e.kind)) +
                       " body, and only a solid has lumps";
            },
            [](const Volume& e) {
                return e.body.text() + ": the volume " + e.shell.text() + " encloses cannot be integrated";
            },
            [](const NoNest& e) { return e.body.text() + ": the shells do not nest: " + e.fault.text(); },
            [](const Undecided& e) {
                std::string out = e.body.text() + ": the nesting is undecided:";
                // Each item follows a space and ends in a semicolon, so items x and y give
                // "undecided: x; y;".
                for (const Unchecked& u : e.unchecked) out += " " + u.text() + ";";
                return out;
            },
        },
        value_);
}

}  // namespace norve::check
