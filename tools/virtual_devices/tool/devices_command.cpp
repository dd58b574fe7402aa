// voveved-virtual-devices: virtual joysticks on the bus driver, and keys and
// mouse input, for Wine's own DirectInput in the Wine session it runs in.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bus_protocol.h"
#include "held_input.h"
#include "injected_input.h"
#include "listed_joysticks.h"
#include "recording_compare.h"
#include "replay.h"
#include "virtual_joystick.h"

namespace {

const char kUsage[] =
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
    "  replay FILE [--speed X | --fast] [--after SECONDS]\n"
    "                               plays a voveved-probe --record file\n"
    "  compare RECORDED REPLAYED    the controls whose values differ between two recordings\n"
    "AXIS: X Y Z Rx Ry Rz Slider0 Slider1; DIRECTION: centred up up-right right down-right\n"
    "down down-left left up-left, or degrees (0, 45 ... 315, -1 centred); BUTTON 0 to 3.\n";

// A bad command line: the message, the usage's pointer, exit code 2.
int bad(const std::string& message) {
    fprintf(stderr,
            "voveved-virtual-devices: %s\n(voveved-virtual-devices --help for the commands)\n",
            message.c_str());
    return 2;
}

int failed(const std::string& message) {
    fprintf(stderr, "voveved-virtual-devices: %s\n", message.c_str());
    return 1;
}

// A whole number in [low, high], with nothing around it.
bool readInt(const char* text, long long low, long long high, long long* out) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (*digits == 0 || strlen(digits) > 10) return false;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    long long value = strtoll(text, nullptr, 10);
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

// A plain decimal number (digits, at most one point), as "2", "0.25".
bool readDecimal(const char* text, double* out) {
    size_t digits = strspn(text, "0123456789");
    const char* rest = text + digits;
    if (*rest == '.') rest += 1 + strspn(rest + 1, "0123456789");
    if (digits == 0 || *rest != 0 || strlen(text) > 20) return false;
    *out = strtod(text, nullptr);
    return true;
}

std::string quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

int axisIndex(const char* name) {
    for (int a = 0; a < vjoy::kAxisCount; ++a) {
        if (_stricmp(name, vjoy::kAxisNames[a]) == 0) return a;
    }
    return -1;
}

// A hat direction as 0..7 clockwise from up, -1 centred; -2 when not one.
int hatDirection(const char* text) {
    static const char* const names[] = {"up",   "up-right",  "right", "down-right",
                                        "down", "down-left", "left",  "up-left"};
    if (_stricmp(text, "centred") == 0 || _stricmp(text, "centered") == 0) return -1;
    for (int d = 0; d < 8; ++d) {
        if (_stricmp(text, names[d]) == 0) return d;
    }
    long long degrees;
    if (readInt(text, -1, 315, &degrees) && (degrees == -1 || degrees % 45 == 0)) {
        return degrees < 0 ? -1 : static_cast<int>(degrees / 45);
    }
    return -2;
}

bool openBus(vjoy::Bus& bus) {
    std::string error;
    if (bus.open(&error)) return true;
    fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
    return false;
}

// Named objects live in the Wine session: plug looks for this one, and the
// holders wait on it until "end" signals it.
const wchar_t kSessionHolder[] = L"voveved-virtual-devices-session";

// A holder started in the background just before may still be starting.
bool sessionHeld() {
    for (DWORD start = GetTickCount();; Sleep(50)) {
        HANDLE holder = OpenEventW(SYNCHRONIZE, FALSE, kSessionHolder);
        if (holder != nullptr) {
            bool ending = WaitForSingleObject(holder, 0) == WAIT_OBJECT_0;
            CloseHandle(holder);
            if (!ending) return true;
        }
        if (GetTickCount() - start > 3000) return false;
    }
}

// A holder of its own, detached from the console and holding none of this
// process's handles (a pipe it kept open would keep a caller reading it
// waiting); returns once it holds the session.
bool startHolder(std::string* error) {
    wchar_t program[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        *error = "cannot find this program's own path";
        return false;
    }
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" hold";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &process)) {
        *error = "cannot start a holder of the session, error " + std::to_string(GetLastError());
        return false;
    }
    CloseHandle(process.hThread);
    // Starting a process takes Wine well under a second; a loaded machine,
    // some seconds.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
        HANDLE holder = OpenEventW(SYNCHRONIZE, FALSE, kSessionHolder);
        if (holder != nullptr) {
            CloseHandle(holder);
            CloseHandle(process.hProcess);
            return true;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(process.hProcess);
    *error = "the holder of the session did not start";
    return false;
}

