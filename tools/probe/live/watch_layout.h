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
// title line, the cursor, and every device when all of each fits,
// otherwise only devices[selected], with a note on how to switch when there
// are others. The sticks' boxes take the largest size with which that fits,
// beside the values when the width lets them and there is a height to
// save; when not all of the one
// device fits, its boxes and as many of its sticks' words as fit are kept
// and a line names what is not shown. No line is longer than width, and the
// frame leaves the window's last row free. When even that does not fit, the
// device's first line (which device) is kept and the last line says how
// many lines are cut and which parts, as far as the row takes them.
std::vector<std::string> layoutFrame(const FrameHeader& header,
                                     const std::vector<DeviceView>& devices, size_t selected,
                                     int width, int height);

constexpr size_t kAllWords = static_cast<size_t>(-1);

// How much of a joystick's sticks its lines show.
struct SticksShown {
    // Rows inside each box (one of kBoxRows, or the largest below it that
    // fits the width); 0: no boxes.
    int boxRows = 0;
    // The boxes beside the values, when the width leaves the values' bars
    // room; else under them.
    bool beside = false;
    // How many of the sticks' parts of words (stick_view.h), in order.
    size_t words = kAllWords;
};

// The lines of one device, ending, when it leaves out any of its sticks'
// boxes or words, with a line that names what is not shown.
std::vector<std::string> deviceLines(const DeviceView& view, int width, const SticksShown& sticks);
