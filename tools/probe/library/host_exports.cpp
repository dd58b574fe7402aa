/*
 * Lets the executable stand in for the host: the library hands over a cleanup procedure, which is
 * held with its data until withdrawn, replaced or run. There is room for one pair.
 */
#include "library/host_exports.h"

#include "voveved.h"

namespace {

VovevedCleanupProc gProcedure;
void* gData;

}  // namespace

extern "C" {

// The library looks only for the name; the value is not read.
__declspec(dllexport) int32_t gRIZOVersion = 1;

__declspec(dllexport) int32_t __cdecl RTSetCleanupProc(VovevedCleanupProc procedure, void* data,
                                                       int32_t mode) {
    switch (mode) {
        case kHostCleanupRegister:
            gProcedure = procedure;
            gData = data;
            return 0;
        case kHostCleanupWithdraw:
            gProcedure = nullptr;
            gData = nullptr;
            return 0;
        default:
            // Other modes are refused and change nothing.
            return -1;
    }
}

}  // extern "C"

bool hostCleanupRegistered() {
    return gProcedure != nullptr;
}

int32_t hostRunCleanup() {
    VovevedCleanupProc procedure = gProcedure;
    void* data = gData;
    // Forgotten before it runs, so a withdrawal or new registration from inside the procedure is
    // not undone afterwards.
    gProcedure = nullptr;
    gData = nullptr;
    return procedure(data);
}
