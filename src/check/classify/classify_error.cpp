// check/classify/classify_error.cpp
#include "check/classify/classify_error.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::check {

// Turns whichever error is held into text: lower errors give their own message unchanged, and only
// a grazed point is worded here, from its coordinates and body. The visitor has no catch-all, so
// an alternative added to the variant needs its own case before this compiles.
std::string ClassifyError::message() const {
    return std::visit(platform::Overload{
                          [](const topo::NotFound& e) { return e.message(); },
                          [](const geom::GeomError& e) { return e.message(); },
                          [](const Grazed& e) {
                              using platform::plain;
                              return "no ray from (" + plain(e.point.x) + ", " + plain(e.point.y) + ", " +
                                     plain(e.point.z) + ") decides " + topo::text(e.body) +
                                     ": every direction grazed it";
                          },
                      },
                      value_);
}

}  // namespace norve::check
