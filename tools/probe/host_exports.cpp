/*
 * Plays the host's part in the cleanup hand-over: RTSetCleanupProc keeps one procedure with its
 * data, and hostRunCleanup calls it once and forgets it. A later registration replaces the earlier
 * one.
 */
#include "host_exports.h"

typedef int32_t(__cdecl* HostCleanupProc)(void* data);

namespace {

constexpr int32_t kCleanupWithdraw = 0;
constexpr int32_t kCleanupRegister = 2;

HostCleanupProc gProcedure;
void* gData;

}  // namespace

extern "C" {

// The library looks only for the name; the value is not read.
__declspec(dllexport) int32_t gRIZOVersion = 1;

__declspec(dllexport) int32_t __cdecl RTSetCleanupProc(HostCleanupProc procedure, void* data,
                                                       int32_t mode) {
    switch (mode) {
        case kCleanupRegister:
            gProcedure = procedure;
            gData = data;
            return 0;
        case kCleanupWithdraw:
            gProcedure = nullptr;
            gData = nullptr;
            return 0;
        default:
            // An unknown mode leaves the registered pair as it was.
            return -1;
    }
}

}  // extern "C"

bool hostCleanupRegistered() {
    return gProcedure != nullptr;
}

int32_t hostRunCleanup() {
    HostCleanupProc procedure = gProcedure;
    void* data = gData;
    // Cleared before the call, so that whatever the procedure registers meanwhile is kept.
    gProcedure = nullptr;
    gData = nullptr;
    return procedure(data);
}
