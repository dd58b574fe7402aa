/*
 * Turns the command line into ProbeOptions in two passes over the same arguments. The first pass
 * looks only for --json and --events, so that a complaint raised later can already take the right
 * form. The second reads the options with their values and stops at the first bad one.
 * Combinations are judged after both passes, so the order of the options does not matter, and the
 * final mode is set last.
 */
#include "command/arguments.h"

#include <stdlib.h>

const char kUsage[] =
    "Usage: voveved-probe [--dll PATH] [--json]\n"
    "       voveved-probe [--dll PATH] --watch [--device KIND:INDEX] [--seconds N]\n"
    "       voveved-probe [--dll PATH] --events [--json] [--device KIND:INDEX] [--seconds N]\n"
    "       voveved-probe [--dll PATH] --record FILE [--force] [--watch] [--device KIND:INDEX]\n"
    "                     [--seconds N]\n"
    "\n"
    "Loads voveved.dll as the host runtime would, stands in for the host, and\n"
    "shows what the library finds: every joystick, keyboard and mouse with its\n"
    "name and counts, the result of opening it and of reading it once, the\n"
    "cursor, and the results of closing everything. Each result is printed as\n"
    "its code and, where it has one, its name.\n"
    "\n"
    "  --dll PATH        load the library from PATH instead of beside the probe\n"
    "  --json            the listing as one JSON document; with --events, one\n"
    "                    JSON object per line\n"
    "  --watch           live view of keys, mouse, cursor and joysticks, ~30\n"
    "                    frames a second; q or Esc quits, Tab and the arrow\n"
    "                    keys switch device when not all fit\n"
    "  --events          one timestamped line per change: keys, mouse motion,\n"
    "                    buttons and wheel, joystick axes, buttons and POVs\n"
    "  --record FILE     write what --events --json would stream into FILE,\n"
    "                    after a line describing each device, for a replay;\n"
    "                    with --watch, while the live view shows it\n"
    "  --force           with --record: write over FILE if it exists (otherwise\n"
    "                    an existing FILE is refused)\n"
    "  --device K:I      watch only one device: joystick, keyboard or mouse and\n"
    "                    its index, e.g. --device joystick:0\n"
    "  --seconds N       with --watch, --events or --record: stop after N seconds\n"
    "                    (otherwise Ctrl+C ends them)\n"
    "  --version         print the probe's version\n"
    "  --help            print this text\n"
    "\n"
    "Exit code: 0 when every call attempted succeeded, 1 when one failed;\n"
    "with --watch and --events the reads of devices and of the cursor do not\n"
    "count (a failed read shows in the view or the stream). 2 for bad\n"
    "arguments, a device that is not there, or a library that cannot be loaded\n"
    "or lacks an export.\n";

namespace {

// Digits only, no sign or spaces, and at most nine, so that the value fits
// an int.
bool parseSeconds(const std::string& text, int* seconds) {
    // The empty text needs its own test: find_first_not_of finds nothing in it, and strtol would
    // give 0.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    long value = strtol(text.c_str(), nullptr, 10);
    // With digits only, this can only be zero, such as "0" or "000". It is refused because 0 in
    // ProbeOptions means no time limit.
    if (value <= 0) {
        return false;
    }
    *seconds = static_cast<int>(value);
    return true;
}

// Both passes of parseArguments use this list to step over a value, and the second also to check
// that one follows. An option that reads args[++i] must be named here, or it could read past the
// end.
bool takesValue(const std::string& arg) {
    return arg == "--dll" || arg == "--seconds" || arg == "--device" || arg == "--record";
}

}  // namespace

