// What changed between two readings of a watched device, and its coming and
// going, as a list of changes that the event stream writes (and a recording
// could keep).
#pragma once

#include <string>
#include <vector>

#include "live/session.h"

struct ChangeField {
    enum Type {
        kNumber,
        kText,
        kStatus,
        kName
    } type;
    const char* name;
    int64_t number = 0;  // kNumber, kStatus
    std::string text;    // kText; kName: the name bytes
};

struct Change {
    const char* event;  // "keyDown", "axis", "unplugged", ...
    std::vector<ChangeField> fields;
};

// What changed from before to now: keys, mouse motion, wheel and buttons,
// joystick axes, buttons and POVs, and a read that started or stopped
// failing. before holds the last status read but the last good values, so
// that a read that fails for a while does not repeat, once it recovers,
// what had not changed.
std::vector<Change> changesBetween(const WatchedDevice& device, const Reading& before,
                                   const Reading& now);

// A device found again or for the first time (its name and the result of
// opening it), or no longer found (its name).
Change replugChange(const WatchedDevice& device, bool plugged);

// The reading compared with the first one of a device: nothing down, every
// POV centred.
Reading restingReading();