// The bus driver, installed once per prefix and started, and the session
// held from then on (by the holder started before, or by one of its own), so
// that what is plugged next stays until "end".
int install() {
    std::string error;
    if (!vjoy::installBus(vjoy::besideProgram(L"vovejoy.inf"), &error)) {
        return failed("cannot install the bus driver: " + error);
    }
    vjoy::Bus bus;
    if (!openBus(bus) || bus.count() < 0) return 1;
    if (!sessionHeld() && !startHolder(&error)) return failed(error);
    return 0;
}

// Holds the session until "end", letting go meanwhile of the keys and
// buttons their owners left down when they ended (within a tenth of a
// second), and at the end of what the session held too.
int hold() {
    HANDLE holder = CreateEventW(nullptr, TRUE, FALSE, kSessionHolder);
    if (holder == nullptr) return failed("cannot create the session's holder");
    vjoy::HeldInput held;
    held.open();
    while (WaitForSingleObject(holder, 100) == WAIT_TIMEOUT) held.releaseLeft(false);
    held.releaseLeft(true);
    return 0;
}

// Ends every holder; the session ends a few seconds after its last program.
int end() {
    HANDLE holder = OpenEventW(EVENT_MODIFY_STATE, FALSE, kSessionHolder);
    if (holder == nullptr) return 0;
    SetEvent(holder);
    CloseHandle(holder);
    return 0;
}

