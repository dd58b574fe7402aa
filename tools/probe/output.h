// Writing a probe report: as text for people, as JSON for scripts.
#pragma once

#include <ostream>
#include <string>

#include "listing.h"

void writeText(const ProbeReport& report, std::ostream& out);
void writeTeardownText(const Teardown& teardown, std::ostream& out);
void writeJson(const ProbeReport& report, std::ostream& out);

// A product name in double quotes; bytes outside printable ASCII as \xNN.
std::string quotedName(const ProductName& name);
