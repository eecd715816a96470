// io/body/body_error.cpp
#include "io/body/body_error.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::io::body {

// Words a failed write, read or import of a body stream as text, and gives the error type its
// copy, move and destruction. The text is built on demand from the data in the active alternative.
// Encode and decode failures arrive with their detail already worded and only gain a prefix, while
// topology errors and interruptions supply the whole text themselves.
BodyError::BodyError(const BodyError&) = default;
BodyError::BodyError(BodyError&&) noexcept = default;
BodyError& BodyError::operator=(const BodyError&) = default;
BodyError& BodyError::operator=(BodyError&&) noexcept = default;
BodyError::~BodyError() = default;

std::string BodyError::message() const {
    using std::to_string;
    // std::visit needs a matching lambda for each alternative, so adding one to Variant breaks the
    // build here until it has its text.
    return std::visit(
        platform::Overload{
            [](const Magic&) { return std::string("not body bytes: the magic is missing"); },
            [](const Version& e) {
                return "body version " + to_string(e.found) + " is newer than " + to_string(e.newest) +
                       ", the newest this build reads";
            },
            [](const Encode& e) { return "could not encode the body: " + e.detail; },
            [](const Decode& e) { return "could not decode the body: " + e.detail; },
            [](const Topo& e) { return e.error.message(); },
            [](const Tolerance& e) {
                return e.entity.text() + " has tolerance " + platform::exponent(e.tolerance) + ", outside this model's [" +
                       platform::exponent(e.min) + ", " + platform::exponent(e.max) + "]";
            },
            [](const Rejected& e) { return "the body read is not valid:\n" + check::report_text(e.report); },
            [](const Interrupted& e) { return e.record.message(); },
        },
        value_);
}

}  // namespace norve::io::body
