#include "devices/cleanup_registration.h"

#include <windows.h>

#include "devices/device_close.h"
#include "host/host_services.h"

namespace {

// The calling thread's id, from its own environment block (ClientId's
// UniqueThread), so that no import is needed for it.
DWORD currentThread() {
    DWORD id;
    asm volatile("movl %%fs:0x24, %0" : "=r"(id));
    return id;
}

// The thread inside each host call, or 0. Re-entry is a matter of one
// thread: callers take turns, possibly on different threads, and only the
// thread inside the host call can be calling back. A withdrawal can happen
// inside a registration (the host ran the procedure there); neither call is
// made from inside one of its own kind, as setup and teardown refuse that.
DWORD gRegisteringThread;
DWORD gWithdrawingThread;

int32_t callHost(int32_t mode, DWORD& inCall) {
    inCall = currentThread();
    int32_t result = RTSetCleanupProc(closeAllDeviceCleanup, nullptr, mode);
    inCall = 0;
    return result;
}

}  // namespace

int32_t registerCleanup() {
    return callHost(kHostCleanupRegister, gRegisteringThread);
}

int32_t withdrawCleanup() {
    return callHost(kHostCleanupWithdraw, gWithdrawingThread);
}

bool hostCallInProgress() {
    DWORD me = currentThread();
    return gRegisteringThread == me || gWithdrawingThread == me;
}

bool withdrawalInProgress() {
    return gWithdrawingThread == currentThread();
}
