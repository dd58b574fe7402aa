// The pictures beside the time chart: each stick's box (its path, the gate
// reached, the rest) and each POV that moved as a compass, each with the
// legend of its marks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/html_parts.h"

// Whether a picture shows the control a finding names (a stick, a POV that
// moved), so that its badge goes there rather than on the time chart.
bool picturesShow(const DeviceAnalysis& d, const std::string& control);

void writePictures(const DeviceAnalysis& d, int section, double end,
                   const std::vector<Badge>& badges, std::ostream& out);
