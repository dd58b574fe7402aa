// The device probe as a whole, apart from the host exports and main.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "report/exit_codes.h"

// Runs the probe with the arguments after the program name; the listing or
// view goes to out, complaints to err. Returns a ProbeExit.
int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
