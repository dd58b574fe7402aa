// Replacing a function in a loaded module's import table, so a test can see
// (or fail) what the module asks of the platform without touching the module.
#pragma once

#include <windows.h>

// Points module's import of dll!function at replacement; returns the old
// address, or null if the module does not import it.
void* patchImport(HMODULE module, const char* dll, const char* function, void* replacement);
