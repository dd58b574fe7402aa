// Finding the host runtime module and binding host functions in it lazily.
#pragma once

#include <windows.h>
#include <stdint.h>

// The buffer the "could not locate" message is built in. It shows a name of
// up to 267 characters whole and cuts a longer one.
constexpr int kFatalMessageSize = 300;

// One record per host function the library calls. entry and module form one
// aligned 64-bit pair so that a thread reads or writes both at once: another
// thread rebinding to another module can never hand it a torn pair.
struct alignas(8) HostEntryStub {
    void* entry;     // where the thunk jumps; null until bound
    HMODULE module;  // the module entry was looked up in
    // NUL-terminated, in the record itself; sized like the message buffer,
    // the one other place a name goes.
    char name[kFatalMessageSize];
};

extern HMODULE gHostModule;
extern uint32_t gHostTlsIndex;  // kNoHostTlsIndex when none was handed over
constexpr uint32_t kNoHostTlsIndex = 0xFFFFFFFFu;

HMODULE locateHostModule();

// Binds the stub to the module this thread locates and returns the entry
// found there, which is what this thread's call must enter. Shows the fatal
// message and ends the process when there is no host or no such entry.
extern "C" void* __cdecl bindHostEntry(HostEntryStub* stub);
