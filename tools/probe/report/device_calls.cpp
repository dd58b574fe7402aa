/*
 * Makes the library calls that list, read and close devices, and stores each answer beside its
 * data so that failures can be judged later. listKind finds the devices, the readers work on one
 * index at a time, and closeEverything walks the same lists again to undo the opens. Nothing here
 * stops the probe on a failure; the status is just handed back.
 */
#include "report/device_calls.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "host_stand_in.h"

namespace {

// Each kind fills in just the counts its query has and leaves the rest of device alone. For a
// keyboard, buttons receives the number of keys.
InputStatus queryInfo(const ProbeLibrary& lib, DeviceKind kind, DeviceReport* device) {
    switch (kind) {
        case kDeviceJoystick:
            return lib.getJoyInfo(device->index, &device->axes, &device->buttons, &device->povs,
                                  device->name.bytes);
        case kDeviceKeyboard:
            return lib.getKeyInfo(device->index, &device->buttons, device->name.bytes);
        case kDeviceMouse:
            return lib.getMouseInfo(device->index, &device->axes, &device->buttons,
                                    device->name.bytes);
    }
    // A kind outside the three cases counts as refused, which listKind takes as the end of the
    // list.
    return kInputRefused;
}

// Whether a joystick's reading can be the state DirectInput keeps for it
// before its first report: every axis at the centre of the library's range
// (-1) or absent (0), nothing down, every POV centred. Any other reading came
// from a report, even one that arrived between the open and the first read
// and never changed since, which the wait for a change cannot see.
bool mayPrecedeReport(const JoystickValues& values) {
    // Both resting values pass for any axis, since the reading does not tell an absent axis from a
    // centred one.
    auto centred = [](int32_t value) { return value == -1 || value == 0; };
    return std::all_of(std::begin(values.axes), std::end(values.axes), centred) &&
           std::all_of(std::begin(values.extended), std::end(values.extended), centred) &&
           std::none_of(std::begin(values.buttons), std::end(values.buttons),
                        [](uint8_t button) { return button != 0; }) &&
           std::all_of(std::begin(values.povs), std::end(values.povs),
                       [](int32_t pov) { return pov == -1; });
}

}  // namespace

KindReport listKind(const ProbeLibrary& lib, DeviceKind kind) {
    KindReport report;
    report.kind = kind;
    // There is no upper bound: a failing query is the one way out. With two joysticks, 0 and 1
    // answer kInputOk and 2 fails, so devices holds two entries and endIndex is 2.
    for (int32_t index = 0;; ++index) {
        DeviceReport device;
        device.index = index;
        InputStatus status = queryInfo(lib, kind, &device);
        if (status != kInputOk) {
            report.endIndex = index;
            report.end = status;
            return report;
        }
        report.devices.push_back(device);
    }
}

InputStatus readJoystick(const ProbeLibrary& lib, int32_t index, JoystickValues* values) {
    return lib.getJoystickState(index, values->axes, values->buttons, values->povs,
                                values->extended);
}

InputStatus readJoystickFirstReport(const ProbeLibrary& lib, int32_t index, JoystickValues* values,
                                    bool* reported) {
    *reported = false;
    JoystickValues first;
    InputStatus status = readJoystick(lib, index, &first);
    *values = first;
    *reported = status == kInputOk && !mayPrecedeReport(first);
    // The loop is skipped when the first read failed or already showed a report, so a joystick in
    // use costs no wait.
    for (DWORD start = GetTickCount(); status == kInputOk && !*reported;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start >= static_cast<DWORD>(kFirstReportWaitMs)) {
            return status;
        }
        Sleep(1);
        // Each new reading is compared with the first one, not with the one before it. A failing
        // read ends the loop through status.
        status = readJoystick(lib, index, values);
        *reported = memcmp(values, &first, sizeof first) != 0;
    }
    return status;
}

InputStatus readKeyboard(const ProbeLibrary& lib, int32_t index, uint8_t keys[kKeyCount]) {
    memset(keys, 0, kKeyCount);
    return lib.getKeyboardState(index, keys);
}

MouseReading readMouse(const ProbeLibrary& lib, uint8_t mode, int32_t index) {
    MouseReading reading;
    reading.status = lib.getMouseStateBothMode(mode, index, reading.position, reading.buttons);
    return reading;
}

Teardown closeEverything(const ProbeLibrary& lib, const KindReport (&kinds)[kDeviceKinds]) {
    Teardown teardown;
    for (const KindReport& kind : kinds) {
        for (const DeviceReport& device : kind.devices) {
            // A device whose open failed gets no close call, so closed lists only indices that
            // were really opened.
            if (device.opened()) {
                teardown.closed.push_back(
                    {kind.kind, device.index, lib.closeObject(kind.kind, device.index)});
            }
        }
    }
    teardown.closeAll = lib.closeAllDevice();
    teardown.release = lib.closeObject(kDeviceJoystick, 0);
    // Asked after the library's own closing calls, because what counts is whether a procedure is
    // still registered by then.
    if (hostStandInRegistered()) {
        teardown.hostCleanupCalled = true;
        teardown.hostCleanup = hostStandInShutDown();
    }
    return teardown;
}
