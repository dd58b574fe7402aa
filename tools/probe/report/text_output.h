// The report as text for people; the live modes' closing lines too.
#pragma once

#include <ostream>

#include "report/report.h"

void writeText(const ProbeReport& report, std::ostream& out);
void writeTeardownText(const Teardown& teardown, std::ostream& out);
// "result: every call worked", or the first call that failed.
void writeResultText(const FailedCall& failure, std::ostream& out);
