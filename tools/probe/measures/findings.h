// What is wrong with a joystick by the measures' definitions: one finding a
// line, each naming the threshold it crossed.
#pragma once

#include <string>
#include <vector>

#include "measures/joystick_measure.h"

namespace measures {

struct Finding {
    // drift, noise, reach, squareGate, unevenGate, chatter, stuck, povSkip,
    // stall, readFailure, unplug
    std::string kind;
    std::string control;  // "X", "X/Y", "button 3", "POV 0", or "" for the device
    double t = -1;        // where it shows on the time axis; -1 nowhere in particular
    std::string message;
};

// The findings until now (the live view's now, or the end of a recording),
// drift and noise of the rest picked.
std::vector<Finding> findingsOf(const JoystickMeasure& measure, double now,
                                RestPick pick = RestPick::longest);

// The axis name and a stick's ("X/Y").
std::string stickName(int stick);

}  // namespace measures
