// Closing devices, and the teardown once nothing of any kind is open.
#pragma once

#include "voveved.h"

// Releases the DirectInput object and withdraws the host registration:
// 0 or the host's negative result.
int32_t releaseInputSystem();

// The procedure registered with the host; data is ignored.
extern "C" int32_t __cdecl closeAllDeviceCleanup(void* data);
