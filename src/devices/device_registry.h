// The process-wide record of the DirectInput object, of the devices found at
// the last enumeration and of the devices currently open.
#pragma once

#include <stdint.h>

#include "devices/dinput_boundary.h"
#include "voveved.h"

struct DeviceInfo {
    int32_t axes;      // joysticks and mice only
    int32_t buttons;   // for a keyboard, the number of keys
    int32_t povs;      // joysticks only
    char productName[kProductNameSize];  // not necessarily zero-terminated
    GUID instanceGuid;
};

extern IDirectInputA* gDirectInput;
extern int32_t gSetupDone;  // set by a complete setup, never cleared

extern int32_t gJoystickCount;
extern int32_t gKeyboardCount;
extern int32_t gMouseCount;

extern int32_t gOpenJoysticks;
extern int32_t gOpenKeyboards;
extern int32_t gOpenMice;

extern DeviceInfo gJoystickInfo[kMaxJoysticks];
extern DeviceInfo gKeyboardInfo[kMaxKeyboards];
extern DeviceInfo gMouseInfo[kMaxMice];

extern IDirectInputDevice2A* gJoystickDevices[kMaxJoysticks];
extern IDirectInputDeviceA* gKeyboardDevices[kMaxKeyboards];
extern IDirectInputDeviceA* gMouseDevices[kMaxMice];

// Indices are compared as unsigned, so a negative one is out of range too.
inline bool indexInRange(int32_t index, int32_t count) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count);
}

inline bool anyDeviceOpen() {
    return gOpenJoysticks != 0 || gOpenKeyboards != 0 || gOpenMice != 0;
}
