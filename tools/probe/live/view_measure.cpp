/*
 * Passes each turn of the live view on to a joystick's measure as an outage, a failed read or a
 * good reading. measureView sorts out which it was, and measuredReading converts the values for
 * those it feeds.
 */
#include "live/view_measure.h"

#include <string.h>

#include <algorithm>

void measureView(DeviceView& view, double t) {
    const WatchedDevice& device = *view.device;
    if (device.kind != kDeviceJoystick) return;
    measures::JoystickMeasure& measure = view.measure;
    if (!device.present) {
        measure.unplugged(t);
        view.measuring = false;  // plugged back, it may wait for a report again
        return;
    }
    measure.plugged(t);
    if (!device.readable()) return;
    if (view.reading.status != kInputOk) {
        measure.readFailed(t);
        return;
    }
    measure.readOk(t);
    // Once true it stays true until the device is unplugged, so a stick that returns to exactly
    // its preReport values is still measured.
    view.measuring =
        view.measuring || !device.awaitingReport ||
        memcmp(&view.reading.joystick, &device.preReport, sizeof device.preReport) != 0;
    if (view.measuring) measure.feed(measuredReading(view, t));
}

measures::Reading measuredReading(const DeviceView& view, double t) {
    const DeviceReport& info = view.device->info;
    const JoystickValues& values = view.reading.joystick;
    measures::Reading r;
    r.t = t;
    for (int i = 0; i < std::min<int>(kJoystickAxisCount, rec::kAxisCount); ++i) {
        if (i >= info.axes && !view.axisMoved[i]) continue;
        r.axes[i] = values.axes[i];
        // Marks which axes hold a value: with 2 axes listed and axis 3 moved, axesKnown is 1 + 2 +
        // 8 = 11.
        r.axesKnown |= 1u << i;
    }
    for (int i = 0; i < std::min<int32_t>({info.buttons, kJoystickButtonCount, rec::kMaxButtons});
         ++i) {
        if (values.buttons[i] != 0) r.buttons |= 1u << i;
    }
    for (int i = 0; i < std::min<int32_t>({info.povs, kJoystickPovCount, rec::kMaxPovs}); ++i) {
        r.povs[i] = values.povs[i] < 0 ? -1 : values.povs[i];
    }
    return r;
}
