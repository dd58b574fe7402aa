// The probe's command line.
#pragma once

#include <string>
#include <vector>

enum class ProbeMode { list, json, watch, help };

struct ProbeOptions {
    ProbeMode mode = ProbeMode::list;
    std::string dll;  // empty: voveved.dll beside the executable
    int seconds = 0;  // --watch only; 0: until Ctrl+C
};

extern const char kUsage[];

// Parses the arguments after the program name; on a bad one returns false
// and says why in error.
bool parseArguments(const std::vector<std::string>& args, ProbeOptions* options,
                    std::string* error);
