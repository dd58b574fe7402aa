// The probe's exit codes, which every mode answers with.
#pragma once

enum ProbeExit {
    kExitWorked = 0,  // every call attempted answered 0; the live modes' reads do not count
    kExitFailed = 1,  // some call counted answered a failure
    kExitUsage = 2    // bad arguments, or no usable library
};
