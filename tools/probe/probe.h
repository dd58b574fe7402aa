// The device probe as a whole, apart from the host exports and main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

enum ProbeExit {
    kExitWorked = 0,  // every call attempted answered 0; the live modes' reads do not count
    kExitFailed = 1,  // some call counted answered a failure
    kExitUsage = 2    // bad arguments, or no usable library
};

// Runs the probe with the arguments after the program name; the listing or
// view goes to out, complaints to err. Returns a ProbeExit.
int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
