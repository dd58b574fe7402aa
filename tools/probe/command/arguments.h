// The probe's command line.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "live/device_choice.h"

enum class ProbeMode {
    list,
    watch,
    events,
    record,
    help,
    version
};

struct ProbeOptions {
    ProbeMode mode = ProbeMode::list;
    bool json = false;            // with list: one document; with events: one per line
    std::string dll;              // empty: voveved.dll beside the executable
    int seconds = 0;              // watch, events and record; 0: until stopped
    std::string record;           // --record FILE
    bool watchRecording = false;  // --record with --watch
    bool force = false;           // --record over an existing file
    DeviceChoice device;
};

extern const char kUsage[];

// KIND:INDEX, as --device takes it: joystick, keyboard or mouse, a colon
// and up to four digits.
bool parseDevice(const std::string& text, DeviceChoice* choice);

// Parses the arguments after the program name; on a bad one returns false
// and says why in error. options->json, and with --events options->mode,
// are set even then, from wherever they stand as options (not as another
// option's value), so that the complaint can take the form asked for: with
// --events, one JSON line. An option that takes a value may be given once.
bool parseArguments(const std::vector<std::string>& args, ProbeOptions* options,
                    std::string* error);
