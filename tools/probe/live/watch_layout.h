// The live view's frame as lines of text that fit a given width and height.
#pragma once

#include <string>
#include <vector>

#include "live/session.h"
#include "measures/joystick_measure.h"

// What the view knows of one watched device.
struct DeviceView {
    const WatchedDevice* device = nullptr;
    Reading reading;
    // Mouse: motion and wheel added up since the view started.
    int64_t totalX = 0, totalY = 0, totalWheel = 0;
    // Joystick: axes that read anything but 0 so far. The library gives an
    // axis count, not which axes; those beyond the count that move are shown.
    bool axisMoved[kJoystickAxisCount] = {};
    // Joystick: its reads so far, measured as the analysis of a recording
    // measures them (see view_measure.h); measuring once its reads are its
    // state.
    measures::JoystickMeasure measure;
    bool measuring = false;
};

struct FrameHeader {
    int number = 0;
    double fps = 0;
    std::string cursor;  // "cursor 12, 34", or the failing call
};

// The frame for a window of width (above 0) and height (0: no limit): a
// title line, the cursor, and every device when all fit, otherwise only
// devices[selected] with a note on how to switch. The sticks' boxes take
// the largest size with which that fits, or are left out. No line is longer than
// width, and the frame leaves the window's last row free. When even the one
// device does not fit, its first line (which device) is kept and the last
// line says that the window is too small.
std::vector<std::string> layoutFrame(const FrameHeader& header,
                                     const std::vector<DeviceView>& devices, size_t selected,
                                     int width, int height);

// How much of a joystick's sticks its lines show: each stick's box with
// boxRows rows inside it and the lines on its gate and rest below; with
// boxRows 0 those lines alone; with kNoSticks nothing.
constexpr int kNoSticks = -1;

// The lines of one device.
std::vector<std::string> deviceLines(const DeviceView& view, int width, int boxRows = kNoSticks);