// Writes to choice only once both halves are valid, so a refused text leaves it as it was.
bool parseDevice(const std::string& text, DeviceChoice* choice) {
    static const struct {
        const char* name;
        DeviceKind kind;
    } kKinds[] = {
        {"joystick", kDeviceJoystick}, {"keyboard", kDeviceKeyboard}, {"mouse", kDeviceMouse}};
    // The first colon splits the text. A second one lands in the index and is refused there:
    // "mouse:1:2" gives the index "1:2".
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string kind = text.substr(0, colon), index = text.substr(colon + 1);
    // Without the test for empty, "mouse:" would pass as mouse 0. Four digits at most keep the
    // index within 9999, so atoi cannot overflow.
    if (index.empty() || index.size() > 4 ||
        index.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // The match is exact and case matters: "Mouse:0" matches nothing and is refused.
    for (const auto& known : kKinds) {
        if (kind == known.name) {
            choice->given = true;
            choice->kind = known.kind;
            choice->index =
                atoi(index.c_str());  // NOLINT(cert-err34-c): 1 to 4 digits, checked above
            return true;
        }
    }
    return false;
}

// Expects freshly made options: a repeated --device or --record is recognised by what options
// already holds. Fields are filled as the arguments are read, so after a failure some may be set
// and others not.
bool parseArguments(const std::vector<std::string>& args, ProbeOptions* options,
                    std::string* error) {
    bool watch = false, events = false, help = false, version = false, secondsGiven = false,
         dllGiven = false, force = false;
    // First the form a complaint takes; an option's value is not an option.
    for (size_t i = 0; i < args.size(); ++i) {
        // In "--record --json" the second word is the name of the recording and must not turn on
        // JSON complaints. When the value is missing, the step just ends this loop and the second
        // pass complains.
        if (takesValue(args[i])) {
            ++i;
        } else if (args[i] == "--json") {
            options->json = true;
        } else if (args[i] == "--events") {
            // Provisional, for the sake of complaints; a successful parse sets the mode again at
            // the end.
            options->mode = ProbeMode::events;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        // The reference stays on the option even after ++i has moved to its value, so messages can
        // still name it.
        const std::string& arg = args[i];
        // An empty file would stand for none: a listing in place of the
        // recording asked for, or the library beside the probe.
        if (takesValue(arg) && (i + 1 == args.size() ||
                                ((arg == "--dll" || arg == "--record") && args[i + 1].empty()))) {
            *error = arg + " needs a value";
            return false;
        }
        // A second value would silently replace the first.
        if ((arg == "--dll" && dllGiven) || (arg == "--seconds" && secondsGiven) ||
            (arg == "--device" && options->device.given) ||
            (arg == "--record" && !options->record.empty())) {
            *error = arg + " given twice";
            return false;
        }
        // The plain switches only set a flag, so repeating one changes nothing.
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--json") {
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--watch") {
            watch = true;
        } else if (arg == "--events") {
            events = true;
        } else if (arg == "--dll") {
            options->dll = args[++i];
            dllGiven = true;
        } else if (arg == "--record") {
            options->record = args[++i];
        } else if (arg == "--seconds") {
            // After ++i, args[i] is the value, which the message quotes. A value is taken whatever
            // it looks like, so "--seconds --watch" is refused as a bad number.
            if (!parseSeconds(args[++i], &options->seconds)) {
                *error = "--seconds needs a whole number of seconds from 1 to 999999999, not \"" +
                         args[i] + "\"";
                return false;
            }
            secondsGiven = true;
        } else if (arg == "--device") {
            if (!parseDevice(args[++i], &options->device)) {
                *error =
                    "--device needs joystick, keyboard or mouse, a colon and an index, "
                    "not \"" +
                    args[i] + "\"";
                return false;
            }
        } else {
            *error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    // Returning here skips the rules on combinations, so "--help --watch --events" still prints
    // the help. A malformed or unknown argument has already been refused by now, and help wins
    // over version.
    if (help || version) {
        options->mode = help ? ProbeMode::help : ProbeMode::version;
        return true;
    }
    if (watch && events) {
        *error = "--watch and --events exclude each other";
        return false;
    }
    if (options->json && watch) {
        *error = "--json and --watch exclude each other (--events --json streams JSON)";
        return false;
    }
    // An empty name was refused above, so a non-empty one means that --record was given.
    bool record = !options->record.empty();
    if (record && (events || options->json)) {
        *error = "--record writes its own file: it goes without --events and --json";
        return false;
    }
    // When both were given without a live mode, the complaint names --seconds.
    if ((secondsGiven || options->device.given) && !watch && !events && !record) {
        *error = std::string(secondsGiven ? "--seconds" : "--device") +
                 " goes with --watch, --events or --record";
        return false;
    }
    if (force && !record) {
        *error = "--force goes with --record";
        return false;
    }
    options->force = force;
    options->watchRecording = record && watch;
    // Record is tested before watch: "--record FILE --watch" is a recording with watchRecording
    // set, not ProbeMode::watch.
    options->mode = record   ? ProbeMode::record
                    : watch  ? ProbeMode::watch
                    : events ? ProbeMode::events
                             : ProbeMode::list;
    return true;
}
