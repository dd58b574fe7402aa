// A stand-in for the host runtime's module. Built several times under
// different names (the module-location order tells them apart); with
// HOST_WITHOUT_CLEANUP it lacks the cleanup service altogether.
#include <vector>

#include "host_control.h"

namespace {
CRITICAL_SECTION gLock;
std::vector<HostCall>* gCalls;
int32_t gResult;
VovevedCleanupProc gRegistered;
int32_t gReentryMode;
HostReentryFn gReentry;
void* gReentryContext;
// Re-entries stop here, so that a library that recursed without end shows as
// a count of host calls rather than a stack overflow.
[[maybe_unused]] constexpr int kMaxReentries = 64;  // unused without the cleanup service
int gReentries;

struct Init {
    Init() {
        InitializeCriticalSection(&gLock);
        gCalls = new std::vector<HostCall>();
    }
} gInit;
}  // namespace

extern "C" {

#ifndef HOST_WITHOUT_CLEANUP
__declspec(dllexport) int32_t
    __cdecl RTSetCleanupProc(VovevedCleanupProc procedure, void* data, int32_t mode) {
    // Above the saved frame pointer and the return address.
    auto stack = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 8;
    EnterCriticalSection(&gLock);
    gCalls->push_back({procedure, data, mode, GetCurrentThreadId(), stack});
    int32_t result = gResult;
    bool reenter = gReentry != nullptr && mode == gReentryMode && gReentries < kMaxReentries;
    gReentries += reenter ? 1 : 0;
    LeaveCriticalSection(&gLock);
    if (reenter) {
        gReentry(procedure, mode, gReentryContext);
    }
    if (result >= 0) {
        if (mode == kHostCleanupRegister) {
            gRegistered = procedure;
        } else if (mode == kHostCleanupWithdraw) {
            gRegistered = nullptr;
        }
    }
    return result;
}
#endif

__declspec(dllexport) void __cdecl hostReset(void) {
    EnterCriticalSection(&gLock);
    gCalls->clear();
    gResult = 0;
    gRegistered = nullptr;
    gReentry = nullptr;
    gReentries = 0;
    LeaveCriticalSection(&gLock);
}

__declspec(dllexport) void __cdecl hostSetResult(int32_t result) {
    gResult = result;
}

__declspec(dllexport) void __cdecl hostSetReentry(int32_t mode, HostReentryFn action,
                                                  void* context) {
    EnterCriticalSection(&gLock);
    gReentryMode = mode;
    gReentry = action;
    gReentryContext = context;
    gReentries = 0;
    LeaveCriticalSection(&gLock);
}

__declspec(dllexport) VovevedCleanupProc __cdecl hostRegistered(void) {
    return gRegistered;
}

__declspec(dllexport) int __cdecl hostCallCount(void) {
    EnterCriticalSection(&gLock);
    int n = static_cast<int>(gCalls->size());
    LeaveCriticalSection(&gLock);
    return n;
}

__declspec(dllexport) int __cdecl hostGetCall(int i, HostCall* call) {
    EnterCriticalSection(&gLock);
    bool ok = i >= 0 && i < static_cast<int>(gCalls->size());
    if (ok) {
        *call = (*gCalls)[i];
    }
    LeaveCriticalSection(&gLock);
    return ok ? 1 : 0;
}

}  // extern "C"
