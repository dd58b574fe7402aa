/*
 * Checks layouts against the limits, reporting the first one broken, and computes hat directions
 * and resting values by arithmetic alone.
 */
#include "joystick_layout.h"

namespace vjoy {

const char* const kAxisNames[kAxisCount] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider0", "Slider1"};

std::string layoutFault(const JoystickLayout& layout) {
    if (layout.hats < 0 || layout.hats > kMaxHats) return "a joystick has 0 to 4 hats";
    if (layout.buttons < 0 || layout.buttons > kMaxButtons) return "a joystick has 0 to 32 buttons";
    // Bits 0 to 7 stand for the eight axes, so a larger mask names one that does not exist.
    if (layout.axes > 0xFF)
        return "a joystick has only the axes X, Y, Z, Rx, Ry, Rz, Slider0 and Slider1";
    if (layout.axes == 0 && layout.hats == 0 && layout.buttons == 0)
        return "a joystick needs an axis, a hat or a button";
    // Each axis is 16 bits in the report.
    if (layout.logicalMin >= layout.logicalMax || layout.logicalMin < -32768 ||
        layout.logicalMax > 65535 ||
        layout.logicalMax - static_cast<int64_t>(layout.logicalMin) > 65535) {
        return "the logical range needs MIN below MAX, from -32768 to 65535, at most 65535 apart";
    }
    return {};
}

int nearestHat(int degrees) {
    // Adding 22 rounds to the nearest step and % 8 wraps to north: 337 gives 7, 338 gives 0.
    return degrees < 0 ? -1 : (degrees + 22) / 45 % 8;
}

JoystickInput atRest(const JoystickLayout& layout) {
    JoystickInput input;
    // The 64-bit sum cannot overflow, even for an unchecked range. 0 to 65535 gives 32767.
    int32_t centre =
        static_cast<int32_t>((static_cast<int64_t>(layout.logicalMin) + layout.logicalMax) / 2);
    for (int32_t& axis : input.axes) axis = centre;
    return input;
}

}  // namespace vjoy
