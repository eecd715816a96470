/*
 * Turns a failure of the fit into one line of text by visiting the variant with one overload per
 * alternative; there is no catch-all, so a new alternative needs its own text here.
 */
#include "geom/fit_error.h"

#include "platform/number_text.h"

namespace norve::geom::nurbs {

using platform::plain;

std::string FitError::message() const {
    struct Text {
        std::string operator()(const Degenerate& e) const { return "cannot fit: " + e.text; }
        std::string operator()(const InvalidTolerance& e) const {
            return "fit tolerance " + plain(e.tolerance) + " is not positive";
        }
        std::string operator()(const NonFinite& e) const {
            return "the curve or its deviation is not finite at t = " + plain(e.t);
        }
        std::string operator()(const Diverged& e) const {
            // The span count is an integer and goes through std::to_string; the deviation is a
            // double and takes `plain`, like the others.
            return "the fit still deviates by " + plain(e.deviation) + " with " + std::to_string(e.spans) +
                   " spans, the most it may use";
        }
        std::string operator()(const Interrupted& e) const { return e.record.message(); }
    };
    return std::visit(Text{}, value);
}

}  // namespace norve::geom::nurbs
