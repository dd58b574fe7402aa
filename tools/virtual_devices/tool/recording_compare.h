// Two probe recordings compared control by control, as a maintainer checks
// a replay recorded again against the reporter's recording: each control's
// values in order, with the times counted from each recording's first
// change, leaving out what a replay cannot give back.
#pragma once

#include <string>
#include <vector>

#include "recording/recording.h"

namespace vjoy {

// One line per control whose values differ (none when alike).
std::vector<std::string> compareRecordings(const rec::Recording& recorded,
                                           const rec::Recording& replayed);

}  // namespace vjoy
