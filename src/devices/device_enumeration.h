// The EnumDevices callbacks that fill the registry's tables, one per kind.
#pragma once

#include "devices/dinput_boundary.h"
#include "voveved.h"

BOOL CALLBACK enumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
BOOL CALLBACK enumKeyboardCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
BOOL CALLBACK enumMouseCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);

// DirectInput's capabilities of a joystick: -1 with no device, the
// translated failure, or 0 with the three numbers written.
InputStatus queryJoystickCaps(IDirectInputDevice2A* device, int32_t* axes, int32_t* buttons,
                              int32_t* povs);
