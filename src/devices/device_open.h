// Opening one device of a kind: create, configure, acquire, store in its slot.
#pragma once

#include "devices/dinput_boundary.h"
#include "voveved.h"

// Each gives 0, kInputNoDevice, or the raw DirectInput failure.
int32_t openJoystick(int32_t index);
int32_t openKeyboard(int32_t index);
int32_t openMouse(int32_t index);

BOOL CALLBACK axisRangeCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context);
