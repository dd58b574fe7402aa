// A host executable: it exports one of the names that mark an executable as
// containing the host runtime, and the cleanup service. It loads the library,
// makes it reach the host once (a close with nothing open withdraws the
// registration) and prints which cleanup service was entered.
#include <stdio.h>
#include <stdint.h>
#include <windows.h>

#include "voveved.h"

typedef int32_t(__cdecl* CloseObjectFn)(int32_t, int32_t);

extern "C" {
#ifdef HOST_EXPORTS_VERSION
__declspec(dllexport) int32_t gRIZOVersion = 1;
#endif
#ifdef HOST_EXPORTS_NEW_HANDLE
__declspec(dllexport) void* __cdecl AZNewHandle(void) {
    return nullptr;
}
#endif

__declspec(dllexport) int32_t __cdecl RTSetCleanupProc(VovevedCleanupProc, void*, int32_t mode) {
    printf("executable mode=%d\n", static_cast<int>(mode));
    return 0;
}
}

int main() {
    HMODULE library = LoadLibraryA("voveved.dll");
    if (library == nullptr) {
        printf("no library\n");
        return 2;
    }
    auto closeObject = reinterpret_cast<CloseObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "closeObject")));
    int32_t result = closeObject(5, 0);
    printf("result=%d\n", static_cast<int>(result));
    fflush(stdout);
    return 0;
}
