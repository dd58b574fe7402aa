/* Binding at run time, the way the host runtime itself uses the library:
 * LoadLibrary, GetProcAddress with the header's PFN_ types, and before
 * FreeLibrary nothing left registered with the host and nothing held.
 * Build it with host_stand_in.c; it needs no import library. */
#include <stdio.h>
#include <windows.h>

#include "host_stand_in.h"
#include "voveved.h"

/* Each export under its own name, as a pointer of the header's type. */
#define BIND(dll, name) ((PFN_##name)GetProcAddress(dll, #name))

/* Shows a call's result; true when it worked. */
static int worked(const char* call, InputStatus status) {
    const char* name = vovevedStatusName(status);
    printf("%s -> %ld %s\n", call, (long)status, name ? name : "(a DirectInput or host result)");
    return status == kInputOk;
}

int main(void) {
    HMODULE dll = LoadLibraryA("voveved.dll");
    if (!dll) {
        printf("voveved.dll not found (error %lu)\n", GetLastError());
        return 1;
    }
    PFN_inputSystemSetup inputSystemSetup = BIND(dll, inputSystemSetup);
    PFN_getKeyInfo getKeyInfo = BIND(dll, getKeyInfo);
    PFN_openDevice openDevice = BIND(dll, openDevice);
    PFN_getKeyboardState getKeyboardState = BIND(dll, getKeyboardState);
    PFN_closeAllDevice closeAllDevice = BIND(dll, closeAllDevice);
    PFN_closeObject closeObject = BIND(dll, closeObject);
    if (!inputSystemSetup || !getKeyInfo || !openDevice || !getKeyboardState || !closeAllDevice ||
        !closeObject) {
        printf("voveved.dll lacks an export\n");
        return 1;
    }

    if (!worked("inputSystemSetup()", inputSystemSetup())) return 1;
    char name[kProductNameSize];
    int32_t keys;
    if (getKeyInfo(0, &keys, name) == kInputOk) {
        uint8_t down[kKeyCount] = {0};
        if (!worked("openDevice(keyboard 0)", openDevice(kDeviceKeyboard, 0))) return 1;
        if (!worked("getKeyboardState(0)", getKeyboardState(0, down))) return 1;
    }

    /* Before FreeLibrary: close every device, then tear down. With nothing
     * open closeObject releases DirectInput and withdraws the registration,
     * even after a setup that found no device at all. */
    closeAllDevice();
    if (!worked("closeObject(0, 0)", closeObject(kDeviceJoystick, 0))) return 1;
    if (hostStandInRegistered()) return 1;
    FreeLibrary(dll);
    printf("unloaded, nothing registered\n");
    return 0;
}
