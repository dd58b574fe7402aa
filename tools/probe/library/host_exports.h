// The probe's side of the host hand-over. The executable that runs the probe
// exports gRIZOVersion and RTSetCleanupProc (host_exports.cpp is linked into
// it), so the library takes the executable for the host and registers its
// cleanup procedure there.
#pragma once

#include <stdint.h>

// Whether the library has a cleanup procedure registered right now.
bool hostCleanupRegistered();

// What the host does at exit: calls the registered procedure and forgets it.
// Only while one is registered.
// Returns the procedure's result.
int32_t hostRunCleanup();
