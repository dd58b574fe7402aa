// Every export of voveved.dll, written once: the probe and the test programs
// bind the DLL from this list by GetProcAddress, as the host runtime does.
#pragma once

#include <windows.h>

#include "voveved.h"

#define VOVEVED_EXPORT_LIST(X) \
    X(inputSystemSetup)        \
    X(getJoyInfo)              \
    X(getKeyInfo)              \
    X(getMouseInfo)            \
    X(openDevice)              \
    X(closeObject)             \
    X(closeAllDevice)          \
    X(getKeyboardState)        \
    X(getMouseStateBothMode)   \
    X(getMouseState)           \
    X(getCursorPosition)       \
    X(getJoystickState)        \
    X(SetRIZOModule)           \
    X(SetQZRTTLSIndex)         \
    X(SetRIZOModuleHook)       \
    X(SetQZRTTLSIndexHook)

struct VovevedExports {
// The argument names the member declared, which no parentheses may wrap.
#define VOVEVED_EXPORT_MEMBER(name) \
    decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
    VOVEVED_EXPORT_LIST(VOVEVED_EXPORT_MEMBER)
#undef VOVEVED_EXPORT_MEMBER

    // Binds every export from module: the name of the first one missing, or
    // nullptr when all are there.
    const char* bind(HMODULE module) {
        const char* missing = nullptr;
#define VOVEVED_EXPORT_BIND(name)                                                                 \
    name =                                                                                        \
        reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module, #name))); \
    if ((name) == nullptr && missing == nullptr) {                                                \
        missing = #name;                                                                          \
    }
        VOVEVED_EXPORT_LIST(VOVEVED_EXPORT_BIND)
#undef VOVEVED_EXPORT_BIND
        return missing;
    }
};