int plug(int argc, char** argv) {
    vjoy::Controller controller;
    bool onChange = false;
    long long interval = 0;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        int values = option == "--range" ? 2 : 1;
        if (i + values >= argc)
            return bad(option == "--range" ? "--range needs MIN and MAX"
                                           : option + " needs a value");
        const char* value = argv[i + 1];
        long long n;
        if (option == "--name") {
            // The command line's bytes are in the ANSI code page, as the
            // names DirectInput gives back.
            std::string name = value;
            if (name.empty() || name.size() >= VJOY_MAX_STRING)
                return bad("--name needs 1 to 63 characters");
            controller.product = name;
        } else if (option == "--axes") {
            controller.layout.axes = 0;
            if (_stricmp(value, "all") == 0) {
                controller.layout.axes = 0xFF;
            } else if (_stricmp(value, "none") != 0) {
                std::string list = value;
                for (size_t start = 0; start <= list.size();) {
                    size_t end = list.find(',', start);
                    if (end == std::string::npos) end = list.size();
                    int a = axisIndex(list.substr(start, end - start).c_str());
                    if (a < 0)
                        return bad("--axes: " + quoted(value) +
                                   " is not a list of X Y Z Rx Ry Rz Slider0 Slider1");
                    controller.layout.axes |= 1u << a;
                    start = end + 1;
                }
            }
        } else if (option == "--buttons") {
            if (!readInt(value, 0, vjoy::kMaxButtons, &n))
                return bad("--buttons needs a count from 0 to 32, not " + quoted(value));
            controller.layout.buttons = static_cast<int>(n);
        } else if (option == "--hats") {
            if (!readInt(value, 0, vjoy::kMaxHats, &n))
                return bad("--hats needs a count from 0 to 4, not " + quoted(value));
            controller.layout.hats = static_cast<int>(n);
        } else if (option == "--range") {
            long long low, high;
            if (!readInt(value, -32768, 65535, &low) ||
                !readInt(argv[i + 2], -32768, 65535, &high)) {
                return bad("--range needs two whole numbers from -32768 to 65535");
            }
            controller.layout.logicalMin = static_cast<int32_t>(low);
            controller.layout.logicalMax = static_cast<int32_t>(high);
        } else if (option == "--report") {
            if (strcmp(value, "on-change") != 0 && strcmp(value, "steady") != 0) {
                return bad("--report is steady or on-change, not " + quoted(value));
            }
            onChange = strcmp(value, "on-change") == 0;
        } else if (option == "--interval") {
            if (!readInt(value, 1, VJOY_MAX_REPORT_INTERVAL_MS, &interval)) {
                return bad("--interval needs milliseconds from 1 to 1000, not " + quoted(value));
            }
        } else {
            return bad("plug does not take " + quoted(argv[i]));
        }
        i += values;
    }
    if (onChange && interval != 0)
        return bad("--interval is for a steady device, not --report on-change");
    if (onChange) controller.reportIntervalMs = 0;
    if (interval != 0) controller.reportIntervalMs = static_cast<uint32_t>(interval);
    std::string fault = vjoy::layoutFault(controller.layout);
    if (!fault.empty()) return bad(fault);
    controller.initial = vjoy::atRest(controller.layout);

    if (!sessionHeld()) {
        return failed(
            "nothing holds the Wine session, so the joystick would vanish when this command ends: "
            "start \"voveved-virtual-devices hold\" in the background first");
    }
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    std::vector<vjoy::ListedJoystick> before;
    if (!vjoy::listJoysticks(&before)) return failed("Wine's DirectInput cannot list joysticks");
    int id = bus.plug(controller);
    if (id < 0) {
        DWORD error = GetLastError();
        return failed(error == ERROR_NO_SYSTEM_RESOURCES
                          ? std::string("16 joysticks are plugged already")
                      : error == ERROR_BUSY
                          ? std::string("Wine is still removing the joysticks unplugged before")
                          : "the bus refused the joystick, error " + std::to_string(error));
    }
    // The name as DirectInput gives it back, through the code page both ways.
    vjoy::Controller described;
    std::string gone = "joystick " + std::to_string(id) + " was unplugged by another command";
    if (!bus.describe(id, &described, nullptr)) return failed(gone);
    for (DWORD start = GetTickCount(); !vjoy::listedAnew({described.product}, before); Sleep(10)) {
        vjoy::Controller now;
        if (!bus.describe(id, &now, nullptr)) return failed(gone);
        if (GetTickCount() - start > 5000) {
            // What is not listed is not usable: not left plugged either.
            if (!bus.unplug(id)) return failed(gone);
            return failed("joystick " + std::to_string(id) +
                          " was plugged but DirectInput does not list it; unplugged it again");
        }
    }
    printf("%d\n", id);
    return 0;
}

// The id of a plugged joystick, with its layout and current input.
bool readDevice(vjoy::Bus& bus, const char* text, int* id, vjoy::Controller* controller,
                vjoy::JoystickInput* input, int* code) {
    long long n;
    if (!readInt(text, 0, VJOY_MAX_DEVICES - 1, &n)) {
        *code = bad("a joystick id is a number from 0 to 15, not " + quoted(text));
        return false;
    }
    if (!openBus(bus)) {
        *code = 1;
        return false;
    }
    if (!bus.describe(static_cast<int>(n), controller, input)) {
        *code = failed("no joystick " + std::string(text) + " is plugged");
        return false;
    }
    *id = static_cast<int>(n);
    return true;
}

