// What the probe learns of the library's devices: the data model of the
// one-shot report, which the live modes reuse for what they watch.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "voveved.h"

constexpr int kDeviceKinds = 3;
constexpr DeviceKind kAllKinds[kDeviceKinds] = {kDeviceJoystick, kDeviceKeyboard, kDeviceMouse};

// The 80 name bytes a query wrote; they need not hold a terminator.
struct ProductName {
    char bytes[kProductNameSize] = {};
    size_t length() const { return strnlen(bytes, kProductNameSize); }  // up to a zero byte, or 80
    bool terminated() const { return length() < kProductNameSize; }
};

struct JoystickValues {
    int32_t axes[kJoystickAxisCount] = {};
    uint8_t buttons[kJoystickButtonCount] = {};
    int32_t povs[kJoystickPovCount] = {};
    int32_t extended[kJoystickExtendedCount] = {};
};

struct MouseReading {
    InputStatus status = kInputOk;
    int32_t position[kMousePositionCount] = {};  // x, y (motion or cursor), wheel
    uint8_t buttons[kMouseButtonCount] = {};
};

// One device of a kind. Values read are meaningful only where their status
// is 0: on failure the library writes nothing.
struct DeviceReport {
    int32_t index = 0;
    ProductName name;
    int32_t axes = 0, buttons = 0, povs = 0;  // a keyboard's key count in buttons
    InputStatus open = kInputOk;
    // Read once, only after the open worked.
    InputStatus state = kInputOk;  // joystick and keyboard readers
    bool reported = true;          // joystick: the reading changed after opening
    JoystickValues joystick;
    uint8_t keys[kKeyCount] = {};
    MouseReading relative;    // mode 0
    MouseReading cursorMode;  // mode 1

    bool opened() const { return open == kInputOk; }
};

// A kind's devices in index order, and the query that ended the list: -1
// when the index was past the last device.
struct KindReport {
    DeviceKind kind = kDeviceJoystick;
    std::vector<DeviceReport> devices;
    int32_t endIndex = 0;
    InputStatus end = kInputRefused;
};

struct CloseCall {
    DeviceKind type;
    int32_t index;
    InputStatus status;
};

// The first call that answered a failure, as "getKeyboardState(0)"; call is
// empty while none has.
struct FailedCall {
    std::string call;
    InputStatus status = kInputOk;
};

// Closing what was opened one by one, then closeAllDevice, then
// closeObject(0, 0), the unload recipe: with nothing open it releases
// DirectInput and withdraws the registration, which closeAllDevice does not
// when nothing was enumerated. Then, as the host at exit, the cleanup
// procedure if the library still left one registered.
struct Teardown {
    std::vector<CloseCall> closed;
    InputStatus closeAll = kInputOk;
    InputStatus release = kInputOk;  // the closeObject(0, 0) after closeAllDevice
    bool hostCleanupCalled = false;
    int32_t hostCleanup = 0;

    // Records the first call that failed unless failure holds one already.
    void firstFailure(FailedCall* failure) const;
};

struct ProbeReport {
    std::string library;
    InputStatus setup = kInputOk;
    KindReport kinds[kDeviceKinds];
    InputStatus cursor = kInputOk;
    int32_t cursorX = 0, cursorY = 0;
    Teardown teardown;
    FailedCall failure;  // the first of all the calls above that failed
};
