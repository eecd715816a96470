// check/shared_report.h
#pragma once
#include <memory>
#include <string>

#include "check/report.h"

namespace norve::check {

// A checker report held on the heap, so that errors stay small; reports are never changed once
// made, so copies share it.
using SharedReport = std::shared_ptr<const Report>;

SharedReport share(Report report);

// The report's text; empty when there is no report.
std::string report_text(const SharedReport& report);

}  // namespace norve::check
