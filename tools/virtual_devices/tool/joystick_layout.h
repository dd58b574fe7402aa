// A virtual joystick's controls and their values, as the bus is told them:
// plain C++, shared by the command line's reader and the bus's client.
#pragma once

#include <stdint.h>

#include <string>

namespace vjoy {

// The controller's report layout: any of eight 16-bit axes (X, Y, Z, Rx, Ry,
// Rz, slider, dial) with one logical range, 0 to 4 hat switches, 0 to 32
// buttons.
struct JoystickLayout {
    int hats = 1;
    int32_t logicalMin = -32768;
    int32_t logicalMax = 32767;
    uint32_t axes = 0xFF;  // bit i: axis i, in the order above
    int buttons = 32;
};

constexpr int kAxisCount = 8;
constexpr int kMaxHats = 4;
constexpr int kMaxButtons = 32;
// The axes' names, as DirectInput and the probe call them.
extern const char* const kAxisNames[kAxisCount];

// Why a layout cannot be plugged, or empty when it can.
std::string layoutFault(const JoystickLayout& layout);

struct JoystickInput {
    int32_t axes[8] = {};
    int hats[4] = {-1, -1, -1, -1};  // 0..7 clockwise from north in 45 degree steps, -1 centred
    uint32_t buttons = 0;            // bit i: button i down
};

// A POV's degrees (-1 centred) as the hat direction nearest to it, since a
// hat turns in 45 degree steps: 30 is 1 (45), 350 is 0.
int nearestHat(int degrees);

// Unnamed controls at rest: axes at the centre of the range, hats centred,
// buttons up.
JoystickInput atRest(const JoystickLayout& layout);

}  // namespace vjoy
