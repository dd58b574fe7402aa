/*
 * Turns the probe's command line into a ProbeOptions and holds its help text. parseArguments first
 * walks all the arguments, noting which flags occurred, and only then checks how they combine and
 * picks the mode, so the order of the options does not matter. On failure the error is set, but
 * options may already hold values from earlier arguments.
 */
#include "arguments.h"

#include <stdlib.h>

// Has external linkage only because arguments.h, included above, declares it extern; a const array
// is otherwise private to its source file.
const char kUsage[] =
    "Usage: voveved-probe [--dll PATH] [--json | --watch [--seconds N]]\n"
    "\n"
    "Loads voveved.dll as the host runtime would, stands in for the host, and\n"
    "shows what the library finds: every joystick, keyboard and mouse with its\n"
    "name and counts, the result of opening it and of reading it once, the\n"
    "cursor, and the results of closing everything. Each result is printed as\n"
    "its code and, for the codes of voveved.h, its name.\n"
    "\n"
    "  --dll PATH    load the library from PATH instead of beside the probe\n"
    "  --json        print the same listing as one JSON document\n"
    "  --watch       live view of keys, mouse, cursor and joysticks, ~30 frames\n"
    "                a second, until Ctrl+C\n"
    "  --seconds N   with --watch: stop after N seconds\n"
    "  --help        print this text\n"
    "\n"
    "Exit code: 0 when every call attempted succeeded, 1 when one failed,\n"
    "2 for bad arguments or a library that cannot be loaded or lacks an export.\n";

namespace {

// Nine characters at most keep the number within an int, 999999999 being the largest, so strtol
// cannot overflow either. "5s" is refused because parsing stops at the s, and "0" or "-3" because
// the value must be above zero; seconds is written only on success.
bool parseSeconds(const std::string& text, int* seconds) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value <= 0) {
        return false;
    }
    *seconds = static_cast<int>(value);
    return true;
}

}  // namespace

bool parseArguments(const std::vector<std::string>& args, ProbeOptions* options,
                    std::string* error) {
    bool json = false, watch = false, help = false, secondsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool takesValue = arg == "--dll" || arg == "--seconds";
        // Checked before the branches below, so their ++i always lands on an existing argument.
        // The value is taken as it is, even if it looks like an option.
        if (takesValue && i + 1 == args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--watch") {
            watch = true;
        } else if (arg == "--dll") {
            options->dll = args[++i];
        } else if (arg == "--seconds") {
            if (!parseSeconds(args[++i], &options->seconds)) {
                *error =
                    "--seconds needs a whole number of seconds above 0, not \"" + args[i] + "\"";
                return false;
            }
            secondsGiven = true;
        } else {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    // Help wins over the conflicts checked below, so "--help --json --watch" succeeds, but an
    // unknown option has already failed in the loop.
    if (help) {
        options->mode = ProbeMode::help;
        return true;
    }
    if (json && watch) {
        *error = "--json and --watch exclude each other";
        return false;
    }
    if (secondsGiven && !watch) {
        *error = "--seconds goes with --watch";
        return false;
    }
    options->mode = json ? ProbeMode::json : watch ? ProbeMode::watch : ProbeMode::list;
    return true;
}
