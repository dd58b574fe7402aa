// What every host stand-in module exports besides RTSetCleanupProc: a record
// of the calls it received and the result it gives. Tests reach a stand-in
// through GetProcAddress, since several are loaded under one process.
#pragma once

#include <windows.h>
#include <stdint.h>

typedef int32_t(__cdecl* HostCleanupProc)(void* data);

struct HostCall {
    HostCleanupProc procedure;
    void* data;
    int32_t mode;
    DWORD thread;
};

typedef int32_t(__cdecl* RTSetCleanupProcFn)(HostCleanupProc, void*, int32_t);
typedef void(__cdecl* HostResetFn)(void);
typedef void(__cdecl* HostSetResultFn)(int32_t result);
typedef int(__cdecl* HostCallCountFn)(void);
typedef int(__cdecl* HostGetCallFn)(int i, HostCall* call);
