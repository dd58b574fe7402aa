// The one device the live modes watch when --device picks it: plain data,
// so that the argument reader needs nothing of Windows.
#pragma once

#include <stdint.h>

#include "voveved.h"

struct DeviceChoice {
    bool given = false;
    DeviceKind kind = kDeviceJoystick;
    int32_t index = 0;
};
