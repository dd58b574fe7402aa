// The shipped DLL, loaded the way the host loads it. Each load after an
// unload gives a library with all state as at load.
#pragma once

#include <windows.h>

#include "library/exports.h"

struct VovevedLibrary : VovevedExports {
    HMODULE module = nullptr;

    // Loads voveved.dll from beside the test program; false if it is missing
    // or lacks an export.
    bool load(const char* path = "voveved.dll");
    // Frees the library; false if it stayed loaded.
    bool unload();
};