int set(int argc, char** argv) {
    if (argc < 3) return bad("set needs a joystick id");
    vjoy::Bus bus;
    vjoy::Controller controller;
    vjoy::JoystickInput input;
    int id, code;
    if (!readDevice(bus, argv[2], &id, &controller, &input, &code)) return code;
    const vjoy::JoystickLayout& layout = controller.layout;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        long long n;
        if (option == "--rest") {
            input = vjoy::atRest(layout);
        } else if (option == "--axis") {
            if (i + 2 >= argc) return bad("--axis needs an axis and a value");
            int a = axisIndex(argv[i + 1]);
            if (a < 0 || !(layout.axes & (1u << a)))
                return bad("joystick " + std::string(argv[2]) + " has no axis " +
                           quoted(argv[i + 1]));
            if (!readInt(argv[i + 2], layout.logicalMin, layout.logicalMax, &n)) {
                return bad("axis " + std::string(argv[i + 1]) + " takes a whole number from " +
                           std::to_string(layout.logicalMin) + " to " +
                           std::to_string(layout.logicalMax) + ", not " + quoted(argv[i + 2]));
            }
            input.axes[a] = static_cast<int32_t>(n);
            i += 2;
        } else if (option == "--hat") {
            if (i + 2 >= argc) return bad("--hat needs a hat and a direction");
            if (!readInt(argv[i + 1], 0, layout.hats - 1, &n)) {
                return bad("joystick " + std::string(argv[2]) + " has " +
                           std::to_string(layout.hats) + " hats: no hat " + quoted(argv[i + 1]));
            }
            int direction = hatDirection(argv[i + 2]);
            if (direction == -2) return bad(quoted(argv[i + 2]) + " is not a hat direction");
            input.hats[n] = direction;
            i += 2;
        } else if (option == "--button") {
            if (i + 2 >= argc) return bad("--button needs a button and down or up");
            if (!readInt(argv[i + 1], 0, layout.buttons - 1, &n)) {
                return bad("joystick " + std::string(argv[2]) + " has " +
                           std::to_string(layout.buttons) + " buttons: no button " +
                           quoted(argv[i + 1]));
            }
            if (strcmp(argv[i + 2], "down") != 0 && strcmp(argv[i + 2], "up") != 0)
                return bad("a button goes down or up, not " + quoted(argv[i + 2]));
            if (strcmp(argv[i + 2], "down") == 0)
                input.buttons |= 1u << n;
            else
                input.buttons &= ~(1u << n);
            i += 2;
        } else if (option == "--buttons") {
            if (i + 1 >= argc) return bad("--buttons needs a mask");
            char* end = nullptr;
            const char* text = argv[i + 1];
            unsigned long long mask = strtoull(text, &end, 0);
            uint64_t allowed = (1ull << layout.buttons) - 1;
            if (*text < '0' || *text > '9' || *end != 0 || mask > allowed) {
                return bad("--buttons needs a mask of the joystick's " +
                           std::to_string(layout.buttons) + " buttons, not " + quoted(text));
            }
            input.buttons = static_cast<uint32_t>(mask);
            i += 1;
        } else {
            return bad("set does not take " + quoted(argv[i]));
        }
    }
    if (!bus.setInput(id, input))
        return failed("joystick " + std::to_string(id) + " was unplugged by another command");
    return 0;
}

// One frame of the demo pattern, t in seconds: each axis a sine of its own
// phase across the logical range, the hat a step every half second with a
// centred pause, one button at a time.
vjoy::JoystickInput patternAt(const vjoy::JoystickLayout& layout, double t) {
    vjoy::JoystickInput input;
    double mid = (layout.logicalMin + static_cast<double>(layout.logicalMax)) / 2;
    double half = (layout.logicalMax - static_cast<double>(layout.logicalMin)) / 2;
    for (int a = 0; a < vjoy::kAxisCount; ++a)
        input.axes[a] = static_cast<int32_t>(mid + half * sin(t * 1.5 + a * 0.785));
    int step = static_cast<int>(t * 2) % 9;
    for (int h = 0; h < layout.hats; ++h) input.hats[h] = step == 8 ? -1 : (step + h * 2) % 8;
    input.buttons = layout.buttons > 0 ? 1u << (static_cast<int>(t * 4) % layout.buttons) : 0;
    return input;
}

volatile LONG gPatternStopped = 0;

BOOL WINAPI stopPattern(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&gPatternStopped, 1);
    return TRUE;
}

