// The live view of keys, mouse, cursor and joysticks.
#pragma once

#include <chrono>
#include <ostream>

#include "live/events.h"
#include "live/session.h"

// The view reads its devices once per frame.
constexpr std::chrono::milliseconds kWatchReadPeriod(33);

// Redraws what the session's devices read about 30 times a second, until q,
// Esc, Ctrl+C, a failed write or, with seconds above 0, until that many
// seconds passed, following devices that come and go; then closes
// everything. In a console the frame is
// drawn in place and fits the window; otherwise (a pipe) each frame is
// written as plain lines followed by an empty one. Returns a ProbeExit: 1
// when setting up, listing, opening or closing failed (failed reads only
// show in the frames), or when the output failed. With events, every
// reading the view takes also goes into that stream (about 30 reads a
// second, not the event stream's 100), which gets its end line too; the
// reads then run at a raised priority, as the event stream's do.
int runWatch(const ProbeLibrary& lib, LiveSession& session, int seconds, std::ostream& out,
             EventWriter* events = nullptr);
