// Replaying a probe recording (voveved-probe --record): the file read and
// checked whole, then joysticks plugged to match the recorded ones and every
// change played at its time, keys and mouse included.
#pragma once

#include <string>
#include <vector>

namespace vjoy {

struct RecordedDevice {
    enum Kind {
        kJoystick,
        kKeyboard,
        kMouse
    } kind;
    int index = 0;
    std::string name;
    int axes = 0, buttons = 0, povs = 0;
    unsigned axesUsed = 0;  // bit i: a change of axis i is recorded
    int buttonsUsed = 0;    // one past the highest button a change names
    bool atStart = true;    // described by the first line, not first found by a plugged line
};

struct RecordedChange {
    enum What {
        kAxis,
        kPov,
        kButtonDown,
        kButtonUp,
        kKeyDown,
        kKeyUp,
        kMotion,
        kWheel,
        kPlugged,
        kUnplugged
    } what;
    double t;
    size_t device;  // into Recording::devices
    int control;    // the axis, POV, button or key position
    int value;      // an axis's value, a POV's degrees, dx, a wheel's delta
    int dy;
};

struct Recording {
    std::vector<RecordedDevice> devices;
    std::vector<RecordedChange> changes;
};

// Reads and checks the whole file; on a fault, error names the file, the
// line and what is wrong. A change names a device by kind and index as the
// probe saw it at that moment: an unplugged line must name one plugged then
// (and its name), a plugged line one not plugged then, and a change one
// plugged then. A plugged line of a name unplugged before plugs that device
// back; any other needs counts to describe a new one.
bool readRecording(const std::string& path, Recording* recording, std::string* error);

struct ReplayOptions {
    double speed = 1;  // 0: as fast as the bus and SendInput take it
    double after = 0;  // seconds between plugging and the first change
    bool progress = false;
};

// Plugs a joystick for each one the first line describes, plays every
// change (unplugging and plugging back joysticks as the lines say; keys and
// mouse stay as they are), then unplugs
// what it plugged and lets go of keys and buttons it left down (also on
// Ctrl+C). Returns the exit code: 0 played, 1 failed, 130 stopped by Ctrl+C.
int replay(const Recording& recording, const ReplayOptions& options);

}  // namespace vjoy
