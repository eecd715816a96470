// check/shared_report.cpp
#include "check/shared_report.h"

namespace norve::check {

// Moves the report into one heap object, which later copies of the pointer share.
SharedReport share(Report report) { return std::make_shared<const Report>(std::move(report)); }

std::string report_text(const SharedReport& report) { return report ? report->text() : std::string(); }

}  // namespace norve::check
