// The device keys the prefix keeps of joysticks the bus no longer has. Wine
// keeps a device's keys after removing it, and its DirectInput walks the
// HID devices of all of them (present or not) at every listing and
// CreateDevice: each instance left over slows every joystick open.
#pragma once

#include <string>
#include <vector>

#include "virtual_joystick.h"

namespace vjoy {

// The bus's instances the prefix holds keys of (under Enum\VOVEJOY).
std::vector<Instance> instancesInPrefix();

// Removes the keys of every instance of the bus no living joystick holds,
// its HID device's first, with plugs held off meanwhile; the number of
// instances removed, or -1 (with error). 0 when another program sweeps.
int sweepLeftInstances(Bus& bus, std::string* error);

// The sweeps of the session's holder: once when it first finds the bus (the
// keys earlier sessions left), then whenever Wine has removed joysticks and
// has none left to remove, so that a sweep rarely holds off a plug.
class Sweeper {
public:
    // Sweeps when due; says on stderr why a sweep failed.
    void look();

private:
    Bus bus_;
    bool open_ = false;
};

}  // namespace vjoy
