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
// its HID device's first, each reserved meanwhile so that no plug takes its
// number; the number of instances removed, or -1 (with error). Stops early,
// without an error, when another program sweeps.
int sweepLeftInstances(Bus& bus, std::string* error);

// The sweeps of the session's holder: once when it first finds the bus (the
// keys earlier sessions left), then whenever Wine has removed joysticks since
// the last sweep and has none left to remove.
class Sweeper {
public:
    // Sweeps when due; says on stderr why a sweep failed.
    void look();

private:
    Bus bus_;
    bool open_ = false;
    bool swept_ = false;
    unsigned long sweptAt_ = 0;  // the bus's count of removed joysticks then
};

}  // namespace vjoy
