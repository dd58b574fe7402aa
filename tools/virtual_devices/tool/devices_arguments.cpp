/*
 * Turns the words of a command line into a DevicesCommand and does nothing else: no joystick, key
 * or file is touched here. readDevicesCommand resets the command, matches the first word and, for
 * the commands with a reader of their own, hands the whole argument list to it. The reader checks
 * the words and fills the fields of its command, or stops at the first bad one with a sentence in
 * error. What depends on a plugged joystick's layout is kept as text, because no layout is known
 * while the words are read. readWhole, readDecimal and sameName are the strict text checks the
 * readers build on.
 */
#include "devices_arguments.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "bus_protocol.h"
#include "voveved.h"

namespace vjoy {

// The limits in this text are written by hand, as are those in the error messages below, so a
// changed limit or a new option has to be changed here as well as in its reader.
const char kDevicesUsage[] =
    "usage: voveved-virtual-devices COMMAND ...\n"
    "  install                      installs the bus driver into this Wine prefix, starts it\n"
    "                               and keeps the Wine session, and the devices in it, alive\n"
    "  hold                         keeps the Wine session alive until \"end\"\n"
    "  end                          ends what keeps the session alive\n"
    "  plug [--name TEXT] [--axes LIST|all|none] [--buttons N] [--hats N] [--range MIN MAX]\n"
    "       [--report steady|on-change] [--interval MS]\n"
    "                               plugs a joystick, prints its id\n"
    "  set ID [--axis AXIS VALUE]... [--hat I DIRECTION]... [--button I down|up]...\n"
    "       [--buttons MASK] [--rest]  changes the named controls\n"
    "  pattern ID SECONDS           sweeps the axes, turns the hats, walks the buttons\n"
    "  unplug ID|all                unplugs a joystick, or every one\n"
    "  count                        prints how many joysticks are plugged\n"
    "  key down|up|press KEY...     KEY: a name of voveved.h (Escape, LShift, Q) or a position\n"
    "  mouse move DX DY | mouse down|up|click BUTTON | mouse wheel DELTA\n"
    "  replay FILE [--speed X | --fast] [--after SECONDS] [--timing TIMES]\n"
    "                               plays a voveved-probe --record file; TIMES gets\n"
    "                               when each moment was due and went out\n"
    "  compare RECORDED REPLAYED    the controls whose values differ between two recordings\n"
    "AXIS: X Y Z Rx Ry Rz Slider0 Slider1; DIRECTION: centred up up-right right down-right\n"
    "down down-left left up-left, or degrees (0, 45 ... 315, -1 centred); BUTTON 0 to 3.\n";

namespace {

// ASCII letters in either case, as Windows' _stricmp compares names.
bool sameName(const std::string& a, const char* b) {
    size_t n = strlen(b);
    // Equal lengths first: the loop can then index both strings with the same i, and a name that
    // only begins another, as "R" begins "Rx", does not match.
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter for bytes above 127: tolower is undefined for a negative value, which
        // such a byte is where char is signed.
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A plain decimal number (digits, at most one point), as "2", "0.25".
bool readDecimal(const std::string& text, double* out) {
    const char* c = text.c_str();
    // The spans measure digits, then a point with the digits after it, and the text is a number
    // only if they reach its end. "0.25" has one digit before the point and rest ends at 4, its
    // length. "2." passes; ".5" has no leading digit and fails, as do signs, exponents and spaces.
    size_t digits = strspn(c, "0123456789");
    const char* rest = c + digits;
    if (*rest == '.') rest += 1 + strspn(rest + 1, "0123456789");
    if (digits == 0 || rest != c + text.size() || text.size() > 20) return false;
    *out = strtod(c, nullptr);
    return true;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The index serves as the bit number in the layout's axes mask and as the axis of a SetChange, so
// the order of kAxisNames has to agree with the protocol's order of axes. -1 when no name matches.
int axisIndex(const std::string& name) {
    for (int a = 0; a < kAxisCount; ++a) {
        if (sameName(name, kAxisNames[a])) return a;
    }
    return -1;
}

// A hat direction as 0..7 clockwise from up, -1 centred; -2 when not one.
int hatDirection(const std::string& text) {
    // The position in this table is the direction's value, clockwise from up as VjoyState counts
    // it, so the order must stay.
    static const char* const names[] = {"up",   "up-right",  "right", "down-right",
                                        "down", "down-left", "left",  "up-left"};
    if (sameName(text, "centred") || sameName(text, "centered")) return -1;
    for (int d = 0; d < 8; ++d) {
        if (sameName(text, names[d])) return d;
    }
    long long degrees;
    // -1 needs its own test since it is no multiple of 45. 90 gives 2 and 315 gives 7; 50 fails on
    // the remainder and 360 on the range.
    if (readWhole(text, -1, 315, &degrees) && (degrees == -1 || degrees % 45 == 0)) {
        return degrees < 0 ? -1 : static_cast<int>(degrees / 45);
    }
    return -2;
}

// Checks only that the number can be an id, not that a joystick holds it. The message spells out
// 15, which is VJOY_MAX_DEVICES - 1.
bool readId(const std::string& text, int* id, std::string* error) {
    long long n;
    if (!readWhole(text, 0, VJOY_MAX_DEVICES - 1, &n)) {
        *error = "a joystick id is a number from 0 to 15, not " + quoted(text);
        return false;
    }
    *id = static_cast<int>(n);
    return true;
}

// Options may come in any order. One given twice takes its last value, and one not given leaves
// the default that DevicesCommand was made with.
bool readPlug(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    JoystickLayout& layout = command->layout;
    bool onChange = false;
    // 0 means no --interval was given; readWhole below accepts nothing under 1, so the two cannot
    // be confused.
    long long interval = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        static const char* const kOptions[] = {"--name",  "--axes",   "--buttons", "--hats",
                                               "--range", "--report", "--interval"};
        // Names are checked before values are counted, so a misspelt last option is called unknown
        // and not short of a value. It also lets the final else below stand for --interval: a new
        // option needs an entry in kOptions and a branch ahead of that else.
        bool known = false;
        for (const char* o : kOptions) known = known || option == o;
        if (!known) {
            *error = "plug does not take " + quoted(option);
            return false;
        }
        size_t values = option == "--range" ? 2 : 1;
        // The last value would sit at i + values. For "plug --range 0", i is 1 and values 2, and 3
        // is not below the size of 3, so MAX is missing.
        if (i + values >= args.size()) {
            *error = option == "--range" ? "--range needs MIN and MAX" : option + " needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        long long n;
        // VJOY_MAX_STRING counts the terminating zero, which leaves 63 for the name itself.
        if (option == "--name") {
            // The command line's bytes are in the ANSI code page, as the
            // names DirectInput gives back.
            if (value.empty() || value.size() >= VJOY_MAX_STRING) {
                *error = "--name needs 1 to 63 characters";
                return false;
            }
            command->name = value;
        } else if (option == "--axes") {
            // Cleared first, so a list replaces the default axes and any earlier --axes instead of
            // adding to them; "none" stops here.
            layout.axes = 0;
            if (sameName(value, "all")) {
                layout.axes = 0xFF;
            } else if (!sameName(value, "none")) {
                // start may equal the size, so that an empty piece is looked up and refused too:
                // "X," gives "X" and then "". "X,Y" gives pieces at 0 and 2, then start is 4, past
                // the size of 3, and the loop ends.
                for (size_t start = 0; start <= value.size();) {
                    size_t end = value.find(',', start);
                    if (end == std::string::npos) end = value.size();
                    int a = axisIndex(value.substr(start, end - start));
                    if (a < 0) {
                        *error = "--axes: " + quoted(value) +
                                 " is not a list of X Y Z Rx Ry Rz Slider0 Slider1";
                        return false;
                    }
                    // An axis named twice just sets its bit again. X and Rz, bits 0 and 5, make
                    // 0x21.
                    layout.axes |= 1u << a;
                    start = end + 1;
                }
            }
        } else if (option == "--buttons") {
            if (!readWhole(value, 0, kMaxButtons, &n)) {
                *error = "--buttons needs a count from 0 to 32, not " + quoted(value);
                return false;
            }
            layout.buttons = static_cast<int>(n);
        } else if (option == "--hats") {
            if (!readWhole(value, 0, kMaxHats, &n)) {
                *error = "--hats needs a count from 0 to 4, not " + quoted(value);
                return false;
            }
            layout.hats = static_cast<int>(n);
        } else if (option == "--range") {
            // Both ends are read before either is stored. Only the bounds of each are checked
            // here, not how the two relate.
            long long low, high;
            if (!readWhole(value, -32768, 65535, &low) ||
                !readWhole(args[i + 2], -32768, 65535, &high)) {
                *error = "--range needs two whole numbers from -32768 to 65535";
                return false;
            }
            layout.logicalMin = static_cast<int32_t>(low);
            layout.logicalMax = static_cast<int32_t>(high);
        } else if (option == "--report") {
            if (value != "on-change" && value != "steady") {
                *error = "--report is steady or on-change, not " + quoted(value);
                return false;
            }
            onChange = value == "on-change";
        } else if (!readWhole(value, 1, VJOY_MAX_REPORT_INTERVAL_MS, &interval)) {
            *error = "--interval needs milliseconds from 1 to 1000, not " + quoted(value);
            return false;
        }
        // Steps over the values; the loop's own ++i then steps over the option.
        i += values;
    }
    // Tested after the loop because the two options can come in either order, and a later --report
    // steady takes back an earlier on-change.
    if (onChange && interval != 0) {
        *error = "--interval is for a steady device, not --report on-change";
        return false;
    }
    // 0 is the protocol's interval for a device that reports only when its input changes.
    if (onChange) command->reportIntervalMs = 0;
    if (interval != 0) command->reportIntervalMs = static_cast<int>(interval);
    *error = layoutFault(layout);
    // layoutFault's text decides the result: empty means the layout is good, so error ends up
    // empty exactly when this returns true.
    return error->empty();
}

// Collects the changes in the order given, repeats included. "set 3" with nothing after it is
// accepted and gives an empty list.
bool readSet(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    if (args.size() < 2) {
        *error = "set needs a joystick id";
        return false;
    }
    // Read before the options, since the message about an unknown axis names this id.
    if (!readId(args[1], &command->id, error)) return false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Made anew for each option, so nothing carries over from the one before. --rest sets no
        // field, so a default-made SetChange is what stands for it.
        SetChange change;
        size_t values = 2;
        if (option == "--rest") {
            values = 0;
        } else if (option == "--axis") {
            if (i + 2 >= args.size()) {
                *error = "--axis needs an axis and a value";
                return false;
            }
            change.kind = SetChange::Kind::axis;
            change.axis = axisIndex(args[i + 1]);
            change.control = args[i + 1];
            // Not one of any joystick's axes: what the layout would say.
            if (change.axis < 0) {
                *error = "joystick " + std::to_string(command->id) + " has no axis " +
                         quoted(args[i + 1]);
                return false;
            }
            // Stays text: its valid range is the joystick's logical range, which is not known
            // here. Hat and button numbers and the button mask are passed on unchecked for the
            // same reason.
            change.value = args[i + 2];
        } else if (option == "--hat") {
            if (i + 2 >= args.size()) {
                *error = "--hat needs a hat and a direction";
                return false;
            }
            change.kind = SetChange::Kind::hat;
            change.control = args[i + 1];
            change.direction = hatDirection(args[i + 2]);
            // Compared with -2 exactly, because -1 is the valid direction centred.
            if (change.direction == -2) {
                *error = quoted(args[i + 2]) + " is not a hat direction";
                return false;
            }
        } else if (option == "--button") {
            if (i + 2 >= args.size()) {
                *error = "--button needs a button and down or up";
                return false;
            }
            change.kind = SetChange::Kind::button;
            change.control = args[i + 1];
            if (args[i + 2] != "down" && args[i + 2] != "up") {
                *error = "a button goes down or up, not " + quoted(args[i + 2]);
                return false;
            }
            // The test above let only "down" and "up" through, so false here means up.
            change.down = args[i + 2] == "down";
        } else if (option == "--buttons") {
            if (i + 1 >= args.size()) {
                *error = "--buttons needs a mask";
                return false;
            }
            change.kind = SetChange::Kind::buttons;
            change.value = args[i + 1];
            values = 1;
        } else {
            *error = "set does not take " + quoted(option);
            return false;
        }
        command->changes.push_back(change);
        i += values;
    }
    return true;
}

bool readPattern(const std::vector<std::string>& args, DevicesCommand* command,
                 std::string* error) {
    // The exact count means pattern takes no options.
    if (args.size() != 3) {
        *error = "pattern needs a joystick id and the seconds to run";
        return false;
    }
    long long seconds;
    if (!readWhole(args[2], 1, 864000, &seconds)) {
        *error = "pattern runs 1 to 864000 seconds, not " + quoted(args[2]);
        return false;
    }
    command->seconds = static_cast<int>(seconds);
    return readId(args[1], &command->id, error);
}

bool readUnplug(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    if (args.size() != 2) {
        *error = "unplug needs a joystick id or all";
        return false;
    }
    if (args[1] == "all") {
        // -1 stands for every joystick; readId accepts nothing below 0, so no single id can be
        // mistaken for it.
        command->id = -1;
        return true;
    }
    return readId(args[1], &command->id, error);
}

// Keys are kept as positions in the order typed, a repeated key twice. One bad key fails the whole
// command.
bool readKey(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    if (args.size() < 3) {
        *error = "key needs down, up or press and at least one key";
        return false;
    }
    command->how = args[1];
    if (command->how != "down" && command->how != "up" && command->how != "press") {
        *error = "key takes down, up or press, not " + quoted(args[1]);
        return false;
    }
    for (size_t i = 2; i < args.size(); ++i) {
        int position = keyPosition(args[i]);
        if (position < 0) {
            *error = quoted(args[i]) +
                     " is neither a key name of voveved.h nor a position from 0 to 104";
            return false;
        }
        command->keys.push_back(position);
    }
    return true;
}

bool readMouse(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    if (args.size() < 2) {
        *error = "mouse needs move, down, up, click or wheel";
        return false;
    }
    const std::string& what = args[1];
    command->how = what;
    long long a, b;
    if (what == "move") {
        // The count is tested first in each of these conditions, so args[2] and args[3] are read
        // only when they exist; a and b are used only after readWhole has set them.
        if (args.size() != 4 || !readWhole(args[2], -100000, 100000, &a) ||
            !readWhole(args[3], -100000, 100000, &b)) {
            *error = "mouse move needs DX and DY, whole numbers from -100000 to 100000";
            return false;
        }
        command->dx = static_cast<int>(a);
        command->dy = static_cast<int>(b);
    } else if (what == "down" || what == "up" || what == "click") {
        if (args.size() != 3 || !readWhole(args[2], 0, 3, &a)) {
            *error = "mouse " + what + " needs a button from 0 to 3";
            return false;
        }
        command->button = static_cast<int>(a);
    } else if (what == "wheel") {
        if (args.size() != 3 || !readWhole(args[2], -32768, 32767, &a)) {
            *error = "mouse wheel needs a delta from -32768 to 32767";
            return false;
        }
        command->wheel = static_cast<int>(a);
    } else {
        *error = "mouse takes move, down, up, click or wheel, not " + quoted(what);
        return false;
    }
    return true;
}

bool readReplay(const std::vector<std::string>& args, DevicesCommand* command, std::string* error) {
    if (args.size() < 2) {
        *error = "replay needs a recording";
        return false;
    }
    command->files = {args[1]};
    bool speedGiven = false, fast = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        // The one option without a value, so it is handled before the check that a value follows.
        if (option == "--fast") {
            fast = true;
            continue;
        }
        if (option != "--speed" && option != "--after" && option != "--timing") {
            *error = "replay does not take " + quoted(option);
            return false;
        }
        if (i + 1 == args.size()) {
            *error = option + " needs a value";
            return false;
        }
        const std::string& text = args[++i];
        // A file name, taken as it is; the options left after this both need a number.
        if (option == "--timing") {
            command->timing = text;
            continue;
        }
        double value = 0;
        bool number = readDecimal(text, &value);
        if (option == "--speed") {
            // The lower bound keeps 0 out of --speed, since a speed of 0 is how --fast is stored
            // below.
            if (!number || value < 0.01 || value > 1000) {
                *error = "--speed needs a factor from 0.01 to 1000, not " + quoted(text);
                return false;
            }
            command->speed = value;
            speedGiven = true;
        } else {
            // No test for a negative value is needed: readDecimal refuses a sign.
            if (!number || value > 3600) {
                *error = "--after needs seconds from 0 to 3600, not " + quoted(text);
                return false;
            }
            command->after = value;
        }
    }
    // Both flags are gathered first so that the clash is found in either order.
    if (speedGiven && fast) {
        *error = "--speed and --fast exclude each other";
        return false;
    }
    if (fast) command->speed = 0;
    return true;
}

}  // namespace

// Accepts an optional minus and one to ten digits, nothing else: "+5", " 5", "0x10" and a lone "-"
// fail. Leading zeros count towards the ten. out is written only on success, so a caller's earlier
// value survives a failure.
bool readWhole(const std::string& text, long long low, long long high, long long* out) {
    size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t digits = text.size() - sign;
    if (digits == 0 || digits > 10 ||
        text.find_first_not_of("0123456789", sign) != std::string::npos)
        return false;
    // Ten digits always fit in a long long, so strtoll cannot overflow. Base 10 is fixed, so "010"
    // is 10.
    long long value = strtoll(text.c_str(), nullptr, 10);
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// Gives a position from 0 to kKeyCount - 1, or -1 for text that is neither a position nor a key
// name; letter case in names does not matter.
int keyPosition(const std::string& text) {
    if (text.empty()) return -1;
    // A number is a position; the digit keys' names are their positions too.
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        // Limits the length before converting, so the number is at most 999 and fits an int. "007"
        // is position 7, while "0007" is refused.
        if (text.size() > 3) return -1;
        int position = static_cast<int>(strtol(text.c_str(), nullptr, 10));
        return position < kKeyCount ? position : -1;
    }
    for (int position = 0; position < kKeyCount; ++position) {
        if (sameName(text, vovevedKeyName(position))) return position;
    }
    return -1;
}

// args starts with the command's name, not the program's. Use command only when this returns true:
// the action and some fields may already be set when a reader fails. Judge by the result and not
// by error, which most successful paths leave as it was.
bool readDevicesCommand(const std::vector<std::string>& args, DevicesCommand* command,
                        std::string* error) {
    *command = DevicesCommand();
    if (args.empty()) {
        *error = "no command given";
        return false;
    }
    const std::string& name = args[0];
    // Words after the help option are ignored.
    if (name == "--help" || name == "-h") {
        command->action = DevicesAction::help;
        return true;
    }
    // The commands that take nothing more.
    static const struct {
        const char* name;
        DevicesAction action;
    } kBare[] = {{"install", DevicesAction::install},
                 {"hold", DevicesAction::hold},
                 {"end", DevicesAction::end},
                 {"count", DevicesAction::count}};
    // With extra words, as in "count 3", no row matches here or below, and the last message then
    // speaks of the command "or its arguments".
    for (const auto& bare : kBare) {
        if (name == bare.name && args.size() == 1) {
            command->action = bare.action;
            return true;
        }
    }
    // Each reader gets the whole list, name included, and so starts at args[1]. A new command with
    // arguments needs a row here and its lines in kDevicesUsage.
    static const struct {
        const char* name;
        DevicesAction action;
        bool (*read)(const std::vector<std::string>&, DevicesCommand*, std::string*);
    } kCommands[] = {{"plug", DevicesAction::plug, readPlug},
                     {"set", DevicesAction::set, readSet},
                     {"pattern", DevicesAction::pattern, readPattern},
                     {"unplug", DevicesAction::unplug, readUnplug},
                     {"key", DevicesAction::key, readKey},
                     {"mouse", DevicesAction::mouse, readMouse},
                     {"replay", DevicesAction::replay, readReplay}};
    for (const auto& c : kCommands) {
        if (name == c.name) {
            command->action = c.action;
            return c.read(args, command, error);
        }
    }
    if (name == "compare") {
        if (args.size() != 3) {
            *error = "compare needs two recordings";
            return false;
        }
        command->action = DevicesAction::compare;
        // The order matters to the user: the recorded file first, the replayed one second, as the
        // usage text has it.
        command->files = {args[1], args[2]};
        return true;
    }
    *error = "unknown command " + quoted(name) + (args.size() > 1 ? " or its arguments" : "");
    return false;
}

}  // namespace vjoy
