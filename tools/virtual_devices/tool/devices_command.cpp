// voveved-virtual-devices: virtual joysticks on the bus driver, and keys and
// mouse input, for Wine's own DirectInput in the Wine session it runs in.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bus_protocol.h"
#include "devices_arguments.h"
#include "held_input.h"
#include "injected_input.h"
#include "instance_sweep.h"
#include "listed_joysticks.h"
#include "recording_compare.h"
#include "replay.h"
#include "virtual_joystick.h"

namespace {

// A bad command line: the message, the usage's pointer, exit code 2.
int bad(const std::string& message) {
    fprintf(stderr,
            "voveved-virtual-devices: %s\n(voveved-virtual-devices --help for the commands)\n",
            message.c_str());
    return 2;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// For a command that was well formed but did not succeed: exit code 1, without the pointer to the
// usage that bad adds.
int failed(const std::string& message) {
    fprintf(stderr, "voveved-virtual-devices: %s\n", message.c_str());
    return 1;
}

// The message is printed here, so a caller has only to return 1.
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
    // Looks every 50 ms for about 3 seconds, so a "no" costs that whole time. plug therefore
    // checks its options before it asks.
    for (DWORD start = GetTickCount();; Sleep(50)) {
        HANDLE holder = OpenEventW(SYNCHRONIZE, FALSE, kSessionHolder);
        if (holder != nullptr) {
            // A signalled event means that "end" was given and the holders are leaving, so it does
            // not count as held. The wait of 0 only asks for the state, and as the event is
            // manual-reset, asking does not use the signal up.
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
    // A length of MAX_PATH means that the path did not fit and was cut off.
    if (length == 0 || length == MAX_PATH) {
        *error = "cannot find this program's own path";
        return false;
    }
    // Quoted because the path may hold spaces. It is a string of its own because CreateProcessW
    // may write into the command line it is given.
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
    // The process handle is kept a while longer, to notice a holder that ends early.
    CloseHandle(process.hThread);
    // Starting a process takes Wine well under a second; a loaded machine,
    // some seconds.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
        // hold creates this event, so finding it shows that a holder has got that far.
        HANDLE holder = OpenEventW(SYNCHRONIZE, FALSE, kSessionHolder);
        if (holder != nullptr) {
            CloseHandle(holder);
            CloseHandle(process.hProcess);
            return true;
        }
        // The child has ended without an event to be found, so there is no use in waiting out the
        // 20 seconds.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(process.hProcess);
    *error = "the holder of the session did not start";
    return false;
}

// The bus driver, installed once per prefix and started, the device keys
// of joysticks gone removed, and the session held from then on (by the
// holder started before, or by one of its own), so that what is plugged next
// stays until "end".
int install() {
    std::string error;
    if (!vjoy::installBus(vjoy::besideProgram(L"vovejoy.inf"), &error)) {
        return failed("cannot install the bus driver: " + error);
    }
    vjoy::Bus bus;
    if (!openBus(bus) || bus.count() < 0) return 1;
    if (vjoy::sweepLeftInstances(bus, &error) < 0)
        return failed("cannot remove the device keys of joysticks gone: " + error);
    if (!sessionHeld() && !startHolder(&error)) return failed(error);
    return 0;
}

// Holds the session until "end", letting go meanwhile of the keys and
// buttons their owners left down when they ended (within a tenth of a
// second), and at the end of what the session held too; every half second
// it looks whether the device keys of joysticks gone are due a sweep.
int hold() {
    HANDLE holder = CreateEventW(nullptr, TRUE, FALSE, kSessionHolder);
    if (holder == nullptr) return failed("cannot create the session's holder");
    vjoy::HeldInput held;
    held.open();
    vjoy::Sweeper sweeper;
    for (int tick = 0; WaitForSingleObject(holder, 100) == WAIT_TIMEOUT; ++tick) {
        held.releaseLeft(false);
        if (tick % 5 == 0) sweeper.look();
    }
    held.releaseLeft(true);
    return 0;
}

// Ends every holder; the session ends a few seconds after its last program.
int end() {
    HANDLE holder = OpenEventW(EVENT_MODIFY_STATE, FALSE, kSessionHolder);
    // Without the event nothing is held, which is what "end" is to bring about, so this is a
    // success.
    if (holder == nullptr) return 0;
    SetEvent(holder);
    CloseHandle(holder);
    return 0;
}

// The joystick the command describes, its layout checked by the reader.
int plug(const vjoy::DevicesCommand& command) {
    vjoy::Controller controller;
    if (!command.name.empty()) controller.product = command.name;
    controller.layout = command.layout;
    if (command.reportIntervalMs >= 0)
        controller.reportIntervalMs = static_cast<uint32_t>(command.reportIntervalMs);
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

// A plugged joystick's layout and current input.
bool readDevice(vjoy::Bus& bus, int id, vjoy::Controller* controller, vjoy::JoystickInput* input,
                int* code) {
    if (!openBus(bus)) {
        *code = 1;
        return false;
    }
    if (!bus.describe(id, controller, input)) {
        *code = failed("no joystick " + std::to_string(id) + " is plugged");
        return false;
    }
    return true;
}

// The changes on the joystick's current input, each checked against its
// layout: the reader cannot know which controls it has.
int set(const vjoy::DevicesCommand& command) {
    vjoy::Bus bus;
    vjoy::Controller controller;
    vjoy::JoystickInput input;
    int id = command.id, code;
    if (!readDevice(bus, id, &controller, &input, &code)) return code;
    const vjoy::JoystickLayout& layout = controller.layout;
    const std::string joystick = "joystick " + std::to_string(id);
    for (const vjoy::SetChange& change : command.changes) {
        long long n;
        switch (change.kind) {
            case vjoy::SetChange::Kind::rest:
                input = vjoy::atRest(layout);
                break;
            case vjoy::SetChange::Kind::axis: {
                const std::string& axis = change.control;
                if (!(layout.axes & (1u << change.axis)))
                    return bad(joystick + " has no axis " + quoted(axis));
                if (!vjoy::readWhole(change.value, layout.logicalMin, layout.logicalMax, &n)) {
                    return bad("axis " + axis + " takes a whole number from " +
                               std::to_string(layout.logicalMin) + " to " +
                               std::to_string(layout.logicalMax) + ", not " + quoted(change.value));
                }
                input.axes[change.axis] = static_cast<int32_t>(n);
                break;
            }
            case vjoy::SetChange::Kind::hat:
                if (!vjoy::readWhole(change.control, 0, layout.hats - 1, &n)) {
                    return bad(joystick + " has " + std::to_string(layout.hats) + " hats: no hat " +
                               quoted(change.control));
                }
                input.hats[n] = change.direction;
                break;
            case vjoy::SetChange::Kind::button:
                if (!vjoy::readWhole(change.control, 0, layout.buttons - 1, &n)) {
                    return bad(joystick + " has " + std::to_string(layout.buttons) +
                               " buttons: no button " + quoted(change.control));
                }
                if (change.down)
                    input.buttons |= 1u << n;
                else
                    input.buttons &= ~(1u << n);
                break;
            case vjoy::SetChange::Kind::buttons: {
                char* end = nullptr;
                const char* text = change.value.c_str();
                unsigned long long mask = strtoull(text, &end, 0);
                uint64_t allowed = (1ull << layout.buttons) - 1;
                if (*text < '0' || *text > '9' || *end != 0 || mask > allowed) {
                    return bad("--buttons needs a mask of the joystick's " +
                               std::to_string(layout.buttons) + " buttons, not " + quoted(text));
                }
                input.buttons = static_cast<uint32_t>(mask);
                break;
            }
        }
    }
    if (!bus.setInput(id, input)) return failed(joystick + " was unplugged by another command");
    return 0;
}

// One frame of the demo pattern, t in seconds: each axis a sine of its own
// phase across the logical range, the hat a step every half second with a
// centred pause, one button at a time.
vjoy::JoystickInput patternAt(const vjoy::JoystickLayout& layout, double t) {
    vjoy::JoystickInput input;
    // One bound is made a double first, so that the sum and the difference below are not taken in
    // int. For 0 to 255, mid and half are both 127.5: a sine of 1 gives 255, one of -1 gives 0.
    double mid = (layout.logicalMin + static_cast<double>(layout.logicalMax)) / 2;
    double half = (layout.logicalMax - static_cast<double>(layout.logicalMin)) / 2;
    for (int a = 0; a < vjoy::kAxisCount; ++a)
        input.axes[a] = static_cast<int32_t>(mid + half * sin(t * 1.5 + a * 0.785));
    // Steps 0 to 7 go round and 8 is the pause, 4.5 seconds in all. At t = 1.6 step is 3: hat 0
    // points down-right, and hat 1, two steps on, has (3 + 2) % 8 = 5, down-left.
    int step = static_cast<int>(t * 2) % 9;
    for (int h = 0; h < layout.hats; ++h) input.hats[h] = step == 8 ? -1 : (step + h * 2) % 8;
    // At t = 2.6 with 8 buttons, 10 % 8 = 2 gives the mask 4. The test for buttons also keeps %
    // from dividing by 0.
    input.buttons = layout.buttons > 0 ? 1u << (static_cast<int>(t * 4) % layout.buttons) : 0;
    return input;
}

// Set on the console handler's thread and polled by the loop in pattern.
volatile LONG gPatternStopped = 0;

// TRUE keeps Ctrl+C from ending the process, which would leave the joystick in the last frame
// sent.
BOOL WINAPI stopPattern(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&gPatternStopped, 1);
    return TRUE;
}

// Ends with every control at rest, when its time is up or on Ctrl+C (exit
// code 130, as the replay's).
int pattern(const vjoy::DevicesCommand& command) {
    vjoy::Bus bus;
    vjoy::Controller controller;
    vjoy::JoystickInput input;
    int id = command.id, code;
    if (!readDevice(bus, id, &controller, &input, &code)) return code;
    const double seconds = command.seconds;
    // Killed, however: the joystick is left at rest, not held mid-sweep.
    if (!bus.setInputAtClose(id, vjoy::atRest(controller.layout)))
        return failed("joystick " + std::to_string(id) + " was unplugged by another command");
    InterlockedExchange(&gPatternStopped, 0);
    SetConsoleCtrlHandler(stopPattern, TRUE);
    bool gone = false;
    for (DWORD start = GetTickCount(); !gPatternStopped; Sleep(15)) {
        double t = (GetTickCount() - start) / 1000.0;
        if (t >= seconds) break;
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

int unplug(const vjoy::DevicesCommand& command) {
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    if (command.id < 0) return bus.unplugAll() ? 0 : 1;
    return bus.unplug(command.id)
               ? 0
               : failed("no joystick " + std::to_string(command.id) + " is plugged");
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

int key(const vjoy::DevicesCommand& command) {
    for (int position : command.keys) {
        if (!sendHeld(vjoy::HeldKind::kKey, position, command.how))
            return failed("SendInput refused the key");
    }
    return 0;
}

int mouse(const vjoy::DevicesCommand& command) {
    bool ok;
    if (command.how == "move") {
        ok = vjoy::sendMotion(command.dx, command.dy);
    } else if (command.how == "wheel") {
        ok = vjoy::sendWheel(command.wheel);
    } else {
        ok = sendHeld(vjoy::HeldKind::kMouseButton, command.button, command.how);
    }
    return ok ? 0 : failed("SendInput refused the mouse input");
}

int replay(const vjoy::DevicesCommand& command) {
    vjoy::ReplayOptions options;
    options.speed = command.speed;
    options.after = command.after;
    vjoy::Recording recording;
    std::string error;
    // A fault in the file is the file's: no pointer to the commands.
    if (!rec::readRecording(command.files[0], &recording, &error)) {
        fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
        return 2;
    }
    DWORD mode;
    options.progress = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    // Opened before anything is plugged: a file that cannot be written
    // changes nothing.
    FILE* timing = nullptr;
    if (!command.timing.empty()) {
        timing = fopen(command.timing.c_str(), "w");
        if (!timing) {
            fprintf(stderr, "voveved-virtual-devices: cannot write %s\n", command.timing.c_str());
            return 2;
        }
        options.timing = timing;
    }
    int code = vjoy::replay(recording, options);
    if (timing && (ferror(timing) | (fclose(timing) != 0))) {
        fprintf(stderr, "voveved-virtual-devices: writing %s failed\n", command.timing.c_str());
        if (code == 0) code = 1;
    }
    return code;
}

// Exit code 0 alike, 1 not, 2 for a file that cannot be read.
int compare(const vjoy::DevicesCommand& command) {
    vjoy::Recording recordings[2];
    for (int side = 0; side < 2; ++side) {
        std::string error;
        if (!rec::readRecording(command.files[side], &recordings[side], &error)) {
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

int count() {
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    int n = bus.count();
    if (n < 0) return 1;
    printf("%d\n", n);
    return 0;
}

// What the command asks for: its exit code.
int act(const vjoy::DevicesCommand& command) {
    switch (command.action) {
        case vjoy::DevicesAction::help:
            fputs(vjoy::kDevicesUsage, stdout);
            return 0;
        case vjoy::DevicesAction::install:
            return install();
        case vjoy::DevicesAction::hold:
            return hold();
        case vjoy::DevicesAction::end:
            return end();
        case vjoy::DevicesAction::plug:
            return plug(command);
        case vjoy::DevicesAction::set:
            return set(command);
        case vjoy::DevicesAction::pattern:
            return pattern(command);
        case vjoy::DevicesAction::unplug:
            return unplug(command);
        case vjoy::DevicesAction::count:
            return count();
        case vjoy::DevicesAction::key:
            return key(command);
        case vjoy::DevicesAction::mouse:
            return mouse(command);
        case vjoy::DevicesAction::replay:
            return replay(command);
        case vjoy::DevicesAction::compare:
            return compare(command);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vjoy::DevicesCommand command;
    std::string error;
    if (!vjoy::readDevicesCommand(std::vector<std::string>(argv + 1, argv + argc), &command,
                                  &error)) {
        return bad(error);
    }
    int code = act(command);
    // An id, a count or a comparison nobody got is a command that did not
    // do its job, whatever it did besides.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("voveved-virtual-devices: writing the output failed\n", stderr);
        return code == 0 ? 1 : code;
    }
    return code;
}
