// The host runtime's cleanup service, as the library's code calls it. The
// symbol is the binding layer's thunk, which enters the host's own function;
// the procedure's type and the modes are the public header's.
#pragma once

#include <stdint.h>

#include "voveved.h"

extern "C" int32_t __cdecl RTSetCleanupProc(VovevedCleanupProc procedure, void* data, int32_t mode);
