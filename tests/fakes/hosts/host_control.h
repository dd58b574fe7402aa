// What every host stand-in module exports besides RTSetCleanupProc: a record
// of the calls it received and the result it gives. Tests reach a stand-in
// through GetProcAddress, since several are loaded under one process.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "voveved.h"

struct HostCall {
    VovevedCleanupProc procedure;
    void* data;
    int32_t mode;
    DWORD thread;
    uint32_t stack;  // the caller's stack pointer at its call
};

// Run on the calling thread inside RTSetCleanupProc, after the call is
// recorded, when its mode is the one asked for: a host calling back into the
// library from inside its own service.
typedef void(__cdecl* HostReentryFn)(VovevedCleanupProc procedure, int32_t mode, void* context);

typedef int32_t(__cdecl* RTSetCleanupProcFn)(VovevedCleanupProc, void*, int32_t);
typedef void(__cdecl* HostResetFn)(void);
typedef void(__cdecl* HostSetResultFn)(int32_t result);
typedef int(__cdecl* HostCallCountFn)(void);
typedef int(__cdecl* HostGetCallFn)(int i, HostCall* call);
typedef void(__cdecl* HostSetReentryFn)(int32_t mode, HostReentryFn action, void* context);
// The procedure registered once every call has taken effect at its return
// (so a withdrawal made inside a registration is undone by it), or null.
typedef VovevedCleanupProc(__cdecl* HostRegisteredFn)(void);
