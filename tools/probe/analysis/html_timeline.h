// The time chart of a joystick: a lane per axis with its value ticks and,
// beside it, its rest zoomed; a row per button pressed; a row per kind of
// mark (unplugs, stalls, reads failing, the recorder's gaps); the findings'
// badges where they show; the time axis in seconds; its legend under it.
#pragma once

#include <ostream>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/html_parts.h"

void writeTimeline(const Analysis& a, const DeviceAnalysis& d, int section,
                   const std::vector<Badge>& badges, std::ostream& out);

// The patterns the marks are hatched with, once per page.
void writeMarkPatterns(std::ostream& out);
