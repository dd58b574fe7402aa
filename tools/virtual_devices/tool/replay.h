// Replaying a probe recording (voveved-probe --record), read and checked
// whole first: joysticks plugged to match the recorded ones and every change
// played at its time, keys and mouse included.
#pragma once

#include <stdio.h>

#include "recording/recording.h"

namespace vjoy {

using rec::RecordedChange;
using rec::RecordedDevice;
using rec::Recording;

struct ReplayOptions {
    double speed = 1;  // 0: as fast as the bus and SendInput take it
    double after = 0;  // seconds between plugging and the first change
    bool progress = false;
    // When given, a JSON line per moment played, written as the replay ends:
    // its recorded time and when it was due and went out, in seconds from
    // the first moment's schedule (whoever checks the replay's timing needs
    // how long each state was on the bus, which no reader sees whole).
    FILE* timing = nullptr;
};

// Plugs a joystick for each one the first line describes, plays every
// change (unplugging and plugging back joysticks as the lines say; keys and
// mouse stay as they are), then unplugs
// what it plugged and lets go of keys and buttons it left down (also on
// Ctrl+C). Returns the exit code: 0 played, 1 failed, 130 stopped by Ctrl+C.
int replay(const Recording& recording, const ReplayOptions& options);

}  // namespace vjoy
