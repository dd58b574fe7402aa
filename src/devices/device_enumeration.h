// The EnumDevices callbacks that fill the registry's tables, one per kind.
#pragma once

#include "devices/dinput_boundary.h"

BOOL CALLBACK enumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
BOOL CALLBACK enumKeyboardCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
BOOL CALLBACK enumMouseCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context);
