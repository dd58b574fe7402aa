// voveved-virtual-devices' command line, read whole into what to do before
// anything touches the bus, the session or the input: plain C++, so that it
// is tested and fuzzed without Wine.
#pragma once

#include <string>
#include <vector>

#include "joystick_layout.h"

namespace vjoy {

extern const char kDevicesUsage[];

enum class DevicesAction {
    help,
    install,
    hold,
    end,
    plug,
    set,
    pattern,
    unplug,
    count,
    key,
    mouse,
    replay,
    compare
};

// One change `set` makes, in the order given. What needs the joystick's
// layout (whether it has the axis, hat or button, the axis's range, the
// mask's buttons) can only be checked against what the bus describes, when
// acting: those stay as written.
struct SetChange {
    enum class Kind {
        rest,
        axis,
        hat,
        button,
        buttons
    } kind = Kind::rest;
    int axis = -1;        // axis: its index in kAxisNames
    std::string control;  // axis: its name as written; hat, button: its number as written
    std::string value;    // axis: the value as written; buttons: the mask as written
    int direction = -1;   // hat: 0..7 clockwise from up, -1 centred
    bool down = false;    // button
};

struct DevicesCommand {
    DevicesAction action = DevicesAction::help;
    // plug
    std::string name;  // empty: the bus's default name
    JoystickLayout layout;
    int reportIntervalMs = -1;  // -1: the default; 0: a report only on a change
    // set, pattern, unplug (-1: all)
    int id = -1;
    std::vector<SetChange> changes;  // set
    int seconds = 0;                 // pattern
    // key: down, up or press; mouse: move, down, up, click or wheel
    std::string how;
    std::vector<int> keys;  // key: positions of voveved.h's keys
    int dx = 0, dy = 0;     // mouse move
    int button = 0;         // mouse down, up and click
    int wheel = 0;          // mouse wheel
    // replay: the recording; compare: the recorded one and the replayed one
    std::vector<std::string> files;
    double speed = 1;    // replay; 0: --fast
    double after = 0;    // replay
    std::string timing;  // replay --timing: the file for each moment's times, or ""
};

// A whole number in [low, high], with nothing around it.
bool readWhole(const std::string& text, long long low, long long high, long long* out);

// The key position for a name of voveved.h ("Escape", any case) or a
// position number, or -1.
int keyPosition(const std::string& text);

// Reads the arguments after the program name; on a bad one returns false
// and says why in error (the tool exits 2).
bool readDevicesCommand(const std::vector<std::string>& args, DevicesCommand* command,
                        std::string* error);

}  // namespace vjoy
