// What is wrong with a joystick by the measures' definitions: one finding a
// line, each naming the threshold it crossed.
#pragma once

#include <string>
#include <vector>

#include "measures/joystick_measure.h"

namespace measures {

struct Finding {
    // drift, noise, reach, squareGate, unevenGate, chatter, stuck, povSkip,
    // stall, readFailure, unplug; as notes, heldAtEnd and slowReads
    std::string kind;
    std::string control;  // "X", "X/Y", "button 3", "POV 0", or "" for the device
    double t = -1;        // where it shows on the time axis; -1 nowhere in particular
    std::string message;
};

// What is worth knowing and is no fault: a button still held at the end (the
// recording stopped on a finger), reads too far apart to show chatter.
std::vector<Finding> notesOf(const JoystickMeasure& measure, double now);

// The findings until now (the live view's now, or the end of a recording),
// drift and noise of the rest picked.
std::vector<Finding> findingsOf(const JoystickMeasure& measure, double now,
                                RestPick pick = RestPick::longest);

// The axis name and a stick's ("X/Y").
std::string stickName(int stick);

}  // namespace measures