// Ends with every control at rest, when its time is up or on Ctrl+C (exit
// code 130, as the replay's).
int pattern(int argc, char** argv) {
    if (argc != 4) return bad("pattern needs a joystick id and the seconds to run");
    long long seconds;
    if (!readInt(argv[3], 1, 864000, &seconds))
        return bad("pattern runs 1 to 864000 seconds, not " + quoted(argv[3]));
    vjoy::Bus bus;
    vjoy::Controller controller;
    vjoy::JoystickInput input;
    int id, code;
    if (!readDevice(bus, argv[2], &id, &controller, &input, &code)) return code;
    InterlockedExchange(&gPatternStopped, 0);
    SetConsoleCtrlHandler(stopPattern, TRUE);
    bool gone = false;
    for (DWORD start = GetTickCount(); !gPatternStopped; Sleep(15)) {
        double t = (GetTickCount() - start) / 1000.0;
        if (t >= static_cast<double>(seconds)) break;
        if (!bus.setInput(id, patternAt(controller.layout, t))) {
            gone = true;
            break;
        }
    }
    gone = gone || !bus.setInput(id, vjoy::atRest(controller.layout));
    SetConsoleCtrlHandler(stopPattern, FALSE);
    if (gone) return failed("joystick " + std::to_string(id) + " was unplugged by another command");
    if (gPatternStopped) {
        fputs("voveved-virtual-devices: stopped; the joystick is at rest\n", stderr);
        return 130;
    }
    return 0;
}

int unplug(int argc, char** argv) {
    if (argc != 3) return bad("unplug needs a joystick id or all");
    bool all = strcmp(argv[2], "all") == 0;
    long long id = 0;
    if (!all && !readInt(argv[2], 0, VJOY_MAX_DEVICES - 1, &id))
        return bad("a joystick id is a number from 0 to 15, not " + quoted(argv[2]));
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    if (all) return bus.unplugAll() ? 0 : 1;
    return bus.unplug(static_cast<int>(id))
               ? 0
               : failed("no joystick " + std::string(argv[2]) + " is plugged");
}

// A key or mouse button sent down, up, or both (press, click), entered in the
// session's table of held input first: what `down` leaves down is the
// session's, let go at `end`; a press cut short by the command's end is let
// go by the session's holder.
bool sendHeld(vjoy::HeldKind kind, int code, const std::string& how) {
    vjoy::HeldInput held;
    held.open();
    auto send = [&](bool down) {
        return kind == vjoy::HeldKind::kKey ? vjoy::sendKey(code, down)
                                            : vjoy::sendMouseButton(code, down);
    };
    if (how == "up") {
        bool ok = send(false);
        held.released(kind, code);
        return ok;
    }
    bool both = how == "press" || how == "click";
    held.pressed(kind, code, !both);
    if (!send(true)) {
        held.released(kind, code);
        return false;
    }
    if (!both) return true;
    Sleep(50);
    bool ok = send(false);
    held.released(kind, code);
    return ok;
}

int key(int argc, char** argv) {
    if (argc < 4) return bad("key needs down, up or press and at least one key");
    std::string how = argv[2];
    if (how != "down" && how != "up" && how != "press")
        return bad("key takes down, up or press, not " + quoted(argv[2]));
    std::vector<int> positions;
    for (int i = 3; i < argc; ++i) {
        int position = vjoy::keyPosition(argv[i]);
        if (position < 0)
            return bad(quoted(argv[i]) +
                       " is neither a key name of voveved.h nor a position from 0 to 104");
        positions.push_back(position);
    }
    for (int position : positions) {
        if (!sendHeld(vjoy::HeldKind::kKey, position, how))
            return failed("SendInput refused the key");
    }
    return 0;
}

