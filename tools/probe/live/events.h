// The event stream: one timestamped line per change of what a watched
// device reads, as text or as one JSON object per line.
#pragma once

#include <ostream>

#include "live/session.h"

// Reads the session's devices about 100 times a second until Ctrl+C or the
// seconds given, writing a line for each key that went down or up, mouse
// motion, wheel and button changes, joystick axis, button and POV changes,
// and a read that failed or recovered; then closes everything. Returns a
// ProbeExit as runWatch does.
int runEvents(const ProbeLibrary& lib, const LiveSession& session, bool json, int seconds,
              std::ostream& out);
