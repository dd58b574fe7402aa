// virtual-joystick.exe: the virtual joystick bus from the command line, for
// the test fixture and the demo.
//   install        installs the bus driver from vovejoy.inf beside this program
//   hold           stays alive, keeping the Wine session and its devices up
//   plug [--hats N] [--range MIN MAX] [--name TEXT] [--report steady|on-change]
//        [--interval MS]   prints the new id once DirectInput lists the device;
//                  a steady device reports every MS (default 10) milliseconds
//   set ID [--axis I VALUE]... [--hat DIRECTION] [--buttons MASK]   one report;
//                  unnamed controls at rest (axes 0, hat centred, buttons up)
//   pattern ID SECONDS   sweeps the axes, turns the hat and walks the buttons
//   set and pattern take plug's --hats and --range, to match the device
//   unplug ID|all, count
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bus_protocol.h"
#include "virtual_joystick.h"

namespace {

int usage() {
    fprintf(stderr,
            "usage: virtual-joystick install | hold\n"
            "       | plug [--hats N] [--range MIN MAX] [--name TEXT] [--report steady|on-change] [--interval MS]\n"
            "       | set ID [--axis I VALUE]... [--hat DIRECTION] [--buttons MASK] [--hats N] [--range MIN MAX]\n"
            "       | pattern ID SECONDS [--hats N] [--range MIN MAX] | unplug ID|all | count\n");
    return 2;
}

bool openBus(vjoy::Bus& bus) {
    std::string error;
    if (bus.open(&error)) return true;
    fprintf(stderr, "virtual-joystick: %s\n", error.c_str());
    return false;
}

BOOL CALLBACK countDevice(LPCDIDEVICEINSTANCEA, LPVOID context) {
    ++*static_cast<int*>(context);
    return DIENUM_CONTINUE;
}

int listedJoysticks() {
    IDirectInputA* di = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &di, nullptr))) return -1;
    int count = 0;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, countDevice, &count, DIEDFL_ATTACHEDONLY);
    di->Release();
    return count;
}

// The options of plug, set and pattern into controller (set's controls into
// its initial input); false on a bad option.
bool readOptions(int argc, char** argv, int first, vjoy::Controller& controller) {
    bool onChange = false;
    uint32_t interval = 0;
    for (int i = first; i < argc; ++i) {
        if (strcmp(argv[i], "--axis") == 0 && i + 2 < argc) {
            int axis = atoi(argv[++i]);
            if (axis < 0 || axis > 7) return false;
            controller.initial.axes[axis] = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--hat") == 0 && i + 1 < argc) {
            controller.initial.hats[0] = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--buttons") == 0 && i + 1 < argc) {
            controller.initial.buttons = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 0));
        } else if (strcmp(argv[i], "--hats") == 0 && i + 1 < argc) {
            controller.layout.hats = atoi(argv[++i]);
            if (controller.layout.hats < 0 || controller.layout.hats > 4) return false;
        } else if (strcmp(argv[i], "--range") == 0 && i + 2 < argc) {
            controller.layout.logicalMin = atoi(argv[++i]);
            controller.layout.logicalMax = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
            ++i;
            if (strcmp(argv[i], "on-change") != 0 && strcmp(argv[i], "steady") != 0) return false;
            onChange = strcmp(argv[i], "on-change") == 0;
        } else if (strcmp(argv[i], "--interval") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const char* text = argv[++i];
            unsigned long ms = strtoul(text, &end, 10);
            if (*text < '0' || *text > '9' || *end != 0 || ms < 1 || ms > VJOY_MAX_REPORT_INTERVAL_MS) {
                fprintf(stderr, "virtual-joystick: --interval needs milliseconds from 1 to %d\n",
                        VJOY_MAX_REPORT_INTERVAL_MS);
                return false;
            }
            interval = static_cast<uint32_t>(ms);
        } else if (strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            std::string name = argv[++i];
            controller.product.assign(name.begin(), name.end());
        } else {
            return false;
        }
    }
    if (onChange && interval != 0) {
        fprintf(stderr, "virtual-joystick: --interval is for a steady device, not --report on-change\n");
        return false;
    }
    controller.reportIntervalMs = onChange ? 0 : interval != 0 ? interval : controller.reportIntervalMs;
    return true;
}

// One frame of the demo pattern, t in seconds: each axis a sine of its own
// phase across the logical range, the hat a step every half second with a
// centred pause, one button at a time.
vjoy::JoystickInput patternAt(const vjoy::JoystickLayout& layout, double t) {
    vjoy::JoystickInput input;
    double mid = (layout.logicalMin + static_cast<double>(layout.logicalMax)) / 2;
    double half = (layout.logicalMax - static_cast<double>(layout.logicalMin)) / 2;
    for (int a = 0; a < 8; ++a) input.axes[a] = static_cast<int32_t>(mid + half * sin(t * 1.5 + a * 0.785));
    int step = static_cast<int>(t * 2) % 9;
    for (int h = 0; h < layout.hats; ++h) input.hats[h] = step == 8 ? -1 : (step + h * 2) % 8;
    input.buttons = 1u << (static_cast<int>(t * 4) % 32);
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "install") {
        std::string error;
        if (!vjoy::installBus(vjoy::besideProgram(L"vovejoy.inf"), &error)) {
            fprintf(stderr, "virtual-joystick: cannot install the bus driver: %s\n", error.c_str());
            return 1;
        }
        vjoy::Bus bus;
        if (!openBus(bus) || bus.count() < 0) return 1;
        return 0;
    }
    if (command == "hold") {
        Sleep(INFINITE);
        return 0;
    }
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    if (command == "count") {
        int n = bus.count();
        if (n < 0) return 1;
        printf("%d\n", n);
        return 0;
    }
    if (command == "unplug" && argc == 3) {
        bool ok = strcmp(argv[2], "all") == 0 ? bus.unplugAll() : bus.unplug(atoi(argv[2]));
        return ok ? 0 : 1;
    }
    vjoy::Controller controller;
    if (command == "plug") {
        if (!readOptions(argc, argv, 2, controller)) return usage();
        int before = listedJoysticks();
        int id = bus.plug(controller);
        if (id < 0) {
            fprintf(stderr, "virtual-joystick: plug failed, error %lu\n", GetLastError());
            return 1;
        }
        for (DWORD start = GetTickCount(); listedJoysticks() <= before; Sleep(10)) {
            if (GetTickCount() - start > 5000) {
                fprintf(stderr, "virtual-joystick: device %d was plugged but DirectInput does not list it\n", id);
                return 1;
            }
        }
        printf("%d\n", id);
        return 0;
    }
    if (command == "set" && argc >= 3) {
        if (!readOptions(argc, argv, 3, controller)) return usage();
        if (!bus.setInput(atoi(argv[2]), controller.layout, controller.initial)) {
            fprintf(stderr, "virtual-joystick: no device %s with that layout\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (command == "pattern" && argc >= 4) {
        if (!readOptions(argc, argv, 4, controller)) return usage();
        int id = atoi(argv[2]);
        double seconds = atof(argv[3]);
        for (DWORD start = GetTickCount();; Sleep(15)) {
            double t = (GetTickCount() - start) / 1000.0;
            if (t >= seconds) return 0;
            if (!bus.setInput(id, controller.layout, patternAt(controller.layout, t))) {
                fprintf(stderr, "virtual-joystick: device %d is gone\n", id);
                return 1;
            }
        }
    }
    return usage();
}
