// The host runtime's cleanup service, as the library's code calls it. The
// symbol is the binding layer's thunk, which enters the host's own function.
#pragma once

#include <stdint.h>

typedef int32_t(__cdecl* HostCleanupProc)(void* data);

constexpr int32_t kCleanupWithdraw = 0;
constexpr int32_t kCleanupRegister = 2;

extern "C" int32_t __cdecl RTSetCleanupProc(HostCleanupProc procedure, void* data, int32_t mode);
