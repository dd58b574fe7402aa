// The event stream: one timestamped line per change of what a watched
// device reads, as text or as one JSON object per line.
#pragma once

#include <ostream>

#include "live/session.h"
#include "report/json_writer.h"

// A device's "counts" member: a joystick's axes, buttons and POVs, a mouse's
// axes and buttons, a keyboard's keys, as the last setup listed them.
void writeCounts(JsonWriter& json, const WatchedDevice& device);

// Reads the session's devices about 100 times a second until Ctrl+C, the
// seconds given or a failed write, writing a line for each change (see
// changesBetween) and for each watched device that came or went, which the
// session follows; then closes everything. Returns a ProbeExit as runWatch
// does.
int runEvents(const ProbeLibrary& lib, LiveSession& session, bool json, int seconds,
              std::ostream& out);
