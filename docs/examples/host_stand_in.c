/* Stands in for the Quazor host runtime. The library takes the process's
 * executable for the host when it exports gRIZOVersion, and then calls the
 * executable's RTSetCleanupProc to register and withdraw its cleanup
 * procedure. */
#include "host_stand_in.h"

#include "voveved.h"

/* The library only tests that this name is exported; the value is not read. */
__declspec(dllexport) int32_t gRIZOVersion = 1;

static VovevedCleanupProc gProcedure;
static void* gData;

/* Called by the library with the C calling convention: mode 2 at the end of
 * every setup, mode 0 whenever a close leaves nothing open (also when
 * nothing is registered). A negative result would fail the setup. */
__declspec(dllexport) int32_t __cdecl RTSetCleanupProc(VovevedCleanupProc procedure, void* data,
                                                       int32_t mode) {
    switch (mode) {
        case kHostCleanupRegister:
            gProcedure = procedure;
            gData = data;
            return 0;
        case kHostCleanupWithdraw:
            gProcedure = 0;
            gData = 0;
            return 0;
        default:
            return -1;
    }
}

int hostStandInRegistered(void) {
    return gProcedure != 0;
}

int32_t hostStandInShutDown(void) {
    VovevedCleanupProc procedure = gProcedure;
    void* data = gData;
    if (!procedure) return 0;
    /* Forgotten first: the procedure withdraws itself through
     * RTSetCleanupProc before it returns. */
    gProcedure = 0;
    gData = 0;
    return procedure(data);
}