int mouse(int argc, char** argv) {
    if (argc < 3) return bad("mouse needs move, down, up, click or wheel");
    std::string what = argv[2];
    long long a, b;
    bool ok;
    if (what == "move") {
        if (argc != 5 || !readInt(argv[3], -100000, 100000, &a) ||
            !readInt(argv[4], -100000, 100000, &b)) {
            return bad("mouse move needs DX and DY, whole numbers from -100000 to 100000");
        }
        ok = vjoy::sendMotion(static_cast<int>(a), static_cast<int>(b));
    } else if (what == "down" || what == "up" || what == "click") {
        if (argc != 4 || !readInt(argv[3], 0, 3, &a))
            return bad("mouse " + what + " needs a button from 0 to 3");
        int button = static_cast<int>(a);
        ok = sendHeld(vjoy::HeldKind::kMouseButton, button, what);
    } else if (what == "wheel") {
        if (argc != 4 || !readInt(argv[3], -32768, 32767, &a))
            return bad("mouse wheel needs a delta from -32768 to 32767");
        ok = vjoy::sendWheel(static_cast<int>(a));
    } else {
        return bad("mouse takes move, down, up, click or wheel, not " + quoted(argv[2]));
    }
    return ok ? 0 : failed("SendInput refused the mouse input");
}

int replay(int argc, char** argv) {
    if (argc < 3) return bad("replay needs a recording");
    vjoy::ReplayOptions options;
    bool speedGiven = false, fast = false;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--fast") {
            fast = true;
        } else if (option == "--speed" || option == "--after") {
            if (i + 1 == argc) return bad(option + " needs a value");
            const char* text = argv[++i];
            double value = 0;
            bool number = readDecimal(text, &value);
            if (option == "--speed") {
                if (!number || value < 0.01 || value > 1000)
                    return bad("--speed needs a factor from 0.01 to 1000, not " + quoted(text));
                options.speed = value;
                speedGiven = true;
            } else {
                if (!number || value > 3600)
                    return bad("--after needs seconds from 0 to 3600, not " + quoted(text));
                options.after = value;
            }
        } else {
            return bad("replay does not take " + quoted(argv[i]));
        }
    }
    if (speedGiven && fast) return bad("--speed and --fast exclude each other");
    if (fast) options.speed = 0;
    vjoy::Recording recording;
    std::string error;
    // A fault in the file is the file's: no pointer to the commands.
    if (!rec::readRecording(argv[2], &recording, &error)) {
        fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
        return 2;
    }
    DWORD mode;
    options.progress = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    return vjoy::replay(recording, options);
}

// Exit code 0 alike, 1 not, 2 for a file that cannot be read.
int compare(int argc, char** argv) {
    if (argc != 4) return bad("compare needs two recordings");
    vjoy::Recording recordings[2];
    for (int side = 0; side < 2; ++side) {
        std::string error;
        if (!rec::readRecording(argv[2 + side], &recordings[side], &error)) {
            fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
            return 2;
        }
    }
    std::vector<std::string> differences = vjoy::compareRecordings(recordings[0], recordings[1]);
    for (const std::string& line : differences) printf("%s\n", line.c_str());
    if (!differences.empty()) {
        size_t n = differences.size();
        printf("the recordings differ in %s control%s\n", std::to_string(n).c_str(),
               n == 1 ? "" : "s");
        return 1;
    }
    printf("the recordings are alike\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return bad("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (command == "install" && argc == 2) return install();
    if (command == "hold" && argc == 2) return hold();
    if (command == "end" && argc == 2) return end();
    if (command == "plug") return plug(argc, argv);
    if (command == "set") return set(argc, argv);
    if (command == "pattern") return pattern(argc, argv);
    if (command == "unplug") return unplug(argc, argv);
    if (command == "key") return key(argc, argv);
    if (command == "mouse") return mouse(argc, argv);
    if (command == "replay") return replay(argc, argv);
    if (command == "compare") return compare(argc, argv);
    if (command == "count" && argc == 2) {
        vjoy::Bus bus;
        if (!openBus(bus)) return 1;
        int n = bus.count();
        if (n < 0) return 1;
        printf("%d\n", n);
        return 0;
    }
    return bad("unknown command " + quoted(argv[1]) + (argc > 2 ? " or its arguments" : ""));
}
