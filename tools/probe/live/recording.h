// A recording: what the probe watches, kept in a file for replaying later.
// The file is the event stream's JSON lines (--events --json) after one line
// that describes each device as the listing knows it, so that a replay can
// plug devices that match and a reader needs one schema for both.
#pragma once

#include <ostream>
#include <string>

#include "live/session.h"
#include "recording/recording.h"

using rec::kRecordingVersion;

// Records the session's devices into the file at path until Ctrl+C or the
// seconds given (with watch, or the live view's q or Esc, the view drawn on
// out from the readings recorded), saying on out where it goes and when it
// ends. Returns a
// ProbeExit as runEvents does; kExitUsage when the file cannot be opened
// (nothing read) or written, with error saying why.
int runRecording(const ProbeLibrary& lib, LiveSession& session, const std::string& path,
                 int seconds, bool watch, std::ostream& out, std::string* error);
