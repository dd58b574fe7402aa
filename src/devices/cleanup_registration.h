// Registering and withdrawing the cleanup procedure with the host. The host
// may call back into the library from inside either call, on this thread;
// the predicates below let the library tell that it is being re-entered.
#pragma once

#include <stdint.h>

// RTSetCleanupProc(closeAllDeviceCleanup, null, 2): the host's result.
int32_t registerCleanup();

// RTSetCleanupProc(closeAllDeviceCleanup, null, 0): the host's result.
int32_t withdrawCleanup();

// True while the library is inside either host call.
bool hostCallInProgress();

// True while the library is inside a withdrawal: a teardown is finishing.
bool withdrawalInProgress();
