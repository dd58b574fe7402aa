// The live view's frame as lines of text that fit a given width and height.
#pragma once

#include <string>
#include <vector>

#include "live/session.h"

// What the view knows of one watched device.
struct DeviceView {
    const WatchedDevice* device = nullptr;
    Reading reading;
    // Mouse: motion and wheel added up since the view started.
    int64_t totalX = 0, totalY = 0, totalWheel = 0;
    // Joystick: axes that read anything but 0 so far. The library gives an
    // axis count, not which axes; those beyond the count that move are shown.
    bool axisMoved[kJoystickAxisCount] = {};
};

struct FrameHeader {
    int number = 0;
    double fps = 0;
    std::string cursor;  // "cursor 12, 34", or the failing call
};

// The frame for a window of width (above 0) and height (0: no limit): a
// title line, the cursor, and every device when all fit, otherwise only
// devices[selected] with a note on how to switch. No line is longer than
// width, and the frame leaves the window's last row free. When even the one
// device does not fit, its first line (which device) is kept and the last
// line says that the window is too small.
std::vector<std::string> layoutFrame(const FrameHeader& header,
                                     const std::vector<DeviceView>& devices, size_t selected,
                                     int width, int height);

// The lines of one device.
std::vector<std::string> deviceLines(const DeviceView& view, int width);
