// The host functions the library calls, each reached through its thunk.
#include "host/host_binding.h"

extern "C" {
HostEntryStub gRTSetCleanupProcStub = {nullptr, nullptr, "RTSetCleanupProc"};
}
